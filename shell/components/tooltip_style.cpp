/*
 * Shows hover help in a panel of the application's own and supplies the drawing that gives it its
 * look. An event filter on the application catches tooltip requests, takes the text from the
 * widget under the pointer and passes it to showText(), which sizes, places and shows the one
 * shared panel. The widget that asked is remembered as the owner, and later events are checked
 * against it to decide when to hide. A single-shot timer hides the panel if nothing else does.
 */
#include "shell/components/tooltip_style.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

namespace tooltipStyle {

void paintPanel(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, rect, kCornerRadius, Theme::surfaceAlt(), Theme::border());
  painter.restore();
}

void shapeWindow(QWidget* window) {
  // An empty bitmap cannot be painted on, so a window without a size keeps the mask it has.
  if (window == nullptr || window->width() <= 0 || window->height() <= 0) return;
  QBitmap mask(window->size());
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  // A mask has one bit per pixel, so there are no half-covered edges to smooth.
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(window->rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, Qt::color1);
  // Painting must be finished before the bitmap is handed on as a mask.
  painter.end();
  window->setMask(mask);
}

QFont textFont() { return tamsindor::font(11); }

}  // namespace tooltipStyle

namespace {

constexpr int kMaxTextWidth = 300;
constexpr int kShowMilliseconds = 10000;

class HelpPanel : public QWidget {
 public:
  explicit HelpPanel(QWidget* parent = nullptr)
      : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // Help must not take the focus from the window being used, nor catch the mouse: a panel under
    // the pointer would make the owner receive a Leave and hide it at once.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("hoverHelp"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    tooltipStyle::paintPanel(painter, QRectF(rect()));
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The mask is cut for one size, so it is made again whenever the text changes the panel's
    // size.
    tooltipStyle::shapeWindow(this);
  }
};

}  // namespace

HoverHelp::HoverHelp(QObject* parent) : QObject(parent) {
  auto* panel = new HelpPanel;
  panel_ = panel;
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(10, 7, 10, 7);
  label_ = makeLabel(QString(), tooltipStyle::textFont(), Theme::textPrimary(), panel_);
  label_->setTextFormat(Qt::PlainText);
  column->addWidget(label_);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &HoverHelp::hideText);
  // The panel has no parent: it goes when the application does.
  connect(qApp, &QObject::destroyed, panel_, [panel = panel_] { delete panel; });
}

HoverHelp& HoverHelp::install() {
  // The application owns the instance and the pointer clears itself when it goes, so a later
  // application object in the same process gets a new one.
  static QPointer<HoverHelp> instance;
  if (!instance) {
    instance = new HoverHelp(qApp);
    qApp->installEventFilter(instance);
  }
  return *instance;
}

QWidget* HoverHelp::visibleHelp() const { return panel_->isVisible() ? panel_ : nullptr; }

QString HoverHelp::text() const { return panel_->isVisible() ? label_->text() : QString(); }

void HoverHelp::showText(const QPoint& globalPos, const QString& text, QWidget* owner) {
  if (text.isEmpty()) {
    hideText();
    return;
  }
  label_->setFont(tooltipStyle::textFont());
  label_->setText(text);
  // Short help on one line; longer help wraps at a readable width.
  const bool wrap = label_->fontMetrics().horizontalAdvance(text) > kMaxTextWidth;
  label_->setWordWrap(wrap);
  // setFixedWidth() sets the minimum as well as the maximum, so without wrapping the minimum is
  // put back to 0 and the text decides the width.
  label_->setFixedWidth(wrap ? kMaxTextWidth : QWIDGETSIZE_MAX);
  if (!wrap) label_->setMinimumWidth(0);
  panel_->adjustSize();
  // Below and right of the pointer, kept on its screen.
  QPoint topLeft = globalPos + QPoint(2, 18);
  if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect area = screen->availableGeometry();
    // Without room below, the panel goes above the pointer: at y = 1000 with a height of 40 and a
    // screen bottom of 1039, 1018 + 40 is too far, so the top becomes 954.
    if (topLeft.y() + panel_->height() > area.bottom()) topLeft.setY(globalPos.y() - 6 - panel_->height());
    // The inner max() covers a panel wider than the screen: std::clamp needs its upper bound not
    // to lie below the lower one. Such a panel starts at the left edge.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - panel_->width())));
  }
  panel_->move(topLeft);
  panel_->show();
  panel_->raise();
  owner_ = owner;
  // Starting a running timer restarts it, so each new help gets its full time.
  timer_->start(kShowMilliseconds);
}

void HoverHelp::hideText() {
  timer_->stop();
  owner_ = nullptr;
  panel_->hide();
}

bool HoverHelp::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget == nullptr) break;
      // As the platform's tooltip does: a widget without help lets the event go on to its
      // parent (the application hands it up), and one that shows help of its own (an item
      // view's rows) still can.
      if (widget->toolTip().isEmpty()) {
        // The request has climbed to the window without finding any help, so what is still shown
        // belongs to a place the pointer has left.
        if (widget->isWindow()) hideText();
        break;
      }
      showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget);
      event->accept();
      // Consumed here, so that the platform's own tooltip does not appear as well.
      return true;
    }
    case QEvent::Leave:
      if (watched == owner_) hideText();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
      // Presses, keys, scrolling and deactivation end the help wherever they occur, but a Hide
      // counts only for the owner, as unrelated widgets may hide at any time. The event itself
      // goes on to its receiver.
      if (owner_ != nullptr && (watched == owner_ || event->type() != QEvent::Hide)) hideText();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tamsindor
