// A block's data reached through its type's template.
//
// A type knows its counts at compile time (its BlockTemplate), so the byte
// offset of every element of its instances is a constant: BlockPins<Template>
// reads and writes an element with one load or store, where BlockView looks
// the offset and count up in the type's resolved layout at every access. The
// loader refuses a stored record whose counts differ from its type's
// template, and the linker places instances from the template, so both give
// the same bytes.
//
//   const auto pins = BlockPins<Template>::Of(block);
//   const float x = pins.AnalogInput(1);
//   pins.SetAnalogOutput(1, pins.FloatParam(1) * x);
//
// The accessors keep BlockView's rules: element n counts from 1, a read of a
// missing element (n 0 or beyond the count, or no instance) gives 0 and a
// write to one does nothing. With n a constant the count check folds away.
// Of() takes the walk's running instance when the block is the one running
// (CurrentInstance) and looks it up otherwise; a block of another type gives
// an empty view.
#pragma once

#include <cstdint>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"

template <const BlockTemplate& T>
class BlockPins {
 public:
  static constexpr InstanceLayout Layout = LayoutOfCounts(T.A, T.D, T.I, T.J, T.F, T.P, T.C, T.K, T.T, T.N);

  BlockPins() = default;
  explicit BlockPins(unsigned char* inst) : inst_(inst) {}

  static BlockPins Of(std::int16_t block) {
    if (CurrentInstance.key == RunningKey(block, T.type)) return BlockPins(CurrentInstance.bytes);
    return BlockPins(InstanceBytesOfType(block, T.type));
  }

  bool Exists() const { return inst_ != nullptr; }
  explicit operator bool() const { return inst_ != nullptr; }
  unsigned char* Bytes() const { return inst_; }
  // The same instance for code written against BlockView.
  BlockView View() const {
    BlockView v;
    if (inst_ != nullptr) {
      v.inst = inst_;
      v.layout = &BlockTypeLayouts[T.type];
    }
    return v;
  }

  float FloatParam(unsigned n) const { return LoadF32(At<AREA_FLOAT_PARAM>(n), 0); }
  std::int16_t IntParam(unsigned n) const { return LoadI16(At<AREA_INT_PARAM>(n), 0); }
  float FloatConfig(unsigned n) const { return LoadF32(At<AREA_FLOAT_CONFIG>(n), 0); }
  std::int16_t IntConfig(unsigned n) const { return LoadI16(At<AREA_INT_CONFIG>(n), 0); }
  float PendingFloatParam(unsigned n) const { return LoadF32(At<AREA_FLOAT_PARAM>(n), 4u * T.F); }
  std::int16_t PendingIntParam(unsigned n) const { return LoadI16(At<AREA_INT_PARAM>(n), 2u * T.P); }
  float NewFloatConfig(unsigned n) const { return LoadF32(At<AREA_FLOAT_CONFIG>(n), 4u * T.C); }
  std::int16_t NewIntConfig(unsigned n) const { return LoadI16(At<AREA_INT_CONFIG>(n), 2u * T.K); }
  void SetFloatParam(unsigned n, float v) const { StoreF32(At<AREA_FLOAT_PARAM>(n), 0, v); }
  void SetPendingFloatParam(unsigned n, float v) const { StoreF32(At<AREA_FLOAT_PARAM>(n), 4u * T.F, v); }
  void SetIntParam(unsigned n, std::int16_t v) const { StoreI16(At<AREA_INT_PARAM>(n), 0, v); }
  void SetPendingIntParam(unsigned n, std::int16_t v) const { StoreI16(At<AREA_INT_PARAM>(n), 2u * T.P, v); }
  void SetNewFloatConfig(unsigned n, float v) const { StoreF32(At<AREA_FLOAT_CONFIG>(n), 4u * T.C, v); }
  void SetNewIntConfig(unsigned n, std::int16_t v) const { StoreI16(At<AREA_INT_CONFIG>(n), 2u * T.K, v); }

