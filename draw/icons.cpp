/*
 * Turns symbol names into SVG drawings held in the Qt resources and hands them out as tinted
 * pixmaps, as icons or as vector shapes. The raster path works out a size in device pixels, looks
 * in QPixmapCache and, on a miss, renders the SVG in black and white and then recolours it by
 * darkness. The icon engine and the tray icon both take that path and so share its cache, while
 * the vector path edits the SVG text and draws straight onto the caller's painter. On both paths a
 * name without a usable drawing gives a dashed placeholder instead of an error. QPixmap needs a
 * running QGuiApplication.
 */
#include "draw/icons.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/theme.h"

namespace tamsindor {

namespace {

struct SymbolEntry {
  const char* name;
  // Relative to the resource folder that symbolResourcePath puts in front of it.
  const char* file;
};

// Every symbol the screens ask for, with the drawing that stands for it. The drawings are 24x24
// SVGs in one line style; black draws and white cuts holes (the filled variants' details).
constexpr SymbolEntry kSymbols[] = {
    // Application, menu bar, onboarding
    {"brain.head.profile", "brain.head.profile.svg"},
    {"lock.shield.fill", "lock.shield.fill.svg"},
    {"trash.fill", "trash.fill.svg"},
    {"arrow.up.forward.app", "arrow.up.forward.app.svg"},
    {"power", "power.svg"},
    // Sidebar sections and the settings gear
    {"sun.max.fill", "sun.max.fill.svg"},
    {"chart.bar.fill", "chart.bar.fill.svg"},
    {"square.grid.2x2.fill", "square.grid.2x2.fill.svg"},
    {"clock.fill", "clock.fill.svg"},
    {"arrow.left.arrow.right", "arrow.left.arrow.right.svg"},
    {"target", "target.svg"},
    {"doc.text.fill", "doc.text.fill.svg"},
    {"gearshape.fill", "gearshape.fill.svg"},
    {"gearshape", "gearshape.svg"},
    // Applications and App Switcher screens
    {"square.grid.2x2", "square.grid.2x2.svg"},
    {"magnifyingglass", "magnifyingglass.svg"},
    {"arrow.triangle.2.circlepath", "arrow.triangle.2.circlepath.svg"},
    {"timer", "timer.svg"},
    {"clock.badge.exclamationmark.fill", "clock.badge.exclamationmark.fill.svg"},
    {"checkmark.seal.fill", "checkmark.seal.fill.svg"},
    {"chevron.right", "chevron.right.svg"},
    // Categories
    {"checkmark.circle.fill", "checkmark.circle.fill.svg"},
    {"minus.circle.fill", "minus.circle.fill.svg"},
    {"xmark.circle.fill", "xmark.circle.fill.svg"},
    {"bubble.left.fill", "bubble.left.fill.svg"},
    {"play.circle.fill", "play.circle.fill.svg"},
    {"wrench.fill", "wrench.fill.svg"},
    // Coaching tips, goals, score components, dashboard and focus-score screens
    {"brain.fill", "brain.fill.svg"},
    {"star.fill", "star.fill.svg"},
    {"flame.fill", "flame.fill.svg"},
    {"trophy.fill", "trophy.fill.svg"},
    {"shield.fill", "shield.fill.svg"},
    {"chart.line.uptrend.xyaxis", "chart.line.uptrend.xyaxis.svg"},
    {"square.stack.3d.up.slash", "square.stack.3d.up.slash.svg"},
    {"info.circle", "info.circle.svg"},
    {"info.circle.fill", "info.circle.fill.svg"},
    {"arrow.clockwise", "arrow.clockwise.svg"},
    // Analytics screen
    {"lightbulb.fill", "lightbulb.fill.svg"},
    {"chart.pie", "chart.pie.svg"},
    {"chevron.down", "chevron.down.svg"},
    {"chevron.up", "chevron.up.svg"},
    // Trend arrows
    {"arrow.up.right", "arrow.up.right.svg"},
    {"arrow.down.right", "arrow.down.right.svg"},
    // Goals screen, goal card and the add-goal sheet
    {"plus", "plus.svg"},
    {"trash", "trash.svg"},
    {"pause.circle", "pause.circle.svg"},
    {"play.circle", "play.circle.svg"},
    {"pencil", "pencil.svg"},
    {"tag", "tag.svg"},
    {"slider.horizontal.3", "slider.horizontal.3.svg"},
    {"eye", "eye.svg"},
    // Timeline: the day arrows and the empty day (the hour groups use chevron.down above)
    {"chevron.left", "chevron.left.svg"},
    {"clock.badge.questionmark", "clock.badge.questionmark.svg"},
    // Settings screen and the category overrides sheet
    {"eye.fill", "eye.fill.svg"},
    {"bell.fill", "bell.fill.svg"},
    {"tag.fill", "tag.fill.svg"},
    {"exclamationmark.triangle.fill", "exclamationmark.triangle.fill.svg"},
    {"xmark", "xmark.svg"},
    {"line.3.horizontal.decrease.circle", "line.3.horizontal.decrease.circle.svg"},
    {"app.dashed", "app.dashed.svg"},
    {"chevron.up.chevron.down", "chevron.up.chevron.down.svg"},
    // Reports: the Export menu, the status rows and the empty sections
    {"square.and.arrow.up", "square.and.arrow.up.svg"},
    {"doc.richtext.fill", "doc.richtext.fill.svg"},
    {"tablecells", "tablecells.svg"},
    {"square.and.arrow.up.on.square", "square.and.arrow.up.on.square.svg"},
    {"envelope", "envelope.svg"},
    {"chart.bar.doc.horizontal", "chart.bar.doc.horizontal.svg"},
    {"doc.text", "doc.text.svg"},
};

// Larger images are not asked for by any screen; the cap keeps a bad size from allocating gigabytes.
constexpr int kMaxDevicePixels = 2048;

// Exact, case-sensitive match by linear scan. The result points into the static table, so it stays
// valid and must not be deleted.
const SymbolEntry* findSymbol(const QString& name) {
  for (const SymbolEntry& entry : kSymbols) {
    if (name == QLatin1String(entry.name)) return &entry;
  }
  return nullptr;
}

// A dashed rounded square with a dot: visibly "some symbol", never mistaken for a real one.
void paintPlaceholder(QPainter& painter, double side, const QColor& ink = Qt::black) {
  // The placeholder uses the same 24-unit grid as the drawings: at side 48 a unit is 2, so the
  // square runs from 8 to 40.
  const double unit = side / 24.0;
  QPen pen(ink, 1.8 * unit, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
  // Dash lengths count in pen widths: with a pen of 1.8 units the dash is 2.7 units and the gap
  // 3.24, of which the round caps cover 1.8.
  pen.setDashPattern({1.5, 1.8});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(4 * unit, 4 * unit, 16 * unit, 16 * unit), 3 * unit, 3 * unit);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(12 * unit, 12 * unit), 2 * unit, 2 * unit);
}

// Turns a black-on-white drawing into `color`: dark ink keeps its coverage, white and transparent
// pixels become transparent, grey edges keep their share of ink.
QImage tinted(const QImage& drawing, const QColor& color) {
  // The arithmetic below needs colour that is not premultiplied. In premultiplied form a
  // half-transparent white pixel would read as mid grey and leave ink where there should be none.
  QImage image = drawing.convertToFormat(QImage::Format_ARGB32);
  const QRgb rgb = color.rgb();
  const int colorAlpha = color.alpha();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = line[x];
      // Opaque black gives 255, opaque white 0 and opaque grey 128 gives 127. With a colour alpha
      // of 128 that grey ends at 127 * 128 / 255 = 63. Each pixel gets the same RGB, so the shape
      // lives in the alpha channel alone.
      const int ink = qAlpha(px) * (255 - qGray(px)) / 255;
      line[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), ink * colorAlpha / 255);
    }
  }
  return image;
}

