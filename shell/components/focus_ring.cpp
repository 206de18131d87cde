#include "shell/components/focus_ring.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "core/theme.h"

namespace tamsindor {

namespace {

constexpr int kOutset = 2;
constexpr double kWidth = 2.0;
constexpr double kRadius = 10.0;

class RingWidget : public QWidget {
 public:
  explicit RingWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintFocusOutline(painter, QRectF(rect()), kRadius + kWidth / 2.0);
  }
};

bool marksItsOwnFocus(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

bool fromKeyboard(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace

void paintFocusOutline(QPainter& painter, const QRectF& rect, double radius) {
  const double inset = kWidth / 2.0;
  painter.save();
  painter.setPen(QPen(Theme::blue(), kWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
  painter.restore();
}

FocusRing::FocusRing(QObject* parent) : QObject(parent) {}

FocusRing& FocusRing::install() {
  static QPointer<FocusRing> instance;
  if (!instance) {
    instance = new FocusRing(qApp);
    qApp->installEventFilter(instance);
  }
  return *instance;
}

QWidget* FocusRing::target() const { return ring_ && ring_->isVisible() ? target_.data() : nullptr; }

QWidget* FocusRing::ring() const { return ring_ && ring_->isVisible() ? ring_.data() : nullptr; }

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget == nullptr || widget == ring_) break;
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (fromKeyboard(reason) && !marksItsOwnFocus(widget) && !widget->isWindow()) {
        showAround(widget);
      } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // A click moves the focus without a ring; a window coming back keeps the one it had.
        hide();
      }
      break;
    }
    case QEvent::FocusOut:
      if (watched == target_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Kept while a menu or another window has the focus for a moment.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) hide();
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      if (watched == target_) place();
      break;
    case QEvent::Hide:
      if (watched == target_) hide();
      break;
    case QEvent::KeyPress: {
      // Tab also marks a focus that was there already: the one a window gives its first control
      // when it opens, or the only control, which Tab leaves where it is.
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QTimer::singleShot(0, this, [this] {
          QWidget* focused = QApplication::focusWidget();
          if (focused != nullptr && !marksItsOwnFocus(focused) && !focused->isWindow()) showAround(focused);
        });
      }
      break;
    }
    case QEvent::MouseButtonPress:
      // A click anywhere ends keyboard navigation's mark.
      if (ring_ != nullptr && ring_->isVisible()) hide();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void FocusRing::showAround(QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  if (parent == nullptr) return;
  target_ = widget;
  if (ring_ == nullptr || ring_->parentWidget() != parent) {
    delete ring_.data();
    ring_ = new RingWidget(parent);
  }
  place();
  ring_->show();
  ring_->raise();
}

void FocusRing::hide() {
  if (ring_ != nullptr) ring_->hide();
  target_ = nullptr;
}

void FocusRing::place() {
  if (target_ == nullptr || ring_ == nullptr) return;
  // Around the control, but inside its parent: a control that fills its parent (a scrolling
  // page) gets its ring just inside its edge rather than cut off.
  ring_->setGeometry(target_->geometry().adjusted(-kOutset, -kOutset, kOutset, kOutset) & ring_->parentWidget()->rect());
  ring_->raise();
}

}  // namespace tamsindor
