/*
 * Builds and paints the tray panel. The constructor lays the widgets out once and keeps pointers
 * to those whose content changes later. From then on data moves one way: the store's changed
 * signal runs refresh(), which turns the day's summary and the score history into plain content
 * structs, and the private widgets store and paint these. The two action rows hide the popup and
 * emit signals, so the panel itself neither opens a window nor ends the application. popUp() makes
 * the panel a popup window, sizes it and then places it, in that order, because the position
 * depends on the final size.
 */
#include "shell/menu_bar_view.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/data_store.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/app_state.h"
#include "draw/painters.h"
#include "shell/components/primitives.h"
#include "shell/components/score_ring.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor {

namespace {

constexpr double kBarWidth = 22.0;
constexpr double kBarSpacing = 4.0;
constexpr double kBarLabelSpacing = 2.0;

// A stat column that takes all the width it is offered, its texts centred.
class StatColumnView : public QWidget {
 public:
  explicit StatColumnView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

  const MenuBarView::StatColumnContent& content() const { return content_; }
  void setContent(const MenuBarView::StatColumnContent& content) {
    content_ = content;
    setAccessibleName(content.label);
    // Value and label are painted by hand, not held in child labels, so a screen reader learns
    // them only through the accessible name and description.
    setAccessibleDescription(content.value);
    // The size hint is computed from the texts, so the layout has to ask for it again when they
    // change.
    updateGeometry();
    update();
  }

  QSize sizeHint() const override {
    const QSizeF size = statColumnSize(this, content_.value, content_.label);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
  }
  // A minimum width of zero lets the row's layout make a column narrower than its text, so a long
  // value cannot push the row past the panel's fixed width.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintStatColumn(painter, QRectF(rect()), content_.value, content_.color, content_.label);
  }

 private:
  MenuBarView::StatColumnContent content_;
};

