/*
 * Carries out engineering requests on a block: its definition, its text record, its texts, its
 * parameters and its input and output values. Positive codes write and negative codes read. Each
 * function checks code, block and sizes, then decodes request->data or builds the answer in the
 * same buffer. Apart from single texts, the data starts with a byte counting the words, a byte
 * counting the floats and the block type as first word. After a successful read *out is the
 * answer's length in bytes; with PARAM_LIMITS set here it is the number of the refused word.
 */
#include "runtime/protocols/EngAccess.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockAdmission.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"

namespace {

constexpr int TYPE_CONTR = 90;
constexpr int TYPE_CONTR_PLUS = 91;
constexpr int TYPE_DUROV = 93;
constexpr std::uint32_t TEXT_BYTES = 16;

// Block 0 passes although it has no instance of its own, so callers ask BlockExists only for the
// other numbers.
bool ValidBlock(std::int32_t block) { return block >= 0 && block <= MAX_BLOCK; }

// Word of the block's text link (the last word of its instance), or nullptr.
// Block 0 keeps its link in SystemRecord.
std::uint16_t TextLink(std::int16_t block) {
  if (block == 0) return GetSystemTextLink();
  const std::int32_t w = InstanceWord(block);
  const BlockTypeRow* row = BlockRow(block);
  // The link is a word index into BlockDataPool, and 0 means no text. A block without instance or
  // template gives 0 too, so its existence has to be settled before the link is judged.
  if (w < 0 || row == nullptr || row->tmpl == nullptr) return 0;
  return BlockDataPool[w + row->tmpl->size - 1];
}

void SetTextLink(std::int16_t block, std::uint16_t word) {
  if (block == 0) {
    SetSystemTextLink(word);
    return;
  }
  const std::int32_t w = InstanceWord(block);
  const BlockTypeRow* row = BlockRow(block);
  // Without an instance the link is dropped silently, so a caller that has just stored a record
  // must have checked the block beforehand.
  if (w < 0 || row == nullptr || row->tmpl == nullptr) return;
  BlockDataPool[w + row->tmpl->size - 1] = word;
}

// The multi-value head every answer of this file starts with.
void PutHead(unsigned char* data, std::uint32_t words, std::uint32_t floats, std::int16_t type) {
  // The word count includes the type word. Both counts are cut to one byte, so callers have to
  // keep them within 255.
  data[0] = static_cast<unsigned char>(words);
  data[1] = static_cast<unsigned char>(floats);
  le::StoreI16(data, 2, type);
}

bool FitsMulti(std::uint32_t words, std::uint32_t floats) {
  // The sum is the answer's length: two count bytes, 2 per word and 4 per float. With 3 words and
  // 2 floats that is 6 + 2 + 8 = 16 bytes.
  return words <= 255 && floats <= 255 && 2 * words + 2 + 4 * floats <= PARAM_DATA_BYTES;
}

}  // namespace

