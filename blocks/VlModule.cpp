// The module mechanism shared by the remote-I/O module blocks (VlModule.h).
#include "blocks/VlModule.h"

#include <cstring>

void VlModuleStartPlain(std::int16_t b) {
  TakeOverNewConfig(b);
  unsigned char* w = nullptr;
  std::uint16_t m = 0;
  if (GetPrivateWords(b, &w, &m)) std::memset(w, 0, 2u * m);
  const BlockTypeRow* row = BlockRow(b);
  if (row == nullptr) return;
  for (std::uint8_t n = 1; n <= row->A; ++n) SetAnalogOutput(b, n, 0.0f);
  for (std::uint8_t n = 1; n <= row->D; ++n) SetDigitalOutput(b, n, 0);
}
