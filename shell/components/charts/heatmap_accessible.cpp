/*
 * Presents a painted grid to assistive technology as one chart with 168 child elements that have
 * no widgets behind them. The installed factory gives Qt an interface for the heatmap, which makes
 * a cell element when one is first asked for and keeps its id. Cells read name, band and position
 * from the heatmap on demand. When data is replaced, the old and new texts are compared and an
 * event goes out for each changed name or band. The factory must be installed before Qt first asks
 * for a heatmap's interface, because Qt keeps the one it gets.
 */
#include "shell/components/charts/heatmap_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <array>


namespace tamsindor {

namespace {

constexpr int kCellCount = charts::kHeatmapRows * charts::kHeatmapColumns;

// The numbering shared by child() and HeatmapCellChanges: row 2, column 5 gives 2 * 24 + 5 = 53.
int indexOf(charts::HeatmapCell cell) { return cell.row * charts::kHeatmapColumns + cell.column; }

// Undoes indexOf: 53 gives row 53 / 24 = 2 and column 53 % 24 = 5. Callers keep the index within 0
// ... 167.
charts::HeatmapCell cellOf(int index) {
  return {index / charts::kHeatmapColumns, index % charts::kHeatmapColumns};
}

// A cell the data does not reach has the value 0.0 and so reads "No data".
QString cellBand(const HeatmapRows& rows, charts::HeatmapCell cell) {
  return charts::heatmapBandText(charts::heatmapValue(rows, cell.row, cell.column));
}

// One cell: it owns no object of its own and reads everything from its heatmap when asked, so
// that it always tells what the heatmap shows now.
class HeatmapCellAccessible : public QAccessibleInterface {
 public:
  HeatmapCellAccessible(HoverableHeatmap* heatmap, charts::HeatmapCell cell) : heatmap_(heatmap), cell_(cell) {}

  charts::HeatmapCell cell() const { return cell_; }
  const HoverableHeatmap* heatmap() const { return heatmap_.data(); }

  // The guarded pointer turns null when the heatmap is destroyed, so an element that outlives it
  // reports itself invalid.
  bool isValid() const override { return !heatmap_.isNull(); }
  QObject* object() const override { return nullptr; }
  // With no object of its own, a cell can only learn its window from the chart.
  QWindow* window() const override {
    QAccessibleInterface* owner = parent();
    return owner != nullptr ? owner->window() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return heatmap_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(heatmap_.data());
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (heatmap_.isNull()) return {};
    switch (t) {
      case QAccessible::Name:
        return charts::heatmapCellName(heatmap_->dayLabels(), cell_);
      case QAccessible::Value:
        return cellBand(heatmap_->data(), cell_);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  // Screen coordinates, rounded outwards to whole points: edges at 10.4 and 20.2 become 10 and 21,
  // so the box covers the whole cell.
  QRect rect() const override {
    if (heatmap_.isNull()) return {};
    const QRectF box = heatmap_->cellRectInWidget(cell_);
    return box.translated(QPointF(heatmap_->mapToGlobal(QPoint(0, 0)))).toAlignedRect();
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    if (heatmap_.isNull() || !heatmap_->isVisible()) state.invisible = true;
    if (!heatmap_.isNull() && heatmap_->hoveredCell() == cell_) state.hotTracked = true;
    return state;
  }

 private:
  QPointer<HoverableHeatmap> heatmap_;
  charts::HeatmapCell cell_;
};

// The heatmap: its children are the 168 cells, row by row (the read-out that hovering shows
// says nothing a cell does not).
class HeatmapAccessible : public QAccessibleWidget {
 public:
  explicit HeatmapAccessible(HoverableHeatmap* heatmap) : QAccessibleWidget(heatmap, QAccessible::Chart) {}
  ~HeatmapAccessible() override {
    // Registered elements are held by Qt under their ids and have to be given back here; 0 marks a
    // cell nobody asked for.
    for (const QAccessible::Id id : ids_) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
  }

  int childCount() const override { return kCellCount; }

  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= kCellCount) return nullptr;
    // A reference, so that the id made below is stored in the array and found by the next call.
    QAccessible::Id& id = ids_[static_cast<size_t>(index)];
    // Made when first asked for and kept for as long as the heatmap lives, so that assistive
    // technology sees one and the same element for a cell.
    if (id == 0) id = QAccessible::registerAccessibleInterface(new HeatmapCellAccessible(heatmapWidget(), cellOf(index)));
    return QAccessible::accessibleInterface(id);
  }

