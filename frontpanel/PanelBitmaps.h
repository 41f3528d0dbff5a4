// Pictures of the front panel: bitmaps loaded from a bitmap container and
// scaled, the conversions between packed DIBs and images, the clipboard
// holder of the LCD screenshot and two small utilities.
//
// The panel draws on true-colour surfaces only, where a palette changes no
// colour: pictures carry none. CreateDibPalette gives the colours of an
// indexed picture to a caller that wants them.
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/BitmapContainer.h"

class QWidget;

// 0x00BBGGRR -> colour; the top byte is ignored.
QColor ColorRefToQColor(std::uint32_t colorRef);

// Entries of the DIB's colour table; the default palette when there is no
// DIB or a 24-bit DIB without a table; empty for anything not accepted.
QList<QRgb> CreateDibPalette(std::span<const std::uint8_t> dib);

// A complete packed DIB as an image: 1-bit DIBs as Format_Mono, 4- and 8-bit
// as Format_Indexed8 with their colour table, 24-bit as Format_RGB32; the
// header's pixels a metre are kept. A null image when the block is not a
// complete, accepted DIB (nothing is read past its end).
QImage DibToImage(std::span<const std::uint8_t> dib);
// The same, always as Format_RGB32, for drawing.
QImage DibToBitmap(std::span<const std::uint8_t> dib);

// An image as a packed DIB at 1 bit (colour table black, white), 8 bits
// (colour table = palette, else the default palette; nearest entry) or
// 24 bits (bits 0 = 24). 2953 pixels a metre, image size filled. Empty for a
// null image or another bit depth.
std::vector<std::uint8_t> BitmapToDib(const QImage& image, const QList<QRgb>* palette, int bits);

// A picture loaded from a bitmap container, ready to draw (32-bit RGB).
class CPaletteBitmap {
 public:
  // 1 when the named bitmap of the container loaded; 0 leaves the object
  // unchanged (missing entry, refused or incomplete DIB, no container).
  int LoadFromResource(const char* name, const bcr::Container* container);
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool IsNull() const { return image_.isNull(); }
  const QImage& Image() const { return image_; }
  void Clear();
  // Target = this bitmap scaled to cx x cy: blit mode 4 smooth, any other
  // fast (nearest). 0 without a bitmap or for
  // an empty size (target then cleared).
  int StretchCopy(CPaletteBitmap& target, int cx, int cy, int blitMode) const;

 private:
  QImage image_;
};

// Holds the DIB of the last screenshot and puts it on the clipboard.
class CClipboardDib {
 public:
  // BitmapToDib(image, palette, bits); on success replaces the DIB held,
  // on failure keeps it and returns 0.
  int SetFromBitmap(const QImage& image, const QList<QRgb>* palette, int bits);
  // Puts the DIB on the clipboard as an image and as "image/bmp" (file
  // header + DIB). 0 and the clipboard untouched when no DIB is held.
  int CopyToClipboard() const;
  const std::vector<std::uint8_t>& Dib() const { return dib_; }
  void Clear() { dib_.clear(); }

 private:
  std::vector<std::uint8_t> dib_;
};

// The 14-byte bitmap file header followed by the DIB: "BM", file size,
// two reserved words, offset of the bits. Empty for an incomplete DIB.
std::vector<std::uint8_t> DibToBmpFile(std::span<const std::uint8_t> dib);
