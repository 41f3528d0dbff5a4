// The front-panel artwork: thirteen named pictures per panel file, drawn in
// the coordinate system of the panel layout (FRONT is 1092 x 1092).
#pragma once

#include <string>
#include <vector>

#include "platform/BitmapContainer.h"

namespace panelart {

inline constexpr int kFrontSide = 1092;

struct PanelFile {
  int type;              // panel type: 1, 2, 102, 103
  const char* fileName;  // e.g. "FP63-1H.bcr"
};
inline constexpr PanelFile kPanelFiles[] = {
    {1, "FP63H.bcr"}, {2, "FP63-1H.bcr"}, {102, "FP880H.bcr"}, {103, "FP63XCL.bcr"}};

// The thirteen entries of one panel file, 8 bits a pixel sharing FRONT's
// colour table; empty for an unknown type.
std::vector<bcr::Entry> BuildPanelArt(int type);

}  // namespace panelart
