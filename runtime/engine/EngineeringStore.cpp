/*
 * Moves the engineering between its byte-packed records in NvImage and the running form in
 * BlockDataPool, BlockWiringPool and BlockInstanceTable. At start BootEngineering checks the image
 * and then loads it or clears everything. A load parses the block records, then the texts from the
 * offset where the records ended, and then links; each record is checked in full before it is
 * placed. A save goes the other way into a scratch image, which replaces the RAM image only when
 * both parts fit. The table must be empty before parsing, because an occupied entry is taken for a
 * duplicate record.
 */
#include "runtime/engine/EngineeringStore.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockAdmission.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceIdentity.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/SharedState.h"
#include "runtime/engine/DeviceStatus.h"

constinit Hook<void (*)()> EngineeringIoClearHook;

// End offset of the last successful save in the image; 0 after a save whose texts did not fit.
DEVICE_STATE(std::uint16_t, SavedImageLength);

namespace {
// The save is built here first, so that a save that does not fit leaves the
// image as it was.
DEVICE_STATE_ARRAY(unsigned char, SaveScratch, NV_IMAGE_BYTES);
// Record offsets by block number, 0 for no record. They are collected apart from
// BlockInstanceTable so that a failed save leaves the table's offsets alone.
DEVICE_STATE_ARRAY(std::uint16_t, SaveRecordOffsets, BLOCK_TABLE_SIZE);

// An exclusive bound: the last usable byte is at END - 1.
constexpr std::uint32_t END = NV_ENGINEERING_END;

// Changes the variable and its image byte together so that they cannot disagree. Queueing the byte
// for writing is a separate step, QueueRunStopByte.
void SetRunSwitchStored(std::uint16_t value) {
  RunSwitch = value;
  NvImage[NV_RUN_STOP] = static_cast<unsigned char>(value);
}

std::uint8_t QueueRunStopByte() { return QueueNvWrite(NV_RUN_STOP, NV_RUN_STOP, 1); }

// A bounded reader of the stored records: every read is checked against the
// end of the engineering area before it is made.
struct Reader {
  std::uint32_t pos;
  bool ok = true;
  bool Has(std::uint32_t n) const { return ok && pos + n <= END; }
  std::uint8_t U8() {
    // The expression yields 0 and leaves ok false for good, so a caller can make several reads and
    // test ok once.
    if (!Has(1)) return ok = false, 0;
    return NvImage[pos++];
  }
  std::uint16_t U16() {
    if (!Has(2)) return ok = false, 0;
    const std::uint16_t v = le::LoadU16(NvImage, pos);
    pos += 2;
    return v;
  }
};

struct RecordHead {
  // The lists themselves stay in the image. Only their offsets are kept, and PlaceRecord copies
  // from there, so NvImage must not change between the two.
  std::uint16_t block, size;
  std::uint8_t type, group;
  std::uint16_t pred;
  std::uint8_t A, D, I, J, F, P, C, K, T;
  std::uint16_t N, M;
  std::uint32_t sources[2];  // offsets of the analog and digital source lists
  std::uint32_t floatParams, intParams, floatConfig, intConfig, texts, dataWords;
  std::uint32_t end;
};

// Reads and checks one record at r.pos whose block word has been read. True
// when the whole record is sound and can be placed.
bool ReadRecord(Reader& r, RecordHead& h) {
  // Each list is skipped by its count without being read; a skip past the end is caught by the
  // next read. The count's limit is tested before the skip, which keeps pos from running far
  // enough to wrap.
  h.size = r.U16();
  h.type = r.U8();
  h.group = r.U8();
  h.pred = r.U16();
  h.A = r.U8();
  h.D = r.U8();
  h.I = r.U8();
  h.sources[0] = r.pos;
  if (!r.ok || h.I > 25) return false;
  // A source takes three bytes, a two-byte block number and a one-byte output number, so I = 4
  // skips 12 bytes.
  r.pos += 3u * h.I;
  h.J = r.U8();
  h.sources[1] = r.pos;
  if (!r.ok || h.J > 25) return false;
  r.pos += 3u * h.J;
  h.F = r.U8();
  h.floatParams = r.pos;
  if (!r.ok || h.F > 60) return false;
  r.pos += 4u * h.F;
  h.P = r.U8();
  h.intParams = r.pos;
  if (!r.ok || h.P > 60) return false;
  // Integer parameters take one byte each in the image, integer configuration values two.
  r.pos += h.P;
  h.C = r.U8();
  h.floatConfig = r.pos;
  if (!r.ok || h.C > 60) return false;
  r.pos += 4u * h.C;
  h.K = r.U8();
  h.intConfig = r.pos;
  if (!r.ok || h.K > 60) return false;
  r.pos += 2u * h.K;
  h.T = r.U8();
  h.texts = r.pos;
  if (!r.ok || h.T > 60) return false;
  r.pos += 16u * h.T;
  h.N = r.U16();
  h.dataWords = r.pos;
  if (!r.ok || h.N > 25) return false;
  r.pos += 2u * h.N;
  h.M = r.U16();
  if (!r.ok || r.pos > END) return false;
  h.end = r.pos;

  // The type's range must be settled before it indexes BlockTypeTable below. The stored size and M
  // are only checked for range; placement uses the template's values for both.
  if (h.block < 1 || h.block > MAX_BLOCK || h.size > 2500 || h.type < 1 || h.type > 127 || h.group > 15 ||
      h.pred > MAX_BLOCK || h.A > 25 || h.D > 25 || h.M > 1500)
    return false;
  // The accessors lay the instance out by the type's row: a record whose
  // counts differ from the type would place elements where the type has none.
  const BlockTypeRow& row = BlockTypeTable[h.type];
  if (row.calc == nullptr || row.tmpl == nullptr) return false;
  const BlockTemplate& t = *row.tmpl;
  if (h.A != t.A || h.D != t.D || h.I != t.I || h.J != t.J || h.F != t.F || h.P != t.P || h.C != t.C || h.K != t.K ||
      h.T != t.T || h.N != t.N)
    return false;
  if (!CheckBlockNumberAllowed(static_cast<std::int16_t>(h.block), h.type) || !CheckTimeGroupAllowed(h.type, h.group) ||
      !CheckPredecessorAllowed(h.type, static_cast<std::int16_t>(h.pred)))
    return false;
  if (BlockInstanceTable[h.block].instance != 0) return false;  // met twice
  return true;
}

// Expects a record accepted by ReadRecord and room in both pools, which ParseEngineering checks
// first; nothing is tested again here.
void PlaceRecord(const RecordHead& h, std::uint32_t instWord, std::uint32_t wiringWord) {
  const BlockTypeRow& row = BlockTypeTable[h.type];
  const BlockTemplate& t = *row.tmpl;
  const InstanceLayout l = LayoutOf(row);
  unsigned char* inst = reinterpret_cast<unsigned char*>(BlockDataPool) + 2 * instWord;
  le::StoreU16(inst, 0, h.block);
  le::StoreU16(inst, 2, t.size);
  le::StoreU16(inst, 4, h.type);
  le::StoreU16(inst, 6, h.group);
  // Outputs, slots and private words keep what the pool holds: a reload of the
  // running engineering keeps its outputs.
  le::StoreU16(inst, l.analogOutput - 2, h.A);
  le::StoreU16(inst, l.digitalOutput - 2, h.D);
  le::StoreU16(inst, l.analogSlot - 2, h.I);
  le::StoreU16(inst, l.digitalSlot - 2, h.J);
  le::StoreU16(inst, l.floatParam - 2, h.F);
  // The image holds one set of values and the instance two, so both are filled from the same
  // bytes. With F = 3 the second set begins 12 bytes after the first.
  std::memcpy(inst + l.floatParam, NvImage + h.floatParams, 4u * h.F);
  std::memcpy(inst + l.floatParam + 4u * h.F, NvImage + h.floatParams, 4u * h.F);
  le::StoreU16(inst, l.intParam - 2, h.P);
  for (std::uint32_t i = 0; i < h.P; ++i) {
    // The byte is widened without a sign: a stored 200 becomes 200, not a negative number.
    const std::uint16_t v = NvImage[h.intParams + i];
    le::StoreU16(inst, l.intParam + 2 * i, v);
    le::StoreU16(inst, l.intParam + 2 * (h.P + i), v);
  }
  le::StoreU16(inst, l.floatConfig - 2, h.C);
  std::memcpy(inst + l.floatConfig, NvImage + h.floatConfig, 4u * h.C);
  std::memcpy(inst + l.floatConfig + 4u * h.C, NvImage + h.floatConfig, 4u * h.C);
  le::StoreU16(inst, l.intConfig - 2, h.K);
  std::memcpy(inst + l.intConfig, NvImage + h.intConfig, 2u * h.K);
  std::memcpy(inst + l.intConfig + 2u * h.K, NvImage + h.intConfig, 2u * h.K);
  le::StoreU16(inst, l.text - 2, h.T);
  std::memcpy(inst + l.text, NvImage + h.texts, 16u * h.T);
  le::StoreU16(inst, l.dataWord - 2, h.N);
  std::memcpy(inst + l.dataWord, NvImage + h.dataWords, 2u * h.N);
  le::StoreU16(inst, l.mCount, t.M);
  // The pool's old words are otherwise kept, so a link from an earlier engineering would survive
  // without this. LoadBlockTexts sets it again for a block that has a text record.
  le::StoreU16(inst, 2u * t.size - 2, 0);  // text link

  std::uint16_t* w = BlockWiringPool + wiringWord;
  w[0] = h.block;
  w[1] = h.type;
  w[2] = h.group;
  w[3] = h.pred;
  std::uint32_t k = 4;
  w[k++] = h.I;
  for (std::uint32_t i = 0; i < h.I; ++i) {
    // Three image bytes become the two words that ResolveBlockInputs reads: the bytes 7, 0, 2 give
    // block 7, output 2.
    w[k++] = le::LoadU16(NvImage, h.sources[0] + 3 * i);
    w[k++] = NvImage[h.sources[0] + 3 * i + 2];
  }
  w[k++] = h.J;
  for (std::uint32_t i = 0; i < h.J; ++i) {
    w[k++] = le::LoadU16(NvImage, h.sources[1] + 3 * i);
    w[k++] = NvImage[h.sources[1] + 3 * i + 2];
  }
  // Positions are stored plus one, which leaves 0 free to mean that no instance exists.
  BlockInstanceTable[h.block] = BlockInstanceEntry{instWord + 1, wiringWord + 1, 0, 0, nullptr};
}
}  // namespace

