// The emulated serial link: its coding, and its mailboxes as a client in
// another process (simcom_client) sees them while the test steps the link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "host/links/SimCom.h"
#include "host/links/SimComCodec.h"
#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"
#include "support/TelegramClient.h"

namespace {

using plattest::Peer;

// ---- coding -----------------------------------------------------------------

struct CodecCase {
  Bytes bytes;
  // Bit 15 marks a binary telegram and the lower 15 bits count the bytes, so 0x8003 is three
  // binary bytes and 0x8000 an empty binary telegram.
  std::uint16_t length;
  std::string text;
};

TEST(SimComCodec, BytesAndTextsTranslateBothWays) {
  const CodecCase cases[] = {
      {{4, 0x30, 0xAB}, 3, "0430:;"},
      {{4, 0x30, 0xAB}, 0x8003, "#0430:;"},
      {{1, 3, 0x10, 0xFF}, 0x8004, "#010310??"},
      {{}, 0, ""},
      {{}, 0x8000, "#"},
  };
  for (const CodecCase& c : cases) {
    EXPECT_EQ(TelegramToText(c.bytes.data(), c.length), c.text);
    std::uint8_t bytes[8];
    // The filler makes the zero behind the last byte provable: without it, a zero already in the
    // buffer would pass for one written by the decoder.
    std::memset(bytes, 0xEE, sizeof bytes);
    std::uint16_t length = 0xFFFF;
    ASSERT_TRUE(TextToTelegram(bytes, sizeof bytes, &length, c.text.data(), c.text.size())) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    EXPECT_EQ(Bytes(bytes, bytes + c.bytes.size()), c.bytes) << c.text;
    EXPECT_EQ(bytes[c.bytes.size()], 0) << "a zero behind: " << c.text;
  }
}

// Seven characters give three bytes, the lone '5' being dropped. The four-byte buffer is just
// large enough for them and their zero.
TEST(SimComCodec, AnOddCharacterIsIgnoredAndWhatDoesNotFitIsRefused) {
  std::uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  std::uint16_t length = 0;
  ASSERT_TRUE(TextToTelegram(bytes, sizeof bytes, &length, "0430:;5", 7));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(bytes[3], 0);
  // Three bytes and their zero need four.
  std::uint8_t small[3] = {0xEE, 0xEE, 0xEE};
  // A refusal must leave the caller's length and buffer as they were, so both start with values
  // the decoder would not produce here.
  length = 7;
  EXPECT_FALSE(TextToTelegram(small, sizeof small, &length, "0430:;", 6));
  EXPECT_EQ(length, 7);
  EXPECT_EQ(small[0], 0xEE);
  EXPECT_TRUE(TextToTelegram(bytes, sizeof bytes, nullptr, "#01", 3)) << "the length word is optional";
}

// A text without '=' is framed as a query: 4, the two address digits, the text, 5. One with '='
// becomes a write: 2 before the text, then 3 and the check byte behind it. A text beginning with
// '#' gives a binary frame, in which the address digits do not appear and the length carries bit
// 15.
TEST(SimComCodec, TypedTextsAreFramed) {
  struct Case {
    std::string text;
    const char* address;
    Bytes frame;
    std::uint16_t length;
  };
  // The check byte is the XOR of everything after the leading 2, up to and including the closing
  // 3; for "1234=5" that is 0x0F. The address digits stay out of it.
  const std::uint8_t bcc = '1' ^ '2' ^ '3' ^ '4' ^ '=' ^ '5' ^ 3;
  const Case cases[] = {
      {"1234", "00", Bytes{4, '0', '0', '1', '2', '3', '4', 5}, 8},
      {"1234", "12", Bytes{4, '1', '2', '1', '2', '3', '4', 5}, 8},
      {"1234=5", "00", Bytes{4, '0', '0', 2, '1', '2', '3', '4', '=', '5', 3, bcc}, 12},
      {"#01 02", "00", Bytes{4, 2, 1, 2, 1}, 0x8005},
  };
  for (const Case& c : cases) {
    std::uint8_t frame[32] = {};
    std::uint16_t length = 0;
    ASSERT_EQ(FrameScriptTelegram(frame, sizeof frame, &length, c.text, c.address), 1) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    // Bit 15 must be masked off before the length serves as a byte count, or 0x8005 would read far
    // past the frame.
    EXPECT_EQ(Bytes(frame, frame + (length & 0x7FFF)), c.frame) << c.text;
  }
  std::uint8_t frame[8];
  std::uint16_t length = 0;
  EXPECT_EQ(FrameScriptTelegram(frame, 7, &length, "1234"), 0) << "eight bytes do not fit seven";
  EXPECT_EQ(SimComBcc(nullptr, 0), 0);
  // A recorded binary request without values is an empty binary telegram.
  EXPECT_EQ(FrameAddressedTelegram(frame, sizeof frame, &length, "#"), 1);
  // The binary mark alone, with a count of zero.
  EXPECT_EQ(length, 0x8000);
}

// Framing, address digits and check byte are left out of the shown text, and a lone 6 or 21 is
// named instead. Binary telegrams appear as '#' and spaced hex pairs, and the device's own
// character codes are turned into Unicode, such as 0x83 into a-umlaut.
TEST(SimComCodec, TheMonitorShowsTheReadablePart) {
  struct Case {
    Bytes bytes;
    std::uint16_t length;
    std::u32string shown;
  };
  Bytes answer = {2, '4', '1', '=', '1', '2', '.', '5', 3, 0x23};
  const Case cases[] = {
      {{}, 0, U""},
      {{6}, 1, U"(ACK)"},
      {{21}, 1, U"(NAK)"},
      {{1, 2}, 0x8002, U"# 01 02 "},
      {{4, 2, 1, 2, 1}, 0x8005, U"# 01 02 "},
      {{4, '0', '1', '4', '1', ',', '1', '2', ',', '2', '0', 5}, 12, U"41,12,20"},
      {answer, 10, U"41=12.5"},
      // Only the length word's bytes: no ETX inside them.
      {answer, 5, U"41=1"},
      {{2, 'T', 0x83, 0x99, 3}, 5, U"T\u00E4\u00B0"},
  };
  for (const Case& c : cases) EXPECT_EQ(TelegramMonitorText(c.bytes.data(), c.length), c.shown);
}

// ---- the link, with a client in another process ------------------------------

class RecordingMonitor : public SimComMonitor {
 public:
  void ShowMonitorText(const std::u32string& text) override { texts.push_back(text); }
  std::vector<std::u32string> texts;
};

// Opens the link with COM number 10 and address 1, which is where the Com10 and Adr01 in the
// mailbox names come from. The test process plays the device: Poll takes a request as a step
// would, and SendSimComResponse answers it. The monitors are members of the fixture, so the link
// is closed and reset in TearDown, before they are destroyed.
class SimComLink : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    ResetSimCom();
    OpenSimCom(10, 1, "Class::Tq63Main");
    SetSimComMonitors(&requests_, &answers_);
  }
  void TearDown() override {
    CloseSimCom();
    ResetSimCom();
    plattest::PlatformTest::TearDown();
  }
  static std::vector<std::string> Args(std::initializer_list<std::string> args) { return args; }
  // One step's look for a request. The field and the length are filled with 0xA5 and 0x1234 first,
  // so a test can tell "nothing taken" from "an empty telegram written".
  int Poll() {
    std::memset(telegram_, 0xA5, sizeof telegram_);
    length_ = 0x1234;
    return PollSimComRequest(telegram_, &length_);
  }
  Bytes Request() const { return Bytes(telegram_, telegram_ + (length_ & 0x7FFF)); }
  static std::string WindowText(const char* className) {
    char text[1100] = {};
    plat::GetWindowText(plat::FindWindow(className, nullptr), text, sizeof text);
    return text;
  }

  // Room for 499 telegram bytes and the zero behind them.
  std::uint8_t telegram_[500] = {};
  std::uint16_t length_ = 0;
  RecordingMonitor requests_, answers_;
};

