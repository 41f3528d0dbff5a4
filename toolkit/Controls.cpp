/*
 * Fills combo boxes, a toolbar and list boxes whose entries carry an integer, so callers can work
 * with data values or command ids instead of positions. During a combo box batch AddItem only
 * collects, and BatchUpdate(nullptr) compares the collection with the box and rebuilds it if they
 * differ. Toolbar ids wait in a queue until BuildButtons turns them into actions named by their
 * ids, which is how ActionFor finds them.
 */
#include "toolkit/Controls.h"

#include <QAbstractItemView>

namespace toolkit {
int CComboBoxX::AddItem(std::int32_t data, const std::string& text) {
  if (batchOwner_) {
    data_.push_back(data);
    texts_.push_back(text);
    return 0;
  }
  addItem(QString::fromStdString(text), data);
  return count() - 1;
}

int CComboBoxX::AddItemRes(std::int32_t data, UINT id) { return AddItem(data, ResText(id)); }

int CComboBoxX::FitDropDownHeight(int maxItems) {
  // With 25 items and maxItems 10, n is 10 and the result is 12 item heights; a maxItems of 0 or
  // less sets no limit.
  int n = count();
  if (maxItems > 0 && n > maxItems) n = maxItems;
  const int itemHeight =
      count() > 0 && view() ? std::max(view()->sizeHintForRow(0), fontMetrics().height()) : fontMetrics().height();
  setMaxVisibleItems(std::max(1, n));
  return (n + 2) * itemHeight;
}

int CComboBoxX::SelectByData(std::int32_t data, int orFirst) {
  int i = findData(data);
  if (i >= 0) {
    setCurrentIndex(i);
    return i;
  }
  if (orFirst) {
    if (count() == 0) return -1;
    setCurrentIndex(0);
    return itemData(0).toInt();
  }
  setCurrentIndex(-1);
  return -1;
}

std::int32_t CComboBoxX::GetSelectedData() const {
  int i = currentIndex();
  return i < 0 ? -1 : itemData(i).toInt();
}

int CComboBoxX::BatchUpdate(const void* owner) {
  // The owner is only tested for null, so starting again during a batch drops what was collected
  // so far.
  if (owner) {
    batchOwner_ = owner;
    data_.clear();
    texts_.clear();
    return 0;
  }
  if (!batchOwner_) return 0;
  batchOwner_ = nullptr;
  bool same = count() == static_cast<int>(texts_.size());
  for (int i = 0; same && i < count(); ++i)
    same = itemText(i).toStdString() == texts_[static_cast<std::size_t>(i)] &&
           itemData(i).toInt() == data_[static_cast<std::size_t>(i)];
  if (same) return 0;
  // Read before clear(), which loses the selection. If the value is missing from the new items,
  // the first one is selected instead.
  const std::int32_t selected = GetSelectedData();
  clear();
  for (std::size_t i = 0; i < texts_.size(); ++i) addItem(QString::fromStdString(texts_[i]), data_[i]);
  if (selected != -1) SelectByData(selected, 1);
  return 1;
}

int CToolBarCtrlX::Create(QWidget* parent, int x, int y) {
  // setParent hides the widget, so show() has to come after it.
  setParent(parent);
  setObjectName(QString::number(kToolBarId));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(kToolImageWidth, kToolImageHeight));
  move(x, y);
  show();
  return 1;
}

int CToolBarCtrlX::BuildButtons(const QPixmap& strip) {
  if (pending_.empty()) return 0;
  int image = 0;
  // A separator uses up no image: the ids 100, 0, 101 take the strip at x = 0 and x = 16.
  for (int id : pending_) {
    if (id == 0) {
      addSeparator();
      continue;
    }
    QAction* a = addAction(QIcon(strip.copy(image * kToolImageWidth, 0, kToolImageWidth, kToolImageHeight)), QString());
    a->setObjectName(QString::number(id));
    a->setData(image);
    a->setToolTip(QString::fromStdString(GetTipText(id)));
    // handler_ is looked up at the click, so it may be set or replaced after the buttons are
    // built.
    QObject::connect(a, &QAction::triggered, this, [this, id] {
      if (handler_) handler_(id);
    });
    ++image;
  }
  pending_.clear();
  adjustSize();
  return 1;
}

std::string CToolBarCtrlX::GetTipText(int commandId) {
  // The cut comes first, so a line break behind the first 79 characters has no effect.
  std::string t = ResText(static_cast<UINT>(commandId)).substr(0, 79);
  std::size_t nl = t.find('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

QAction* CToolBarCtrlX::ActionFor(int commandId) const {
  for (QAction* a : actions())
    if (a->objectName() == QString::number(commandId)) return a;
  return nullptr;
}

int CListBoxX::AddItem(std::int32_t data, const std::string& text) {
  auto* item = new QListWidgetItem(QString::fromStdString(text), this);
  item->setData(Qt::UserRole, data);
  // Constructing the item with the list as parent has already inserted it, so its row can be asked
  // for here.
  return row(item);
}

int CListBoxX::AddItemRes(std::int32_t data, UINT id) { return AddItem(data, ResText(id)); }

int CListBoxX::IsDataSelected(std::int32_t data) const {
  // With duplicate data values the first matching item decides.
  for (int i = 0; i < count(); ++i)
    if (item(i)->data(Qt::UserRole).toInt() == data) return item(i)->isSelected() ? 1 : 0;
  return 0;
}

}  // namespace toolkit
