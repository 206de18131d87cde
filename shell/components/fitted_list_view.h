#pragma once
// A list as tall as its rows, for a page that scrolls as a whole: the list never scrolls itself,
// and while it has the focus it asks the page around it to bring the current row into view. It
// paints no background, so the card it sits on shows around and between the rows. Its user sets
// the delegate that sizes and paints the rows, and whether the list takes the focus.
#include <QListView>
#include <QSize>

namespace tamsindor {

class FittedListView : public QListView {
  Q_OBJECT

 public:
  // `preferredWidth` and `minimumWidth` are the widths its size hints ask for.
  FittedListView(int preferredWidth, int minimumWidth, QWidget* parent = nullptr);

  // The height of the rows that show, as the delegate sizes them.
  int contentHeight() const;
  // Lays the rows out again and takes their height (after the rows changed or were hidden).
  void fitToRows();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  int preferredWidth_;
  int minimumWidth_;
};

}  // namespace tamsindor
