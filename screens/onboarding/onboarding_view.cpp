#include "screens/onboarding/onboarding_view.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QImage>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/data_store.h"
#include "core/goals.h"
#include "core/model.h"
#include "core/theme.h"
#include "shell/components/primitives.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "draw/icons.h"
#include "shell/components/motion.h"

namespace tamsindor {

namespace {

// --- Springs ---

// The spring of `ResponseMs` thousandths of a second and `DampingPermille` thousandths of critical
// damping as an easing curve over its settling time; a template, so that each spring is a plain
// function, as QEasingCurve wants.
template <int ResponseMs, int DampingPermille>
qreal springEasing(qreal progress) {
  constexpr double response = ResponseMs / 1000.0;
  constexpr double damping = DampingPermille / 1000.0;
  return springEased(progress, springSettleMilliseconds(response, damping) / 1000.0, response, damping);
}

template <int ResponseMs, int DampingPermille>
void setSpring(QVariantAnimation* animation) {
  QEasingCurve curve;
  curve.setCustomType(springEasing<ResponseMs, DampingPermille>);
  animation->setEasingCurve(curve);
  animation->setDuration(springSettleMilliseconds(ResponseMs / 1000.0, DampingPermille / 1000.0));
}

// --- Small helpers ---

// A plain-text label set in `alignment`: centred unless told otherwise, as the steps are.
QLabel* alignedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                     Qt::Alignment alignment = Qt::AlignHCenter) {
  QLabel* label = makeLabel(text, font, color, parent);
  label->setAlignment(alignment);
  return label;
}

// Fills a rounded shape to its edge and strokes an outline `strokeWidth` wide just inside that edge.
void paintOutlinedShape(QPainter& painter, const QRectF& bounds, double radius, const QBrush& fill,
                        const QColor& stroke, double strokeWidth = 1.0) {
  QPainterPath shape;
  shape.addRoundedRect(bounds, radius, radius);
  painter.fillPath(shape, fill);
  const double inset = strokeWidth / 2.0;
  QPainterPath outline;
  outline.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
  painter.setPen(QPen(stroke, strokeWidth));
  painter.drawPath(outline);
}

// `text` with no-break spaces where a wrapped line must not break: before a dash (no line starts
// with one) and between the last two words (no word is left alone on the last line).
QString keepTogether(QString text) {
  const QChar noBreak(0x00A0);
  text.replace(QStringLiteral(" \u2014"), QString(noBreak) + QChar(0x2014));
  const qsizetype last = text.lastIndexOf(QLatin1Char(' '));
  if (last > 0) text[last] = noBreak;
  return text;
}

// Centred lines that wrap where the window is too narrow, `lineSpacing` apart.
QWidget* makeLines(const QStringList& lines, const QFont& font, const QColor& color, double lineSpacing,
                   QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(static_cast<int>(lineSpacing));
  for (const QString& line : lines) {
    QLabel* label = alignedLabel(keepTogether(line), font, color, box);
    label->setWordWrap(true);
    column->addWidget(label);
  }
  return box;
}

// Box-blurs an alpha plane in place along one axis with a window of 2 * radius + 1.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int length = horizontal ? width : height;
  const int lines = horizontal ? height : width;
  std::vector<float> line(static_cast<size_t>(length));
  const float window = static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> float& {
      return horizontal ? plane[static_cast<size_t>(l * width + i)] : plane[static_cast<size_t>(i * width + l)];
    };
    for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      if (i >= 0 && i < length) sum += line[static_cast<size_t>(i)];
    }
    for (int i = 0; i < length; ++i) {
      at(i) = sum / window;
      const int out = i - radius;
      const int in = i + radius + 1;
      if (out >= 0) sum -= line[static_cast<size_t>(out)];
      if (in < length) sum += line[static_cast<size_t>(in)];
    }
  }
}