// Starts the client process with its commands as arguments. Expect then waits for the named
// command's report, which keeps the two processes in step: a test polls only after "put" has been
// reported.
Peer Client(const std::vector<std::string>& args) { return Peer(SIMCOM_CLIENT_PROGRAM, args); }

// The window text is put first and still served second, so the order comes from the kind of
// mailbox and not from arrival. The second poll shows that the waiting text was not lost.
TEST_F(SimComLink, AMemoryRequestGoesFirstAndAWindowTextOfTheSameStepWaits) {
  Peer client = Client({"path", "named", "put", "#0102", "path", "com-event", "put", "0430:;"});
  ASSERT_EQ(client.Expect("put"), "ok");
  ASSERT_EQ(client.Expect("put"), "ok");
  ASSERT_EQ(Poll(), 1);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_COM_EVENT);
  EXPECT_EQ(length_, 3);
  EXPECT_EQ(Request(), (Bytes{4, 0x30, 0xAB}));
  EXPECT_EQ(telegram_[3], 0);
  ASSERT_EQ(Poll(), 1);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_NAMED_WINDOW);
  EXPECT_EQ(length_, 0x8002);
  EXPECT_EQ(Request(), (Bytes{1, 2}));
  ASSERT_EQ(requests_.texts.size(), 2u);
  EXPECT_EQ(requests_.texts[1], U"# 01 02 ");
}

