// The trend recorder: windows that record and draw a few analog and digital
// channels over time, driven by the host through eleven functions.
//
// A trend is created hidden with a fixed sample interval and a fixed number
// of samples; every VqTrendCycle appends one sample (sample k lies k x
// interval after the first, so the time axis follows simulated time: turbo
// speeds it, pause holds it) and a ring keeps the newest `samples`. The
// window draws the newest sample at the right edge and one column per pixel
// (its minimum and maximum); a non-finite analog value is a gap.
//
// Handles count from 1 and are never reused; 0 means none. Every function
// ignores 0 and unknown handles (Get fills nothing, VqTrendIsVisible gives
// 0). No function writes into bytes the caller passes for reading, and a
// record is taken or filled only when its size word is right.
//
//   function                    arguments                   result
//   VqTrendCreate               instance, 7, interval ms,   handle, 0 refused:
//                               samples, flag, analog        interval 1..3600000,
//                               count, digital count         samples 1..100000,
//                                                            analog 0..8, digital 0..16
//   VqTrendDestroy              handle                      1 done, 0 ignored
//   VqTrendReset                handle                      samples discarded, time from 0
//   VqTrendSetTitle             handle, UTF-8 text          window title (256 bytes read
//                                                           at most)
//   VqTrendSetLanguage          handle, 0 German,           own texts; other values German
//                               1 English, 2 French
//   VqTrendSetChannelConfig     handle, config, view        the 1420 bytes kept as given
//   VqTrendGetChannelConfig     handle, config, view        the kept bytes with the
//                               (size words preset)         user's edits; view: size, zeros
//   VqTrendCycle                handle, analog[count],      one sample (digital nonzero = 1)
//                               digital[count], flag
//   VqTrendShowFrame            handle, 0 hide, other show  window made on first show
//   VqTrendChannelConfigDialog  handle                      1 OK, 0 cancelled or ignored
//   VqTrendIsVisible            handle                      1 window visible, else 0
//
// The instance, the second argument (always 7), the creation flag and the
// flag of VqTrendCycle are kept without effect. Closing a trend window only
// hides it.
//
// TrendChannelConfig (1420 bytes, little-endian, no padding):
//
//   offset          field          type                   our meaning
//   0               size           u32                    1420
//   4               left scale     u16                    1-based analog channel whose scale
//   6               right scale    u16                    the axis shows; 0 or beyond = none
//   8               absolute time  u16                    nonzero: time-of-day labels
//   10              change time    u16                    nonzero: time since creation
//                                                         (neither: time before the newest)
//   12 + 64(k-1)    analog k       TrendAnalogChannel     k = 1..8
//   524 + 56(k-1)   digital k      TrendDigitalChannel    k = 1..16
//
// TrendAnalogChannel (64 bytes) / TrendDigitalChannel (56 bytes):
//
//   offset  field      type       meaning
//   0       name       char[17]   Latin-1, read up to a zero or 16 bytes
//   17      text       char[33]   Latin-1, read up to a zero or 32 bytes
//   50      visible    u16        nonzero = drawn
//   52      colour     u32        red in the low byte; low 24 bits drawn
//   56      scale min  f32        analog only; an empty or non-finite span
//   60      scale max  f32        is drawn as 0..100
//
// TrendViewConfig (552 bytes): a size word 552 at offset 0, the rest zero.
//
// The records are byte images: the recorder keeps what Set gave, bytes after
// terminators, colour high bytes and unused channels included, and changes
// only the fields a user edits in the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interfaces/LeBytes.h"

class QWidget;

// Name, text, visibility and colour: the part every channel shares.
template <std::size_t N>
struct TrendChannelBytes {
  static constexpr std::size_t kNameAt = 0, kNameMax = 16;
  static constexpr std::size_t kTextAt = 17, kTextMax = 32;
  static constexpr std::size_t kVisibleAt = 50, kColourAt = 52;

  unsigned char bytes[N];

  std::string Name() const { return Field(kNameAt, kNameMax); }
  std::string Text() const { return Field(kTextAt, kTextMax); }
  // Latin-1 bytes, cut to the field; the rest of the field is zeroed.
  void SetName(std::string_view latin1) { SetField(kNameAt, kNameMax, latin1); }
  void SetText(std::string_view latin1) { SetField(kTextAt, kTextMax, latin1); }
  std::uint16_t Visible() const { return le::LoadU16(bytes, kVisibleAt); }
  void SetVisible(std::uint16_t v) { le::StoreU16(bytes, kVisibleAt, v); }
  std::uint32_t Colour() const { return le::LoadU32(bytes, kColourAt); }
  void SetColour(std::uint32_t c) { le::StoreU32(bytes, kColourAt, c); }

 private:
  std::string Field(std::size_t at, std::size_t max) const {
    std::size_t n = 0;
    while (n < max && bytes[at + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes + at), n);
  }
  void SetField(std::size_t at, std::size_t max, std::string_view s) {
    const std::size_t n = s.size() < max ? s.size() : max;
    for (std::size_t i = 0; i <= max; ++i) bytes[at + i] = i < n ? static_cast<unsigned char>(s[i]) : 0;
  }
};