// The soft shadow of `shape` in `color`, blurred by `radius` (about twice the spread of a
// Gaussian), as an image to draw at the returned offset from the shape's coordinates.
QImage softShadow(const QPainterPath& shape, const QColor& color, double radius, QPoint* offset) {
  const double sigma = std::max(0.5, radius / 2.0);
  const int margin = static_cast<int>(std::ceil(3.0 * sigma));
  const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
  if (bounds.isEmpty() || bounds.width() > 4096 || bounds.height() > 4096) return {};
  QImage mask(bounds.size(), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-bounds.topLeft());
    painter.fillPath(shape, Qt::black);
  }
  const int width = bounds.width();
  const int height = bounds.height();
  std::vector<float> plane(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < width; ++x) plane[static_cast<size_t>(y * width + x)] = row[x] / 255.0f;
  }
  // Three box passes come close to a Gaussian of the same spread.
  const int box = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(plane, width, height, box, true);
    boxBlur(plane, width, height, box, false);
  }
  QImage shadow(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  const double alpha = color.alphaF();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double a = std::clamp(static_cast<double>(plane[static_cast<size_t>(y * width + x)]) * alpha, 0.0, 1.0);
      row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), static_cast<int>(std::lround(a * 255))));
    }
  }
  *offset = bounds.topLeft();
  return shadow;
}

// Draws the glow of a child's shape behind it, from the parent's paint event, so that the glow
// may spread past the child's own rectangle. Kept as an image until the shape changes.
class Glow {
 public:
  Glow(QColor color, double radius) : color_(std::move(color)), radius_(radius) {}

  void paint(QPainter& painter, const QPainterPath& shape) {
    if (shape != shape_ || image_.isNull()) {
      shape_ = shape;
      image_ = softShadow(shape, color_, radius_, &offset_);
    }
    if (!image_.isNull()) painter.drawImage(offset_, image_);
  }

 private:
  QColor color_;
  double radius_;
  QPainterPath shape_;
  QImage image_;
  QPoint offset_;
};

// A widget that paints the glows of some of its children behind them.
class GlowHost : public QWidget {
 public:
  using QWidget::QWidget;

  // `child` glows in `color` around its rounded rectangle (`cornerRadius` half its height or
  // more makes a circle of a square child).
  void addGlow(QWidget* child, double cornerRadius, const QColor& color, double radius) {
    glows_.push_back({child, cornerRadius, Glow(color, radius)});
    child->installEventFilter(this);
  }

 protected:
  // The glow reaches past the child's rectangle, which is all Qt repaints when the child moves,
  // changes size, appears or goes: the rest of the old glow would stay on screen, and the new one
  // would show only inside the old rectangle (a hard-edged dark box cut into the glow).
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        update();
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (Entry& entry : glows_) {
      if (entry.child == nullptr || !entry.child->isVisible()) continue;
      QPainterPath shape;
      shape.addRoundedRect(QRectF(entry.child->geometry()), entry.cornerRadius, entry.cornerRadius);
      entry.glow.paint(painter, shape);
    }
  }

 private:
  struct Entry {
    QPointer<QWidget> child;
    double cornerRadius;
    Glow glow;
  };
  std::vector<Entry> glows_;
};

// --- Step indicator ---

class StepIndicator : public QWidget {
 public:
  static constexpr double kWide = 24;
  static constexpr double kNarrow = 8;
  static constexpr double kHeight = 6;
  static constexpr double kSpacing = 8;

  explicit StepIndicator(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setSpring<400, 825>(animation_);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      const double p = value.toDouble();
      for (size_t i = 0; i < widths_.size(); ++i) widths_[i] = from_[i] + (target(i) - from_[i]) * p;
      update();
    });
    for (size_t i = 0; i < widths_.size(); ++i) widths_[i] = target(i);
    const int width = static_cast<int>(kWide + 2 * (kNarrow + kSpacing));
    setFixedSize(width, static_cast<int>(kHeight));
  }

  bool isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

  void setStep(int step) {
    if (step == step_) return;
    step_ = step;
    animation_->stop();
    if (reduceMotion()) {
      for (size_t i = 0; i < widths_.size(); ++i) widths_[i] = target(i);
      update();
      return;
    }
    from_ = widths_;
    animation_->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    double total = 2 * kSpacing;
    for (double w : widths_) total += std::max(0.0, w);
    double x = (width() - total) / 2.0;
    for (size_t i = 0; i < widths_.size(); ++i) {
      const double w = std::max(0.0, widths_[i]);
      QPainterPath capsule;
      capsule.addRoundedRect(QRectF(x, 0, w, kHeight), kHeight / 2, kHeight / 2);
      painter.fillPath(capsule, static_cast<int>(i) == step_ ? Theme::blue() : Theme::border());
      x += w + kSpacing;
    }
  }

 private:
  double target(size_t i) const { return static_cast<int>(i) == step_ ? kWide : kNarrow; }

  int step_ = 0;
  std::array<double, OnboardingView::kStepCount> widths_{};
  std::array<double, OnboardingView::kStepCount> from_{};
  QVariantAnimation* animation_;
};