  // A null, an interface of another kind and a cell of another heatmap all give -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const HeatmapCellAccessible*>(child);
    if (cell == nullptr || cell->heatmap() != heatmapWidget()) return -1;
    return indexOf(cell->cell());
  }

  // Takes screen coordinates; a point on the labels or outside the grid has no child.
  QAccessibleInterface* childAt(int x, int y) const override {
    const HoverableHeatmap* heatmap = heatmapWidget();
    const std::optional<charts::HeatmapCell> cell = heatmap->cellAtPoint(heatmap->mapFromGlobal(QPointF(x, y)));
    return cell ? child(indexOf(*cell)) : nullptr;
  }

  QAccessibleInterface* focusChild() const override { return nullptr; }

 private:
  HoverableHeatmap* heatmapWidget() const { return static_cast<HoverableHeatmap*>(widget()); }

  mutable std::array<QAccessible::Id, kCellCount> ids_{};
};

// A null answer lets Qt go on to other factories and base classes.
QAccessibleInterface* heatmapAccessibleFactory(const QString& className, QObject* object) {
  // Asked once per class of the object's ancestry: answer for the heatmap's own class only.
  if (className != QLatin1String(HoverableHeatmap::staticMetaObject.className())) return nullptr;
  auto* heatmap = qobject_cast<HoverableHeatmap*>(object);
  return heatmap != nullptr ? new HeatmapAccessible(heatmap) : nullptr;
}

}  // namespace

void installHeatmapAccessibility() {
  // The static's initialiser runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(heatmapAccessibleFactory);
    return true;
  }();
  (void)installed;
}

namespace charts {

// Compares the texts and not the numbers: 0.35 to 0.5 stays "Moderate focus" and is not listed,
// 0.3 to 0.31 leaves "Low focus" and is. A cell may appear in both lists.
HeatmapCellChanges heatmapCellChanges(const QStringList& labelsBefore, const HeatmapRows& rowsBefore,
                                      const QStringList& labels, const HeatmapRows& rows) {
  HeatmapCellChanges changes;
  for (int index = 0; index < kCellCount; ++index) {
    const HeatmapCell cell = cellOf(index);
    if (charts::heatmapCellName(labels, cell) != charts::heatmapCellName(labelsBefore, cell)) changes.names.push_back(index);
    if (cellBand(rows, cell) != cellBand(rowsBefore, cell)) changes.values.push_back(index);
  }
  return changes;
}

}  // namespace charts

// Must be called after the heatmap has taken its new state, since the new labels and rows are read
// from the widget itself.
void announceHeatmapChanges(HoverableHeatmap& heatmap, const QStringList& labelsBefore, const HeatmapRows& rowsBefore) {
  // Only worth the 168 comparisons (and the cells' elements) while something listens.
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&heatmap);
  if (chart == nullptr) return;
  const charts::HeatmapCellChanges changes =
      charts::heatmapCellChanges(labelsBefore, rowsBefore, heatmap.dayLabels(), heatmap.data());
  for (const int index : changes.names) {
    QAccessibleEvent event(chart->child(index), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  // The event carries the new band, which the cell reads from the heatmap's current rows.
  for (const int index : changes.values) {
    QAccessibleValueChangeEvent event(chart->child(index), chart->child(index)->text(QAccessible::Value));
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace tamsindor
