/*
 * Builds a section's heading row: a title over an optional subtitle on the left and an optional
 * text button on the right. The three child widgets are created once and kept. The setters store
 * new values and call refresh(), which copies them into the widgets and hides what is absent. A
 * click on the button runs the stored action.
 */
#include "shell/components/section_header.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

SectionHeader::SectionHeader(QString title, std::optional<QString> subtitle, std::function<void()> action,
                             QString actionLabel, QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      action_(std::move(action)),
      actionLabel_(std::move(actionLabel)),
      titleLabel_(new QLabel(this)),
      subtitleLabel_(new QLabel(this)),
      actionButton_(new QPushButton(this)) {
  QFont titleFont = tamsindor::font(13, QFont::DemiBold);
  // The spacing is part of the font, so it must be set before the label gets its copy.
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  titleLabel_->setFont(titleFont);
  titleLabel_->setTextFormat(Qt::PlainText);
  setTextColor(titleLabel_, Theme::textSecondary());

  subtitleLabel_->setFont(tamsindor::font(11));
  subtitleLabel_->setTextFormat(Qt::PlainText);
  setTextColor(subtitleLabel_, Theme::textTertiary());

  // A plain button: just its text, no frame or fill. The row lines up on the first baseline, so
  // the button is lowered by the difference of the two fonts' ascents.
  actionButton_->setFlat(true);
  actionButton_->setFont(tamsindor::font(12, QFont::Medium));
  actionButton_->setCursor(Qt::PointingHandCursor);
  // Title and button ascents of 16 and 14 px would give 2 px of top padding. A button font with
  // the larger ascent gives 0, as padding can't be negative.
  const int baselineOffset =
      std::max(0, QFontMetrics(titleFont).ascent() - QFontMetrics(actionButton_->font()).ascent());
  actionButton_->setStyleSheet(
      QStringLiteral("QPushButton { border: none; padding: %1px 0 0 0; background: transparent; color: %2; }")
          .arg(baselineOffset)
          .arg(Theme::blue().name()));
  connect(actionButton_, &QPushButton::clicked, this, [this] {
    // A copy: the action may rebuild the screen and delete this header while it runs.
    const std::function<void()> action = action_;
    // Calling an empty function would throw, hence the check. Nothing may touch this header after
    // the call.
    if (action) action();
  });

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addWidget(titleLabel_);
  texts->addWidget(subtitleLabel_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  // Aligned to the top because the baseline padding is measured from the title's upper edge;
  // centring would shift the button when a subtitle shows.
  row->addWidget(actionButton_, 0, Qt::AlignTop);

  // Comes last, as it decides which of the finished widgets are visible.
  refresh();
}

void SectionHeader::setTitle(const QString& title) {
  title_ = title;
  refresh();
}

void SectionHeader::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_ = subtitle;
  refresh();
}

void SectionHeader::setAction(std::function<void()> action, const QString& actionLabel) {
  // May be called from within the running action, since the click handler works on its own copy.
  action_ = std::move(action);
  actionLabel_ = actionLabel;
  refresh();
}

void SectionHeader::refresh() {
  // Only the label is upper-cased, by the rules of the default locale; title_ keeps its spelling.
  titleLabel_->setText(QLocale().toUpper(title_));
  subtitleLabel_->setText(subtitle_.value_or(QString()));
  // An empty string still counts as a subtitle and keeps its row; only nullopt hides the label and
  // closes the gap.
  subtitleLabel_->setVisible(subtitle_.has_value());
  actionButton_->setText(actionLabel_);
  actionButton_->setVisible(static_cast<bool>(action_));
}

SectionHeader* sectionHeader(const QString& title, std::optional<QString> subtitle, QWidget* parent) {
  // The action is empty, so the button stays hidden until setAction() supplies one along with its
  // label.
  return new SectionHeader(title, std::move(subtitle), {}, QStringLiteral("See all"), parent);
}

}  // namespace tamsindor
