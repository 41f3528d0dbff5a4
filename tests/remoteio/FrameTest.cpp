// The frame, its positions, the version text, the about box, the test hook
// commands and the screenshots of two racks (saved as PNG in the test's
// directory to be looked at).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "LinkTestSupport.h"
#include "RemoteIoTestSupport.h"
#include "platform/RegistryStore.h"
#include "remoteio/AboutDlg.h"
#include "remoteio/MainFrame.h"
#include "remoteio/TestHooks.h"
#include "remoteio/Version.h"

using namespace vl500;
using vl500test::PanelAt;

namespace {

// Hands the message straight to the frame's handler, with no second process and no window link
// between. The return value is the answer a sender would get, and a pointer passed in l has to
// stay valid just for the call.
plat::LRESULT Send(CMainFrame& frame, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
  return frame.OnMessage(msg, w, l);
}

// Adds the modules in list order, so the first pair becomes slot 0, the next slot 1 and so on; the
// tests count on this when they name a panel. The answers are dropped, so a refused module shows
// up later as a missing or wrong panel.
void Configure(CMainFrame& frame, std::initializer_list<std::pair<int, int>> modules) {
  for (const auto& [code, block] : modules) Send(frame, VLM_ADD_MODULE, code, block);
}

// The arguments are joined with one space, no argument at all gives the default title, and the
// result is held to 255 bytes.
TEST(FrameTitleTest, StartTitles) {
  EXPECT_EQ(StartTitle({}), "VL500");
  EXPECT_EQ(StartTitle({"VL500:123"}), "VL500:123");
  EXPECT_EQ(StartTitle({"a", "b"}), "a b");
  EXPECT_EQ(StartTitle({std::string(300, 'x')}).size(), 255u);
  // 254 letters and a two-byte character make 256 bytes. A plain cut at 255 would keep half of
  // that character, so the whole character goes and 254 bytes stay.
  EXPECT_EQ(StartTitle({std::string(254, 'x') + "\xC3\xA4"}).size(), 254u) << "cut on a character boundary";
  CMainFrame frame(StartTitle({}));
  EXPECT_EQ(frame.windowTitle(), "VL500");
}

// A title sent over the link is answered 1 when taken and 0 when refused. Unlike a start title,
// one of 256 bytes is refused whole rather than cut.
TEST(FrameTitleTest, LinkTitlesAreCheckedOnEntry) {
  CMainFrame frame("VL500:4242");
  EXPECT_EQ(Send(frame, plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>("VL500 - #32")), 1);
  EXPECT_EQ(frame.Title(), "VL500 - #32");
  EXPECT_EQ(frame.windowTitle(), "VL500 - #32");
  const std::string tooLong(256, 'x');
  EXPECT_EQ(Send(frame, plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>(tooLong.c_str())), 0);
  EXPECT_EQ(frame.Title(), "VL500 - #32") << "a refused title changes nothing";
  // The byte FF can't occur in UTF-8. The title is still taken, with the three-byte replacement
  // character U+FFFD in its place.
  EXPECT_EQ(Send(frame, plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>("Rack\xFF")), 1);
  EXPECT_EQ(frame.Title(), "Rack\xEF\xBF\xBD") << "invalid bytes replaced";
}

// On a 1920 by 1080 screen x passes from 1 to 1899 and y from 1 to 1059, so a window corner within
// 20 pixels of the right or bottom edge is refused. Zero and negative values fail too, which
// covers the -1 that a missing stored position reads as.
TEST(FramePositionTest, RestorableOnlyWellInsideTheScreen) {
  struct Case {
    int x, y;
    bool restorable;
  } cases[] = {{5, 5, true},     {0, 5, false},    {5, 0, false},   {1899, 1059, true},
               {1900, 5, false}, {5, 1060, false}, {-1, -1, false}, {-1, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(PositionRestorable(c.x, c.y, 1920, 1080), c.restorable) << c.x << "," << c.y;
}

// The size follows from the modules alone: an empty frame is 120 by 200, a filled one is as large
// as its view. Neither the size command nor a direct resize may change it.
TEST(FrameTest, SizeIsFixed) {
  CMainFrame frame("VL500");
  EXPECT_EQ(frame.size(), QSize(120, 200));
  Configure(frame, {{64, 1}, {4, 2}});
  const QSize size = frame.size();
  EXPECT_EQ(size, frame.View()->size());
  EXPECT_EQ(Send(frame, plat::WM_SYSCOMMAND, SC_SIZE, 0), 0);
  frame.resize(500, 500);
  EXPECT_EQ(frame.size(), size);
  EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(frame.menuWidget(), nullptr);
}

// Address 0x70000 keeps its low 16 bits, 0, and reaches the first field of panel 1, the module
// after the leading 64. The value keeps 0x05DC, which is 1500 and shows as 1.50.
TEST(FrameTest, AddressesUseTheLow16BitsAndTheLow32BitsOfTheValue) {
  CMainFrame frame("VL500");
  Configure(frame, {{64, 1}, {5, 2}});
  Send(frame, VLM_WRITE_OUTPUT, 0x70000, static_cast<plat::LPARAM>(0x1'0000'05DCll));
  EXPECT_EQ(PanelAt<CAnalogOutputPanel>(*frame.View(), 1)->Field(0)->text(), "1.50");
  // Code 0x10004 is cut to 4, and the value with all bits set becomes -1 in 32 bits, which leaves
  // the block label empty.
  Send(frame, VLM_ADD_MODULE, 0x10004, static_cast<plat::LPARAM>(0xFFFF'FFFF'FFFF'FFFFll));
  EXPECT_EQ(frame.View()->Panel(2)->Block()->text(), "");
}

// The tests that read or write stored positions use this fixture, because the store's file lies
// under its xdgConfig_ directory.
class FrameStoreTest : public plattest::PlatformTest {};

// The position is looked up under the title the frame has when a module is added, so the title has
// to be set first. Each add looks again: the move to 40,40 is undone by the second one.
TEST_F(FrameStoreTest, PositionIsRestoredBeforeEveryAdd) {
  ASSERT_TRUE(WriteWindowPosition("VL500 - #1", 5, 7));
  CMainFrame frame("VL500:1");
  Send(frame, plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>("VL500 - #1"));
  Send(frame, VLM_ADD_MODULE, 64, 1);
  EXPECT_EQ(frame.pos(), QPoint(5, 7));
  frame.move(40, 40);
  Send(frame, VLM_ADD_MODULE, 65, -1);
  EXPECT_EQ(frame.pos(), QPoint(5, 7));
}

TEST_F(FrameStoreTest, MissingOrNonNumberPositionsAreNotRestored) {
  int x = 0, y = 0;
  ReadWindowPosition("none", &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  plat::HKEY key = 0;
  ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kProfileKey, &key), 0);
  // The text "50" is stored with its closing zero, hence 3 bytes. It has the wrong type for a
  // position, so x reads as -1 although the value exists, while the number stored for y is read.
  ASSERT_EQ(plat::RegSetValueEx(key, "WindowPos.T.x", plat::REG_SZ, "50", 3), 0);
  const std::uint32_t fifty = 50;
  ASSERT_EQ(plat::RegSetValueEx(key, "WindowPos.T.y", plat::REG_DWORD, &fifty, 4), 0);
  plat::RegCloseKey(key);
  ReadWindowPosition("T", &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 50);
  // With x at -1 and y at 50 the pair is not restorable. The good half must not be applied by
  // itself, so the window stays at 30,30.
  CMainFrame frame("T");
  frame.move(30, 30);
  Send(frame, VLM_ADD_MODULE, 64, 1);
  EXPECT_EQ(frame.pos(), QPoint(30, 30));
}

TEST_F(FrameStoreTest, TheTitleNamesOneValueWholeOrNone) {
  // A '/' or ':' in a title is part of the value name; a '\' or a control
  // character stores and restores nothing.
  int x = 0, y = 0;
  // Titles up to the longest a frame takes (255 bytes) store their position.
  for (const std::string& title :
       {std::string("Rack a/b:c"), std::string(243, 'l'), std::string(244, 'l'), std::string(kMaxTitleBytes, 'l')}) {
    // The value name adds 12 characters to the title, "WindowPos." before it and ".x" or ".y"
    // after it. Titles of 243 and 244 bytes therefore give names of 255 and 256, one on each side
    // of that length.
    EXPECT_TRUE(WriteWindowPosition(title, 9, 11)) << title.size();
    ReadWindowPosition(title, &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(9, 11)) << title.size();
  }
  for (const char* bad : {"a\\b", "a\tb", "a\nb"}) {
    EXPECT_FALSE(WriteWindowPosition(bad, 9, 9)) << bad;
    ReadWindowPosition(bad, &x, &y);
    EXPECT_EQ(x, -1) << bad;
  }
  ReadWindowPosition("a", &x, &y);
  EXPECT_EQ(x, -1) << "nothing stored under a part of a refused title";
}

// A window that was never shown must leave no entry behind when it closes. A shown one stores its
// position, even under the longest title allowed.
TEST_F(FrameStoreTest, ClosingStoresOnlyAShownWindow) {
  {
    CMainFrame hidden("never shown");
    hidden.close();
  }
  int x = 0, y = 0;
  ReadWindowPosition("never shown", &x, &y);
  EXPECT_EQ(x, -1);
  for (const std::string& title : {std::string("shown"), std::string(kMaxTitleBytes, 'w')}) {
    CMainFrame frame(title);
    bool closed = false;
    frame.closed = [&] { closed = true; };
    Send(frame, plat::WM_SHOWWINDOW, plat::SW_SHOW, 0);
    EXPECT_TRUE(frame.isVisible());
    frame.move(12, 34);
    // The capture has to last until the frame reports that it is closed, since a failure to store
    // is reported on standard error during closing. Empty output means the position was stored
    // without complaint.
    testing::internal::CaptureStderr();
    Send(frame, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << title.size();
    ReadWindowPosition(title, &x, &y);
    // Compared with the frame's own position rather than 12,34, so the test holds wherever the
    // window system really put the window.
    EXPECT_EQ(QPoint(x, y), frame.pos()) << title.size();
  }
}

// A position that cannot be stored is named, with the reason, on standard
// error.
TEST_F(FrameStoreTest, APositionNotStoredIsNamedOnStandardError) {
  // A title the store cannot key, and a store whose file cannot be read.
  const std::string unreadable = xdgConfig_ + "/emu63/registry/local%20appwizard-generated%20applications%5Cvl500.reg";
  // The first round fails because of the backslash in the title, the second because of the store
  // file. Closing must go through in both, as a position that can't be stored may not keep the
  // window open.
  for (const bool badFile : {false, true}) {
    const std::string title = badFile ? "VL500 - #3" : "Rack a\\b";
    if (badFile) {
      std::filesystem::create_directories(xdgConfig_ + "/emu63/registry");
      // Written before the close, at the path the store uses for this key. The reason printed in
      // this round must name that path.
      std::ofstream(unreadable, std::ios::binary | std::ios::trunc) << "not a store\n";
    }
    CMainFrame frame(title);
    bool closed = false;
    frame.closed = [&] { closed = true; };
    Send(frame, plat::WM_SHOWWINDOW, plat::SW_SHOW, 0);
    testing::internal::CaptureStderr();
    Send(frame, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"" + title + "\" was not stored: "), std::string::npos) << said;
    if (badFile) {
      EXPECT_NE(said.find(unreadable), std::string::npos) << said;
    }
  }
}

TEST(FrameTest, TheAboutBoxOpensAfterTheAnswerAndCloseEndsBoth) {
  CMainFrame frame("VL500");
  Configure(frame, {{64, 1}, {6, 2}});
  PanelAt<CBoxPanel>(*frame.View(), 1)->Box(0)->setChecked(true);
  bool closed = false;
  frame.closed = [&] { closed = true; };
  // The low four bits of a system command belong to the system, so the frame has to mask them off
  // before it compares; 0x0F sets them all.
  EXPECT_EQ(Send(frame, plat::WM_SYSCOMMAND, SC_ABOUT | 0x0F, 0), 0);
  EXPECT_EQ(frame.About(), nullptr) << "opened only once the send is answered";
  std::uint32_t readWhileOpen = 0;
  QString version;
  // Queued before the wait below, whose event loop lets both the box and this timer run. A failed
  // assertion in here leaves just the lambda: the close is then never sent and the wait runs its
  // full 10 seconds.
  QTimer::singleShot(50, &frame, [&] {
    ASSERT_NE(frame.About(), nullptr);
    version = frame.About()->VersionLine()->text();
    // The frame must go on answering while the box is open. Box 0 was checked above, so bit 0 is
    // set and the answer is 1.
    readWhileOpen = static_cast<std::uint32_t>(Send(frame, VLM_READ_INPUT, 0x0000, 0));
    frame.About()->grab().save("vl500_about.png");
    // Sent while the box is still open, so closing has to end the box first and then the frame.
    Send(frame, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
  EXPECT_EQ(frame.About(), nullptr);
  EXPECT_EQ(readWhileOpen, 1u);
  EXPECT_EQ(version, "VL500 Version 1.4.100");
}

// ---- Version text ------------------------------------------------------------

class VersionTest : public plattest::PlatformTest {};

// The long form gives three numbers, the short form two and a service release. A last number of 0
// marks a beta, which reads the same in both forms and ignores the data file.
TEST_F(VersionTest, Texts) {
  const std::string dat = configDir_ + "/vl500.dat";
  const std::string none = configDir_ + "/missing.dat";
  {
    // The inner block closes the stream, so the text is on disk before the version code reads it.
    std::ofstream out(dat);
    out << "[Version]\nServiceRelease=SP2\n";
  }
  const FileVersion v1{1, 4, 100, 1}, beta{2, 0, 3, 0};
  EXPECT_EQ(GetVersionString(&v1, dat, true), "1.4.100");
  EXPECT_EQ(GetVersionString(&v1, dat, false), "1.4 SP2");
  // Without a data file the service release falls back to SR1 for this version, whose last number
  // is 1.
  EXPECT_EQ(GetVersionString(&v1, none, false), "1.4 SR1");
  EXPECT_EQ(GetVersionString(&beta, none, true), "2.0.3 Beta");
  EXPECT_EQ(GetVersionString(&beta, dat, false), "2.0.3 Beta");
  EXPECT_EQ(GetVersionString(nullptr, dat, true), "");
  {
    std::ofstream out(dat);
    out << "[Version]\nServiceRelease=" << std::string(200, 'R') << "\n";
  }
  // A service release of 200 characters is cut to its first 63.
  EXPECT_EQ(GetVersionString(&v1, dat, false), "1.4 " + std::string(63, 'R'));
  // The extension is replaced by .dat, or .dat is appended if there is none. A dot in a directory
  // name or at the start of the file name does not begin an extension.
  EXPECT_EQ(VersionDataPath("/opt/bin/vl500"), "/opt/bin/vl500.dat");
  EXPECT_EQ(VersionDataPath("/opt/a.b/vl500.exe"), "/opt/a.b/vl500.dat");
  EXPECT_EQ(VersionDataPath("/opt/a.b/.vl500"), "/opt/a.b/.vl500.dat");
}

// ---- Test hook -----------------------------------------------------------------

TEST(TestHooksTest, CommandsReachOnlyShownEnabledControls) {
  CMainFrame frame("VL500");
  Configure(frame, {{64, 1}, {14, 2}, {1049, 3}});
  TestHooks hooks(&frame, "unused");
  // The command names slot, control and text. Control 1000 is the panel's first field, so 1001 is
  // Field(1). The text must arrive as if typed, which marks the field modified and starts its
  // timer.
  EXPECT_EQ(hooks.Handle("type 1 1001 12,5"), 1);
  auto* field = PanelAt<CAnalogInputPanel>(*frame.View(), 1)->Field(1);
  EXPECT_EQ(field->text(), "12,5");
  EXPECT_TRUE(field->isModified());
  EXPECT_TRUE(field->Timer()->Active());
  const char* refused[] = {
      "type 1 1002 5",   // hidden channel
      "type 1 1004 5",   // no such control on this panel
      "type 2 1009 5",   // a box is not a field
      "type 9 1000 5",   // no such slot
      "type +1 1000 5",  // not a plain number
      "type 1 1000",     // no text separator
      "click 2 1017",    // disabled until written
      "click 2 1009 x",  // trailing word
      "click 1 1000",    // a field is not a box
      "dump x",         "", "unknown",
  };
  for (const char* c : refused) EXPECT_EQ(hooks.Handle(c), 0) << c;
  EXPECT_EQ(hooks.Handle("type 1 1000 "), 1) << "an empty text clears the field";
  EXPECT_EQ(hooks.Handle("click 2 1010"), 1);
  // Control 1009 is the first box, so 1010 is the second and sets bit 1, giving 0x02. For the 1049
  // module the high byte of the address is its slot, 2, whereas a module such as 6 right behind
  // the 64 answers at 0.
  EXPECT_EQ(Send(frame, VLM_READ_INPUT, 0x0200, 0), 0x02);
  const std::string dump = hooks.Dump();
  EXPECT_NE(dump.find("slot 1 code 14 name VL 524-0 | block 2\n"), std::string::npos) << dump;
  // Hidden controls are listed too, with shown 0, although commands to them are refused.
  EXPECT_NE(dump.find("control 1 1002 shown 0 enabled 1 checked 0 text \n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("control 2 1010 shown 1 enabled 1 checked 1 text di2\n"), std::string::npos) << dump;
  // The value is still 0 although the text reads 12,5: typed text does not become the value at
  // once.
  EXPECT_NE(dump.find("field 1 1001 value 0 failure 0 marked 0\n"), std::string::npos) << dump;
}

// ---- Screenshots -------------------------------------------------------------------

// Every text of a panel fits its control; channels the code lacks are hidden.
void ExpectNothingClipped(const CVL500View& view) {
  // Labels are measured whether visible or not, boxes and fields just when the panel shows them.
  // Visibility is asked relative to the panel, so the answer does not depend on the window being
  // on screen.
  for (int slot = 0; slot < view.Count(); ++slot) {
    const CModulePanel* panel = view.Panel(slot);
    for (const QLabel* label : panel->findChildren<QLabel*>())
      EXPECT_LE(label->sizeHint().width(), label->width()) << slot << " " << label->text().toStdString();
    for (const QCheckBox* box : panel->findChildren<QCheckBox*>()) {
      if (!box->isVisibleTo(panel)) continue;
      EXPECT_LE(box->sizeHint().width(), box->width()) << slot;
    }
    for (const QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
      if (!edit->isVisibleTo(panel)) continue;
      // A field's present text may be short, so the long number is measured instead, with 8 pixels
      // to spare.
      EXPECT_LE(edit->fontMetrics().horizontalAdvance("-268435.456") + 8, edit->width()) << slot;
    }
  }
}

TEST(ScreenshotTest, TwoRacks) {
  const int w = PanelSize().width(), h = PanelSize().height();
  CMainFrame node("VL500 - #1");
  Configure(node, {{64, 30}, {4, 101}, {6, 102}, {5, 103}, {65, -1}, {14, 104}, {7, 105}});
  Send(node, VLM_WRITE_OUTPUT, 0x0200, 1500);
  Send(node, VLM_WRITE_OUTPUT, 0x0201, 123456);
  PanelAt<CAnalogInputPanel>(*node.View(), 1)->Field(0)->setText("-268435.456");
  PanelAt<CAnalogInputPanel>(*node.View(), 1)->Field(1)->setText("#12,5");
  PanelAt<CBoxPanel>(*node.View(), 2)->Box(2)->setChecked(true);
  Send(node, VLM_WRITE_OUTPUT, 0x0500, 0x05);
  node.show();
  const QImage rack = node.View()->grab().toImage();
  // Neighbouring panels share one pixel column: each adds its width less one, and the last column
  // adds 1. Seven panels of 100 pixels would make 694, not 700.
  EXPECT_EQ(rack.size(), QSize((w - 1) * 7 + 1, h));
  EXPECT_EQ(node.size(), rack.size());
  ExpectNothingClipped(*node.View());
  rack.save("vl500_rack_node.png");

  CMainFrame card("Modulare Option C");
  // This rack starts without a 64 module, so the 1049 module in slot 1 is written at 0x0100.
  Configure(card, {{65, -1}, {1049, 68}, {65, -1}, {65, -1}});
  Send(card, VLM_WRITE_OUTPUT, 0x0100, 0x05);
  card.show();
  const QImage option = card.View()->grab().toImage();
  EXPECT_EQ(option.size(), QSize((w - 1) * 4 + 1, h));
  ExpectNothingClipped(*card.View());
  // Saved after the checks, which don't stop the test when they fail, so the picture is there to
  // look at in that case as well.
  option.save("vl500_rack_optionc.png");
}

}  // namespace