// --- The steps' parts ---

// A symbol on a filled circle: the welcome logo (the focus gradient under the brain symbol) and
// the tiles of the tracking card's rows.
class SymbolDisc : public QWidget {
 public:
  SymbolDisc(QString symbol, QBrush fill, QColor symbolColor, double pointSize, int diameter, QWidget* parent)
      : QWidget(parent),
        symbol_(std::move(symbol)),
        fill_(std::move(fill)),
        symbolColor_(std::move(symbolColor)),
        pointSize_(pointSize) {
    setFixedSize(diameter, diameter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, fill_);
    drawSymbol(painter, rect(), symbol_, symbolColor_, pointSize_, devicePixelRatioF());
  }

 private:
  QString symbol_;
  QBrush fill_;
  QColor symbolColor_;
  double pointSize_;
};

// A capsule with a symbol and a word, tinted in one colour.
class Pill : public QWidget {
 public:
  Pill(QString symbol, QColor color, QString text, QWidget* parent)
      : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)), text_(std::move(text)) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(textFont());
    const double content = symbolPixelSize(12) + kSpacing + metrics.horizontalAdvance(text_);
    const double height = std::max<double>(symbolPixelSize(12), metrics.height());
    return {static_cast<int>(std::ceil(content + 2 * kPaddingH)), static_cast<int>(std::ceil(height + 2 * kPaddingV))};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = QRectF(rect());
    paintOutlinedShape(painter, bounds, bounds.height() / 2.0, withOpacity(color_, 0.1), withOpacity(color_, 0.2));

    const int side = symbolPixelSize(12);
    drawSymbol(painter, QRectF(kPaddingH, 0, side, bounds.height()), symbol_, color_, 12, devicePixelRatioF());
    painter.setFont(textFont());
    painter.setPen(Theme::textSecondary());
    const double textLeft = kPaddingH + side + kSpacing;
    painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
  }

 private:
  static constexpr double kPaddingH = 14;
  static constexpr double kPaddingV = 8;
  static constexpr double kSpacing = 7;
  static QFont textFont() { return tamsindor::font(12, QFont::Medium); }

  QString symbol_;
  QColor color_;
  QString text_;
};

// A filled, outlined rounded panel.
class RoundedPanel : public QWidget {
 public:
  RoundedPanel(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOutlinedShape(painter, QRectF(rect()), radius_, Theme::surfaceAlt(), Theme::border());
  }

 private:
  double radius_;
};

// A navigation button: its title centred on a rounded fill, with an outline when `outline` is
// valid; `padding` wider and higher than the title.
class StepButton : public QAbstractButton {
 public:
  StepButton(double pointSize, QFont::Weight weight, QSizeF padding, QBrush fill, QColor outline, QColor textColor,
             QWidget* parent)
      : QAbstractButton(parent),
        pointSize_(pointSize),
        weight_(weight),
        padding_(padding),
        fill_(std::move(fill)),
        outline_(std::move(outline)),
        textColor_(std::move(textColor)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  void setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    updateGeometry();
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(textFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + padding_.width())),
            static_cast<int>(std::ceil(metrics.height() + padding_.height()))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (outline_.isValid()) {
      paintOutlinedShape(painter, QRectF(rect()), kCornerRadius, fill_, outline_);
    } else {
      QPainterPath shape;
      shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
      painter.fillPath(shape, fill_);
    }
    painter.setFont(textFont());
    painter.setPen(textColor_);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
  }

 private:
  static constexpr double kCornerRadius = 10;
  QFont textFont() const { return tamsindor::font(pointSize_, weight_); }

  double pointSize_;
  QFont::Weight weight_;
  QSizeF padding_;
  QBrush fill_;
  QColor outline_;
  QColor textColor_;
};

// "Back": quiet, on the alternate surface.
StepButton* makeSecondaryButton(const QString& title, QWidget* parent) {
  auto* button = new StepButton(14, QFont::Medium, QSizeF(48, 24), Theme::surfaceAlt(), Theme::border(),
                                Theme::textSecondary(), parent);
  button->setTitle(title);
  return button;
}