// The client writes in the reverse of the expected order, so serving by arrival would fail. The
// last byte of each request tells which mailbox it came from.
TEST_F(SimComLink, ThreeWindowRequestsAreTakenOneAStepNamedComAddress) {
  Peer client =
      Client({"path", "address", "put", "0131", "path", "com", "put", "0132", "path", "named", "put", "0133"});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(client.Expect("put"), "ok");
  const std::pair<SimComSource, std::uint8_t> order[] = {
      {SIMCOM_NAMED_WINDOW, 0x33}, {SIMCOM_COM_WINDOW, 0x32}, {SIMCOM_ADDRESS_WINDOW, 0x31}};
  for (const auto& [source, byte] : order) {
    ASSERT_EQ(Poll(), 1);
    EXPECT_EQ(CurrentSimComSource(), source);
    EXPECT_EQ(Request(), (Bytes{1, byte}));
  }
}

TEST_F(SimComLink, AStepWithoutARequestChangesNothing) {
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(length_, 0x1234);
  EXPECT_EQ(telegram_[0], 0xA5);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_NONE);
  EXPECT_TRUE(requests_.texts.empty());
}

// The source noted by Poll decides where the answer goes, and sending it clears that source. A
// request therefore gets one answer, through its own path only, while the answer monitor sees all
// five.
TEST_F(SimComLink, EachAnswerGoesBackThroughItsRequestsMailbox) {
  const std::pair<const char*, SimComSource> paths[] = {{"named", SIMCOM_NAMED_WINDOW},
                                                        {"com", SIMCOM_COM_WINDOW},
                                                        {"address", SIMCOM_ADDRESS_WINDOW},
                                                        {"com-event", SIMCOM_COM_EVENT},
                                                        {"address-event", SIMCOM_ADDRESS_EVENT}};
  const Bytes answer = {2, '4', '1', '=', '1', '2', '.', '5', 3, 0x23};
  for (const auto& [path, source] : paths) {
    Peer client = Client({"path", path, "put", "0401", "take"});
    ASSERT_EQ(client.Expect("put"), "ok") << path;
    ASSERT_EQ(Poll(), 1) << path;
    EXPECT_EQ(CurrentSimComSource(), source) << path;
    ASSERT_EQ(SendSimComResponse(answer.data(), static_cast<std::uint16_t>(answer.size())), 1);
    EXPECT_EQ(client.Expect("answer"), TelegramToText(answer.data(), 10)) << path;
    // With the source cleared, the next turn of the loop starts as if nothing had been asked.
    EXPECT_EQ(CurrentSimComSource(), SIMCOM_NONE);
  }
  EXPECT_EQ(answers_.texts.size(), 5u);
  EXPECT_EQ(answers_.texts.back(), U"41=12.5");
}

