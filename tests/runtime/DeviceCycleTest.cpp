/*
 * Drives whole device cycles through a harness that stands in for the host: a test writes
 * requests, inputs or a project image into the shared state, runs cycles and reads back the image,
 * the outputs and the shared state. The first calls after a start are idle, so tests that need a
 * request served use them up beforehand. Telegram answers, the identification page and the plant
 * model are also called directly on a started device. Much of the device state lives in globals
 * such as NvImage and RunSwitch, so a test creates its own DeviceHarness before it touches them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/display/DevicePages.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/PlantCoupling.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/device/SystemBlock.h"
#include "support/DeviceHarness.h"
#include "support/ProbeTypes.h"

namespace {

// Several tests rely on these block numbers: a job is queued for block 100, and the record of
// block 101 is altered to make a load fail.
const char* kEngineering = "100 ABSV g1; 101 ABSV g1 p100 x1=100.1";

std::string ImageText(std::uint32_t offset, std::size_t n) {
  // The length is passed explicitly because the image fields need not end in a zero byte.
  return std::string(reinterpret_cast<const char*>(NvImage + offset), n);
}

TEST(DeviceCycle, IdleStartCyclesChangeNothingShared) {
  DeviceHarness dev;
  dev.Start();
  // This is a copy, while dev.State() is the live state. It is taken before restartRequest is
  // cleared, so the comparison below covers that field too.
  const SharedState before = dev.State();
  dev.State().restartRequest = 0;
  dev.Cycles(SKIP_START_CYCLES);
  EXPECT_EQ(std::memcmp(&before, &dev.State(), sizeof(SharedState)), 0);
  // The eleventh call works: the run switch change is published.
  dev.Cycle();
  EXPECT_EQ(dev.State().runSwitchCopy, SWITCH_STOP);
}

// The option code is built digit by digit. The first is tqx - 2; the second is 4 for two relays or
// 0 for four, plus power; the third is modB; the fourth is 0 without modC, else modC - 1. So tqx
// 4, relais 2, power 1, modB 0, modC 4 gives 2, 5, 0, 3 and then three zeros. Byte 28 follows modB
// and byte 29 follows modC.
TEST(DeviceCycle, OptionCodeAndCapabilityBytes) {
  struct Case {
    DeviceOptions o;
    const char* code;
    std::uint8_t byte28, byte29;
  } cases[] = {
      {{.tqx = 4, .relais = 2, .power = 0, .modB = 0, .modC = 4}, "2403000", 1, 3},
      {{.tqx = 4, .relais = 2, .power = 1, .modB = 0, .modC = 4}, "2503000", 1, 3},
      {{.tqx = 3, .relais = 4, .power = 0, .modB = 1, .modC = 0}, "1010000", 3, 0},
      {{.tqx = 2, .relais = 4, .power = 1, .modB = 2, .modC = 2}, "0121000", 0x25, 0},
      {{.tqx = 2, .relais = 2, .power = 0, .modB = 3, .modC = 3}, "0432000", 9, 0},
      {{.tqx = 2, .relais = 2, .power = 0, .modB = 4, .modC = 5}, "0444000", 0x11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DeviceHarness dev;
    dev.Start(c.o);
    EXPECT_EQ(ImageText(4, 7), c.code);
    EXPECT_EQ(NvImage[28], c.byte28);
    EXPECT_EQ(NvImage[29], c.byte29);
    EXPECT_EQ(NvImage[47], 1);
    EXPECT_EQ(le::LoadF32(NvImage, 192), 100.0f);
    EXPECT_EQ(std::string(dev.State().softwareVersion, 6), "2.4.00");
    // The first start publishes the image to the host. The serial set-up
    // runs after that and makes the interface settings (bytes 39..41) fit a
    // fieldbus option.
    for (const unsigned char* image : {dev.ProjectImage(), dev.SavedProjectImage()}) {
      // Two comparisons leave out just bytes 39..41: the first covers 0..38, the second runs from
      // 42 to the end of the image.
      EXPECT_EQ(std::memcmp(image, NvImage, 39), 0);
      EXPECT_EQ(std::memcmp(image + 42, NvImage + 42, NV_IMAGE_BYTES - 42), 0);
    }
  }
}

TEST(DeviceCycle, EveryValidOptionSetSurvivesAProjectRestart) {
  // The loops cover 3 * 2 * 2 * 5 * 5 = 300 option sets, with a new device for each so that
  // nothing carries over.
  for (std::uint16_t tqx : {2, 3, 4})
    for (std::uint16_t relais : {2, 4})
      for (std::uint16_t power : {0, 1})
        for (std::uint16_t modB : {0, 1, 2, 3, 4})
          for (std::uint16_t modC : {0, 2, 3, 4, 5}) {
            DeviceHarness dev;
            const DeviceOptions o{.tqx = tqx, .relais = relais, .power = power, .modB = modB, .modC = modC};
            dev.Start(o);
            dev.SkipStartCycles();
            DeviceOptions other;
            // None of these values occurs in the loops above, so the options found after the
            // restart cannot have come from this set; they must be the ones kept from the first
            // start.
            other.tqx = 9;
            other.relais = 9;
            other.power = 7;
            other.modB = 9;
            other.modC = 9;
            dev.SetOptions(other);
            dev.RestartWithProject();
            const SharedState& s = dev.State();
            ASSERT_EQ(s.optTqx, tqx);
            ASSERT_EQ(s.optRelais, relais);
            ASSERT_EQ(s.optPower, power);
            ASSERT_EQ(s.optModB, modB);
            ASSERT_EQ(s.optModC, modC);
          }
}

TEST(DeviceCycle, ProjectRestartTakesTheImageAndRunsOnlyWhenLinked) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good);
    DeviceHarness dev;
    dev.Start();
    dev.SkipStartCycles();
    std::vector<unsigned char> image(NV_IMAGE_BYTES);
    EngineeringBuilder b;
    b.Blocks(kEngineering).RunStop(2);
    b.WriteTo(image.data());
    // Only the four tag bytes are spoilt and the engineering behind them stays intact, so the tag
    // alone decides that the device does not run.
    if (!good) std::memcpy(image.data(), "XXXX", 4);                                         // untagged: nothing to run
    for (std::uint32_t i = 28000; i < 28100; ++i) image[i] = static_cast<unsigned char>(i);  // carried over as is
    std::memcpy(dev.ProjectImage(), image.data(), NV_IMAGE_BYTES);
    // The language comes from the shared state, not from the project image: the restart writes it
    // to NvImage even when the image is refused.
    dev.State().language = 2;
    dev.RestartWithProject();

    EXPECT_EQ(NvImage[NV_LANGUAGE], 2);
    EXPECT_EQ(RunSwitch, good ? SWITCH_RUN : SWITCH_STOP);
    EXPECT_EQ(NvImage[NV_RUN_STOP], good ? 2 : 1);
    EXPECT_EQ(dev.State().restartRequest, 0);
    if (!good) continue;  // an image without engineering is cleared
    for (std::uint32_t i = 0; i < NV_IMAGE_BYTES; ++i) {
      // These bytes may differ because the start-up writes them itself, among them the option code
      // at 4..10, the capability bytes 28 and 29 and the address pattern. Each remaining byte must
      // arrive unchanged, including the filled stretch from 28000.
      const bool changed = i == 35 || i == 42 || i == 47 || (i >= 4 && i <= 10) || (i >= 23 && i <= 29) ||
                           (i >= 184 && i <= 203) || IsAddressPatternByte(i);
      if (!changed) {
        ASSERT_EQ(NvImage[i], image[i]) << "byte " << i;
      }
    }
  }
}

TEST(DeviceCycle, CouplingSetUpsRunOnceInThe49thCycleAfterRun) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  ASSERT_EQ(RunSwitch, SWITCH_RUN);
  EXPECT_EQ(dev.HostFake().Calls("CollectTrendBlocks"), 1);
  int activated = 0;
  // Counting starts at 2 because the cycle run by Boot is the first one after the switch to run.
  for (int cycle = 2; cycle <= 60; ++cycle) {
    const std::uint8_t before = CouplersActive;
    dev.Cycle();
    // Each rise of the flag overwrites the number, so a second activation later in the loop would
    // also fail the check below.
    if (!before && CouplersActive) activated = cycle;
  }
  EXPECT_EQ(activated, COUPLING_START_DELAY);
  // The counter rests at 50 although 60 cycles have passed; since it no longer moves, the set-ups
  // do not come due a second time.
  EXPECT_EQ(CouplingStartCounter, 50);
  EXPECT_EQ(FirstMeasurementFlag, 1);
  EXPECT_TRUE(dev.RunUntilRunning());
}

TEST(DeviceCycle, RestartEmptiesTheJobQueue) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  // 0xEE is a mark: a job that ran would replace it with its result. The queue keeps the address
  // of this variable, so it has to outlive the job.
  std::uint8_t result = 0xEE;
  const float v = 3.0f;
  ASSERT_EQ(QueueJob(100, 1000, &v, 4, BlockRow(100)->para, &result), 0);
  dev.State().newEngineering = 1;
  dev.Cycle();
  EXPECT_EQ(result, 0xEE) << "a job of the old engineering ran after the restart";
  // The untouched mark alone could mean that the job is still waiting; the empty queue shows that
  // it was dropped.
  EXPECT_EQ(RunOneJob(), JOB_QUEUE_EMPTY);
}

TEST(DeviceCycle, FailedSaveKeepsTheProjectImageAndTellsTheHost) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  ASSERT_TRUE(dev.RunUntilRunning());
  // A save that works comes first. It shows that the request is cleared and the image copied, so
  // the later failure can only be due to the size.
  dev.State().saveRequest = 1;
  dev.Cycle();
  EXPECT_EQ(dev.State().saveRequest, 0);
  EXPECT_EQ(dev.State().saveFailed, 0);
  EXPECT_EQ(std::memcmp(dev.ProjectImage(), NvImage, NV_IMAGE_BYTES), 0);

  // An engineering too large for the image area cannot be saved.
  ProbeCounts big;
  big.F = 60;
  ProbeType probe(4, "BIG", big, {{100, 450}}, 0);
  // The whole project area is kept for comparison, so even a save that stops halfway would show
  // up.
  std::vector<unsigned char> before(dev.ProjectImage(), dev.ProjectImage() + PROJECT_IMAGE_BYTES);
  // The body is empty on purpose: the condition places the blocks and ends the loop at the first
  // refusal, or after block 450. Blocks 100 and 101 are already taken.
  for (int b = 102; b <= 450 && CreateBlockInstance(4, static_cast<std::int16_t>(b)) == 0; ++b) {
  }
  dev.State().saveRequest = 1;
  dev.Cycle();
  EXPECT_EQ(dev.State().saveFailed, 1);
  EXPECT_EQ(std::memcmp(dev.ProjectImage(), before.data(), PROJECT_IMAGE_BYTES), 0);
}

// A project whose stored engineering the start-up refuses keeps it through a
// save: the device never held it, so it has nothing to put in its place. The
// settings around it are saved as usual, and an engineering built since is
// the device's own and replaces it.
TEST(DeviceCycle, SaveKeepsAnEngineeringRefusedAtStart) {
  struct Case {
    const char* name;
    const char* identification;  // nullptr: zero bytes, which any device accepts
    bool badSecondRecord;        // the load stops at a record out of its limits
  };
  for (const Case& c : {Case{"another device", "XXXXXXXXXXXX", false}, Case{"bad record", nullptr, true}}) {
    SCOPED_TRACE(c.name);
    DeviceHarness dev;
    dev.Start();
    dev.SkipStartCycles();
    std::vector<unsigned char> file(NV_IMAGE_BYTES);
    EngineeringBuilder b;
    b.Blocks(kEngineering).RunStop(2).Identification(c.identification);
    const BuiltEngineering built = b.WriteTo(file.data());
    // The record is altered after WriteTo, so the tag and the first record are still good and the
    // load gets as far as block 101 before it stops at predecessor 500.
    if (c.badSecondRecord)
      le::StoreU16(file.data(), EngineeringBuilder::FieldOffset(file.data(), built.recordOffsets.at(101), "pred"), 500);
    std::memcpy(dev.ProjectImage(), file.data(), NV_IMAGE_BYTES);
    dev.RestartWithProject();
    ASSERT_EQ(EngineeringFlags & ENG_LOADED, 0);

    // The engineering was refused but the device still has its settings; this one must reach the
    // project through the save.
    NvImage[NV_BUS_ADDRESS] = 7;  // a setting changed on the running device
    dev.State().saveRequest = 1;
    dev.Cycle();
    EXPECT_EQ(dev.State().saveFailed, 0);
    const unsigned char* project = dev.ProjectImage();
    // The comparison is with the file, not with NvImage: from the text link up to the address
    // pattern the project must still hold what it brought along.
    EXPECT_EQ(std::memcmp(project + NV_SYSTEM_TEXT_LINK, file.data() + NV_SYSTEM_TEXT_LINK,
                          NV_PATTERN_BASE - NV_SYSTEM_TEXT_LINK),
              0)
        << "the project's engineering was overwritten";
    EXPECT_EQ(std::memcmp(project, NV_PRODUCT_TAG, 4), 0);
    EXPECT_EQ(project[NV_BUS_ADDRESS], 7);

    // A block placed since is the device's own engineering: saved as usual.
    ASSERT_EQ(CreateBlockInstance(static_cast<std::int16_t>(FindTypeByName("ABSV")), 200), 0);
    // The same request now takes the other path, because the device has an engineering of its own:
    // the complete image is copied and the first record is block 200.
    dev.State().saveRequest = 1;
    dev.Cycle();
    EXPECT_EQ(dev.State().saveFailed, 0);
    EXPECT_EQ(std::memcmp(project, NvImage, NV_IMAGE_BYTES), 0);
    EXPECT_EQ(le::LoadU16(project, NV_BLOCK_RECORDS), 200);
  }
}

TEST(DeviceCycle, QuitClosesTheSimulatorWindowsAndStaysSet) {
  DeviceHarness dev;
  dev.Start();
  dev.SkipStartCycles();
  dev.State().quitRequest = 1;
  dev.Cycle();
  EXPECT_EQ(dev.HostFake().Calls("CloseRackSimulators"), 1);
  EXPECT_EQ(dev.HostFake().Calls("CloseOptionCSimulator"), 1);
  // Unlike saveRequest, this request is not cleared by the cycle that serves it.
  EXPECT_EQ(dev.State().quitRequest, 1);
}

TEST(DeviceCycle, PatternEightKilobytesLowerIsAFatalStop) {
  DeviceHarness dev;
  dev.Start();
  ASSERT_EQ(dev.HostFake().Calls("FatalStop"), 0);
  // The image repeats every 8 KB: the address lines are broken.
  std::memcpy(dev.ProjectImage(), NvImage, NV_IMAGE_BYTES);
  // The pattern has 14 bytes: one at the base and one at each distance 1, 2, 4 up to 4096. For k =
  // 5 the distance is 16, and the byte at base + 16 is copied to base + 16 - 8192, as if the
  // address line for 8192 had no effect.
  for (std::uint32_t k = 0; k <= 13; ++k) {
    const std::uint32_t off = NV_PATTERN_BASE + (k ? (1u << (k - 1)) : 0) - 8192;
    dev.ProjectImage()[off] = NvImage[off + 8192];
  }
  dev.SkipStartCycles();
  dev.RestartWithProject();
  EXPECT_EQ(dev.HostFake().Calls("FatalStop"), 1);
  EXPECT_EQ(DeviceHalted, 1);
  EXPECT_EQ(DeviceErrorBytes[1] & 3, 3);
  // A halted device ignores further cycles: the shared state stays as the fatal stop left it, byte
  // for byte.
  const SharedState before = dev.State();
  dev.Cycles(3);
  EXPECT_EQ(std::memcmp(&before, &dev.State(), sizeof(SharedState)), 0);
}

TEST(DeviceCycle, LanguageByteSelectsTheTexts) {
  DeviceHarness dev;
  DeviceOptions german;
  german.language = 0;
  dev.Start(german);
  SelectTextLanguage();
  EXPECT_STREQ(reinterpret_cast<const char*>(GetText(2)), "Jahr");
  NvImage[NV_LANGUAGE] = 1;
  // The language byte is read by this call, so it has to be repeated after the byte changes.
  SelectTextLanguage();
  EXPECT_STREQ(reinterpret_cast<const char*>(GetText(2)), "Year");
}

TEST(DeviceCycle, OutputsLedsAndInputsPassThroughSharedState) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  ASSERT_TRUE(dev.RunUntilRunning());
  SharedState& s = dev.State();
  // An input that is on arrives as 0x101 and must be stored as plain 1.
  for (int i = 0; i < 12; ++i) s.digitalInput[i] = static_cast<std::uint16_t>(i % 2 ? 0x101 : 0);
  s.silSwitch = 0;
  s.inputFail[2] = 1;
  s.outputDigital[2] = 77;  // OUT3 has no switching state: never written
  for (int i = 0; i < 6; ++i) DeviceIoImage.digitalOutput[i] = static_cast<std::uint8_t>(i & 1);
  // The four switching outputs go to OUT1, OUT2, OUT4 and OUT5. The third entry therefore appears
  // in outputDigital[3], and the 77 in outputDigital[2] has to survive.
  const std::uint8_t switching[4] = {1, 0, 1, 1};
  std::memcpy(DeviceIoImage.switchingOutput, switching, 4);
  DeviceIoImage.analogOutputWord[0] = 1234;
  DeviceIoImage.analogOutputWord[2] = 2000;
  // 0x0A has bits 1 and 3 set, so the second and fourth LED are on.
  DeviceIoImage.ledByte = 0x0A;
  dev.Cycle();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(DeviceIoImage.digitalInput[i], i % 2 ? 1 : 0) << i;
  // The bit is inverted against the switch: it is set while silSwitch is 0 and cleared once it is
  // 1.
  EXPECT_TRUE(DeviceIoImage.statusBits & 0x40);
  EXPECT_EQ(AnalogInputFail[2], 1);
  EXPECT_EQ(AnalogInputValue[2], 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.digitalOutput[i], i & 1) << i;
  EXPECT_EQ(s.outputDigital[0], 1);
  EXPECT_EQ(s.outputDigital[1], 0);
  EXPECT_EQ(s.outputDigital[2], 77);
  EXPECT_EQ(s.outputDigital[3], 1);
  EXPECT_EQ(s.outputDigital[4], 1);
  // Output words count in hundredths: 1234 becomes 12.34 and 2000 becomes 20.
  EXPECT_EQ(s.analogOutput[0], 1234 * 0.01f);
  EXPECT_EQ(s.analogOutput[2], 20.0f);
  EXPECT_EQ(s.ledState[0], 0);
  EXPECT_EQ(s.ledState[1], 1);
  EXPECT_EQ(s.ledState[2], 0);
  EXPECT_EQ(s.ledState[3], 1);
  EXPECT_EQ(s.deviceAddress, NvImage[NV_BUS_ADDRESS]);
  // Each LED state is 0 or 1, whichever bit of the LED byte it comes from.
  DeviceIoImage.ledByte = 0x0F;
  dev.Cycle();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.ledState[i], 1) << i;
  s.silSwitch = 1;
  dev.Cycle();
  EXPECT_FALSE(DeviceIoImage.statusBits & 0x40);
}

// ---- telegrams ---------------------------------------------------------------

struct FramingCase {
  const char* name;
  std::uint16_t serviceMode;  // PreviousServiceMode
  std::uint8_t protocol;      // NvImage byte 39
  std::uint16_t txLength;
  std::uint8_t control;
  std::uint8_t errorFlags;
  std::vector<std::uint8_t> answer;
  // The low 15 bits count the bytes. Bit 0x8000 marks a binary answer, as service mode and Modbus
  // give it; ISO text and single control characters go without it.
  std::uint16_t length;
};

TEST(Telegram, AnswerFraming) {
  const std::vector<std::uint8_t> tx = {'a', 'b', 'c', 'd'};
  const FramingCase cases[] = {
      {"service refused", 2, 0, 4, 0, 1, {CHAR_NAK}, 1},
      {"service NAK pending", 2, 0, 4, CHAR_NAK, 0, {CHAR_NAK}, 1},
      {"service short", 2, 0, 2, 0, 0, {CHAR_ACK}, 1},
      {"service answer", 2, 0, 4, 0, 0, {CHAR_ACK, 'a', 'b', 'c', 'd'}, 5 | 0x8000},
      {"modbus answer", 1, 3, 4, 0, 0, {'a', 'b', 'c', 'd'}, 4 | 0x8000},
      {"modbus short", 1, 3, 2, 0, 0, {}, 0},
      {"iso control", 1, 0, 4, CHAR_ACK, 0, {CHAR_ACK}, 1},
      {"iso short", 1, 0, 2, 0, 0, {}, 0},
      {"iso text", 1, 0, 4, 0, 0, {'a', 'b', 'c', 'd'}, 4},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceHarness dev;
    dev.Start();
    // The protocol byte counts only outside service mode: with mode 2 the answer is framed with
    // ACK or NAK, otherwise byte 39 chooses between Modbus and ISO text.
    PreviousServiceMode = c.serviceMode;
    NvImage[NV_PROTOCOL] = c.protocol;
    std::memcpy(SerialTxBuffer, tx.data(), tx.size());
    SerialTxLength = c.txLength;
    ControlAnswer = c.control;
    ServiceErrorFlags = c.errorFlags;
    // The fill makes the terminator visible: a zero behind the answer must have been written by
    // SendTelegramAnswer. Without the fill it could have been there from the start.
    std::memset(dev.State().answerTelegram, 0xAA, sizeof(dev.State().answerTelegram));
    SendTelegramAnswer();
    const SharedState& s = dev.State();
    EXPECT_EQ(s.answerLength, c.length);
    EXPECT_EQ(s.answerReady, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(s.answerTelegram, s.answerTelegram + (c.length & 0x7FFF)), c.answer);
    EXPECT_EQ(s.answerTelegram[c.length & 0x7FFF], 0);
  }
}

// An answer may take 499 bytes, since a zero follows it. Service mode puts an ACK in front, so
// there 498 bytes of text still fit and 499 do not. ISO and service mode refuse with a NAK, while
// Modbus sends nothing, which is why its length is 0.
TEST(Telegram, AnswersThatDoNotFitAreRefused) {
  struct Case {
    std::uint16_t serviceMode;
    std::uint8_t protocol;
    std::uint16_t txLength;
    std::uint16_t length;  // 0: none, 1: NAK, else the full answer
  } cases[] = {
      {1, 0, 499, 499},
      {1, 0, 500, 1},
      {1, 0, 512, 1},
      {1, 0, 0xFFFF, 1},
      {1, 3, 499, 499 | 0x8000},
      {1, 3, 500, 0},
      {2, 0, 498, 499 | 0x8000},
      {2, 0, 499, 1},
      {2, 0, 512, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.serviceMode << "/" << int(c.protocol) << "/" << c.txLength);
    DeviceHarness dev;
    dev.Start();
    PreviousServiceMode = c.serviceMode;
    NvImage[NV_PROTOCOL] = c.protocol;
    std::memset(SerialTxBuffer, 'x', SERIAL_TX_BYTES);
    SerialTxLength = c.txLength;
    SendTelegramAnswer();
    EXPECT_EQ(dev.State().answerLength, c.length);
    if (c.length == 1) {
      EXPECT_EQ(dev.State().answerTelegram[0], CHAR_NAK);
    }
    // With length 0 this is the very first byte, so a suppressed answer leaves an empty text and
    // nothing of the overlong one.
    EXPECT_EQ(dev.State().answerTelegram[c.length & 0x7FFF], 0);
  }
}

TEST(Telegram, OverlongRequestsReachNoHandler) {
  struct Case {
    std::uint16_t serviceMode;
    std::uint8_t protocol;
    std::uint16_t length;
    std::uint16_t answerLength;
  } cases[] = {
      {1, 0, 600, 1}, {1, 0, 0x7FFF, 1}, {1, 0, 0xFFFF, 1}, {2, 0, 600, 1}, {1, 3, 600, 0}, {1, 3, 0x7FFF | 0x8000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.serviceMode << "/" << int(c.protocol) << "/" << c.length);
    DeviceHarness dev;
    dev.Start();
    dev.SkipStartCycles();
    // Both modes are set to the same value so that the request does not arrive together with a
    // change of mode.
    ServiceMode = c.serviceMode;
    PreviousServiceMode = c.serviceMode;
    NvImage[NV_PROTOCOL] = c.protocol;
    // The request really has 500 bytes, whatever length the case claims, so a copy that followed
    // the claimed length would read past its end.
    std::vector<std::uint8_t> request(500, 'R');
    const TelegramAnswer a = dev.Telegram(request.data(), c.length);
    EXPECT_TRUE(a.ready);
    EXPECT_EQ(a.length, c.answerLength);
    if (c.answerLength == 1) {
      EXPECT_EQ(a.bytes[0], CHAR_NAK);
    }
    if (c.serviceMode == 2) {
      // In service mode the refusal is also recorded in bit 0 of the error flags.
      EXPECT_EQ(ServiceErrorFlags & 1, 1);
    }
    EXPECT_EQ(SerialRxLength, 500);
    // The received text is cut at 500 and the byte behind the buffer's nominal size must still be
    // the terminating zero.
    EXPECT_EQ(SerialRxBuffer[SERIAL_RX_BYTES], 0);
  }
}

TEST(Telegram, IsoTextOf500BytesWithoutTerminatorIsTakenWhole) {
  DeviceHarness dev;
  dev.Start();
  dev.SkipStartCycles();
  // The request holds no zero byte, so its end can only come from the length; the receive buffer
  // needs a byte beyond the 500 for the terminator.
  std::vector<std::uint8_t> request(500, 'T');
  request[1] = '0';
  request[2] = '1';
  const TelegramAnswer a = dev.Telegram(request.data(), 500);
  EXPECT_TRUE(a.ready);
  EXPECT_EQ(SerialRxLength, 500);
  EXPECT_EQ(SerialRxBuffer[499], 'T');
  EXPECT_EQ(SerialRxBuffer[500], 0);
  // Binary requests copy by length; the rest of the buffer is zeroed.
  NvImage[NV_PROTOCOL] = 3;
  const std::uint8_t modbus[4] = {1, 3, 0, 0};
  dev.Telegram(modbus, 4 | 0x8000);
  // The buffer still held 500 bytes of the text request. A zero at 4 and at 499 shows that nothing
  // of it is left behind the four new bytes.
  EXPECT_EQ(SerialRxLength, 4);
  EXPECT_EQ(SerialRxBuffer[4], 0);
  EXPECT_EQ(SerialRxBuffer[499], 0);
}

// ---- identification page -------------------------------------------------------

TEST(DeviceCycle, IdentificationPageWritesTitleThreeLinesAndBlanks) {
  DeviceHarness dev;
  dev.Start({.tqx = 4, .relais = 2, .power = 0, .modB = 0, .modC = 4});
  ShowIdentificationPage();
  auto text = [](const DisplayLine& l) { return std::string(reinterpret_cast<const char*>(l.text)); };
  const DisplayLine* lines = Display.buffers.layout7Lines;
  // The title is kept apart from the eight text lines, so lines[0] is the row below it.
  const DisplayLine& title = Display.buffers.layout7[0];
  EXPECT_EQ(text(title), "  ******  TQ63-1  ******  ");
  EXPECT_EQ(text(lines[0]), "SW: 3095 275 16093");
  EXPECT_EQ(text(lines[1]), "Version: 2.4.00");
  // The hardware line is made from the option code 2403000: its first two digits close the type
  // name as TQ63-124 and the other five follow after a blank.
  EXPECT_EQ(text(lines[2]), "HW: TQ63-124 03000");
  // Unused lines hold 25 blanks rather than an empty text.
  for (int i = 3; i < 8; ++i) EXPECT_EQ(text(lines[i]), std::string(25, ' ')) << i;
  // The page is drawn at once: the title row of the LCD is no longer blank.
  int dark = 0;
  // Counts the dark pixels in rows 1 to 8 across the full width. The limit is low so that the test
  // does not depend on the exact shape of the letters.
  for (int x = 0; x < 160; ++x)
    for (int y = 1; y < 9; ++y) dark += LcdPixel(x, y);
  EXPECT_GT(dark, 20);
}

// ---- plant coupling ------------------------------------------------------------

// A stand-in controller type at 90 with the elements the coupling reads.
class CoupledDevice : public ::testing::Test {
 protected:
  // The type has to be registered before Boot, because the engineering text names it. A test's
  // DeviceHarness is local to its body and is gone before TearDown removes the type again.
  void SetUp() override {
    ProbeCounts c;
    c.A = 3;
    c.F = 19;
    c.C = 2;
    c.K = 4;
    probe_ = std::make_unique<ProbeType>(90, "CONTR", c, std::vector<BlockNumberRange>{{100, 450}}, 0);
  }
  void TearDown() override { probe_.reset(); }

  // Boots, then sets the controller's range and kind and couples anew by a
  // stop and run of the engineering.
  void Couple(DeviceHarness& dev, std::int16_t kind) {
    dev.Boot(EngineeringBuilder().Blocks("100 CONTR g1"));
    // An ASSERT in a helper leaves only the helper and the test goes on, which is why the tests
    // check PlantCoupled themselves after Couple.
    ASSERT_TRUE(dev.RunUntilRunning());
    unsigned char* p = nullptr;
    ASSERT_TRUE(GetFloatConfigPtr(100, 1, &p));
    // The range is two neighbouring floats, start 0 and end 200; the end reappears as the scale of
    // the controller trend.
    le::StoreF32(p, 0, 0.0f);
    le::StoreF32(p, 4, 200.0f);
    ASSERT_TRUE(GetIntConfigPtr(100, 1, &p));
    le::StoreI16(p, 0, kind);
    ASSERT_TRUE(GetFloatParamPtr(100, 11, &p));
    // This 60 is the time for full travel of the drive, which the position test below calculates
    // with.
    le::StoreF32(p, 0, 60.0f);
    // The coupling reads the controller's values when the engineering starts. The stop needs a
    // cycle of its own, or the device would not see a change of the switch.
    RunSwitch = SWITCH_STOP;
    dev.Cycle();
    RunSwitch = SWITCH_RUN;
    dev.Cycle();
  }
  std::unique_ptr<ProbeType> probe_;
};

TEST_F(CoupledDevice, InputOneKeepsThePlantValueUnlessGiven) {
  DeviceHarness dev;
  Couple(dev, 0);
  ASSERT_EQ(PlantCoupled, 1);
  EXPECT_EQ(PlantControllerLink.block, 100);
  EXPECT_EQ(dev.State().controllerTrend[0].scaleEnd, 200.0f);
  EXPECT_EQ(dev.State().plantSecondInput, 0);
  // Drive the plant up: the process value rises in analog input 1.
  for (int i = 0; i < 300; ++i) {
    DeviceIoImage.switchingOutput[2] = 1;  // OUT4, "up" of the relay variant
    dev.Cycle();
  }
  const float plant = AnalogInputValue[0];
  EXPECT_GT(plant, 10.0f);
  // The plant value is also reported to the host, and without position feedback input six stays at
  // 0.
  EXPECT_EQ(dev.State().simInput[0], plant);
  EXPECT_EQ(AnalogInputValue[5], 0.0f);

  // A value given by the host takes precedence over the plant value from the next cycle on.
  dev.State().inputGiven[0] = 1;
  dev.State().inputValue[0] = 42.0f;
  dev.Cycle();
  EXPECT_EQ(AnalogInputValue[0], 42.0f);
}

TEST_F(CoupledDevice, KindWithPositionFeedbackFeedsInputSix) {
  DeviceHarness dev;
  Couple(dev, 8);
  ASSERT_EQ(PlantCoupled, 1);
  EXPECT_EQ(dev.State().plantSecondInput, 1);
  for (int i = 0; i < 11; ++i) {
    DeviceIoImage.switchingOutput[2] = 1;  // OUT4, "up" of the relay variant
    dev.Cycle();
  }
  // Eleven cycles give ten steps of movement. Each step is 0.1 of the 60 for full travel, so the
  // position is 10 * 100 * 0.1 / 60, about 1.67 percent.
  EXPECT_NEAR(AnalogInputValue[5], 10 * 100.0 * 0.1 / 60.0, 1e-3);
}

TEST_F(CoupledDevice, ALoadedPlugInReplacesTheBuiltInModel) {
  DeviceHarness dev;
  // The result has to be set before Couple, since the coupling decides there between plug-in and
  // built-in model.
  dev.HostFake().plantPluginResult = 1;
  Couple(dev, 0);
  ASSERT_EQ(PlantCoupled, 1);
  // The cycles inside Couple may already have called the plug-in, so only the difference is
  // checked: one call per cycle.
  const int before = dev.HostFake().Calls("RunPlantPlugin");
  dev.Cycles(5);
  EXPECT_EQ(dev.HostFake().Calls("RunPlantPlugin"), before + 5);
  EXPECT_EQ(PlantModel.modelValid, 0) << "the built-in model never ran";
  EXPECT_EQ(PlantDrive.startFlag1, 0);
}

TEST(PlantDrive, LiveZeroScaling) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  // With this scaling 400 gives 400 * 0.0625 - 25 = 0 and 2000 gives 100. Word 0 would give -25
  // and word 3000 would give 162.5; both are limited to 0..100. The factors are exact in binary,
  // so the results can be compared for equality.
  const float gain[3] = {0.0625f, 0.0625f, 0.0625f};
  const float offset[3] = {-25.0f, -25.0f, -25.0f};
  SetUpPlant(1.0f, 5.0f, 50.0f, 60.0f, 0.0f, 100.0f, 11, 0, 0, gain, offset);  // stored as 17
  struct Case {
    std::uint16_t word;
    float percent;
  } cases[] = {{400, 0.0f}, {2000, 100.0f}, {1200, 50.0f}, {0, 0.0f}, {3000, 100.0f}};
  for (const Case& c : cases) {
    DeviceIoImage.analogOutputWord[0] = c.word;  // the relay variant drives from OUT1
    DeviceIoImage.analogOutputWord[2] = c.word;
    RunPlantModel();
    EXPECT_EQ(PlantDrive.drive1, c.percent) << c.word;
    EXPECT_EQ(AnalogInputValue[5], c.percent) << "kind 17 reports drive 1 as the position";
  }
  float g[3], o[3];
  // The scaling read here is that of the device itself, not the one handed to SetUpPlant: 0.05
  // without offset maps 0..2000 to 0..100.
  GetPlantDriveScaling(g, o);
  EXPECT_EQ(g[0], 0.05f);
  EXPECT_EQ(o[0], 0.0f);
}

TEST(PlantDrive, RefusedParametersGiveAFiniteValue) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(kEngineering));
  const float gain[3] = {0.05f, 0.05f, 0.05f};
  const float offset[3] = {};
  // The second value is 0 where the test above passes 5. The process value then rests at 10, the
  // start of the range, although an output is on for five runs; a NaN would fail the comparison.
  SetUpPlant(1.0f, 0.0f, 50.0f, 60.0f, 10.0f, 110.0f, 0, 0, 0, gain, offset);
  DeviceIoImage.switchingOutput[0] = 1;
  for (int i = 0; i < 5; ++i) RunPlantModel();
  EXPECT_EQ(AnalogInputValue[0], 10.0f);
}

}  // namespace
