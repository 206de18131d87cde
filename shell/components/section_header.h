#pragma once
// The title line of a section: an upper-case title, an optional subtitle and an optional action.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tamsindor {

class SectionHeader : public QWidget {
  Q_OBJECT

 public:
  // The action button shows only when `action` is set, whatever `actionLabel` holds.
  SectionHeader(QString title, std::optional<QString> subtitle, std::function<void()> action, QString actionLabel,
                QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  const std::optional<QString>& subtitle() const { return subtitle_; }
  const QString& actionLabel() const { return actionLabel_; }
  bool hasAction() const { return static_cast<bool>(action_); }

  void setTitle(const QString& title);
  void setSubtitle(const std::optional<QString>& subtitle);
  void setAction(std::function<void()> action, const QString& actionLabel);

  // The parts as shown, for the screens' tests.
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subtitleLabel() const { return subtitleLabel_; }
  QPushButton* actionButton() const { return actionButton_; }

 private:
  void refresh();

  QString title_;
  std::optional<QString> subtitle_;
  std::function<void()> action_;
  QString actionLabel_;
  QLabel* titleLabel_;
  QLabel* subtitleLabel_;
  QPushButton* actionButton_;
};

// A header without an action, as most sections have.
SectionHeader* sectionHeader(const QString& title, std::optional<QString> subtitle = std::nullopt,
                             QWidget* parent = nullptr);

}  // namespace tamsindor
