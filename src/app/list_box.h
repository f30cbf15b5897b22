// A list box whose entries each carry data of their own, and which can keep its
// entries sorted by title, ignoring letter case in the user's locale.
#pragma once

#include <QCollator>
#include <QListWidget>
#include <QVariant>

namespace app {

class TListBox : public QListWidget {
 public:
  explicit TListBox(QWidget* parent);

  void SetSorted(bool sorted) { sorted_ = sorted; }
  // Adds an entry (at its sorted place when sorted) and returns its row.
  int AddItem(const QString& text, const QVariant& object = {});
  QVariant Object(int row) const;
  // The selected row, or -1 when no entry is selected.
  int ItemIndex() const;
  void SelectRow(int row);

 private:
  bool sorted_ = false;
  QCollator collator_;
};

}  // namespace app
