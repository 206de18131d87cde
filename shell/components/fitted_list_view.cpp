/*
 * Sizes a list view to the summed height of its visible rows, so that an enclosing scroll area
 * does the scrolling. The delegate's row sizes feed contentHeight(), which both size hints and
 * fitToRows() use. Nothing here watches the model, so fitToRows() has to be called after rows
 * change or are hidden. A change of current row travels outwards to the nearest scroll area.
 */
#include "shell/components/fitted_list_view.h"

#include <QAbstractItemDelegate>
#include <QScrollArea>
#include <QStyleOptionViewItem>

namespace tamsindor {

FittedListView::FittedListView(int preferredWidth, int minimumWidth, QWidget* parent)
    : QListView(parent), preferredWidth_(preferredWidth), minimumWidth_(minimumWidth) {
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setResizeMode(QListView::Adjust);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
}

int FittedListView::contentHeight() const {
  if (model() == nullptr || itemDelegate() == nullptr) return 0;
  // The option is default-built, so the delegate must size rows without the list's own width or
  // font.
  const QStyleOptionViewItem option;
  int height = 0;
  for (int row = 0; row < model()->rowCount(); ++row) {
    if (isRowHidden(row)) continue;
    height += itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
  }
  return height;
}

void FittedListView::fitToRows() {
  scheduleDelayedItemsLayout();
  // The height comes straight from the delegate, so it needn't wait for the layout scheduled
  // above.
  setFixedHeight(contentHeight());
  updateGeometry();
  viewport()->update();
}

QSize FittedListView::sizeHint() const { return {preferredWidth_, contentHeight()}; }

QSize FittedListView::minimumSizeHint() const { return {minimumWidth_, contentHeight()}; }

void FittedListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  // Without the focus check, a selection model changing its current row in the background would
  // scroll the page.
  if (!current.isValid() || !hasFocus()) return;
  // The page around the list scrolls, not the list: it is asked to show the current row.
  for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(widget);
    if (area == nullptr || area->widget() == nullptr) continue;
    const QRect rect = visualRect(current);
    const QPoint centre = viewport()->mapTo(area->widget(), rect.center());
    // The margin is counted from the row's centre: a 40-px row gives 28, which covers its half
    // height and 8 px beyond.
    area->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 8);
    break;
  }
}

}  // namespace tamsindor