  float AnalogOutput(unsigned n) const { return LoadF32(At<AREA_ANALOG_OUT>(n), 0); }
  void SetAnalogOutput(unsigned n, float v) const { StoreF32(At<AREA_ANALOG_OUT>(n), 0, v); }
  std::uint16_t DigitalOutput(unsigned n) const {
    const unsigned char* p = At<AREA_DIGITAL_OUT>(n);
    return p ? le::LoadU16(p, 0) : 0;
  }
  void SetDigitalOutput(unsigned n, std::uint16_t v) const {
    if (unsigned char* p = At<AREA_DIGITAL_OUT>(n)) le::StoreU16(p, 0, v);
  }

  // The cell an input slot names (the unconnected cell without the slot), and
  // the value it holds.
  std::uint32_t AnalogSlotCell(unsigned n) const {
    const unsigned char* p = At<AREA_ANALOG_SLOT>(n);
    return p ? le::LoadU32(p, 0) : UnconnectedAnalog;
  }
  std::uint32_t DigitalSlotCell(unsigned n) const {
    const unsigned char* p = At<AREA_DIGITAL_SLOT>(n);
    return p ? le::LoadU32(p, 0) : UnconnectedDigital;
  }
  float AnalogInput(unsigned n) const { return ReadAnalogCell(AnalogSlotCell(n)); }
  std::uint16_t DigitalInput(unsigned n) const { return ReadDigitalCell(DigitalSlotCell(n)); }

  // Element n of an area, or nullptr; the persistent words and the private
  // words (nullptr when the type has none).
  unsigned char* Element(BlockArea area, unsigned n) const {
    if (inst_ == nullptr || n - 1u >= CountOf(area)) return nullptr;
    return inst_ + FirstOf(area) + AREA_WIDTH[area] * (n - 1u);
  }
  static constexpr std::uint32_t Count(BlockArea area) { return CountOf(area); }
  unsigned char* PrivateWords() const { return inst_ != nullptr && T.M != 0 ? inst_ + Layout.mCount + 2 : nullptr; }

 private:
  static constexpr std::uint32_t CountOf(BlockArea area) {
    switch (area) {
      case AREA_ANALOG_OUT: return T.A;
      case AREA_DIGITAL_OUT: return T.D;
      case AREA_ANALOG_SLOT: return T.I;
      case AREA_DIGITAL_SLOT: return T.J;
      case AREA_FLOAT_PARAM: return T.F;
      case AREA_INT_PARAM: return T.P;
      case AREA_FLOAT_CONFIG: return T.C;
      case AREA_INT_CONFIG: return T.K;
      case AREA_TEXT: return T.T;
      case AREA_DATA_WORD: return T.N;
      default: return 0;
    }
  }
  static constexpr std::uint32_t FirstOf(BlockArea area) {
    switch (area) {
      case AREA_ANALOG_OUT: return Layout.analogOutput;
      case AREA_DIGITAL_OUT: return Layout.digitalOutput;
      case AREA_ANALOG_SLOT: return Layout.analogSlot;
      case AREA_DIGITAL_SLOT: return Layout.digitalSlot;
      case AREA_FLOAT_PARAM: return Layout.floatParam;
      case AREA_INT_PARAM: return Layout.intParam;
      case AREA_FLOAT_CONFIG: return Layout.floatConfig;
      case AREA_INT_CONFIG: return Layout.intConfig;
      case AREA_TEXT: return Layout.text;
      case AREA_DATA_WORD: return Layout.dataWord;
      default: return 0;
    }
  }
  template <BlockArea A>
  unsigned char* At(unsigned n) const {
    constexpr std::uint32_t count = CountOf(A), first = FirstOf(A), width = AREA_WIDTH[A];
    if (inst_ == nullptr || n - 1u >= count) return nullptr;
    return inst_ + first + width * (n - 1u);
  }
  static float LoadF32(const unsigned char* p, std::uint32_t offset) { return p ? le::LoadF32(p, offset) : 0.0f; }
  static std::int16_t LoadI16(const unsigned char* p, std::uint32_t offset) { return p ? le::LoadI16(p, offset) : 0; }
  static void StoreF32(unsigned char* p, std::uint32_t offset, float v) {
    if (p) le::StoreF32(p, offset, v);
  }
  static void StoreI16(unsigned char* p, std::uint32_t offset, std::int16_t v) {
    if (p) le::StoreI16(p, offset, v);
  }

  unsigned char* inst_ = nullptr;
};
