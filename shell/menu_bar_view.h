#pragma once
// The panel of the tray icon: today's score, deep work, switches and best streak, a small bar
// chart of the week's scores, and two actions: bringing the main window forward and quitting.
// It reads the data store only and redraws whenever the store publishes. It is a plain widget:
// the application shows it as a frameless popup beside the tray icon (popUp()), and it works the
// same without a tray.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "core/model.h"

class QLabel;

namespace tamsindor {

class AppState;
class DataStore;
class ScoreRing;
class StorageNotice;

class MenuBarView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  // The week chart's fixed height and its tallest bar (a score of 100).
  static constexpr int kWeekHeight = 52;
  static constexpr double kMaxBarHeight = 40.0;

  // `appState` is not read by the panel; it is taken so that the panel sees what the window sees.
  // `storageNotice` is shown at the top and must outlive the panel.
  MenuBarView(AppState& appState, DataStore& dataStore, StorageNotice& storageNotice, QWidget* parent = nullptr);

  // One stat column of the row under the score: the value in its colour over the caption.
  struct StatColumnContent {
    QString value;
    QColor color;
    QString label;
  };
  // One bar of the week chart.
  struct WeekBar {
    Date date;
    int64_t score = 0;
    double height = 0.0;  // points
    QColor color;
    QString weekday;  // "EEE" in the user's locale
  };

  // The line under "Today's Score": the score (or "—" without screen time), " — " and the label.
  static QString scoreLineText(const DailySummary& summary);
  // Deep Work, Switches and Best Streak for `summary`.
  static std::array<StatColumnContent, 3> statColumns(const DailySummary& summary);
  // The bar of a score: score / 100 of the tallest bar (a score outside 0...100 is held to it).
  static double barHeight(int64_t score);
  // The week chart's bars for a score history, in its order.
  static std::vector<WeekBar> weekBars(const std::vector<FocusScoreHistory>& history);

  // Shows the panel as a frameless popup window next to `anchor` (the tray icon's place on the
  // screen; an empty rectangle means the mouse pointer), kept inside the anchor's screen. The
  // panel must have no parent.
  void popUp(const QRect& anchor);

  // The parts as shown, for tests.
  ScoreRing* scoreRing() const { return scoreRing_; }
  QLabel* scoreLineLabel() const { return scoreLine_; }
  // The stat columns and week bars as currently shown.
  std::array<StatColumnContent, 3> shownStatColumns() const;
  std::vector<WeekBar> shownWeekBars() const;
  QLabel* weekCaption() const { return weekCaption_; }
  QAbstractButton* openButton() const { return openButton_; }
  QAbstractButton* quitButton() const { return quitButton_; }

 public Q_SLOTS:
  // "Open Tamsindor": asks the application to bring its main window forward (making a new one
  // when it was closed).
  void bringMainWindowForward();
  // "Quit": asks the application to end.
  void quit();

 Q_SIGNALS:
  void openMainWindowRequested();
  void quitRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Escape closes the popup, as it closes a menu.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  // A popup closes before its action runs, as a menu does.
  void closeIfPopup();

  DataStore& dataStore_;
  ScoreRing* scoreRing_ = nullptr;
  QLabel* scoreLine_ = nullptr;
  std::array<QWidget*, 3> statColumns_{};
  QWidget* weekChart_ = nullptr;
  QLabel* weekCaption_ = nullptr;
  QAbstractButton* openButton_ = nullptr;
  QAbstractButton* quitButton_ = nullptr;
};

}  // namespace tamsindor