// Drops the chain steps, heads, lists and job queue together, so that none of them outlives the
// blocks it was built for.
void ForgetEngineeringRuntime() {
  ForgetChainSteps();
  for (auto& h : ChainHeads) h = 0;
  ClearBlockLists();
  ClearJobQueue();
}

// Returns the byte offset just behind the records' end word, where the texts begin, or 0 when the
// image is refused. A refusal leaves the records placed so far in the table and the fill positions
// unchanged, so the caller has to reset them as LoadEngineering does.
std::uint16_t ParseEngineering() {
  ForgetChainSteps();
  const std::int16_t link = le::LoadI16(NvImage, NV_SYSTEM_TEXT_LINK);
  if (link < 0 || link >= static_cast<std::int32_t>(BLOCK_DATA_POOL_WORDS)) return 0;
  // Only a text record of the system block sets the link again.
  SetSystemTextLink(0);

  Reader r{NV_BLOCK_RECORDS};
  std::uint32_t instCursor = 0, wiringCursor = 0;
  for (;;) {
    RecordHead h{};
    // The block word is read on its own because a 0 ends the list and has no record behind it.
    h.block = r.U16();
    if (!r.ok) return 0;
    if (h.block == 0) break;
    if (!ReadRecord(r, h)) return 0;
    const BlockTemplate& t = *BlockTypeTable[h.type].tmpl;
    const std::uint32_t wiringWords = 6u + 2u * (h.I + h.J);
    // Each cursor keeps one word behind it for the end word. An engineering
    // larger than the pools is refused and shown as an engineering error, as
    // one that does not fit the image or does not link.
    if (instCursor + t.size + 1 > BLOCK_DATA_POOL_WORDS || wiringCursor + wiringWords + 1 > BLOCK_WIRING_POOL_WORDS) {
      SetEngineeringError();
      return 0;
    }
    PlaceRecord(h, instCursor, wiringCursor);
    instCursor += t.size;
    wiringCursor += wiringWords;
  }
  // Instances of 100 and 50 words leave the cursor at 150: word 150 becomes the end word, and the
  // data fill and text start become 151.
  BlockDataPool[instCursor] = 0;
  BlockWiringPool[wiringCursor] = 0;
  BlockDataFill = static_cast<std::uint16_t>(instCursor + 1);
  BlockTextStart = BlockDataFill;
  BlockWiringFill = static_cast<std::uint16_t>(wiringCursor + 1);
  return static_cast<std::uint16_t>(r.pos);
}