std::uint8_t EngWriteBlockDef(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != 4200) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  const unsigned char* d = request->data;
  const std::int16_t type = le::LoadI16(d, 2);
  const BlockTypeRow* row = TypeRow(type);
  if (row == nullptr || row->tmpl == nullptr) {
    *out = 1;
    return PARAM_LIMITS;
  }
  const std::uint32_t I = row->tmpl->I;
  const std::uint32_t J = row->tmpl->J;
  // Each input takes a pair of words, and the five others are type, group, predecessor, J and I.
  // With I = 2 and J = 3 the request must hold 15 words, or 32 bytes with the two count bytes.
  if (std::uint8_t r = CheckRequestShape(request, static_cast<std::uint8_t>(2 * (I + J) + 5), 0)) return r;
  const std::int16_t group = le::LoadI16(d, 4);
  const std::int16_t predecessor = le::LoadI16(d, 6);
  const int existing = BlockTypeOf(block);
  // An existing block may be wired anew under its own type but cannot change type here.
  if ((existing >= 0 && existing != type) || !CheckBlockNumberAllowed(block, type)) {
    *out = 1;
    return PARAM_LIMITS;
  }
  if (!CheckTimeGroupAllowed(type, group)) {
    *out = 2;
    return PARAM_LIMITS;
  }
  if (!CheckPredecessorAllowed(type, predecessor)) {
    *out = 3;
    return PARAM_LIMITS;
  }
  if (le::LoadI16(d, 8) != static_cast<std::int16_t>(J)) {
    *out = 4;
    return PARAM_LIMITS;
  }
  const std::uint32_t analogAt = 10 + 4 * J;
  if (le::LoadI16(d, analogAt) != static_cast<std::int16_t>(I)) {
    *out = static_cast<std::uint16_t>(2 * J + 5);
    return PARAM_LIMITS;
  }
  // Creation waits until all the checks above have passed, so a request they refuse leaves no new
  // block behind.
  if (existing < 0) {
    const std::uint16_t r = CreateBlockInstance(type, block);
    if (r != 0) return static_cast<std::uint8_t>(r);
  }
  // Fetched only now, since a new block has no wiring or instance bytes before
  // CreateBlockInstance.
  unsigned char* wiring = WiringBytes(block);
  unsigned char* inst = InstanceBytes(block);
  if (wiring == nullptr || inst == nullptr) return PARAM_REFUSED;
  // Wiring: block, type, group, predecessor, I, I pairs, J, J pairs.
  le::StoreU16(wiring, 4, static_cast<std::uint16_t>(group));
  le::StoreU16(wiring, 6, static_cast<std::uint16_t>(predecessor));
  le::StoreU16(wiring, 8, static_cast<std::uint16_t>(I));
  std::memcpy(wiring + 10, d + analogAt + 2, 4 * I);
  le::StoreU16(wiring, 10 + 4 * I, static_cast<std::uint16_t>(J));
  std::memcpy(wiring + 12 + 4 * I, d + 10, 4 * J);
  // The time group is held twice, in the wiring and in the instance, and both must change
  // together.
  le::StoreU16(inst, 6, static_cast<std::uint16_t>(group));
  return PARAM_OK;
}

std::uint8_t EngReadBlockDef(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != -4200) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  unsigned char* d = request->data;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  const unsigned char* wiring = block >= 1 ? WiringBytes(block) : nullptr;
  // A number without a block is not an error. The answer is an empty definition of type 0 that
  // carries, at byte 8, the next existing block number from here up, or 0 when none is left. A
  // reader can use it to step through the blocks without trying each number.
  if (row == nullptr || wiring == nullptr) {
    std::memset(d, 0, 14);
    PutHead(d, 5, 0, 0);
    std::uint16_t next = 0;
    for (std::int16_t b = block < 1 ? 1 : block; b <= MAX_BLOCK; ++b) {
      if (BlockExists(b)) {
        next = static_cast<std::uint16_t>(b);
        break;
      }
    }
    le::StoreU16(d, 8, next);
    *out = 11;
    return PARAM_OK;
  }
  const std::uint32_t I = le::LoadU16(wiring, 8);
  const std::uint32_t J = le::LoadU16(wiring, 10 + 4 * I);
  // Bounds the copies below: 33 pairs make an answer of 12 + 132 = 144 bytes.
  if (I + J > 33) return PARAM_BAD_LENGTH;
  PutHead(d, 2 * (I + J) + 5, 0, static_cast<std::int16_t>(BlockTypeOf(block)));
  le::StoreU16(d, 4, le::LoadU16(wiring, 4));
  le::StoreU16(d, 6, le::LoadU16(wiring, 6));
  le::StoreU16(d, 8, static_cast<std::uint16_t>(J));
  std::memcpy(d + 10, wiring + 12 + 4 * I, 4 * J);
  le::StoreU16(d, 10 + 4 * J, static_cast<std::uint16_t>(I));
  std::memcpy(d + 12 + 4 * J, wiring + 10, 4 * I);
  *out = static_cast<std::uint16_t>(12 + 4 * (I + J));
  return PARAM_OK;
}