TEST_F(SimComLink, AnEventAnswerIsInTheMemoryWhenTheEventIsSet) {
  Peer client = Client({"path", "com-event", "put", "0401"});
  ASSERT_EQ(client.Expect("put"), "ok");
  ASSERT_EQ(Poll(), 1);
  const Bytes answer = {6};
  ASSERT_EQ(SendSimComResponse(answer.data(), 1), 1);
  const plat::HANDLE event = plat::CreateEvent("Event::SimComResponse.Com10", false);
  const plat::HANDLE memory = plat::CreateFileMapping("Share::SimComResponse.Com10", 1024, false);
  // A wait of 0 ms succeeds only if the event is already set when SendSimComResponse returns. A
  // client woken by it reads the memory straight away, so the text has to be there by then.
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::WAIT_OBJECT_0);
  EXPECT_STREQ(static_cast<const char*>(plat::MapViewOfFile(memory)), "06");
  plat::CloseHandle(event);
  plat::CloseHandle(memory);
}

// No Poll comes before the answer, so no source is set and the call returns 0. The client listens
// for 500 ms to show that no notification follows either.
TEST_F(SimComLink, WithoutASourceAnAnswerGoesNowhere) {
  Peer client = Client({"path", "com", "notify", "serve", "500"});
  ASSERT_EQ(client.Expect("notify"), "ok");
  const Bytes answer = {6};
  EXPECT_EQ(SendSimComResponse(answer.data(), 1), 0);
  EXPECT_EQ(client.Expect("notified"), "");
  EXPECT_TRUE(answers_.texts.empty());
  EXPECT_EQ(WindowText("Class::SimComResponse.Com10"), "");
}

TEST_F(SimComLink, ARegisteredWindowIsToldOfEveryAnswerWithComNumberAndAddress) {
  Peer client = Client({"path", "address", "notify", "put", "0401", "take", "serve", "50"});
  ASSERT_EQ(client.Expect("notify"), "ok");
  ASSERT_EQ(client.Expect("put"), "ok");
  ASSERT_EQ(Poll(), 1);
  const Bytes answer = {21};
  ASSERT_EQ(SendSimComResponse(answer.data(), 1), 1);
  EXPECT_EQ(client.Expect("answer"), "15");
  // The COM number and the unit's address, as the link was opened.
  EXPECT_EQ(client.Expect("notified"), "10,1");
}

// Unlike a mailbox text, which is consumed when taken, a queued text stays until
// SendSimComResponse answers it, so a device that needs several steps keeps seeing it.
// TakeNoSimComRequest drops only the current source, not the queue.
TEST_F(SimComLink, AQueuedTextIsPresentedEveryStepUntilAnsweredAndShownOnlyInTheMonitor) {
  ASSERT_EQ(QueueScriptTelegram("1234"), 1);
  for (int step = 0; step < 2; ++step) {
    ASSERT_EQ(Poll(), 1);
    EXPECT_EQ(CurrentSimComSource(), SIMCOM_SCRIPT);
    EXPECT_EQ(Request(), (Bytes{4, '0', '0', '1', '2', '3', '4', 5}));
    EXPECT_EQ(length_, 8);
  }
  // A step whose request came from a test script leaves it queued.
  TakeNoSimComRequest();
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_NONE);
  ASSERT_EQ(Poll(), 1);
  const Bytes answer = {2, '1', '2', '3', '4', '=', '7', 3, 0x0B};
  ASSERT_EQ(SendSimComResponse(answer.data(), static_cast<std::uint16_t>(answer.size())), 1);
  EXPECT_TRUE(requests_.texts.empty()) << "the dialog shows the typed text itself";
  ASSERT_EQ(answers_.texts.size(), 1u);
  EXPECT_EQ(answers_.texts[0], U"1234=7");
  for (const char* response :
       {"Class::Tq63Main.Response", "Class::SimComResponse.Com10", "Class::SimComResponse.Adr01"}) {
    EXPECT_EQ(WindowText(response), "") << response;
  }
  EXPECT_EQ(Poll(), 0) << "answered: no longer queued";
}

