/*
 * Paints the goal screens' own controls and makes the progress bar readable to assistive
 * technology. The button, the tile and the frame draw themselves whole from their current state on
 * every paint, so a change of state needs no more than a repaint. The progress bar leaves painting
 * to its base class and carries a text and a percentage instead: an accessible interface reads
 * them on request, and a change event tells listeners when to ask again. A factory supplies that
 * interface and has to be installed before the first bar is constructed.
 */
#include "screens/goals/goal_controls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor::goalparts {

namespace {

// The ring drawn around a control that has the keyboard focus, along `box`.
void paintFocusRing(QPainter& painter, const QRectF& box, double radius, const QColor& color) {
  // The pen is centred on the path, so 0.75 px falls on either side of `box`. Callers inset the
  // box by 1.5 px, which keeps the ring inside the widget.
  painter.setPen(QPen(color, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, radius, radius);
}

// The progress bar as assistive technology reads it: everything it tells is read from the bar
// when asked.
class GoalProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit GoalProgressAccessible(GoalProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes the value interface lies at a different address from
    // the object's start, and a void pointer cannot be adjusted later by the receiver.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    // Only the value is replaced; the name and the other texts still come from QAccessibleWidget.
    if (t == QAccessible::Value) return bar()->accessibleValue();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Matches the empty setCurrentValue below: a tool can read the bar but not move it.
    s.readOnly = true;
    return s;
  }

  QVariant currentValue() const override { return QVariant::fromValue<qlonglong>(bar()->accessiblePercent()); }
  void setCurrentValue(const QVariant&) override {}
  // The percentage is handed out unclamped, so callers of setAccessibleValue must keep it from 0
  // to 100 to fit these bounds.
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // The static cast holds because the constructor accepts nothing but a GoalProgressBar.
  const GoalProgressBar* bar() const { return static_cast<const GoalProgressBar*>(widget()); }
};

QAccessibleInterface* goalProgressAccessibleFactory(const QString& className, QObject* object) {
  // Asked once per class of the object's ancestry: answer for the bar's own class only.
  if (className != QLatin1String(GoalProgressBar::staticMetaObject.className())) return nullptr;
  auto* bar = qobject_cast<GoalProgressBar*>(object);
  return bar != nullptr ? new GoalProgressAccessible(bar) : nullptr;
}

// Returns `parent`, once the factory is installed: called before the bar exists, so that nothing
// can ask how to read the bar before the factory answers for it.
QWidget* withGoalProgressAccessibility(QWidget* parent) {
  // A local static is initialised on the first call only, so the factory is installed once however
  // many bars are made.
  static const bool installed = [] {
    QAccessible::installFactory(goalProgressAccessibleFactory);
    return true;
  }();
  (void)installed;
  // Handing the parent through lets the call sit among the base constructor's arguments, which are
  // evaluated before any part of the bar is built.
  return parent;
}

}  // namespace

// --- GradientButton ---

GradientButton::GradientButton(double cornerRadius, QWidget* parent)
    : LayoutButton(QColor(), cornerRadius, QColor(), parent), cornerRadius_(cornerRadius) {
  setFocusPolicy(Qt::StrongFocus);
}

void GradientButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPainterPath shape = roundedPanelShape(QRectF(rect()), cornerRadius_, false);
  painter.fillPath(shape, QBrush(Theme::focusGradient()));
  // The press shade, black at 30 of 255, fills the same shape as the gradient and so stays within
  // the rounded corners.
  if (isDown()) painter.fillPath(shape, QColor(0, 0, 0, 30));
  // White reads on both ends of the gradient, where the shared blue ring would not.
  if (hasFocus()) {
    // The radius shrinks by the same 1.5 as the box, so the ring runs parallel to the button's
    // edge: 8 becomes 6.5. The lower bound keeps a radius under 1.5 from going negative.
    paintFocusRing(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, cornerRadius_ - 1.5),
                   Qt::white);
  }
}

// --- CategoryTile ---

namespace {
constexpr double kTileSymbolPoints = 13;
constexpr int kTileSpacing = 8;
constexpr int kTilePaddingX = 12;
constexpr int kTilePaddingY = 8;
}  // namespace

