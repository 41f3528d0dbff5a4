// The rack view: up to VL_MAX_MODULES module panels side by side, built by
// VLM_ADD_MODULE and read and written by VLM_READ_INPUT / VLM_WRITE_OUTPUT
// (interfaces/Vl500Protocol.h has the messages, codes and value words).
//
// Every value from the simulator is checked here: an address outside
// index < 9, channel < 4, a slot without a panel or without the addressed
// kind of channel reads 0 and writes nothing; an unknown code and an
// eleventh module change nothing.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "Vl500Protocol.h"
#include "remoteio/Panels.h"

namespace vl500 {

// "%ld" of the block number; the empty text for -1.
QString FormatBlockNumber(std::int32_t block);

class CVL500View : public QWidget {
 public:
  explicit CVL500View(QWidget* parent = nullptr);

  // The three messages: wParam and lParam as they arrive.
  std::uint32_t OnAddModule(std::uint64_t wParam, std::int64_t lParam);
  std::uint32_t OnReadInput(std::uint64_t wParam) const;
  std::uint32_t OnWriteOutput(std::uint64_t wParam, std::int64_t lParam);

  // Places panel i and sizes the view's client area to fit panels 0..i.
  void PlacePanel(CModulePanel* panel, int i);
  // Called with the view's new client size after every placement, so the
  // frame fits it.
  std::function<void(QSize)> clientSizeChanged;

  // Empties the rack, every panel removed (tests that reuse one view).
  void RemoveAllPanels();

  int Count() const { return count; }
  CModulePanel* Panel(int slot) const { return slot >= 0 && slot < count ? panels[slot] : nullptr; }
  VlModuleCode Code(int slot) const { return slot >= 0 && slot < count ? codes[slot] : 0; }

 private:
  // The slot a request addresses, -1 when out of bounds or without a panel.
  int SlotOf(std::uint64_t wParam, int* channel) const;

  CModulePanel* panels[VL_MAX_MODULES] = {};
  VlModuleCode codes[VL_MAX_MODULES] = {};
  std::uint16_t count = 0;
  std::uint16_t noHead = 0;
};

}  // namespace vl500