// "Continue" / "Start Focusing": dark text on the focus gradient, glowing green.
StepButton* makePrimaryButton(QWidget* parent) {
  return new StepButton(15, QFont::DemiBold, QSizeF(64, 26), QBrush(Theme::focusGradient()), QColor(),
                        Theme::background(), parent);
}

// --- The step area: the current step, and the change from one step to the next ---

class StepStack : public QWidget {
 public:
  explicit StepStack(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setSpring<500, 850>(animation_);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      progress_ = value.toDouble();
      placeSteps();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] { endTransition(); });
  }

  void setSteps(const std::array<QWidget*, OnboardingView::kStepCount>& steps) {
    steps_ = steps;
    for (size_t i = 0; i < steps_.size(); ++i) steps_[i]->setVisible(static_cast<int>(i) == current_);
    updateGeometry();
  }

  bool isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

  // The new step comes in from the trailing edge while fading in; the old one leaves towards the
  // leading edge while fading out. Under reduce motion the two only cross-fade.
  void show(int step) {
    if (step == current_) return;
    endTransition();
    previous_ = current_;
    current_ = step;
    slide_ = !reduceMotion();
    progress_ = 0.0;
    transitioning_ = true;
    for (int index : {previous_, current_}) {
      QWidget* widget = steps_[static_cast<size_t>(index)];
      auto* fade = new QGraphicsOpacityEffect(widget);
      widget->setGraphicsEffect(fade);
      widget->show();
    }
    placeSteps();
    animation_->start();
  }

  QSize sizeHint() const override {
    QSize size;
    for (QWidget* step : steps_) {
      if (step != nullptr) size = size.expandedTo(step->sizeHint());
    }
    return size;
  }
  QSize minimumSizeHint() const override {
    QSize size;
    for (QWidget* step : steps_) {
      if (step != nullptr) size = size.expandedTo(step->minimumSizeHint());
    }
    return size;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    int height = 0;
    for (QWidget* step : steps_) {
      if (step != nullptr) height = std::max(height, stepHeight(step, width));
    }
    return height;
  }

 protected:
  void resizeEvent(QResizeEvent*) override { placeSteps(); }

 private:
  static int stepHeight(QWidget* step, int width) {
    return step->hasHeightForWidth() ? step->heightForWidth(width) : step->sizeHint().height();
  }

  void placeSteps() {
    const int w = width();
    for (size_t i = 0; i < steps_.size(); ++i) {
      QWidget* step = steps_[i];
      if (step == nullptr) continue;
      double x = 0;
      double opacity = 1;
      if (transitioning_) {
        const double p = std::clamp(progress_, 0.0, 1.0);
        if (static_cast<int>(i) == current_) {
          x = slide_ ? (1.0 - progress_) * w : 0;
          opacity = p;
        } else if (static_cast<int>(i) == previous_) {
          x = slide_ ? -progress_ * w : 0;
          opacity = 1.0 - p;
        }
      }
      step->setGeometry(static_cast<int>(std::round(x)), 0, w, stepHeight(step, w));
      if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(step->graphicsEffect())) fade->setOpacity(opacity);
    }
  }

  void endTransition() {
    animation_->stop();
    progress_ = 0.0;
    transitioning_ = false;
    for (size_t i = 0; i < steps_.size(); ++i) {
      QWidget* step = steps_[i];
      if (step == nullptr) continue;
      if (qobject_cast<QGraphicsOpacityEffect*>(step->graphicsEffect()) != nullptr) step->setGraphicsEffect(nullptr);
      step->setVisible(static_cast<int>(i) == current_);
    }
    placeSteps();
  }

  std::array<QWidget*, OnboardingView::kStepCount> steps_{};
  int current_ = 0;
  int previous_ = 0;
  bool slide_ = true;
  bool transitioning_ = false;
  double progress_ = 0.0;
  QVariantAnimation* animation_;
};

// Room above each step's content for the logo's glow to spread into; taken from the space under
// the step indicator, so that the content sits where it would without it.
constexpr int kGlowRoom = 30;

