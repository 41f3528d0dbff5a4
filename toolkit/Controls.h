// Thin control classes: a combo box whose items carry a 32-bit data value
// and that refills in a batch only when something changed, a toolbar built
// from command ids and one image strip with tips from the commands' strings,
// and a list box with data-carrying items.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Resources.h"

namespace toolkit {

class CComboBoxX : public QComboBox {
 public:
  explicit CComboBoxX(QWidget* parent = nullptr) : QComboBox(parent) {}
  // In a batch: collects and returns 0; else the new item's index.
  int AddItem(std::int32_t data, const std::string& text);
  int AddItemRes(std::int32_t data, UINT id);
  // Height of (n + 2) items, n the item count limited to maxItems (> 0);
  // the drop-down shows n items. Returns the height.
  int FitDropDownHeight(int maxItems);
  int SelectByData(std::int32_t data, int orFirst);
  std::int32_t GetSelectedData() const;
  // A non-null owner starts a batch; null ends it and refills the box only
  // when the collected items differ (1 when refilled).
  int BatchUpdate(const void* owner);

 private:
  const void* batchOwner_ = nullptr;
  std::vector<std::int32_t> data_;
  std::vector<std::string> texts_;
};

// Object name of the toolbar.
constexpr int kToolBarId = 0xE800;
// Toolbar images are 16 x 15 pixels, side by side in one strip.
constexpr int kToolImageWidth = 16;
constexpr int kToolImageHeight = 15;

class CToolBarCtrlX : public QToolBar {
 public:
  explicit CToolBarCtrlX(QWidget* parent = nullptr) : QToolBar(parent) {}
  virtual int Create(QWidget* parent, int x, int y);
  void AddButton(int commandId) { pending_.push_back(commandId); }
  // 0 without pending entries; else one button per command id (image i of
  // the strip for the i-th command) and a separator per 0.
  int BuildButtons(const QPixmap& strip);
  // The command's string cut to 79 characters, then the part behind the
  // first line break (the whole text without one).
  static std::string GetTipText(int commandId);
  QAction* ActionFor(int commandId) const;
  // Called with the command id when a button is pressed.
  void SetCommandHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }

 private:
  std::vector<int> pending_;
  std::function<void(int)> handler_;
};

class CListBoxX : public QListWidget {
 public:
  explicit CListBoxX(QWidget* parent = nullptr) : QListWidget(parent) {}
  int AddItem(std::int32_t data, const std::string& text);
  int AddItemRes(std::int32_t data, UINT id);
  int IsDataSelected(std::int32_t data) const;
};

}  // namespace toolkit