std::uint8_t EngWriteBlockText(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != 4085) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  if (!ValidBlock(block) || (block != 0 && !BlockExists(block))) return PARAM_NO_BLOCK;
  // A text record is written once. A block that already has one is refused, because records are
  // only appended and the old one would stay in the pool without a link.
  if (TextLink(block) != 0) return PARAM_REFUSED;
  const unsigned char* d = request->data;
  const int type = block == 0 ? 0 : BlockTypeOf(block);
  if (le::LoadI16(d, 2) != type) {
    *out = 1;
    return PARAM_LIMITS;
  }
  // W counts the type word and the data words; a record holds at most
  // TEXT_RECORD_MAX_WORDS words with its two header words, the store's bound.
  const std::uint32_t W = d[0];
  // W has to be at least 1 before W - 1 is formed, as the unsigned value would wrap at 0.
  if (W < 1 || W + 1 > TEXT_RECORD_MAX_WORDS || 4 + 2 * (W - 1) > PARAM_DATA_BYTES) return PARAM_WORD_COUNT;
  const std::uint32_t size = W + 1;
  const std::uint32_t fill = BlockDataFill;
  // The comparison keeps one word free beyond the record for the closing 0. A fill index of 0 is
  // refused as well, since a record at word 0 would have the link value that means no text.
  if (fill == 0 || size >= BLOCK_DATA_POOL_WORDS - fill) return POOL_FULL;
  // The record is its owner, its size in words including these two, then the W - 1 data words.
  // With W = 5 and fill = 1000 it takes words 1000..1005, and the closing 0 goes to 1006.
  BlockDataPool[fill] = block == 0 ? TEXT_RECORD_SYSTEM : static_cast<std::uint16_t>(block);
  BlockDataPool[fill + 1] = static_cast<std::uint16_t>(size);
  for (std::uint32_t i = 0; i + 1 < W; ++i) BlockDataPool[fill + 2 + i] = le::LoadU16(d, 4 + 2 * i);
  BlockDataPool[fill + size] = 0;
  // The fill index moves onto the closing 0, not past it, so the next record overwrites that word.
  BlockDataFill = static_cast<std::uint16_t>(fill + size);
  // Linked last, when the record is complete and counted in the fill index.
  SetTextLink(block, static_cast<std::uint16_t>(fill));
  return PARAM_OK;
}

std::uint8_t EngReadBlockText(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != -4085) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  if (!ValidBlock(block) || (block != 0 && !BlockExists(block))) return PARAM_NO_BLOCK;
  unsigned char* d = request->data;
  const std::int16_t type = static_cast<std::int16_t>(block == 0 ? 0 : BlockTypeOf(block));
  const std::uint16_t link = TextLink(block);
  // A block without a text answers with its type alone: one word, 4 bytes in all.
  if (link == 0) {
    PutHead(d, 1, 0, type);
    *out = 4;
    return PARAM_OK;
  }
  // The size comes from the pool: refuse a record that would not fit the
  // answer rather than copy by it.
  if (link + 2u > BLOCK_DATA_POOL_WORDS) return PARAM_BAD_LENGTH;
  const std::uint32_t size = BlockDataPool[link + 1];
  // A size below 2 could not cover the record's own two header words. The answer needs 2 * size
  // bytes, because the count bytes and the type word take the room of the owner and size words.
  if (size < 2 || link + size > BLOCK_DATA_POOL_WORDS || 2 * size > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  PutHead(d, size - 1, 0, type);
  for (std::uint32_t i = 0; i + 2 < size; ++i) le::StoreU16(d, 4 + 2 * i, BlockDataPool[link + 2 + i]);
  *out = static_cast<std::uint16_t>(2 * size);
  return PARAM_OK;
}