// A text record starts with its block number and its length in words, these two included. It is
// copied whole, so SerializeBlockTexts can walk the pool in the same form. A bad record returns 1
// with the earlier ones already linked.
std::uint8_t LoadBlockTexts(std::uint16_t offset) {
  std::uint32_t pos = offset;
  // Texts start at word 1 at the earliest: word 0 then ends an empty instance area, and a link of
  // 0 has to mean no text.
  std::uint32_t dest = BlockTextStart == 0 ? 1 : BlockTextStart;
  for (;;) {
    if (pos + 2 > END) return 1;
    if (dest >= BLOCK_DATA_POOL_WORDS) {
      SetEngineeringError();  // the texts do not fit the pool behind the instances
      return 1;
    }
    const std::uint16_t block = le::LoadU16(NvImage, pos);
    if (block == 0) break;
    if (pos + 4 > END) return 1;
    const std::uint16_t length = le::LoadU16(NvImage, pos + 2);
    const bool blockOk =
        block == TEXT_RECORD_SYSTEM || (block <= MAX_BLOCK && BlockExists(static_cast<std::int16_t>(block)));
    if (!blockOk || length < 2 || length > TEXT_RECORD_MAX_WORDS) return 1;
    // The length counts words but pos counts bytes: a length of 10 takes 20 image bytes and 10
    // pool words.
    if (pos + 2u * length > END) return 1;
    // The extra word keeps room for the end word written after the last record.
    if (dest + length + 1 > BLOCK_DATA_POOL_WORDS) {
      SetEngineeringError();
      return 1;
    }
    if (block == TEXT_RECORD_SYSTEM) {
      SetSystemTextLink(static_cast<std::uint16_t>(dest));
    } else {
      const std::int32_t w = InstanceWord(static_cast<std::int16_t>(block));
      const BlockTemplate* t = BlockRow(static_cast<std::int16_t>(block))->tmpl;
      if (w < 0 || t == nullptr) return 1;
      // The link is the instance's last word, the one PlaceRecord set to 0.
      BlockDataPool[w + t->size - 1] = static_cast<std::uint16_t>(dest);
    }
    std::memcpy(BlockDataPool + dest, NvImage + pos, 2u * length);
    dest += length;
    pos += 2u * length;
  }
  BlockDataPool[dest] = 0;
  BlockDataFill = static_cast<std::uint16_t>(dest);
  return 0;
}