// Draws in black whatever `color` is, since tinted reads darkness as coverage. `side` must be
// positive, which symbolPixmap ensures by clamping it to at least 1.
QImage renderSymbol(const QString& name, const QColor& color, int side) {
  QImage drawing(side, side, QImage::Format_ARGB32_Premultiplied);
  drawing.fill(Qt::transparent);
  QPainter painter(&drawing);
  painter.setRenderHint(QPainter::Antialiasing, true);
  bool drawn = false;
  const QString path = symbolResourcePath(name);
  if (!path.isEmpty()) {
    QSvgRenderer renderer(path);
    // A resource that is missing or cannot be parsed leaves `drawn` false, so it ends in the
    // placeholder just as an unknown name does.
    if (renderer.isValid()) {
      renderer.render(&painter, QRectF(0, 0, side, side));
      drawn = true;
    }
  }
  if (!drawn) paintPlaceholder(painter, side);
  // The painter has to let go of the image before its pixels are read.
  painter.end();
  return tinted(drawing, color);
}

// Only the disabled mode differs: its alpha is multiplied, so an opaque colour drops to 0.4 and a
// half-transparent one to 0.2. As alpha is part of the cache key, the faded variant gets its own
// entry.
QColor colorForMode(const QColor& color, QIcon::Mode mode) {
  if (mode != QIcon::Disabled) return color;
  QColor faded = color;
  faded.setAlphaF(color.alphaF() * 0.4);
  return faded;
}

