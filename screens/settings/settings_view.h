#pragma once
// The "Settings" section: one scrolling page of cards through which the user edits the six
// stored preferences (tracking, login, week start, notifications), opens the category overrides
// sheet, connects Notion, resets the preferences or clears every recorded day, and reads the
// version. Built afresh at every visit, so its flags and the login-item error start over; the
// preferences live in the standard defaults and every control follows their stored value, also
// when another part of the page writes it.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <QWidget>

class QLabel;
#include <QMessageBox>
class QScrollArea;
class QVBoxLayout;

namespace tamsindor {

class CategoryOverridesView;
class DataStore;
class Defaults;
class Desktop;
class LoginItem;
class Preferences;
class ActivityTracker;

class TintedSlider;
class ToggleSwitch;
namespace kit {
class LayoutButton;
}  // namespace kit

class SettingsView : public QWidget {
  Q_OBJECT

 public:
  // Where the About row's support link writes to.
  static QString supportAddress();

  // What the page reaches outside itself; each must outlive the page.
  struct Services {
    // The preferences (the standard defaults in the program).
    Defaults& store;
    // What "Launch at login" registers.
    LoginItem& loginItem;
    // What opens the support link.
    Desktop& desktop;
  };

  // `tracker` is the tracker whose flush timer the flush interval restarts and whose today the
  // clearing resets; it must outlive the view.
  SettingsView(DataStore& dataStore, Services services, ActivityTracker& tracker, QWidget* parent = nullptr);
  ~SettingsView() override;

  // The Notion section's content. The section stays hidden until it is given; the page takes
  // the widget over.
  void setNotionRows(QWidget* rows);
  QWidget* notionSection() const { return notionSection_; }
  QWidget* notionRowsSlot() const { return notionSlot_; }

  // --- The stored preferences (each read gives the default while the key is absent) ---
  double minSessionSeconds() const;
  double flushInterval() const;
  bool launchAtLogin() const;
  bool focusScoreNotify() const;
  bool goalAlerts() const;
  bool weekStartsMonday() const;
  // Each stores its value and, when the stored value changed, runs its change handler.
  void setMinSessionSeconds(double seconds);
  void setFlushInterval(double seconds);
  void setLaunchAtLogin(bool on);
  void setFocusScoreNotify(bool on);
  void setGoalAlerts(bool on);
  void setWeekStartsMonday(bool on);

  // --- Change handlers and actions ---
  void restartFlush();
  void applyLaunchAtLogin(bool enabled);
  void syncLaunchAtLogin();
  void reloadAfterWeekStartChange();
  void resetSettingsToDefaults();
  // Deletes every recorded day; false (and a line under the row) when the store refused.
  bool clearAllData();
  static QString appVersionString();

  // What the buttons open.
  void showCategoryOverrides();
  void confirmResetSettings();
  void confirmClearData();

  std::optional<QString> launchAtLoginError() const { return launchAtLoginError_; }

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  TintedSlider* minSessionSlider() const { return minSessionSlider_; }
  QLabel* minSessionLabel() const { return minSessionLabel_; }
  TintedSlider* flushSlider() const { return flushSlider_; }
  QLabel* flushLabel() const { return flushLabel_; }
  ToggleSwitch* launchSwitch() const { return launchSwitch_; }
  QWidget* launchErrorRow() const { return launchErrorRow_; }
  QLabel* launchErrorLabel() const { return launchErrorLabel_; }
  ToggleSwitch* weekStartSwitch() const { return weekStartSwitch_; }
  ToggleSwitch* focusScoreSwitch() const { return focusScoreSwitch_; }
  ToggleSwitch* goalAlertsSwitch() const { return goalAlertsSwitch_; }
  kit::LayoutButton* manageButton() const { return manage_; }
  QWidget* overrideCountRow() const { return overrideCountRow_; }
  QLabel* overrideCountLabel() const { return overrideCountLabel_; }
  kit::LayoutButton* resetButton() const { return resetSettings_; }
  kit::LayoutButton* clearButton() const { return clearData_; }
  QLabel* clearErrorLabel() const { return clearError_; }
  QLabel* versionLabel() const { return version_; }
  kit::LayoutButton* supportLink() const { return support_; }
  CategoryOverridesView* categoryOverridesSheet() const;
  QMessageBox* resetDialog() const { return resetDialog_; }
  QMessageBox* clearDialog() const { return clearDialog_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* trackingSection();
  QWidget* generalSection();
  QWidget* notificationsSection();
  QWidget* categoriesSection();
  QWidget* dataSection();
  QWidget* aboutSection();
  // A window-modal question whose destructive button (object name "confirm") runs `run`.
  QMessageBox* confirmation(const QString& title, const QString& message, const QString& action,
                            const std::function<void()>& run);
  // Shows every control as stored.
  void refresh();
  void refreshOverrideCount();
  void onStoredValueChanged(const QString& key);
  ActivityTracker& tracker() const;
  Preferences preferences() const;

  DataStore& dataStore_;
  Services services_;
  ActivityTracker& tracker_;
  std::optional<QString> launchAtLoginError_;

  QScrollArea* scroll_ = nullptr;
  TintedSlider* minSessionSlider_ = nullptr;
  QLabel* minSessionLabel_ = nullptr;
  TintedSlider* flushSlider_ = nullptr;
  QLabel* flushLabel_ = nullptr;
  ToggleSwitch* launchSwitch_ = nullptr;
  QWidget* launchErrorRow_ = nullptr;
  QLabel* launchErrorLabel_ = nullptr;
  ToggleSwitch* weekStartSwitch_ = nullptr;
  ToggleSwitch* focusScoreSwitch_ = nullptr;
  ToggleSwitch* goalAlertsSwitch_ = nullptr;
  kit::LayoutButton* manage_ = nullptr;
  QWidget* overrideCountRow_ = nullptr;
  QLabel* overrideCountLabel_ = nullptr;
  QWidget* notionSection_ = nullptr;
  QWidget* notionSlot_ = nullptr;
  kit::LayoutButton* resetSettings_ = nullptr;
  kit::LayoutButton* clearData_ = nullptr;
  QLabel* clearError_ = nullptr;
  QLabel* version_ = nullptr;
  kit::LayoutButton* support_ = nullptr;
  QPointer<CategoryOverridesView> sheet_;
  QPointer<QMessageBox> resetDialog_;
  QPointer<QMessageBox> clearDialog_;
};

}  // namespace tamsindor
