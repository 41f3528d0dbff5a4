// The stored engineering in NvImage: boot, load, clear, save.
//
// From byte 256: the system block's text link (u16), then the block records
// (one per block, in pool order), a zero word, the block text records, a zero
// word (plus one zero byte when the end is odd). Nothing of the engineering
// reaches byte 28650.
//
// Block record, packed, unsigned counts:
//
//   field           width     limits   content
//   block           u16       1..450   0 ends the list
//   size            u16       0..2500  instance size in words
//   type            u8        1..127   a type with operations and a template
//   group           u8        0..15    time group
//   predecessor     u16       0..450   chain predecessor
//   A, D            u8 each   0..25    output counts (no values stored)
//   I               u8        0..25    then I x {u16 source block, u8 output}
//   J               u8        0..25    then J x {u16 source block, u8 output}
//   F               u8        0..60    then F x f32 active float parameters
//   P               u8        0..60    then P x u8 (low byte of each integer parameter)
//   C               u8        0..60    then C x f32 new float configuration
//   K               u8        0..60    then K x i16 new integer configuration
//   T               u8        0..60    then T x 16 characters
//   N               u16       0..25    then N x u16 persistent words
//   M               u16       0..1500  private word count (no values stored)
//
//   length = 21 + 3(I + J) + 4F + P + 4C + 2K + 16T + 2N bytes
//
// On load every count must equal the type's template except M (the template's
// M is used); the block number, group and predecessor must be admissible for
// the type, and a block may appear once.
//
// Text record: u16 block (1..450, or TEXT_RECORD_SYSTEM 455 for the system
// block), u16 length L in words (2..100, header included), L - 2 data words.
//
// Results: BootEngineering 0 loaded, 1 no engineering (tag missing) or a
// failed load whose queue was full, 11 address-line test failed;
// LoadEngineering 0, or 1 when a failed load found the queue full (the loaded
// bit of EngineeringFlags tells success; refused records or texts leave no
// block placed, a failed link keeps the blocks for the link command); SaveEngineering 0 saved, 1 failed;
// LoadBlockTexts 0 ok, 1 bad record; SerializeBlockTexts the used length, or
// 28650 when the texts do not fit.
#pragma once

#include <cstdint>

#include "runtime/engine/Hook.h"

constexpr std::uint16_t TEXT_RECORD_SYSTEM = 455;
constexpr std::uint16_t TEXT_RECORD_MAX_WORDS = 100;
constexpr std::uint32_t BLOCK_RECORD_FIXED_BYTES = 21;
constexpr std::uint16_t TEXTS_OVERFLOW = 28650;

// The image length returned by the last successful save (0 after a failed one).
extern std::uint16_t SavedImageLength;

std::uint8_t BootEngineering();
std::uint8_t LoadEngineering();
void ClearEngineering();
std::uint8_t SaveEngineering();

// What ClearEngineering empties above the engine (the fieldbus data records,
// the LED byte, and analog input 1 back to 0..20 mA): ClearEngineeringIo of
// runtime/device/DeviceRunStates.cpp registers itself here.
extern Hook<void (*)()> EngineeringIoClearHook;

// Builds instances and wirings from the block records in NvImage. Returns the
// offset of the first text record, or 0 on failure (records already placed
// stay). Instances or wirings beyond their pool also set the engineering
// error bit.
std::uint16_t ParseEngineering();
// Places the text records starting at image offset `offset` into the pool;
// records beyond the pool also set the engineering error bit.
std::uint8_t LoadBlockTexts(std::uint16_t offset);

// Serialise into `image` (an NvImage-sized buffer). SerializeEngineering
// returns the offset behind the block records' zero word, or 0 on failure;
// recordOffsets[b] receives each block's record offset. SerializeBlockTexts
// returns the end offset, or 28650 for overflow. Nothing is written at or
// beyond offset 28650.
std::uint16_t SerializeEngineering(unsigned char* image, std::uint16_t* recordOffsets);
std::uint16_t SerializeBlockTexts(unsigned char* image, std::uint16_t offset);

// Empties the lists the link builds, the chains and the job ring: nothing of an
// old engineering may run after its table entries are gone.
void ForgetEngineeringRuntime();