std::uint8_t EngWriteTexts(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != 4080) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  if (row == nullptr) return PARAM_NO_BLOCK;
  const unsigned char* d = request->data;
  if (le::LoadI16(d, 2) != BlockTypeOf(block)) {
    *out = 1;
    return PARAM_LIMITS;
  }
  const std::uint32_t T = row->T;
  // A text is 16 bytes or 8 words, and the type word comes on top: two texts need a count of 17
  // and 36 bytes of data.
  if (d[0] != 8 * T + 1 || 4 + TEXT_BYTES * T > PARAM_DATA_BYTES) return PARAM_WORD_COUNT;
  for (std::uint32_t t = 0; t < T; ++t) {
    unsigned char* text = nullptr;
    // Texts are numbered from 1, while their place in the data counts from 0. A text that has no
    // pointer is passed over and the others keep their places.
    if (GetBlockTextPtr(block, static_cast<std::uint8_t>(t + 1), &text))
      std::memcpy(text, d + 4 + TEXT_BYTES * t, TEXT_BYTES);
  }
  return PARAM_OK;
}

std::uint8_t EngReadTexts(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (request->code != -4080) return PARAM_UNDEFINED_CODE;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  if (row == nullptr) return PARAM_NO_BLOCK;
  const std::uint32_t T = row->T;
  // The word count has to fit its byte and the texts the buffer. Both depend on the block type
  // alone, so this is settled before anything is written.
  if (8 * T + 1 > 255 || 4 + TEXT_BYTES * T > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  unsigned char* d = request->data;
  PutHead(d, 8 * T + 1, 0, static_cast<std::int16_t>(BlockTypeOf(block)));
  for (std::uint32_t t = 0; t < T; ++t) {
    unsigned char* text = nullptr;
    if (GetBlockTextPtr(block, static_cast<std::uint8_t>(t + 1), &text))
      std::memcpy(d + 4 + TEXT_BYTES * t, text, TEXT_BYTES);
  }
  *out = static_cast<std::uint16_t>(TEXT_BYTES * T + 4);
  return PARAM_OK;
}

std::uint8_t EngWriteText(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  if (row == nullptr) return PARAM_NO_BLOCK;
  // Codes 2000..2026 become text numbers 1..27. The lower bound is tested before the cast, which
  // would turn a negative number into a large one.
  const std::int32_t n = request->code - 1999;
  if (n < 1 || n > 27 || static_cast<std::uint32_t>(n) > row->T) return PARAM_UNDEFINED_CODE;
  unsigned char* text = nullptr;
  if (!GetBlockTextPtr(block, static_cast<std::uint8_t>(n), &text)) return PARAM_UNDEFINED_CODE;
  // Copies 16 bytes as they come, without a head and without looking for an end of text.
  std::memcpy(text, request->data, TEXT_BYTES);
  return PARAM_OK;
}

std::uint8_t EngReadValue(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  if (row == nullptr) return PARAM_NO_BLOCK;
  // Widened before the sign change, because -32768 has no positive counterpart in 16 bits.
  const std::int32_t code = -static_cast<std::int32_t>(request->code);
  unsigned char* d = request->data;

  if (code >= 2000 && code <= 2026) {
    const std::uint32_t i = static_cast<std::uint32_t>(code - 2000);
    unsigned char* text = nullptr;
    if (i >= row->T || !GetBlockTextPtr(block, static_cast<std::uint8_t>(i + 1), &text)) return PARAM_UNDEFINED_CODE;
    // One byte more than the text is cleared, so that a full 16-character text still ends in 0.
    // The copy stops at the text's first 0, which leaves the rest of the field zero.
    std::memset(d, 0, TEXT_BYTES + 1);
    for (std::uint32_t k = 0; k < TEXT_BYTES && text[k] != 0; ++k) d[k] = text[k];
    *out = TEXT_BYTES;
    return PARAM_OK;
  }

  const int type = BlockTypeOf(block);
  const bool controller = type == TYPE_CONTR || type == TYPE_CONTR_PLUS || type == TYPE_DUROV;
  // This has to come before the general branch below, which also accepts 4000: controllers get
  // their own grouping, other types go to StandardParamRead.
  if (controller && code >= 4000 && code <= 4009) {
    // Controllers answer their float parameters in groups: 1..22 with the
    // integers under -4000, then groups of six (DUROV: 23..31 at once).
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t words = 0;
    if (code == 4000) {
      first = 0;
      count = 22;
      words = row->P;
    } else if (type == TYPE_DUROV) {
      if (code != 4001) return PARAM_UNDEFINED_CODE;
      first = 22;
      count = 9;
    } else {
      // TYPE_CONTR has one further group, code 4001. TYPE_CONTR_PLUS has six, the last of them,
      // 4006, starting at index 22 + 30 = 52.
      const std::int32_t groups = type == TYPE_CONTR_PLUS ? 6 : 1;
      if (code - 4000 > groups) return PARAM_UNDEFINED_CODE;
      first = 22 + 6 * static_cast<std::uint32_t>(code - 4001);
      count = 6;
    }
    // Cuts the group to the parameters the type has: with F = 25, code 4001 starts at index 22 and
    // gives 3 floats. A group that starts past the end gives none, and the answer is then just the
    // 4 bytes of head and type.
    if (first >= row->F)
      count = 0;
    else if (first + count > row->F)
      count = row->F - first;
    if (!FitsMulti(words + 1, count)) return PARAM_BAD_LENGTH;
    const InstanceLayout l = LayoutOf(*row);
    const unsigned char* inst = InstanceBytes(block);
    PutHead(d, words + 1, count, static_cast<std::int16_t>(type));
    // Reading starts P integers into the integer area, and F floats into the float area below, so
    // the first P and F entries are not the ones answered. Word 0 of the answer is the type, hence
    // the 1 + i.
    for (std::uint32_t i = 0; i < words; ++i)
      le::StoreI16(d, MultiWordOffset(1 + i), le::LoadI16(inst, l.intParam + 2 * (row->P + i)));
    for (std::uint32_t i = 0; i < count; ++i)
      le::StoreF32(d, MultiFloatOffset(words + 1, i), le::LoadF32(inst, l.floatParam + 4 * (row->F + first + i)));
    *out = static_cast<std::uint16_t>(2 * (words + 1) + 2 + 4 * count);
    return PARAM_OK;
  }
  if ((code >= 1000 && code <= 1099) || (code >= 1250 && code <= 1299) || (code >= 3000 && code <= 3099) ||
      code == 4000 || code == 4010)
    return StandardParamRead(request, out);
  return PARAM_UNDEFINED_CODE;
}

std::uint8_t EngReadBlockData(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = block >= 1 ? BlockRow(block) : nullptr;
  if (row == nullptr) return PARAM_NO_BLOCK;
  const std::int32_t code = request->code;
  if (code != -4100 && code != -4101) return PARAM_UNDEFINED_CODE;
  const bool outputs = code == -4101;
  const std::uint32_t words = outputs ? row->D : row->J;
  const std::uint32_t floats = outputs ? row->A : row->I;
  if (!FitsMulti(words + 1, floats)) return PARAM_BAD_LENGTH;
  unsigned char* d = request->data;
  PutHead(d, words + 1, floats, static_cast<std::int16_t>(BlockTypeOf(block)));
  for (std::uint32_t i = 0; i < words; ++i) {
    const std::uint8_t n = static_cast<std::uint8_t>(i + 1);
    // Digital values go out as words behind the type word, the analog ones as floats behind all
    // the words. With 2 digital and 3 analog values the answer is 2 * 3 + 2 + 12 = 20 bytes.
    le::StoreU16(d, MultiWordOffset(1 + i), outputs ? GetDigitalOutput(block, n) : ReadDigitalInput(block, n));
  }
  for (std::uint32_t i = 0; i < floats; ++i) {
    const std::uint8_t n = static_cast<std::uint8_t>(i + 1);
    le::StoreF32(d, MultiFloatOffset(words + 1, i), outputs ? GetAnalogOutput(block, n) : ReadAnalogInput(block, n));
  }
  *out = static_cast<std::uint16_t>(2 * (words + 1) + 2 + 4 * floats);
  return PARAM_OK;
}