// Holds just a name and a colour and asks symbolPixmap for each size when it is needed, so no size
// is fixed in advance. The on/off state is ignored throughout.
class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const int side = std::min(rect.width(), rect.height());
    if (painter == nullptr || side <= 0) return;
    const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(name_, colorForMode(color_, mode), side, dpr);
    // Centres the square in the rectangle: 30 x 20 gives side 20 and a left offset of 5. Drawing
    // into a target rectangle scales the pixmap to fit, even when its resolution was capped.
    const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawPixmap(target, pixmap);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return symbolPixmap(name_, colorForMode(color_, mode), std::min(size.width(), size.height()));
  }

  // `size` is in device pixels here.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const qreal dpr = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    // symbolPixmap multiplies by the ratio again, so it is divided out here: 40 device pixels at
    // scale 2 become side 20 and render at 40. Fractional scales can shift by a pixel: 25 at 1.5
    // becomes 17, then 26.
    const int side = static_cast<int>(std::lround(std::min(size.width(), size.height()) / dpr));
    return symbolPixmap(name_, colorForMode(color_, mode), side, dpr);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }
  QString key() const override { return QStringLiteral("tamsindor.symbol"); }
  QString iconName() override { return name_; }
  // Even an unknown name paints the placeholder, so the icon counts as having content.
  bool isNull() override { return false; }

 private:
  QString name_;
  QColor color_;
};

}  // namespace

// An empty result means the name is not in the table; both drawing paths test for that before they
// load anything.
QString symbolResourcePath(const QString& symbolName) {
  const SymbolEntry* entry = findSymbol(symbolName);
  if (entry == nullptr) return {};
  return QStringLiteral(":/resources/icons/") + QLatin1String(entry->file);
}

bool hasSymbol(const QString& symbolName) { return findSymbol(symbolName) != nullptr; }

QStringList symbolNames() {
  QStringList names;
  for (const SymbolEntry& entry : kSymbols) names << QLatin1String(entry.name);
  return names;
}

// A point is 4/3 of a pixel: 12 gives 16. The cap of 512 points limits the result to 683, and the
// 0 for unusable input makes symbolPixmap return a null pixmap.
int symbolPixelSize(double pointSize) {
  if (!std::isfinite(pointSize) || pointSize <= 0) return 0;
  return static_cast<int>(std::lround(std::min(pointSize, 512.0) * 4.0 / 3.0));
}