// The week's score bars, left-aligned at the foot of a fixed-height frame, each over its weekday.
class WeekChart : public QWidget {
 public:
  explicit WeekChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the label font and the constants, not on the bars, so new bars never
    // change the height of the panel.
    setFixedHeight(chartHeight());
  }

  const std::vector<MenuBarView::WeekBar>& bars() const { return bars_; }
  void setBars(std::vector<MenuBarView::WeekBar> bars) {
    bars_ = std::move(bars);
    updateGeometry();
    update();
  }

  QSize sizeHint() const override {
    double width = 0;
    const QFontMetricsF metrics(labelFont());
    for (const MenuBarView::WeekBar& bar : bars_) {
      // The gap is added before every column but the first: a column is at least kBarWidth wide,
      // so the width is zero only on the first pass. Seven narrow weekdays give 7 * 22 + 6 * 4 =
      // 178.
      width += columnWidth(metrics, bar) + (width > 0 ? kBarSpacing : 0);
    }
    return {static_cast<int>(std::ceil(width)), chartHeight()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // The labels take the lowest strip of the widget, and every bar stands on the same line
    // kBarLabelSpacing above it, so bars of different heights share one foot.
    const double labelTop = height() - metrics.height();
    double x = 0;
    for (const MenuBarView::WeekBar& bar : bars_) {
      const double column = columnWidth(metrics, bar);
      // A score of zero draws no bar, but its weekday is still drawn and x still moves on, so the
      // day keeps its place.
      if (bar.height > 0) {
        // The bar is centred over its label when the weekday is the wider of the two: a column of
        // 30 leaves (30 - 22) / 2 = 4 on either side.
        const QRectF barRect(x + (column - kBarWidth) / 2.0, labelTop - kBarLabelSpacing - bar.height, kBarWidth,
                             bar.height);
        QPainterPath path;
        // Half the height is the largest radius that still fits. A score of 5 makes a bar 2 points
        // high, whose radius is then 1 instead of 3.
        const double radius = std::min(3.0, bar.height / 2.0);
        path.addRoundedRect(barRect, radius, radius);
        painter.fillPath(path, bar.color);
      }
      painter.setPen(Theme::textTertiary());
      painter.drawText(QRectF(x, labelTop, column, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, bar.weekday);
      x += column + kBarSpacing;
    }
  }

 private:
  static QFont labelFont() { return tamsindor::font(8); }
  static double columnWidth(const QFontMetricsF& metrics, const MenuBarView::WeekBar& bar) {
    // A weekday wider than the bar widens its own column, so neighbouring labels do not run into
    // each other.
    return std::max(kBarWidth, std::ceil(metrics.horizontalAdvance(bar.weekday)));
  }
  // The tallest bar and its weekday always fit.
  static int chartHeight() {
    const QFontMetricsF metrics(labelFont());
    // Tallest bar, gap and label: a label 10 high needs 40 + 2 + 10 = 52, just kWeekHeight, while
    // one 12.5 high needs 54.5 and makes the chart 55 high.
    const double needed = MenuBarView::kMaxBarHeight + kBarLabelSpacing + metrics.height();
    return std::max(MenuBarView::kWeekHeight, static_cast<int>(std::ceil(needed)));
  }

  std::vector<MenuBarView::WeekBar> bars_;
};

// A row of the action list: a symbol and a title; the whole padded row is the click target.
class MenuRow : public QAbstractButton {
 public:
  MenuRow(QString symbol, const QString& title, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(title);
    setAccessibleName(title);
    // The rows take no keyboard focus, neither by click nor by Tab, so they never draw key presses
    // away from the panel's keyPressEvent().
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(titleFont());
    const double width = kPaddingH + kSymbolFrame + kSpacing + metrics.horizontalAdvance(text()) + kPaddingH;
    // The taller of symbol and title sets the height, so neither is cut when the title font is
    // small or large.
    const double height = kPaddingV + std::max<double>(symbolPixelSize(12), metrics.height()) + kPaddingV;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF frame(kPaddingH, 0, kSymbolFrame, height());
    drawSymbol(painter, frame, symbol_, Theme::textSecondary(), 12, devicePixelRatioF());
    const double textLeft = frame.right() + kSpacing;
    painter.setFont(titleFont());
    painter.setPen(Theme::textPrimary());
    // A row narrower than its paddings would give a negative text width; it is held at zero.
    painter.drawText(QRectF(textLeft, 0, std::max(0.0, width() - textLeft - kPaddingH), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  static constexpr double kPaddingH = 14;
  static constexpr double kPaddingV = 7;
  static constexpr double kSymbolFrame = 16;
  static constexpr double kSpacing = 10;
  static QFont titleFont() { return tamsindor::font(13); }

  QString symbol_;
};

}  // namespace

// The store is kept by reference and read again at every refresh, so it must outlive the panel.
MenuBarView::MenuBarView(AppState& appState, DataStore& dataStore, StorageNotice& storageNotice, QWidget* parent)
    : QWidget(parent), dataStore_(dataStore) {
  Q_UNUSED(appState);
  setFixedWidth(kWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StorageNoticeLine(storageNotice, this));

  // Score header.
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(14, 14, 14, 14);
  headerRow->setSpacing(14);
  const DailySummary& today = dataStore_.todaySummary();
  scoreRing_ = new ScoreRing(today.focusScore, 56, 6, false, today.hasData(), header);
  headerRow->addWidget(scoreRing_, 0, Qt::AlignVCenter);
  auto* headerTexts = new QVBoxLayout();
  headerTexts->setSpacing(3);
  headerTexts->addWidget(makeLabel(QStringLiteral("Today's Score"), tamsindor::font(10), Theme::textTertiary(), header));
  // Left empty here; the refresh() at the end of the constructor writes the text through
  // showScore().
  scoreLine_ = makeLabel(QString(), tamsindor::font(14, QFont::Bold), Theme::textTertiary(), header);
  headerTexts->addWidget(scoreLine_);
  headerRow->addLayout(headerTexts);
  headerRow->addStretch(1);
  column->addWidget(header);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // Deep Work | Switches | Best Streak, sharing the width equally.
  auto* stats = new QWidget(this);
  auto* statsRow = new QHBoxLayout(stats);
  statsRow->setContentsMargins(0, 10, 0, 10);
  statsRow->setSpacing(0);
  // A rule goes before each column except the first, so three columns get two rules. The equal
  // stretch of 1 shares out the width.
  for (size_t i = 0; i < statColumns_.size(); ++i) {
    if (i > 0) statsRow->addWidget(new Rule(Qt::Vertical, 36, stats), 0, Qt::AlignVCenter);
    statColumns_[i] = new StatColumnView(stats);
    statsRow->addWidget(statColumns_[i], 1);
  }
  column->addWidget(stats);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // This week.
  auto* week = new QWidget(this);
  auto* weekColumn = new QVBoxLayout(week);
  weekColumn->setContentsMargins(14, 14, 14, 14);
  weekColumn->setSpacing(6);
  QFont captionFont = tamsindor::font(10, QFont::DemiBold);
  captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  weekCaption_ = makeLabel(QStringLiteral("This Week").toUpper(), captionFont, Theme::textTertiary(), week);
  weekColumn->addWidget(weekCaption_);
  weekChart_ = new WeekChart(week);
  weekColumn->addWidget(weekChart_);
  column->addWidget(week);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // Actions.
  auto* actions = new QWidget(this);
  auto* actionColumn = new QVBoxLayout(actions);
  actionColumn->setContentsMargins(0, 6, 0, 6);
  actionColumn->setSpacing(2);
  openButton_ = new MenuRow(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open Tamsindor"), actions);
  quitButton_ = new MenuRow(QStringLiteral("power"), QStringLiteral("Quit"), actions);
  actionColumn->addWidget(openButton_);
  actionColumn->addWidget(quitButton_);
  column->addWidget(actions);
  connect(openButton_, &QAbstractButton::clicked, this, &MenuBarView::bringMainWindowForward);
  connect(quitButton_, &QAbstractButton::clicked, this, &MenuBarView::quit);

  connect(&dataStore_, &DataStore::changed, this, &MenuBarView::refresh);
  // The signal tells only of later changes, so the first content is fetched by hand. This has to
  // come last, because refresh() writes through the widget pointers set above.
  refresh();
}

// The namespace qualifier is needed: the plain name would find this member and call itself without
// end.
QString MenuBarView::scoreLineText(const DailySummary& summary) { return tamsindor::scoreLineText(summary); }

std::array<MenuBarView::StatColumnContent, 3> MenuBarView::statColumns(const DailySummary& summary) {
  // The order here is the order on screen, since refresh() pairs contents and columns by index.
  return {StatColumnContent{formatDuration(summary.productiveTime), Theme::green(), QStringLiteral("Deep Work")},
          StatColumnContent{QString::number(static_cast<qlonglong>(summary.contextSwitches)), Theme::amber(),
                            QStringLiteral("Switches")},
          StatColumnContent{formatDuration(summary.longestFocusStreak), Theme::teal(), QStringLiteral("Best Streak")}};
}

double MenuBarView::barHeight(int64_t score) {
  // The score becomes a double before the division; as integers, every score below 100 would give
  // 0. A score of 75 gives 30 points, 130 is held to 40 and -5 to 0.
  return static_cast<double>(std::clamp<int64_t>(score, 0, 100)) / 100.0 * kMaxBarHeight;
}

std::vector<MenuBarView::WeekBar> MenuBarView::weekBars(const std::vector<FocusScoreHistory>& history) {
  std::vector<WeekBar> bars;
  bars.reserve(history.size());
  for (const FocusScoreHistory& entry : history) {
    // Only the height uses the clamped score; the bar keeps the score as recorded, and the colour
    // is chosen from that same value. An empty history gives no bars, and the chart then stays
    // blank at its usual height.
    bars.push_back({entry.date, entry.score, barHeight(entry.score), withOpacity(scoreColor(entry.score), 0.8),
                    shortWeekdayFormatter().string(entry.date)});
  }
  return bars;
}

std::array<MenuBarView::StatColumnContent, 3> MenuBarView::shownStatColumns() const {
  std::array<StatColumnContent, 3> shown;
  // The cast holds because the constructor fills statColumns_ with StatColumnView objects only.
  // The member has the type QWidget* because that class is private to this source file.
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = static_cast<StatColumnView*>(statColumns_[i])->content();
  return shown;
}

std::vector<MenuBarView::WeekBar> MenuBarView::shownWeekBars() const {
  return static_cast<WeekChart*>(weekChart_)->bars();
}

void MenuBarView::refresh() {
  const DailySummary& today = dataStore_.todaySummary();
  showScore(scoreRing_, scoreLine_, today);
  const std::array<StatColumnContent, 3> columns = statColumns(today);
  for (size_t i = 0; i < columns.size(); ++i) static_cast<StatColumnView*>(statColumns_[i])->setContent(columns[i]);
  static_cast<WeekChart*>(weekChart_)->setBars(weekBars(dataStore_.scoreHistory()));
}

void MenuBarView::bringMainWindowForward() {
  closeIfPopup();
  Q_EMIT openMainWindowRequested();
}

void MenuBarView::quit() {
  closeIfPopup();
  Q_EMIT quitRequested();
}

void MenuBarView::closeIfPopup() {
  // Embedded in another widget or shown as an ordinary window, the panel stays visible when an
  // action is chosen.
  if (isWindow() && windowFlags().testFlag(Qt::Popup)) hide();
}

void MenuBarView::popUp(const QRect& anchor) {
  // Window flags would tear an embedded panel out of its parent, so a panel with a parent is left
  // as it is.
  if (parentWidget() != nullptr) return;
  // setWindowFlags() hides the widget, so it is called only the first time and not at every
  // opening.
  if (!windowFlags().testFlag(Qt::Popup)) setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  // The size is settled before it is read below, since both the choice of side and the centring
  // depend on it.
  adjustSize();

  const QRect place = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
  QScreen* screen = QGuiApplication::screenAt(place.center());
  // The centre of the anchor may lie on no screen; the primary screen then stands in for it.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(place.topLeft(), size());
  const QSize panel = size();

  // Under the anchor when it fits there (a tray at the top), else above it; centred on it and
  // kept on the screen.
  int y = place.bottom() + 1;
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With free rows 0 to 1055,
  // an anchor at 1056 that is 24 high and a panel 400 high, y starts at 1080, does not fit, and
  // becomes 1056 - 400 = 656.
  if (y + panel.height() > available.bottom() + 1) y = place.top() - panel.height();
  int x = place.center().x() - panel.width() / 2;
  // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow. A panel wider than the screen starts at its left edge. On columns 0 to 1919, a
  // centre at 1900 asks for 1760 and is held to 1640.
  x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - panel.width()));
  // The same rule for the height: a panel too tall for the screen keeps its top, with the score,
  // in view.
  y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - panel.height()));
  move(x, y);
  show();
  raise();
  activateWindow();
}

void MenuBarView::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while the panel is a popup; otherwise it goes on to the base class like
  // other keys.
  if (event->key() == Qt::Key_Escape && isWindow() && windowFlags().testFlag(Qt::Popup)) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MenuBarView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Theme::surface());
}

}  // namespace tamsindor
