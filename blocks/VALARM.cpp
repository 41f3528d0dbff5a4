// VALARM (type 109, fixed blocks 41..46): eight digital signals become device
// alarms with an acknowledgement cycle, numbered across all VALARM blocks in
// the order they appear; the alarm list page shows and acknowledges them.
//
// Inputs: analog 1 the TEXT block naming the alarms; digital 1 "hide", 2
// "lock" (no acknowledgement), 3..10 the alarm signals. Outputs: analog 1 the
// block number, digital 1..8 the alarms waiting for acknowledgement.
// Configuration "Type_a1".."Type_a8": 0 "Quit" (acknowledged), 1 "noQuit".
//
// Private words: the AlarmRecord (DisplayBlockAreas.h), registered as the
// block's display area. The highest VALARM block present renumbers the
// common list after every change.
#include <algorithm>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/display/pages/BlockPages.h"

// Turns eight digital signals per block into alarm states and keeps one common numbering across
// the blocks of this type. Init clears the block's record, looks up its sister blocks and text
// blocks and resets the two shared counters; calc then steps each alarm from its signal and its
// old state. AlarmSequenceCounter holds the next number to hand out, and AlarmChangeCounter counts
// the events that call for a renumbering. Each block's calc may raise both, but only the highest
// block present closes the gaps in the list.
DEVICE_STATE(std::uint16_t, AlarmSequenceCounter);
DEVICE_STATE(std::uint16_t, AlarmChangeCounter);

namespace {
constexpr int TYPE = alarm_area::kType;
constexpr int ALARMS = alarm_area::kAlarms;
constexpr int MAX_ALARMS = ALARMS * alarm_area::kBlocks;
// All zero, so a new block has every alarm on "Quit" and waits for acknowledgement.
constexpr std::int16_t IntConfigDefaults[ALARMS] = {};
constexpr char Texts[] = "VALARM          ";
constexpr IntParamRow Kind{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[ALARMS] = {Kind, Kind, Kind, Kind, Kind, Kind, Kind, Kind};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 112,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = ALARMS,
                                 .I = 1,
                                 .J = 2 + ALARMS,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = ALARMS,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 40};
static_assert(TemplateSizeWords(Template) == Template.size);
// M counts 16-bit words and kSize counts bytes: 40 words are exactly the 80 bytes of the record. A
// longer record needs a new M and, with it, a new template size.
static_assert(alarm_area::kSize == 2 * 40);
constexpr BlockNumberRange Numbers[] = {{41, 46}, {0, 0}};
constexpr std::int16_t NO_QUIT = 1;
constexpr int TEXT_TYPE = 79;

// Keeps the place an alarm's number came from, so the new number can be written back after sorting
// has mixed the blocks.
struct LiveAlarm {
  std::uint8_t oldNumber;
  unsigned char* record;
  int alarm;
};

// Numbers the alarms that are not off 1, 2, 3 ... in the order of their old
// numbers; off alarms lose theirs. Returns the count.
int Renumber() {
  LiveAlarm live[MAX_ALARMS];
  int count = 0;
  for (int b = alarm_area::kFirstBlock; b < alarm_area::kFirstBlock + alarm_area::kBlocks; ++b) {
    unsigned char* r = AlarmRecordOf(b);
    if (r == nullptr) continue;
    for (int j = 0; j < ALARMS; ++j) {
      // State 0 means off. Clearing the number here keeps a finished alarm from holding a place in
      // the list.
      if (r[alarm_area::kState + j] == 0) {
        r[alarm_area::kSequence + j] = 0;
      } else if (count < MAX_ALARMS) {
        live[count++] = LiveAlarm{r[alarm_area::kSequence + j], r, j};
      }
    }
  }
  // Numbers are capped at 255 when handed out, so equal ones can occur; the stable sort leaves
  // those in block and signal order. Old numbers 2, 5 and 7 become 1, 2 and 3.
  std::stable_sort(live, live + count,
                   [](const LiveAlarm& a, const LiveAlarm& b) { return a.oldNumber < b.oldNumber; });
  for (int i = 0; i < count; ++i)
    live[i].record[alarm_area::kSequence + live[i].alarm] = static_cast<std::uint8_t>(i + 1);
  return count;
}
}  // namespace

void FbValarmInit() {
  const std::int16_t b = CurrentBlock;
  TakeOverNewConfig(b);
  unsigned char* r = PrivateWordBytes(b);
  if (r == nullptr) return;
  std::memset(r, 0, alarm_area::kSize);
  StartDisplayArea(b, r, TYPE, 1, 2);
  std::uint16_t highest = 0;
  // Stores the block number, or 0, for each possible position, and ends with the last one found.
  // With 41 and 44 present, the highest is 44, and that block's calc does the renumbering for
  // both.
  for (int i = 0; i < alarm_area::kBlocks; ++i) {
    const int n = alarm_area::kFirstBlock + i;
    const bool present = LiveBlockOfType(n, TYPE);
    le::StoreU32(r, alarm_area::kRecords + 4 * i, present ? static_cast<std::uint32_t>(n) : 0);
    if (present) highest = static_cast<std::uint16_t>(n);
  }
  le::StoreU16(r, alarm_area::kHighest, highest);
  // Follows a chain of at most two TEXT blocks: the source of this block's input 1, then the
  // source of that block's input 2. A source of another type counts as none and ends the chain.
  std::uint16_t text1 = 0, text2 = 0, output = 0;
  if (FindInputSource(b, 1, &text1, &output) != TEXT_TYPE) text1 = 0;
  if (text1 != 0 && FindInputSource(static_cast<std::int16_t>(text1), 2, &text2, &output) != TEXT_TYPE) text2 = 0;
  le::StoreU16(r, alarm_area::kText1, text1);
  le::StoreU16(r, alarm_area::kText2, text2);
  // The next number is 1 because an empty list has no numbers yet. Both counters are common to all
  // blocks, so every block's init resets them.
  AlarmSequenceCounter = 1;
  AlarmChangeCounter = 0;
  SetAnalogOutput(b, 1, static_cast<float>(b));
}