CategoryTile::CategoryTile(AppCategory category, QString label, QString symbol, QWidget* parent)
    : QAbstractButton(parent), category_(category), label_(std::move(label)), symbol_(std::move(symbol)) {
  // Reads the member, since the parameter has been moved from by now.
  setText(label_);
  setAccessibleName(label_);
  // Selection lives in selected_ and not in the button's checked state, so a click alone changes
  // nothing lasting; the owner has to call setSelected.
  setCheckable(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(tamsindor::font(12, QFont::Medium));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CategoryTile::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

// Adds up the same paddings and spacing that paintEvent lays out. With a symbol of 16 px and a
// label of 60.2 px the width is 24 + 16 + 8 + 60.2 = 108.2, rounded up to 109, which leaves the
// label 61 px; rounding down would cut it short.
QSize CategoryTile::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int symbol = symbolPixelSize(kTileSymbolPoints);
  const double width = kTilePaddingX * 2 + symbol + kTileSpacing + metrics.horizontalAdvance(label_);
  const double height = kTilePaddingY * 2 + std::max<double>(symbol, metrics.height());
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void CategoryTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor categoryColor = color(category_);
  const QRectF box(rect());
  paintRoundedPanel(painter, box, 8, selected_ ? categoryColor : Theme::surfaceRaised(),
                    selected_ ? QColor() : Theme::border());
  if (isDown()) painter.fillPath(roundedPanelShape(box, 8, false), QColor(255, 255, 255, 24));

  const int symbol = symbolPixelSize(kTileSymbolPoints);
  const QRectF symbolBox(kTilePaddingX, (height() - symbol) / 2.0, symbol, symbol);
  drawSymbol(painter, symbolBox, symbol_, selected_ ? QColor(Qt::white) : categoryColor, kTileSymbolPoints,
             devicePixelRatioF());
  painter.setFont(font());
  painter.setPen(selected_ ? QColor(Qt::white) : Theme::textPrimary());
  const QRectF textBox(symbolBox.right() + kTileSpacing, 0, width() - symbolBox.right() - kTileSpacing - kTilePaddingX,
                       height());
  // Takes effect when the layout makes the tile narrower than its hint; the full label remains the
  // accessible name.
  const QString shown = QFontMetricsF(font()).elidedText(label_, Qt::ElideRight, textBox.width());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);

  if (hasFocus()) {
    // 6.5 is the tile's radius of 8 less the inset of 1.5. The ring turns white on a selected
    // tile, where the fill is the category's colour.
    paintFocusRing(painter, box.adjusted(1.5, 1.5, -1.5, -1.5), 6.5, selected_ ? QColor(Qt::white) : Theme::blue());
  }
}

// --- FieldFrame ---

FieldFrame::FieldFrame(double cornerRadius, QWidget* parent) : QWidget(parent), cornerRadius_(cornerRadius) {
  // Focus events reach the field inside and not the frame, so the frame listens to the whole
  // application and repaints on every focus change, related or not.
  connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
}

void FieldFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QWidget* focused = QApplication::focusWidget();
  // Counts a focused widget at any depth inside the frame, but not the frame itself.
  const bool focusInside = focused != nullptr && isAncestorOf(focused);
  paintRoundedPanel(painter, QRectF(rect()), cornerRadius_, Theme::surfaceRaised(),
                    focusInside ? Theme::blue() : Theme::border());
}

// --- GoalProgressBar ---

GoalProgressBar::GoalProgressBar(QWidget* parent)
    : kit::SpringBar(Theme::surfaceRaised(), Theme::blue(), 6, 4, 0.8, 0.825,
                            withGoalProgressAccessibility(parent)) {}

void GoalProgressBar::setAccessibleValue(const QString& text, int64_t percent) {
  // Setting the same values again announces nothing. The text is compared too, because it can
  // change while the percentage stays the same.
  if (text == accessibleValue_ && percent == accessiblePercent_) return;
  accessibleValue_ = text;
  accessiblePercent_ = percent;
  // The new values are stored before the event goes out, as a listener may read them back at once.
  // They are kept even when nobody listens, so a tool started later still reads the current ones.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, QVariant::fromValue<qlonglong>(percent));
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace tamsindor::goalparts
