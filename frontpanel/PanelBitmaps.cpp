/*
 * Converts packed DIBs to images and back, and builds the picture and clipboard holders on those
 * conversions. DibToImage and BitmapToDib do the pixel work, both turning the rows over because
 * these DIBs store the bottom row first. CPaletteBitmap takes a container's block through
 * DibToBitmap to its RGB32 image; CClipboardDib keeps what BitmapToDib made until CopyToClipboard
 * decodes it again and also wraps it as a file. Failures come back as an empty or null result or
 * as 0.
 */
#include "frontpanel/PanelBitmaps.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

#include "LeBytes.h"
#include "platform/PackedDib.h"

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorRefToQColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

namespace {

QList<QRgb> DefaultPaletteList() {
  QList<QRgb> list;
  for (const dib::RgbEntry& e : dib::CreateDefaultPalette()) list.append(qRgb(e.red, e.green, e.blue));
  return list;
}

}  // namespace

QList<QRgb> CreateDibPalette(std::span<const std::uint8_t> block) {
  if (block.empty()) return DefaultPaletteList();
  // The completeness check comes first because the calls below read the header and the table from
  // the block.
  if (!dib::IsCompleteDib(block)) return {};
  const std::vector<dib::RgbEntry> table = dib::DibColorTable(block);
  if (table.empty()) {
    const dib::DibHeader h = dib::ReadDibHeader(block.data());
    return h.bitCount == 24 ? DefaultPaletteList() : QList<QRgb>{};
  }
  QList<QRgb> list;
  list.reserve(static_cast<qsizetype>(table.size()));
  for (const dib::RgbEntry& e : table) list.append(qRgb(e.red, e.green, e.blue));
  return list;
}