// The space above the step indicator, below it and below the buttons, and the least each gives
// way to when the storage notice leaves too little room for the steps; and the least room left
// between the tallest step and the buttons then.
constexpr int kTopSpace = 40;
constexpr int kLeastTopSpace = 16;
constexpr int kIndicatorSpace = 48 - kGlowRoom;
constexpr int kLeastIndicatorSpace = 6;
constexpr int kBottomSpace = 48;
constexpr int kLeastBottomSpace = 24;
constexpr int kLeastGapAboveButtons = 12;

// A step's column. The step's 40-point side padding goes on its paragraphs and card; its
// title and its rows of pills or cards may use the padding where this desktop's wider font needs
// it, as content wider than its column spreads to both sides, rather than wrapping a title or
// squeezing a badge.
QVBoxLayout* stepColumn(QWidget* step, int spacing) {
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, kGlowRoom, 0, 0);
  column->setSpacing(spacing);
  return column;
}

QWidget* padded(QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(40, 0, 40, 0);
  layout->addWidget(content);
  content->setParent(box);
  return box;
}

// A title over its paragraph, `spacing` apart.
QWidget* heading(const QString& title, double titleSize, const QStringList& lines, double linesSize, int spacing,
                 QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  QLabel* titleLabel = alignedLabel(keepTogether(title), tamsindor::font(titleSize, QFont::Bold), Theme::textPrimary(), box);
  titleLabel->setWordWrap(true);
  column->addWidget(titleLabel);
  column->addWidget(padded(makeLines(lines, tamsindor::font(linesSize), Theme::textSecondary(), 4, box), box));
  return box;
}

QWidget* welcomeStep(QWidget* parent) {
  auto* step = new GlowHost(parent);
  QVBoxLayout* column = stepColumn(step, 24);
  auto* logo = new SymbolDisc(QStringLiteral("brain.head.profile"), QBrush(Theme::focusGradient()), Qt::white, 36, 80,
                              step);
  step->addGlow(logo, 40, withOpacity(Theme::green(), 0.4), 20);
  column->addWidget(logo, 0, Qt::AlignHCenter);

  column->addWidget(heading(QStringLiteral("Welcome to Tamsindor"), 28,
                            {QStringLiteral("Understand your focus like never before."),
                             QStringLiteral("See exactly where your time \u2014 and attention \u2014 really goes.")},
                            15, 12, step));

  auto* pills = new QHBoxLayout();
  pills->setSpacing(20);
  pills->addStretch(1);
  pills->addWidget(new Pill(QStringLiteral("chart.bar.fill"), Theme::blue(), QStringLiteral("Deep Analytics"), step));
  pills->addWidget(new Pill(QStringLiteral("brain.fill"), Theme::green(), QStringLiteral("Focus Scores"), step));
  pills->addWidget(new Pill(QStringLiteral("lock.shield.fill"), Theme::violet(), QStringLiteral("100% Private"), step));
  pills->addStretch(1);
  column->addLayout(pills);
  return step;
}

QWidget* trackingRow(const QString& symbol, const QColor& color, const QString& title, const QString& description,
                     QWidget* parent) {
  auto* row = new QWidget(parent);
  // One element for assistive technology: the title and the description together.
  row->setAccessibleName(title);
  row->setAccessibleDescription(description);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  layout->addWidget(new SymbolDisc(symbol, withOpacity(color, 0.15), color, 15, 38, row), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(alignedLabel(title, tamsindor::font(13, QFont::DemiBold), Theme::textPrimary(), row, Qt::AlignLeft));
  QLabel* body = alignedLabel(keepTogether(description), tamsindor::font(11), Theme::textTertiary(), row, Qt::AlignLeft);
  body->setWordWrap(true);
  texts->addWidget(body);
  layout->addLayout(texts, 1);
  return row;
}

QWidget* trackingStep(QWidget* parent) {
  auto* step = new QWidget(parent);
  QVBoxLayout* column = stepColumn(step, 28);
  column->addWidget(heading(QStringLiteral("How Tamsindor Tracks"), 24,
                            {QStringLiteral("Tamsindor notices which app is in front using standard desktop interfaces."),
                             QStringLiteral("No extra permission is needed, and nothing leaves your computer.")},
                            14, 10, step));

  auto* card = new RoundedPanel(14, step);
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(20, 20, 20, 20);
  rows->setSpacing(12);
  rows->addWidget(trackingRow(QStringLiteral("chart.bar.fill"), Theme::blue(), QStringLiteral("App Usage Data"),
                              QStringLiteral("Which apps you use and for how long"), card));
  rows->addWidget(trackingRow(QStringLiteral("lock.shield.fill"), Theme::green(), QStringLiteral("On-Device Only"),
                              QStringLiteral("Data never leaves your computer. Ever."), card));
  rows->addWidget(trackingRow(QStringLiteral("trash.fill"), Theme::violet(), QStringLiteral("Delete Anytime"),
                              QStringLiteral("Full control \u2014 wipe all data from Settings"), card));
  column->addWidget(padded(card, step));
  return step;
}

}  // namespace

