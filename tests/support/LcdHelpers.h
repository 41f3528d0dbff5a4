// LCD helpers for display tests and benchmarks (no GoogleTest inside).
//
// They read the row image the device wrote into SharedState and compare it
// with what the frame buffer converts to, so that a test checks what the
// host would show, not only the device's own buffer.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/engine/SharedState.h"

// Pixel (x, y) of the row image: true = dark.
bool Dark(const SharedState& state, int x, int y);

// Pixel (x, y) of the frame buffer: true = dark.
bool FrameDark(int x, int y);

// Empty when every row of the row image whose band is given equals the
// conversion of the frame buffer (with inversion); else a description of the
// first difference. bandMask bit b selects band b; 0x3FF all bands.
std::string CompareRowImageWithFrameBuffer(const SharedState& state, unsigned bandMask = 0x3FF);

// Watches the rows the device copies into the row image, as the host sees
// them between cycles: every band copied must equal the conversion of the
// frame buffer; the first that does not is kept. A band drawn again after its
// copy (still dirty, or a full copy pending) waits for its next copy. Nothing
// is compared while a bitmap holds the display (it bypasses the frame buffer).
class RowImageWatch {
 public:
  // Compares the rows flagged since the last call, then clears the flags as
  // the host does after passing the rows on.
  void Check(SharedState& state);
  // Empty, or the first difference seen.
  const std::string& FrameError() const { return error_; }

 private:
  std::string error_;
};

// Writes the row image as a plain PBM (for looking at a failure).
bool DumpRowImagePbm(const SharedState& state, const std::string& path);

// Reads a 160 x 80 plain PBM into row-image form (80 rows of 20 bytes);
// false when the file is missing or not such a bitmap.
bool ReadPbmRows(const std::string& path, std::uint8_t rows[80][20]);

// The text of an installed field as a string ("" for none).
std::string FieldText(int field);