// Empties the table, the pools and the image from the system text link up to the pattern. The
// image is changed in RAM only; nothing is queued here, and the run switch is left to the caller.
void ClearEngineering() {
  DeviceStartFlags |= START_COLD;
  for (int b = 1; b <= MAX_BLOCK; ++b) BlockInstanceTable[b] = BlockInstanceEntry{};
  std::memset(BlockDataPool, 0, sizeof(BlockDataPool));
  std::memset(BlockWiringPool, 0, sizeof(BlockWiringPool));
  std::memset(NvImage + NV_SYSTEM_TEXT_LINK, 0, NV_PATTERN_BASE - NV_SYSTEM_TEXT_LINK);
  WarmStart = 0;
  SetSystemTextLink(0);
  // The data fill counts from 1, so 1 is its empty state, while an empty wiring pool has a fill of
  // 0.
  BlockDataFill = 1;
  BlockTextStart = 1;
  BlockWiringFill = 0;
  EngineeringIoClearHook();
  ClearLcdColour();
  ForgetEngineeringRuntime();
  EngineeringFlags &= static_cast<std::uint8_t>(~(ENG_LOADED | ENG_LINKED));
}

// A failed load returns what queueing the stop byte reports, so ENG_LOADED is the sign of success.
// Failure of any stage leaves the run switch at stop.
std::uint8_t LoadEngineering() {
  for (int b = 1; b <= MAX_BLOCK; ++b) BlockInstanceTable[b] = BlockInstanceEntry{};
  ForgetEngineeringRuntime();
  // Cleared before parsing, so that no failure leaves them set from the engineering that was there
  // before.
  EngineeringFlags &= static_cast<std::uint8_t>(~(ENG_LOADED | ENG_LINKED));

  bool ok = false;
  const std::uint16_t texts = ParseEngineering();
  if (texts == 0 || LoadBlockTexts(texts) != 0) {
    // Records or texts refused: nothing of the image stays placed, so that
    // neither a link command nor a save takes a part of it for the whole.
    // (A failed link keeps the blocks: the link command retries it.)
    for (int b = 1; b <= MAX_BLOCK; ++b) BlockInstanceTable[b] = BlockInstanceEntry{};
    SetSystemTextLink(0);
    BlockDataFill = 1;
    BlockTextStart = 1;
    BlockWiringFill = 0;
  } else {
    // Any stored value other than SWITCH_RUN counts as stop and is replaced by SWITCH_STOP, so a
    // byte of 0 becomes 1.
    if (NvImage[NV_RUN_STOP] == SWITCH_RUN) {
      SetRunSwitchStored(SWITCH_RUN);
      EngineeringFlags &= static_cast<std::uint8_t>(~ENG_STOPPED);
    } else {
      SetRunSwitchStored(SWITCH_STOP);
      EngineeringFlags |= ENG_STOPPED;
    }
    QueueRunStopByte();
    ok = LinkEngineering() == 0;
  }
  if (ok) {
    EngineeringFlags |= ENG_LOADED;
    EngineeringFlags &= static_cast<std::uint8_t>(~ENG_START_REQUESTED);
    return 0;
  }
  // Reached after a refused image and after a failed link alike. In the second case the switch may
  // have just been set to run, which is overruled here and queued again.
  EngineeringFlags |= ENG_STOPPED;
  SetRunSwitchStored(SWITCH_STOP);
  EngineeringFlags &= static_cast<std::uint8_t>(~ENG_START_REQUESTED);
  return QueueRunStopByte();
}