// --- GoalHoursCard ---

namespace {
constexpr double kCardPaddingV = 16;
constexpr double kCardSpacing = 8;
QFont badgeFont() { return tamsindor::font(9, QFont::Bold); }
QFont hoursFont() { return tamsindor::font(22, QFont::Bold, true); }
QFont perDayFont() { return tamsindor::font(10); }
}  // namespace

GoalHoursCard::GoalHoursCard(int hours, QWidget* parent) : QAbstractButton(parent), hours_(hours) {
  setCheckable(true);
  setText(QString::number(hours) + QStringLiteral("h"));
  setAccessibleName(QString::number(hours) + QStringLiteral(" hours of deep work per day"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GoalHoursCard::keyPressEvent(QKeyEvent* event) {
  if (!clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

bool GoalHoursCard::hasRecommendedBadge() const { return hours_ == OnboardingView::kDefaultGoalHours; }

QSize GoalHoursCard::sizeHint() const {
  const QFontMetricsF badge(badgeFont());
  const QFontMetricsF number(hoursFont());
  const QFontMetricsF caption(perDayFont());
  const double badgeWidth = badge.horizontalAdvance(QStringLiteral("Recommended")) + 16;
  const double width = std::max({badgeWidth, number.horizontalAdvance(text()), caption.horizontalAdvance("per day")});
  const double height = kCardPaddingV + (badge.height() + 6) + kCardSpacing + number.height() + kCardSpacing +
                        caption.height() + kCardPaddingV;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize GoalHoursCard::minimumSizeHint() const { return {0, sizeHint().height()}; }

void GoalHoursCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF bounds(rect());
  const bool selected = isSelected();

  paintOutlinedShape(painter, bounds, 12, selected ? withOpacity(Theme::green(), 0.12) : Theme::surfaceAlt(),
                     selected ? Theme::green() : Theme::border(), selected ? 2.0 : 1.0);

  const QFontMetricsF badge(badgeFont());
  const QFontMetricsF number(hoursFont());
  const QFontMetricsF caption(perDayFont());
  double y = kCardPaddingV;

  // Every card keeps the badge's room, so that all cards are equally high.
  const double badgeHeight = badge.height() + 6;
  if (hasRecommendedBadge()) {
    const QString word = QStringLiteral("Recommended");
    const double badgeWidth = badge.horizontalAdvance(word) + 16;
    const QRectF badgeRect(bounds.center().x() - badgeWidth / 2.0, y, badgeWidth, badgeHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.fillPath(capsule, Theme::blue());
    painter.setFont(badgeFont());
    painter.setPen(Theme::background());
    painter.drawText(badgeRect, Qt::AlignCenter, word);
  }
  y += badgeHeight + kCardSpacing;

  painter.setFont(hoursFont());
  painter.setPen(selected ? Theme::green() : Theme::textPrimary());
  painter.drawText(QRectF(0, y, bounds.width(), number.height()), Qt::AlignHCenter | Qt::AlignTop, text());
  y += number.height() + kCardSpacing;

  painter.setFont(perDayFont());
  painter.setPen(Theme::textTertiary());
  painter.drawText(QRectF(0, y, bounds.width(), caption.height()), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("per day"));
}

// --- OnboardingView ---

OnboardingView::OnboardingView(DataStore& dataStore, StorageNotice& notice, QWidget* parent)
    : QWidget(parent), store_(dataStore.stores().standard()) {
  setMinimumSize(kWidth, kHeight);

  // The foreground column, at most 520 points wide, centred under the storage notice (placed
  // by placeParts).
  auto* foreground = new GlowHost(this);
  foreground_ = foreground;

  auto* column = new QVBoxLayout(foreground);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* indicator = new StepIndicator(foreground);
  indicator_ = indicator;
  topSpace_ = new QSpacerItem(0, kTopSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(topSpace_);
  column->addWidget(indicator, 0, Qt::AlignHCenter);
  indicatorSpace_ = new QSpacerItem(0, kIndicatorSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(indicatorSpace_);

  auto* stack = new StepStack(foreground);
  stepStack_ = stack;
  steps_[0] = welcomeStep(stack);

  steps_[1] = trackingStep(stack);

  auto* goalStep = new QWidget(stack);
  {
    QVBoxLayout* goalColumn = stepColumn(goalStep, 24);
    goalColumn->addWidget(heading(QStringLiteral("Set Your First Goal"), 24,
                                  {QStringLiteral("How much deep, focused work do you aim for each day?")}, 14, 10,
                                  goalStep));

    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    for (const int hours : kGoalHourChoices) {
      auto* card = new GoalHoursCard(hours, goalStep);
      card->setSelected(hours == selectedGoalHours_);
      connect(card, &QAbstractButton::clicked, this, [this, hours] { setSelectedGoalHours(hours); });
      goalHoursCards_.push_back(card);
      cards->addWidget(card, 1);
    }
    goalColumn->addLayout(cards);

    QLabel* note = alignedLabel(keepTogether(QStringLiteral("You can change this, or add more goals, any time in Goals.")),
                                tamsindor::font(12), Theme::textTertiary(), goalStep);
    note->setWordWrap(true);
    goalColumn->addWidget(note);
  }
  steps_[2] = goalStep;
  stack->setSteps(steps_);
  column->addWidget(stack);
  column->addStretch(1);

  // Navigation.
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(16);
  buttons->addStretch(1);
  backButton_ = makeSecondaryButton(QStringLiteral("Back"), foreground);
  buttons->addWidget(backButton_);
  StepButton* primary = makePrimaryButton(foreground);
  foreground->addGlow(primary, 10, withOpacity(Theme::green(), 0.3), 12);
  primaryButton_ = primary;
  buttons->addWidget(primary);
  buttons->addStretch(1);
  column->addLayout(buttons);
  bottomSpace_ = new QSpacerItem(0, kBottomSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(bottomSpace_);

  connect(backButton_, &QAbstractButton::clicked, this, &OnboardingView::backPressed);
  connect(primaryButton_, &QAbstractButton::clicked, this, &OnboardingView::primaryPressed);
  updateButtons();

  // That data cannot be saved spans the top, as in the main window: a new user learns it before
  // choosing a goal that would not be kept. The line updates itself first (it connected first),
  // then the parts move to make room for it or take its room back.
  storageNotice_ = new StorageNoticeLine(notice, this);
  storageNotice_->setContentsMargins(StorageNoticeLine::kWindowTopMargins);
  connect(&notice, &StorageNotice::changed, this, &OnboardingView::placeParts);
  placeParts();
}

QWidget* OnboardingView::stepWidget(int step) const {
  if (step < 0 || step >= kStepCount) return nullptr;
  return steps_[static_cast<size_t>(step)];
}

bool OnboardingView::isAnimating() const {
  return static_cast<StepStack*>(stepStack_)->isAnimating() || static_cast<StepIndicator*>(indicator_)->isAnimating();
}

void OnboardingView::setSelectedGoalHours(int hours) {
  if (std::find(kGoalHourChoices.begin(), kGoalHourChoices.end(), hours) == kGoalHourChoices.end()) return;
  selectedGoalHours_ = hours;
  for (GoalHoursCard* card : goalHoursCards_) card->setSelected(card->hours() == hours);
}

void OnboardingView::goToStep(int step) {
  step = std::clamp(step, 0, kStepCount - 1);
  if (step == currentStep_) return;
  currentStep_ = step;
  static_cast<StepIndicator*>(indicator_)->setStep(step);
  static_cast<StepStack*>(stepStack_)->show(step);
  updateButtons();
  Q_EMIT currentStepChanged(step);
}

void OnboardingView::primaryPressed() {
  if (currentStep_ > 1) {
    finishOnboarding();
  } else {
    goToStep(currentStep_ + 1);
  }
}

void OnboardingView::backPressed() { goToStep(currentStep_ - 1); }

void OnboardingView::updateButtons() {
  backButton_->setVisible(currentStep_ >= 1);
  static_cast<StepButton*>(primaryButton_)
      ->setTitle(currentStep_ > 1 ? QStringLiteral("Start Focusing") : QStringLiteral("Continue"));
}

void OnboardingView::finishOnboarding() {
  std::vector<Goal> goals = loadGoals(store_);
  if (goals.empty()) {
    Goal goal;
    goal.id = newId();
    goal.title = QStringLiteral("Daily Deep Work");
    goal.targetHours = static_cast<double>(selectedGoalHours_);
    goal.category = AppCategory::productive;
    goal.isEnabled = true;
    goal.icon = QStringLiteral("brain.fill");
    goal.currentHours = 0.0;
    goals.push_back(goal);
    saveGoals(store_, goals);
  }
  Q_EMIT completed();
}

void OnboardingView::configureWindow(QWidget* window) {
  if (window == nullptr) return;
  // What the window adds around this view (nothing when the view is the window itself).
  const QSize extra = window == this ? QSize(0, 0) : window->size() - size();
  const QSize content(kWidth, kHeight);
  window->setMinimumSize(content + extra.expandedTo(QSize(0, 0)));
  window->resize(content + extra.expandedTo(QSize(0, 0)));

  QScreen* screen = window->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  const QPoint frameOffset = window->pos() - frame.topLeft();
  const QPoint topLeft(available.center().x() - frame.width() / 2, available.center().y() - frame.height() / 2);
  window->move(topLeft + frameOffset);
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
}

void OnboardingView::placeParts() {
  const int noticeHeight = storageNotice_->isVisibleTo(this) ? storageNotice_->heightForWidth(width()) : 0;
  storageNotice_->setGeometry(0, 0, width(), noticeHeight);
  const int width = std::min(kForegroundWidth, this->width());
  const int height = this->height() - noticeHeight;

  // Where the notice leaves the tallest step too little room, the spacing gives way: above the
  // indicator first (the notice now marks the top), then below it, then below the buttons.
  struct Space {
    QSpacerItem* item;
    int normal;
    int least;
  };
  const std::array<Space, 3> spaces = {{{topSpace_, kTopSpace, kLeastTopSpace},
                                        {indicatorSpace_, kIndicatorSpace, kLeastIndicatorSpace},
                                        {bottomSpace_, kBottomSpace, kLeastBottomSpace}}};
  QLayout* column = foreground_->layout();
  for (const Space& space : spaces) space.item->changeSize(0, space.normal, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->invalidate();
  int missing = noticeHeight > 0 ? column->totalHeightForWidth(width) + kLeastGapAboveButtons - height : 0;
  for (const Space& space : spaces) {
    if (missing <= 0) break;
    const int given = std::min(missing, space.normal - space.least);
    space.item->changeSize(0, space.normal - given, QSizePolicy::Minimum, QSizePolicy::Fixed);
    missing -= given;
  }
  column->invalidate();
  foreground_->setGeometry((this->width() - width) / 2, noticeHeight, width, height);
}

void OnboardingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (windowConfigured_) return;
  windowConfigured_ = true;
  // On the next turn of the event loop, once the view has its place in the window.
  QTimer::singleShot(0, this, [self = QPointer<OnboardingView>(this)] {
    if (self && self->isVisible()) self->configureWindow(self->window());
  });
}

void OnboardingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF bounds(rect());

  QLinearGradient background(bounds.topLeft(), bounds.bottomRight());
  background.setColorAt(0.0, Theme::background());
  background.setColorAt(1.0, colorFromHex(u"#141824"));
  painter.fillRect(bounds, background);

  // Two soft glows: circles blurred by 80 points, drawn as radial fades of the same extent.
  const auto blurredCircle = [&painter](QPointF centre, double radius, const QColor& color) {
    constexpr double kBlur = 80.0;
    const double outer = radius + kBlur;
    QRadialGradient glow(centre, outer);
    glow.setColorAt(0.0, color);
    glow.setColorAt(std::max(0.0, (radius - kBlur) / outer), color);
    glow.setColorAt(radius / outer, withOpacity(color, 0.5));
    glow.setColorAt(1.0, withOpacity(color, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, outer, outer);
  };
  const QPointF centre = bounds.center();
  blurredCircle(centre + QPointF(-150, -100), 250, withOpacity(Theme::blue(), 0.08));
  blurredCircle(centre + QPointF(200, 150), 200, withOpacity(Theme::green(), 0.06));
}

}  // namespace tamsindor