// The request text is still in its window after the call, so the next Poll can serve it.
TEST_F(SimComLink, TakeNothingReadsNoMailbox) {
  Peer client = Client({"path", "com", "put", "0401"});
  ASSERT_EQ(client.Expect("put"), "ok");
  TakeNoSimComRequest();
  EXPECT_EQ(WindowText("Class::SimComRequest.Com10"), "0401");
  ASSERT_EQ(Poll(), 1);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_COM_WINDOW);
}

// The link is opened again between a request and its answer. Only the address mailboxes are
// replaced; the pending source, the client's registration and the monitors must survive, or the
// waiting client would get no answer.
TEST_F(SimComLink, ANewAddressMovesTheAddressMailboxesAndKeepsTheRest) {
  Peer client = Client({"path", "com", "notify", "put", "0401", "take", "serve", "50"});
  ASSERT_EQ(client.Expect("notify"), "ok");
  ASSERT_EQ(client.Expect("put"), "ok");
  ASSERT_EQ(Poll(), 1);
  OpenSimCom(10, 2, "Class::Tq63Main");
  EXPECT_EQ(plat::FindWindow("Class::SimComRequest.Adr01", nullptr), 0u);
  EXPECT_EQ(plat::FindWindow("Class::SimComResponse.Adr01", nullptr), 0u);
  EXPECT_NE(plat::FindWindow("Class::SimComRequest.Adr02", nullptr), 0u);
  EXPECT_NE(plat::FindWindow("Class::SimComResponse.Adr02", nullptr), 0u);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_COM_WINDOW);
  const Bytes answer = {6};
  ASSERT_EQ(SendSimComResponse(answer.data(), 1), 1);
  EXPECT_EQ(client.Expect("answer"), "06");
  // The notification carries the address at the time of the answer, 2, not the one in force when
  // the request was taken.
  EXPECT_EQ(client.Expect("notified"), "10,2");
  ASSERT_EQ(answers_.texts.size(), 1u);
}

// A text of 518 digits, 259 bytes, is taken; one of 520 characters is not. The '#' counts too:
// with 519 digits behind it there are only 259 whole bytes, yet the text is refused. A refusal
// must also empty the mailbox, since the same bad text would otherwise be found again at every
// step.
TEST_F(SimComLink, RequestsOverTheLimitAreRefusedWholeAndTheNextIsServed) {
  struct Case {
    std::vector<std::string> place;
    const char* window;  // emptied by the refusal
    const char* memory;  // its first byte zeroed by the refusal
  };
  const Case cases[] = {
      {{"path", "com-event", "fill", "1024", "3"}, nullptr, "Share::SimComRequest.Com10"},
      {{"path", "address-event", "put", std::string(520, '3')}, nullptr, "Share::SimComRequest.Adr01"},
      {{"path", "com", "put", std::string(520, '3')}, "Class::SimComRequest.Com10", nullptr},
      {{"path", "named", "put", "#" + std::string(519, '3')}, "Class::Tq63Main", nullptr},
      // No byte at all: no telegram, no answer.
      {{"path", "com-event", "put", ""}, nullptr, "Share::SimComRequest.Com10"},
      {{"path", "named", "put", "#"}, "Class::Tq63Main", nullptr},
      {{"path", "address", "put", "3"}, "Class::SimComRequest.Adr01", nullptr},
  };
  for (const Case& c : cases) {
    const std::string what = c.place[1] + " " + c.place[2];
    {
      Peer client = Client(c.place);
      ASSERT_NE(client.Expect(c.place[2]).find("ok"), std::string::npos) << what;
    }
    EXPECT_EQ(Poll(), 0) << what;
    EXPECT_EQ(length_, 0x1234) << what;
    EXPECT_EQ(telegram_[0], 0xA5) << what;
    // The previous case's accepted request was never answered, so from the second case on this
    // also shows that a poll that takes nothing drops the old source.
    EXPECT_EQ(CurrentSimComSource(), SIMCOM_NONE) << what;
    if (c.window != nullptr) {
      EXPECT_EQ(WindowText(c.window), "") << what;
    }
    if (c.memory != nullptr) {
      const plat::HANDLE memory = plat::CreateFileMapping(c.memory, 1024, false);
      EXPECT_EQ(static_cast<const char*>(plat::MapViewOfFile(memory))[0], 0) << what;
      plat::CloseHandle(memory);
    }
    EXPECT_EQ(SendSimComResponse(telegram_, 1), 0) << "no answer: " << what;
    // Goes through the same mailbox as the refused text, which proves that the refusal did not
    // block it.
    Peer next = Client({c.place[0], c.place[1], "put", std::string(518, '3')});
    ASSERT_EQ(next.Expect("put"), "ok");
    ASSERT_EQ(Poll(), 1) << what;
    EXPECT_EQ(length_, 259) << what;
  }
}