QPixmap symbolPixmap(const QString& symbolName, const QColor& color, int size, qreal devicePixelRatio) {
  if (size <= 0) return {};
  const qreal dpr = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Rounded up so that a fractional ratio never renders too few pixels: 15 at 1.25 is 18.75, hence
  // 19. Clamping happens in double, before the cast, so a huge product cannot overflow the int.
  const double wanted = std::ceil(static_cast<double>(size) * dpr);
  const int side = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(kMaxDevicePixels)));

  // The key holds the final pixel side rather than size and ratio, so 16 at ratio 2 and 32 at
  // ratio 1 share one entry.
  const QString cacheKey = QStringLiteral("tamsindor.symbol/%1/%2/%3")
                               .arg(symbolName)
                               .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                               .arg(side);
  QPixmap pixmap;
  if (!QPixmapCache::find(cacheKey, &pixmap)) {
    pixmap = QPixmap::fromImage(renderSymbol(symbolName, color, side));
    QPixmapCache::insert(cacheKey, pixmap);
  }
  // Uses the real side rather than `dpr`, so the logical size comes out as `size` despite rounding
  // or the cap: 19 / 15 in the example above. It is set after the insert, on this copy alone,
  // because callers sharing an entry may need different ratios.
  pixmap.setDevicePixelRatio(static_cast<qreal>(side) / size);
  return pixmap;
}

// Keeps the symbol as vector shapes on the caller's painter. Nothing is erased here: the holes are
// painted in `cutColor`, so they look like holes only where it matches what lies behind.
void paintSymbolShapes(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& color,
                       const QColor& cutColor) {
  const double side = std::min(box.width(), box.height());
  if (!std::isfinite(side) || side <= 0) return;
  const QRectF square(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QByteArray drawing;
  const QString path = symbolResourcePath(symbolName);
  // On an empty path or a failed open `drawing` stays empty, which selects the placeholder below.
  if (QFile file(path); !path.isEmpty() && file.open(QIODevice::ReadOnly)) drawing = file.readAll();
  // The drawings paint in black and cut in white: recolouring both keeps every shape a shape.
  drawing.replace("\"#000\"", "\"" + color.name(QColor::HexRgb).toLatin1() + "\"");
  // Cannot hit what the first replacement wrote: that is always six digits, so white went in as
  // "#ffffff" and not as the quoted "#fff" sought here.
  drawing.replace("\"#fff\"", "\"" + cutColor.name(QColor::HexRgb).toLatin1() + "\"");
  QSvgRenderer renderer(drawing);
  if (!drawing.isEmpty() && renderer.isValid()) {
    renderer.render(&painter, square);
  } else {
    // The placeholder draws from the origin, whereas the SVG renderer takes a target rectangle.
    // The restore below undoes this shift along with the pen, brush and render hint.
    painter.translate(square.topLeft());
    paintPlaceholder(painter, side, color);
  }
  painter.restore();
}

// QIcon takes ownership of the engine.
QIcon symbolIcon(const QString& symbolName, const QColor& color) {
  return QIcon(new SymbolIconEngine(symbolName, color));
}

// Unlike symbolIcon, this bakes fixed sizes into pixmaps. The Theme colours are read during the
// call, so a later change to them needs a new icon.
QIcon trayIcon() {
  QIcon icon;
  for (const int side : {16, 22, 24, 32, 48, 64}) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF outer(0.5, 0.5, side - 1.0, side - 1.0);
    // At least one pixel, so the rim survives at small sizes: 1 at side 16, 4 at side 64.
    const double rim = std::max(1.0, side / 16.0);
    QPainterPath rimShape;
    rimShape.addRoundedRect(outer, side * 0.22, side * 0.22);
    painter.fillPath(rimShape, Theme::background());
    const QRectF tile = outer.adjusted(rim, rim, -rim, -rim);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, side * 0.18, side * 0.18);
    painter.fillPath(tileShape, QBrush(Theme::focusGradient()));
    // At side 16 the glyph is 10 pixels wide and sits 3 from each edge. Ratio 1.0 keeps its width
    // in the same pixels as the image.
    const QPixmap glyph = symbolPixmap(QStringLiteral("brain.head.profile"), Qt::white,
                                       static_cast<int>(std::lround(side * 0.62)), 1.0);
    painter.drawPixmap(QPointF((side - glyph.width()) / 2.0, (side - glyph.height()) / 2.0), glyph);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace tamsindor
