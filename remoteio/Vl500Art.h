// VL500's own pictures, drawn with the indexed canvas of artkit: the
// program icon (a rack of I/O modules on a rail) and the about box's
// picture. No file is read; the same pixels come out on every machine.
#pragma once

#include <QImage>

#include "artkit/ArtCanvas.h"

namespace vl500 {

constexpr int kIconSide = 32;

// The icon in palette indices.
art::Canvas DrawIconCanvas(art::Palette* palette);

// A canvas as an image, each index looked up in the palette.
QImage CanvasToImage(const art::Canvas& canvas, const art::Palette& palette);

// The icon scaled by a whole factor (1 = 32 x 32).
QImage Vl500Icon(int scale = 1);

}  // namespace vl500