// A reset closes what an earlier opening left open: its mailbox windows go,
// and the same mailboxes open again.
TEST_F(SimComLink, AResetClosesWhatIsOpen) {
  const plat::HWND before = plat::FindWindow("Class::SimComRequest.Com10", nullptr);
  ASSERT_NE(before, 0u);
  ResetSimCom();
  // The old handle is checked besides the name, because a window could lose its name and still
  // exist.
  EXPECT_FALSE(plat::IsWindow(before));
  EXPECT_EQ(plat::FindWindow("Class::SimComRequest.Com10", nullptr), 0u);
  OpenSimCom(10, 1, "Class::Tq63Main");
  Peer client = Client({"path", "com", "put", "0430:;"});
  ASSERT_EQ(client.Expect("put"), "ok");
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(CurrentSimComSource(), SIMCOM_COM_WINDOW);
}

// The byte values run through all 256, zeros included, so the answer has to be carried by its
// length word and not end at the first zero. As text it is '#' and 998 digits, which fits the
// 1024-byte memory.
TEST_F(SimComLink, AnAnswerOfTheWholeFieldArrivesWhole) {
  Bytes answer(499);
  for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<std::uint8_t>(i * 7);
  const std::uint16_t length = 0x8000 | 499;
  for (const char* path : {"com", "com-event"}) {
    Peer client = Client({"path", path, "put", "0401", "take"});
    ASSERT_EQ(client.Expect("put"), "ok");
    ASSERT_EQ(Poll(), 1);
    ASSERT_EQ(SendSimComResponse(answer.data(), length), 1);
    EXPECT_EQ(client.Expect("answer"), TelegramToText(answer.data(), length)) << path;
  }
}

// The frame adds four bytes to the typed text: 495 characters make 499 and leave one for the zero,
// while 496 make 500 and fill the field completely.
TEST_F(SimComLink, QueuedTextsThatDoNotFitTheRequestFieldAreRefused) {
  EXPECT_EQ(QueueScriptTelegram(std::string(1023, '1')), 0);
  EXPECT_EQ(QueueScriptTelegram(std::string(496, '1')), 0) << "500 bytes leave no room for the zero";
  EXPECT_EQ(Poll(), 0) << "nothing queued";
  EXPECT_EQ(QueueScriptTelegram(std::string(495, '1')), 1);
  ASSERT_EQ(Poll(), 1);
  EXPECT_EQ(length_, 499);
  EXPECT_EQ(telegram_[499], 0);
}

// Both messages return 0 and leave the mailboxes alone. The response window is given "06"
// beforehand, so a handler that fetched and emptied it would be noticed.
TEST_F(SimComLink, TheSixteenBitClientsMessagesAreAnsweredZero) {
  const plat::HWND named = plat::FindWindow("Class::Tq63Main", nullptr);
  ASSERT_NE(named, 0u);
  plat::SetWindowText(plat::FindWindow("Class::Tq63Main.Response", nullptr), "06");
  EXPECT_EQ(plat::SendMessage(named, SIMCOM_PUT_REQUEST, 3, 0x1234), 0);
  EXPECT_EQ(plat::SendMessage(named, SIMCOM_GET_RESPONSE, 0, 0x1234), 0);
  EXPECT_EQ(WindowText("Class::Tq63Main"), "");
  EXPECT_EQ(WindowText("Class::Tq63Main.Response"), "06");
}

}  // namespace