QImage DibToImage(std::span<const std::uint8_t> block) {
  if (!dib::IsCompleteDib(block)) return {};
  const dib::DibHeader h = dib::ReadDibHeader(block.data());
  const std::size_t colours = static_cast<std::size_t>(dib::DibColorCount(h));
  const std::size_t stride = static_cast<std::size_t>(dib::DibRowStride(h));
  // The pixel rows follow the header and the 4-byte colour entries directly.
  const std::uint8_t* bits = block.data() + dib::kHeaderSize + 4 * colours;
  QList<QRgb> table;
  for (std::size_t i = 0; i < colours; ++i) {
    const std::uint8_t* q = block.data() + dib::kHeaderSize + 4 * i;
    table.append(qRgb(q[2], q[1], q[0]));
  }
  // Indices beyond a short colour table show black, as they would on screen.
  const auto colourOf = [&table](unsigned index) -> unsigned { return index < unsigned(table.size()) ? index : 0; };

  QImage img;
  const int w = h.width, hh = h.height;
  if (h.bitCount == 1) {
    img = QImage(w, hh, QImage::Format_Mono);
    while (table.size() < 2) table.append(qRgb(0, 0, 0));
    img.setColorTable(table.mid(0, 2));
    // Format_Mono packs pixels highest bit first like the DIB, so rows are copied whole. Only the
    // used bytes are taken, without the DIB's row padding: 10 pixels need 2 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
    for (int y = 0; y < hh; ++y)
      std::memcpy(img.scanLine(y), bits + static_cast<std::size_t>(hh - 1 - y) * stride, rowBytes);
  } else if (h.bitCount == 4 || h.bitCount == 8) {
    img = QImage(w, hh, QImage::Format_Indexed8);
    // Gives index 0 a colour, since colourOf sends each index outside the table there.
    if (table.isEmpty()) table.append(qRgb(0, 0, 0));
    img.setColorTable(table);
    for (int y = 0; y < hh; ++y) {
      const std::uint8_t* src = bits + static_cast<std::size_t>(hh - 1 - y) * stride;
      uchar* dst = img.scanLine(y);
      for (int x = 0; x < w; ++x) {
        // With 4 bits the left pixel of a pair is the high nibble: x = 5 reads the low nibble of
        // byte 2.
        const unsigned v = h.bitCount == 8 ? src[x] : ((src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15u);
        dst[x] = static_cast<uchar>(colourOf(v));
      }
    }
  } else {
    img = QImage(w, hh, QImage::Format_RGB32);
    for (int y = 0; y < hh; ++y) {
      const std::uint8_t* src = bits + static_cast<std::size_t>(hh - 1 - y) * stride;
      QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
    }
  }
  // A density of 0 or below is not passed on; the image keeps Qt's default.
  if (h.xPelsPerMeter > 0) img.setDotsPerMeterX(h.xPelsPerMeter);
  if (h.yPelsPerMeter > 0) img.setDotsPerMeterY(h.yPelsPerMeter);
  return img;
}

QImage DibToBitmap(std::span<const std::uint8_t> block) {
  QImage img = DibToImage(block);
  if (img.isNull()) return img;
  return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

std::vector<std::uint8_t> BitmapToDib(const QImage& image, const QList<QRgb>* palette, int bits) {
  if (image.isNull()) return {};
  if (bits == 0) bits = 24;
  if (bits != 1 && bits != 8 && bits != 24) return {};
  if (image.width() > dib::kMaxSide || image.height() > dib::kMaxSide) return {};
  // One source format lets the loop below read every row as QRgb.
  const QImage src = image.convertToFormat(QImage::Format_RGB32);
  QList<QRgb> table;
  if (bits == 1) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  // An 8-bit index reaches 256 entries at most, so a longer palette is cut off.
  if (bits == 8) table = (palette != nullptr && !palette->isEmpty()) ? palette->mid(0, 256) : DefaultPaletteList();

  // The header fields are filled in before DibRowStride and DibSize are asked, because both
  // compute from them.
  dib::DibHeader h;
  h.width = src.width();
  h.height = src.height();
  h.bitCount = static_cast<std::uint16_t>(bits);
  h.clrUsed = static_cast<std::uint32_t>(table.size());
  h.xPelsPerMeter = h.yPelsPerMeter = dib::kPelsPerMeter;
  const std::size_t stride = static_cast<std::size_t>(dib::DibRowStride(h));
  h.sizeImage = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h.height));
  // Zero-filled, because the fourth byte of the colour entries, the row padding and the black
  // pixels of 1-bit rows are not written later.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dib::DibSize(h)), 0);
  dib::WriteDibHeader(out.data(), h);
  for (qsizetype i = 0; i < table.size(); ++i) {
    std::uint8_t* q = out.data() + dib::kHeaderSize + 4 * static_cast<std::size_t>(i);
    q[0] = static_cast<std::uint8_t>(qBlue(table[i]));
    q[1] = static_cast<std::uint8_t>(qGreen(table[i]));
    q[2] = static_cast<std::uint8_t>(qRed(table[i]));
  }
  std::uint8_t* bitsAt = out.data() + dib::kHeaderSize + 4 * static_cast<std::size_t>(table.size());
  for (int y = 0; y < h.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    std::uint8_t* dst = bitsAt + static_cast<std::size_t>(h.height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < h.width; ++x) {
      const QRgb c = row[x];
      if (bits == 1) {
        // Grey 128 and above becomes white, index 1. Pixel 10 sets mask 0x20 in byte 1.
        if (qGray(c) >= 128) dst[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      } else if (bits == 8) {
        // Searches for the smallest squared RGB distance; -1 marks that no entry was compared yet,
        // and on a tie the lower index wins.
        int best = 0;
        long bestDist = -1;
        for (qsizetype i = 0; i < table.size(); ++i) {
          const long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
          const long d = dr * dr + dg * dg + db * db;
          if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
          }
        }
        dst[x] = static_cast<std::uint8_t>(best);
      } else {
        dst[3 * x + 0] = static_cast<std::uint8_t>(qBlue(c));
        dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
        dst[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> DibToBmpFile(std::span<const std::uint8_t> block) {
  if (!dib::IsCompleteDib(block)) return {};
  const dib::DibHeader h = dib::ReadDibHeader(block.data());
  const std::size_t dibSize = static_cast<std::size_t>(dib::DibSize(h));
  std::vector<std::uint8_t> out(14 + dibSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  le::StoreU32(out.data(), 2, static_cast<std::uint32_t>(out.size()));
  le::StoreU32(out.data(), 10, static_cast<std::uint32_t>(14 + dib::kHeaderSize + 4 * dib::DibColorCount(h)));
  // Copies the DIB's computed size, so bytes behind it in the block are left out.
  std::memcpy(out.data() + 14, block.data(), dibSize);
  return out;
}

void CPaletteBitmap::Clear() { image_ = QImage(); }

int CPaletteBitmap::LoadFromResource(const char* name, const bcr::Container* container) {
  if (container == nullptr || name == nullptr) return 0;
  const std::vector<std::uint8_t> block = dib::LoadDibResource(*container, name);
  QImage img = DibToBitmap(block);
  if (img.isNull()) return 0;
  image_ = std::move(img);
  return 1;
}

int CPaletteBitmap::StretchCopy(CPaletteBitmap& target, int cx, int cy, int blitMode) const {
  if (image_.isNull()) return 0;
  if (cx <= 0 || cy <= 0) {
    target.Clear();
    return 0;
  }
  const Qt::TransformationMode mode = blitMode == 4 ? Qt::SmoothTransformation : Qt::FastTransformation;
  // At equal size the image data is shared, which Qt copies only on writing; scaled results are
  // brought back to RGB32, the format this class holds.
  target.image_ = (cx == image_.width() && cy == image_.height())
                      ? image_
                      : image_.scaled(cx, cy, Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_RGB32);
  return 1;
}

int CClipboardDib::SetFromBitmap(const QImage& image, const QList<QRgb>* palette, int bits) {
  std::vector<std::uint8_t> made = BitmapToDib(image, palette, bits);
  if (made.empty()) return 0;
  dib_ = std::move(made);
  return 1;
}

int CClipboardDib::CopyToClipboard() const {
  if (dib_.empty() || QGuiApplication::instance() == nullptr) return 0;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return 0;
  // Both forms are made before the clipboard is touched, so a failed conversion leaves its
  // contents alone.
  const QImage image = DibToImage(dib_);
  const std::vector<std::uint8_t> bmp = DibToBmpFile(dib_);
  if (image.isNull() || bmp.empty()) return 0;
  auto* mime = new QMimeData;
  mime->setImageData(image);
  mime->setData(QStringLiteral("image/bmp"),
                QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size())));
  // The clipboard takes ownership of mime, so it is not deleted here.
  clipboard->setMimeData(mime);
  return 1;
}
