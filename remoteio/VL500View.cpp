/*
 * Keeps the rack as two parallel arrays, panels and codes, filled from slot 0 up to count. Adding
 * a module appends a panel and resizes the view, while reads and writes first turn the request's
 * address into a slot and then act by the panel's kind. The noHead flag, set when a module row has
 * optionC, decides whether that address is shifted by one slot.
 */
#include "remoteio/VL500View.h"

#include "toolkit/DialogItems.h"
#include "toolkit/StringX.h"

namespace vl500 {

QString FormatBlockNumber(std::int32_t block) { return block == -1 ? QString() : QString::number(block); }

CVL500View::CVL500View(QWidget* parent) : QWidget(parent) {}

std::uint32_t CVL500View::OnAddModule(std::uint64_t wParam, std::int64_t lParam) {
  if (count >= VL_MAX_MODULES) return 0;
  const VlModuleCode code = static_cast<VlModuleCode>(wParam & 0xFFFFu);
  const VlModuleRow* row = FindModuleType(code);
  if (!row) return 0;
  CModulePanel* panel = CreatePanel(row->panel, this);
  // count is still the new panel's slot here; it grows once both arrays are filled.
  PlacePanel(panel, count);
  panel->Name()->setText(QString::fromLatin1(row->name));
  panel->Block()->setText(FormatBlockNumber(static_cast<std::int32_t>(lParam)));
  panel->ShowChannels(row->channels);
  panel->show();
  panels[count] = panel;
  codes[count] = code;
  ++count;
  if (row->optionC) noHead = 1;
  return 0;
}

void CVL500View::RemoveAllPanels() {
  for (int i = 0; i < count; ++i) {
    delete panels[i];
    panels[i] = nullptr;
    codes[i] = 0;
  }
  count = 0;
  noHead = 0;
}

void CVL500View::PlacePanel(CModulePanel* panel, int i) {
  const int w = panel->width();
  const int h = panel->height();
  // Neighbours share one pixel column. With w = 100, panel 2 starts at 198 and the client is 99 *
  // 3 + 1 = 298 wide, which assumes panels of equal width.
  panel->move(i * (w - 1), 0);
  const QSize client((w - 1) * (i + 1) + 1, h);
  setFixedSize(client);
  if (clientSizeChanged) clientSizeChanged(client);
}

int CVL500View::SlotOf(std::uint64_t wParam, int* channel) const {
  const std::optional<VlChannelAddress> address = VlDecodeAddress(wParam);
  if (!address) return -1;
  // Normally slot 0 is left out of the addressing and index 0 means slot 1; with noHead set it
  // means slot 0.
  const int slot = noHead ? address->index : address->index + 1;
  if (slot >= count) return -1;
  *channel = address->channel;
  return slot;
}

std::uint32_t CVL500View::OnReadInput(std::uint64_t wParam) const {
  int channel = 0;
  const int slot = SlotOf(wParam, &channel);
  if (slot < 0) return 0;
  CModulePanel* panel = panels[slot];
  // The kind decides the cast, so it must match the class CreatePanel built. A digital input panel
  // answers its whole pattern and ignores the channel.
  switch (panel->Kind()) {
    case VlPanelKind::DigitalInput: return static_cast<CBoxPanel*>(panel)->Pattern();
    case VlPanelKind::AnalogInput: {
      const CInputEdit* field = static_cast<CAnalogInputPanel*>(panel)->Field(channel);
      return VlEncodeAnalog(field->value, field->failure != 0, field->marked != 0);
    }
    case VlPanelKind::Dido: return static_cast<CDidoPanel*>(panel)->ReadInputs();
    default: return 0;
  }
}

std::uint32_t CVL500View::OnWriteOutput(std::uint64_t wParam, std::int64_t lParam) {
  int channel = 0;
  const int slot = SlotOf(wParam, &channel);
  if (slot < 0) return 0;
  CModulePanel* panel = panels[slot];
  const std::uint32_t bits = static_cast<std::uint32_t>(lParam);
  switch (panel->Kind()) {
    case VlPanelKind::DigitalOutput: static_cast<CBoxPanel*>(panel)->SetPattern(bits & 0xFFu); break;
    case VlPanelKind::AnalogOutput: {
      // The low 32 bits are signed thousandths: 0xFFFFFE0C is -500 and gives -0.5.
      const double value = static_cast<std::int32_t>(bits) * 0.001;
      // Only a changed text is set, so the field keeps its cursor and selection.
      toolkit::SetWindowTextIfChanged(static_cast<CAnalogOutputPanel*>(panel)->Field(channel),
                                      toolkit::FormatNumber(value, 4, 2, '.'));
      break;
    }
    case VlPanelKind::Dido: {
      auto* dido = static_cast<CDidoPanel*>(panel);
      // One word serves both channels, whichever was addressed: bit 0 goes with VL_DIDO_OUTPUT_1,
      // bit 1 with VL_DIDO_OUTPUT_2.
      dido->WriteChannel(0, bits & VL_DIDO_OUTPUT_1, bits & 1u);
      dido->WriteChannel(1, bits & VL_DIDO_OUTPUT_2, bits & 2u);
      break;
    }
    default: break;
  }
  return 0;
}

}  // namespace vl500