// An image with the tag and a matching identity is loaded. A tagged image that does not match is
// cleared with the engineering error set; an untagged one is cleared and gives 1.
std::uint8_t BootEngineering() {
  SetUpSystemRecord();
  // The check must succeed at 0 and fail at the three other offsets, which lie 8192 apart.
  // Otherwise 11 is returned before the tag is read, and the image is neither loaded nor cleared.
  if (!CheckAddressPattern(0) || CheckAddressPattern(-8192) || CheckAddressPattern(-16384) ||
      CheckAddressPattern(-24576))
    return 11;
  const bool tagged = std::memcmp(NvImage + NV_TAG, NV_PRODUCT_TAG, 4) == 0;
  if (tagged) {
    if (CheckEngineeringIdentity()) return LoadEngineering();
    SetEngineeringError();
  }
  ClearEngineering();
  EngineeringFlags |= ENG_STOPPED;
  SetRunSwitchStored(SWITCH_STOP);
  const std::uint8_t queued = QueueRunStopByte();
  return tagged ? queued : 1;
}

// ---- save --------------------------------------------------------------------

namespace {
// The counterpart of Reader: once a write does not fit, all later ones are refused, so pos stays
// behind the last complete write.
struct Writer {
  unsigned char* image;
  std::uint32_t pos;
  bool ok = true;
  bool Room(std::uint32_t n) {
    if (!ok || pos + n > END) ok = false;
    return ok;
  }
  void U8(std::uint32_t v) {
    if (Room(1)) image[pos++] = static_cast<unsigned char>(v);
  }
  void U16(std::uint32_t v) {
    // The comma keeps the store and the advance under one test, so a refused write moves nothing.
    if (Room(2)) le::StoreU16(image, pos, static_cast<std::uint16_t>(v)), pos += 2;
  }
  void Bytes(const unsigned char* p, std::uint32_t n) {
    if (Room(n)) std::memcpy(image + pos, p, n), pos += n;
  }
};
}  // namespace