struct TrendAnalogChannel : TrendChannelBytes<64> {
  static constexpr std::size_t kScaleMinAt = 56, kScaleMaxAt = 60;
  float ScaleMin() const { return le::LoadF32(bytes, kScaleMinAt); }
  float ScaleMax() const { return le::LoadF32(bytes, kScaleMaxAt); }
  void SetScaleMin(float v) { le::StoreF32(bytes, kScaleMinAt, v); }
  void SetScaleMax(float v) { le::StoreF32(bytes, kScaleMaxAt, v); }
};

struct TrendDigitalChannel : TrendChannelBytes<56> {};

struct TrendChannelConfig {
  static constexpr std::uint32_t kSize = 1420;
  static constexpr int kAnalogChannels = 8, kDigitalChannels = 16;

  unsigned char head[12];
  TrendAnalogChannel analog[kAnalogChannels];     // analog[k - 1] is channel k
  TrendDigitalChannel digital[kDigitalChannels];  // digital[k - 1] is channel k

  std::uint32_t Size() const { return le::LoadU32(head, 0); }
  void SetSize(std::uint32_t v) { le::StoreU32(head, 0, v); }
  std::uint16_t LeftScale() const { return le::LoadU16(head, 4); }
  void SetLeftScale(std::uint16_t v) { le::StoreU16(head, 4, v); }
  std::uint16_t RightScale() const { return le::LoadU16(head, 6); }
  void SetRightScale(std::uint16_t v) { le::StoreU16(head, 6, v); }
  std::uint16_t AbsoluteTime() const { return le::LoadU16(head, 8); }
  void SetAbsoluteTime(std::uint16_t v) { le::StoreU16(head, 8, v); }
  std::uint16_t ChangeTime() const { return le::LoadU16(head, 10); }
  void SetChangeTime(std::uint16_t v) { le::StoreU16(head, 10, v); }
};

struct TrendViewConfig {
  static constexpr std::uint32_t kSize = 552;
  unsigned char bytes[kSize];
  std::uint32_t Size() const { return le::LoadU32(bytes, 0); }
  void SetSize(std::uint32_t v) { le::StoreU32(bytes, 0, v); }
};

static_assert(sizeof(TrendAnalogChannel) == 64 && alignof(TrendAnalogChannel) == 1);
static_assert(sizeof(TrendDigitalChannel) == 56 && alignof(TrendDigitalChannel) == 1);
static_assert(sizeof(TrendChannelConfig) == TrendChannelConfig::kSize);
static_assert(offsetof(TrendChannelConfig, analog) == 12);
static_assert(offsetof(TrendChannelConfig, digital) == 524);
static_assert(sizeof(TrendViewConfig) == TrendViewConfig::kSize);

using TrendHandle = std::uint32_t;

TrendHandle VqTrendCreate(std::uintptr_t instance, int style, std::uint32_t intervalMs, std::uint32_t samples,
                          std::uint32_t flag, int analogCount, int digitalCount);
int VqTrendDestroy(TrendHandle trend);
int VqTrendReset(TrendHandle trend);
int VqTrendSetTitle(TrendHandle trend, const char* utf8Title);
int VqTrendSetLanguage(TrendHandle trend, int language);
int VqTrendSetChannelConfig(TrendHandle trend, const TrendChannelConfig* config, const TrendViewConfig* view);
int VqTrendGetChannelConfig(TrendHandle trend, TrendChannelConfig* config, TrendViewConfig* view);
// Reads exactly the trend's own channel counts from each array.
int VqTrendCycle(TrendHandle trend, const float* analog, const std::uint8_t* digital, int flag);
int VqTrendShowFrame(TrendHandle trend, int showCommand);
int VqTrendChannelConfigDialog(TrendHandle trend);
int VqTrendIsVisible(TrendHandle trend);

// The host reaches the recorder only through this table, so that its logic
// runs in tests against a fake.
struct TrendRecorderApi {
  decltype(&VqTrendCreate) Create;
  decltype(&VqTrendDestroy) Destroy;
  decltype(&VqTrendReset) Reset;
  decltype(&VqTrendSetTitle) SetTitle;
  decltype(&VqTrendSetLanguage) SetLanguage;
  decltype(&VqTrendSetChannelConfig) SetChannelConfig;
  decltype(&VqTrendGetChannelConfig) GetChannelConfig;
  decltype(&VqTrendCycle) Cycle;
  decltype(&VqTrendShowFrame) ShowFrame;
  decltype(&VqTrendChannelConfigDialog) ChannelConfigDialog;
  decltype(&VqTrendIsVisible) IsVisible;
};
// The recorder's own functions.
const TrendRecorderApi& TrendRecorder();

// Test entry: the trend's window, made (hidden) when it does not exist yet;
// null for 0 or an unknown handle, or before the application object exists.
QWidget* VqTrendTestWindow(TrendHandle trend);
