/*
 * Keeps a single-selection list whose entries carry a value under Qt::UserRole. AddItem appends,
 * or finds the place by binary search when sorting is on, which relies on the entries already
 * being in collator order.
 */
#include "app/list_box.h"

namespace app {

namespace {

constexpr int kItemHeight = 19;

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int TListBox::AddItem(const QString& text, const QVariant& object) {
  int row = count();
  if (sorted_) {
    // After every entry that sorts before or equal to text, as a sorted list box inserts.
    int low = 0;
    // With alpha, Beta, beta and gamma listed, adding BETA tries row 2 (equal, so low = 3), then
    // row 3 (greater, so row = 3), and inserts at 3.
    while (low < row) {
      const int middle = (low + row) / 2;
      if (collator_.compare(item(middle)->text(), text) <= 0) {
        low = middle + 1;
      } else {
        row = middle;
      }
    }
  }
  auto* entry = new QListWidgetItem(text);
  entry->setData(Qt::UserRole, object);
  entry->setSizeHint(QSize(0, kItemHeight));
  insertItem(row, entry);
  return row;
}

// The row must exist, since item() gives null for any other.
QVariant TListBox::Object(int row) const { return item(row)->data(Qt::UserRole); }

// Asks the selection rather than the current row, because a row can be current without being
// selected.
int TListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SelectRow(int row) { setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }

}  // namespace app