// Walks the instances in pool order, stepping by each template's size, and returns the offset
// where the texts go, or 0 on failure. A failure can leave both buffers partly filled, so the
// caller passes scratch storage.
std::uint16_t SerializeEngineering(unsigned char* image, std::uint16_t* recordOffsets) {
  le::StoreU16(image, NV_SYSTEM_TEXT_LINK, GetSystemTextLink());
  Writer wr{image, NV_BLOCK_RECORDS};
  // After a load with texts the data fill lies behind them; the zero word after the last instance
  // then ends the walk before this limit.
  const std::uint32_t limit = BlockDataFill > 0 ? BlockDataFill - 1u : 0u;
  std::uint32_t word = 0;
  while (word < limit) {
    const std::uint16_t block = BlockDataPool[word];
    if (block == 0) break;
    // Only live instances lie in the pool's instance area; anything else means
    // the pool is not what the table says.
    if (block > MAX_BLOCK || InstanceWord(static_cast<std::int16_t>(block)) != static_cast<std::int32_t>(word))
      return 0;
    const std::int16_t b = static_cast<std::int16_t>(block);
    const BlockTypeRow& row = *BlockRow(b);
    if (row.tmpl == nullptr) return 0;
    const BlockTemplate& t = *row.tmpl;
    const unsigned char* inst = InstanceBytes(b);
    const unsigned char* wiring = WiringBytes(b);
    if (wiring == nullptr) return 0;
    const InstanceLayout l = LayoutOf(row);
    // The group comes from the instance, while BuildBlockChains reads the copy in the wiring. Code
    // that changes a group has to write both, or the saved group differs from the linked one.
    const std::uint16_t group = le::LoadU16(inst, 6);
    const std::uint16_t pred = le::LoadU16(wiring, 6);
    const std::uint16_t type = static_cast<std::uint16_t>(BlockTypeOf(b));
    // These are the limits ReadRecord applies, so a save is refused rather than producing a record
    // that the next load would reject.
    if (t.size > 2500 || type < 1 || type > 127 || group > 15 || pred > MAX_BLOCK || row.A > 25 || row.D > 25 ||
        row.I > 25 || row.J > 25 || row.F > 60 || row.P > 60 || row.C > 60 || row.K > 60 || row.T > 60 || t.N > 25 ||
        t.M > 1500)
      return 0;
    // With I = 2, J = 1, F = 1, P = 3, K = 1 and the other counts 0, the lists add 9 + 4 + 3 + 2 =
    // 18 bytes to the fixed part.
    const std::uint32_t length = BLOCK_RECORD_FIXED_BYTES + 3u * (row.I + row.J) + 4u * row.F + row.P + 4u * row.C +
                                 2u * row.K + 16u * row.T + 2u * t.N;
    // Room for the whole record is tested before its offset is noted and its first byte written.
    if (!wr.Room(length)) return 0;
    recordOffsets[block] = static_cast<std::uint16_t>(wr.pos);
    wr.U16(block);
    wr.U16(t.size);
    wr.U8(type);
    wr.U8(group);
    wr.U16(pred);
    wr.U8(row.A);
    wr.U8(row.D);
    wr.U8(row.I);
    for (std::uint32_t i = 0; i < row.I; ++i) {
      wr.U16(le::LoadU16(wiring, 10 + 4 * i));
      wr.U8(le::LoadU16(wiring, 12 + 4 * i) & 0xFF);
    }
    wr.U8(row.J);
    const std::uint32_t dpairs = 12 + 4u * row.I;
    for (std::uint32_t i = 0; i < row.J; ++i) {
      wr.U16(le::LoadU16(wiring, dpairs + 4 * i));
      wr.U8(le::LoadU16(wiring, dpairs + 4 * i + 2) & 0xFF);
    }
    wr.U8(row.F);
    // Parameters are saved from their first copy, configuration further down from its second.
    wr.Bytes(inst + l.floatParam, 4u * row.F);
    wr.U8(row.P);
    // The image has one byte for each integer parameter, so only values of 0..255 come back
    // unchanged after a load.
    for (std::uint32_t i = 0; i < row.P; ++i) wr.U8(le::LoadU16(inst, l.intParam + 2 * i) & 0xFF);
    wr.U8(row.C);
    wr.Bytes(inst + l.floatConfig + 4u * row.C, 4u * row.C);
    wr.U8(row.K);
    wr.Bytes(inst + l.intConfig + 2u * row.K, 2u * row.K);
    wr.U8(row.T);
    wr.Bytes(inst + l.text, 16u * row.T);
    wr.U16(t.N);
    wr.Bytes(inst + l.dataWord, 2u * t.N);
    wr.U16(t.M);
    if (!wr.ok) return 0;
    word += t.size;
  }
  // This is the zero block number that ends the loop in ParseEngineering.
  wr.U16(0);
  if (!wr.ok) return 0;
  return static_cast<std::uint16_t>(wr.pos);
}