std::uint8_t FbValarmPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t code = request->code;
  // One code per alarm type setting, eight in a row from CODE_INT_CONFIG.
  if (code >= CODE_INT_CONFIG && code < CODE_INT_CONFIG + ALARMS) return StandardBlockPara(TYPE, request, out);
  if (code == CODE_ALL_CONFIG) return WriteThenCheckConfig(TYPE, request, out);
  // The block has no parameters at all, so even a well-formed request for them ends in a word
  // count error.
  if (code == CODE_ALL_PARAMS) {
    const std::uint8_t shape = CheckRequestShape(request, 1, 0);
    return shape != PARAM_OK ? shape : PARAM_WORD_COUNT;
  }
  if (code == CODE_FLOAT_CONFIG) return PARAM_LIMITS;
  return PARAM_UNDEFINED_CODE;
}

// Works with four states: 0 off, 1 signal on and waiting, 2 signal on with nothing to acknowledge,
// 3 signal gone but still waiting. Acknowledgement is not decided here; calc only picks up its
// trace in the kChanged byte.
void FbValarmCalc() {
  const std::int16_t b = CurrentBlock;
  unsigned char* r = PrivateWordBytes(b);
  if (r == nullptr) return;
  CopyPageInputs(b, r, 1, 2);
  for (int j = 0; j < ALARMS; ++j) {
    const auto n = static_cast<std::uint8_t>(j + 1);
    // Inputs 1 and 2 are "hide" and "lock", so alarm 1 reads input 3 and alarm 8 reads input 10.
    const std::uint16_t signal = ReadDigitalInput(b, static_cast<std::uint8_t>(n + 2));
    const std::uint8_t old = r[alarm_area::kState + j];
    std::uint8_t state = old;
    if (GetIntConfig(b, n) == NO_QUIT) {
      // A "noQuit" alarm simply follows its signal between 0 and 2 and never enters a waiting
      // state.
      state = signal == 1 ? 2 : 0;
    } else {
      // The three tests look at the old state, not the new one, so an alarm makes at most one step
      // per cycle. A signal that returns in state 3 goes back to 1 and keeps its number, because
      // the alarm was never off.
      if ((old == 0 || old == 3) && signal != 0) state = 1;
      if (old == 1 && signal == 0) state = 3;
      if (old == 2 && signal == 0) state = 0;
      if (r[alarm_area::kChanged + j] != 0) {
        r[alarm_area::kChanged + j] = 0;
        ++AlarmChangeCounter;
      }
    }
    if (state != old) {
      // Only an alarm that leaves state 0 gets a number. The cap keeps it within its byte while
      // the counter itself runs on.
      if (old == 0) {
        r[alarm_area::kSequence + j] = static_cast<std::uint8_t>(std::min<int>(AlarmSequenceCounter, 255));
        ++AlarmSequenceCounter;
        r[alarm_area::kListSeen] = 0;
      }
      if (state == 0) ++AlarmChangeCounter;
    }
    r[alarm_area::kState + j] = state;
    // Bit 0 is set in just the two waiting states, 1 and 3.
    SetDigitalOutput(b, n, state & 1);
  }
  // Changes add up until the highest block runs, so one pass covers the events of several blocks.
  if (AlarmChangeCounter != 0 && le::LoadU16(r, alarm_area::kHighest) == static_cast<std::uint16_t>(b)) {
    r[alarm_area::kListSeen] = 0;
    const int count = Renumber();
    // After renumbering, the live alarms hold 1 to count without gaps, so the next one continues
    // at count + 1.
    AlarmSequenceCounter = static_cast<std::uint16_t>(count + 1);
    AlarmChangeCounter = 0;
    r[alarm_area::kCount] = static_cast<std::uint8_t>(count);
  } else {
    r[alarm_area::kCount] = static_cast<std::uint8_t>(std::clamp<int>(AlarmSequenceCounter - 1, 0, MAX_ALARMS));
  }
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbValarmCalc,
                                                                    .init = FbValarmInit,
                                                                    .para = FbValarmPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 109,
                                                                    .cost = 3,
                                                                    .group = 105}));
const BlockPageRegistrar PageRow({TYPE, 7, EmptyEntryTable, &AlarmListBuild, &AlarmListRedraw, nullptr, nullptr,
                                  &AlarmListKey, PAGE_PLAIN});
}  // namespace