// Copies the text records unchanged from the pool and returns the offset behind them.
// TEXTS_OVERFLOW stands for a malformed list in the pool as well as for an image without enough
// room.
std::uint16_t SerializeBlockTexts(unsigned char* image, std::uint16_t offset) {
  std::uint32_t pos = offset;
  std::uint32_t src = BlockTextStart;
  for (;;) {
    if (src >= BLOCK_DATA_POOL_WORDS) return TEXTS_OVERFLOW;
    const std::uint16_t block = BlockDataPool[src];
    if (block == 0) break;
    if (src + 1 >= BLOCK_DATA_POOL_WORDS) return TEXTS_OVERFLOW;
    const std::uint16_t length = BlockDataPool[src + 1];
    if (block > TEXT_RECORD_SYSTEM || length < 2 || length > TEXT_RECORD_MAX_WORDS) return TEXTS_OVERFLOW;
    if (src + length > BLOCK_DATA_POOL_WORDS) return TEXTS_OVERFLOW;
    // The added 2 reserves the end word that follows the last record.
    if (pos > 28550 || pos + 2u * length + 2 > END) return TEXTS_OVERFLOW;
    std::memcpy(image + pos, BlockDataPool + src, 2u * length);
    pos += 2u * length;
    src += length;
  }
  if (pos + 2 > END) return TEXTS_OVERFLOW;
  le::StoreU16(image, pos, 0);
  pos += 2;
  // One-byte fields in the block records can leave an odd offset. A zero byte makes it even, so
  // 5001 becomes 5002.
  if (pos & 1) {
    if (pos + 1 > END) return TEXTS_OVERFLOW;
    image[pos++] = 0;
  }
  if (pos >= END) return TEXTS_OVERFLOW;
  return static_cast<std::uint16_t>(pos);
}

std::uint8_t SaveEngineering() {
  // A block that gets no record must end up with offset 0, not with the one from an earlier save.
  std::memset(SaveRecordOffsets, 0, sizeof(SaveRecordOffsets));
  const std::uint16_t textsAt = SerializeEngineering(SaveScratch, SaveRecordOffsets);
  if (textsAt == 0) return 1;
  const std::uint16_t used = SerializeBlockTexts(SaveScratch, textsAt);
  if (used == TEXTS_OVERFLOW) {
    SavedImageLength = 0;
    return 1;
  }
  // The scratch image is filled only from the system text link on, so the bytes before it in
  // NvImage must not be overwritten from it.
  std::memcpy(NvImage + NV_SYSTEM_TEXT_LINK, SaveScratch + NV_SYSTEM_TEXT_LINK, used - NV_SYSTEM_TEXT_LINK);
  for (int b = 1; b <= MAX_BLOCK; ++b) BlockInstanceTable[b].record = SaveRecordOffsets[b];

  // A linked engineering is always saved with its tag and identification,
  // whatever changed it: interface writes mark it changed only when sent to
  // address "00", yet a download to the unit's own address or over Modbus
  // must load again at the next start.
  if (EngineeringFlags & (ENG_CHANGED | ENG_LINKED)) {
    EngineeringFlags &= static_cast<std::uint8_t>(~ENG_CHANGED);
    // The tag is zeroed before the used range is queued, then put back and queued by itself after
    // it. The order matters because BootEngineering loads only an image that carries the tag.
    std::memset(NvImage + NV_TAG, 0, 4);
    std::memcpy(NvImage + NV_IDENTIFICATION, DeviceIdentification, NV_IDENTIFICATION_BYTES);
    // The RAM image already holds the data: a full queue is not waited for.
    QueueNvWrite(0, 0, used);
    std::memcpy(NvImage + NV_TAG, NV_PRODUCT_TAG, 4);
    QueueNvWrite(0, 0, 4);
  }
  SavedImageLength = used;
  return 0;
}
