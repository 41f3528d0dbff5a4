// The rack view and its panels in-process: adding modules, reading inputs,
// writing outputs, and the input field's edit timer and text rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include "RemoteIoTestSupport.h"
#include "remoteio/InputText.h"

using namespace vl500;
using vl500test::AddModules;
using vl500test::ManualTimer;
using vl500test::PanelAt;
using vl500test::UseManualTimer;

namespace {

// A rack as a coupler node: head 30, "VL 521-0" 101, "VL 542" 102.
class RackTest : public ::testing::Test {
 protected:
  // The modules take slots 0, 1 and 2 in the order listed. With head code 64 in slot 0, the index
  // in an address counts from the slot after it, so index 0 is slot 1 and index 1 is slot 2.
  void SetUp() override { AddModules(view, {{64, 30}, {4, 101}, {6, 102}}); }
  // PanelAt casts dynamically and gives null when the slot holds another kind of panel. The result
  // is used unchecked, so slot must hold an analog input, which in this rack is slot 1.
  CInputEdit* Field(int slot, int n) { return PanelAt<CAnalogInputPanel>(view, slot)->Field(n); }
  // Types into a field as a user and lets its timer fire.
  void TypeAndTake(CInputEdit* field, const QString& text) {
    // The field gets a new timer on each call and owns it; the raw pointer is only borrowed. A
    // pointer from an earlier UseManualTimer on the same field must not be used after this.
    ManualTimer* timer = UseManualTimer(field);
    field->selectAll();
    QTest::keyClicks(field, text);
    // An empty string sends no keys at all, so the selected old text would stay. Delete removes
    // the selection as a user's edit.
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
    // Fire does nothing on a timer that was not started, so a field that ignored the keys keeps
    // its old value and the caller's next read shows it.
    timer->Fire();
  }
  CVL500View view;
};

TEST_F(RackTest, ReadsAddressTheSlotAfterTheHead) {
  // The high byte of an address is the index and the low byte the channel, both from 0. Values are
  // read in thousandths, so 2,5 gives 2500.
  TypeAndTake(Field(1, 1), "2,5");
  EXPECT_EQ(view.OnReadInput(0x0001), 2500u);  // index 0 = slot 1, channel 2
  EXPECT_EQ(view.OnReadInput(0x0000), 0u);     // channel 1 untouched
  // Box n is bit n of the pattern: box 2 alone gives 0x04. The module sits in slot 2, hence index
  // 1 in the address.
  PanelAt<CBoxPanel>(view, 2)->Box(2)->setChecked(true);
  EXPECT_EQ(view.OnReadInput(0x0100), 0x04u);
  EXPECT_EQ(view.OnReadInput(0x0103), 0x04u);  // a digital module takes the whole pattern
}

TEST_F(RackTest, ReadsOutsideInputsAreZero) {
  // These two take slots 3 and 4, so indexes 2 and 3 exist without being inputs, and index 4 is
  // the first past the five modules.
  AddModules(view, {{5, 103}, {65, -1}});
  // Both inputs are given non-zero values, so an address wrongly led to one of them could not pass
  // as zero.
  TypeAndTake(Field(1, 0), "9");
  PanelAt<CBoxPanel>(view, 2)->Box(0)->setChecked(true);
  const std::uint64_t requests[] = {
      0x0900,   // index 9
      0x0004,   // channel 4
      0x0200,   // an analog output
      0x0300,   // the empty slot
      0x0400,   // beyond count
      0x10900,  // bits above 16 do not bring index 9 back into range
  };
  for (std::uint64_t w : requests) EXPECT_EQ(view.OnReadInput(w), 0u) << std::hex << w;
  EXPECT_EQ(view.OnReadInput(0x10000), 9000u);  // only the low 16 bits address
}

TEST(RackAddTest, UnknownCodesAddNothingAndTheNextModuleTakesTheSlot) {
  CVL500View view;
  // Code 3 is refused without using up a slot. 0x10004 loses its bit 16 and counts as code 4, so
  // it lands in slot 1 with block 8.
  AddModules(view, {{64, 1}, {3, 7}, {0x10004, 8}});
  // An assertion that stops the test, because the lines below use slot 1 and must not run if it
  // was not filled.
  ASSERT_EQ(view.Count(), 2);
  EXPECT_EQ(view.Code(1), 4);
  EXPECT_EQ(view.Panel(1)->Name()->text(), "VL 521-0");
  EXPECT_EQ(view.Panel(1)->Block()->text(), "8");
  EXPECT_EQ(view.Panel(0)->Name()->text(), "VL 501");
  EXPECT_EQ(view.Panel(0)->Block()->text(), "1");
}

TEST(RackAddTest, AnOptionCCodeMakesIndexesAddressSlotsDirectly) {
  CVL500View view;
  AddModules(view, {{1049, 68}, {1046, 69}});
  // With code 1049 in slot 0 there is no offset for a head: index 0 is this very slot, and input 1
  // shows as bit 1, 0x02.
  PanelAt<CDidoPanel>(view, 0)->In(1)->setChecked(true);
  EXPECT_EQ(view.OnReadInput(0x0000), 0x02u);
  EXPECT_EQ(view.Panel(1)->Name()->text(), "TC_INP");
}

TEST(RackAddTest, TheEleventhModuleChangesNothing) {
  CVL500View view;
  for (int i = 0; i < 10; ++i) view.OnAddModule(65, -1);
  const QSize full = view.size();
  const int w = PanelSize().width();
  // Neighbouring panels overlap by one pixel, so each module adds w - 1 and the last needs one
  // more. With w = 50 the tenth panel starts at 441 and ends at 491, which is 49 * 10 + 1.
  EXPECT_EQ(full, QSize((w - 1) * 10 + 1, PanelSize().height()));
  view.OnAddModule(4, 5);
  EXPECT_EQ(view.Count(), 10);
  EXPECT_EQ(view.size(), full);
  // Counting the child widgets as well shows that the refused module left no stray panel behind in
  // the view.
  EXPECT_EQ(view.children().size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(view.Panel(i)->pos(), QPoint(i * (w - 1), 0)) << i;
}

TEST(RackAddTest, ChannelsBeyondTheCodesCountAreHidden) {
  CVL500View view;
  // Code 14 has two channels on a panel with four fields, and code 7 uses four of its boxes. The
  // block of -1 stands for no number and shows as empty text.
  AddModules(view, {{14, -1}, {7, 12}, {4, 13}, {1047, 1}});
  auto* two = PanelAt<CAnalogInputPanel>(view, 0);
  // The view is never shown, so isVisible would be false for every field. isVisibleTo asks whether
  // the field would appear once its panel does.
  EXPECT_TRUE(two->Field(1)->isVisibleTo(two));
  EXPECT_FALSE(two->Field(2)->isVisibleTo(two));
  EXPECT_FALSE(two->Field(3)->isVisibleTo(two));
  EXPECT_EQ(two->Block()->text(), "");
  auto* boxes = PanelAt<CBoxPanel>(view, 1);
  EXPECT_TRUE(boxes->Box(3)->isVisibleTo(boxes));
  EXPECT_FALSE(boxes->Box(4)->isVisibleTo(boxes));
  auto* four = PanelAt<CAnalogInputPanel>(view, 2);
  EXPECT_TRUE(four->Field(3)->isVisibleTo(four));
  auto* out = PanelAt<CAnalogOutputPanel>(view, 3);
  EXPECT_FALSE(out->Field(2)->isVisibleTo(out));
}

// ---- Input text ------------------------------------------------------------

struct TextCase {
  const char* text;
  // The value in thousandths with bits 28 to 30 cleared for flags and the sign kept in bit 31:
  // -1500 is 0xFFFFFA24 and reads 0x8FFFFA24. A leading f sets 0x40000000 in place of a number, a
  // leading # adds 0x20000000.
  std::uint32_t word;
};

// Each text typed, taken by the timer and read as the simulator reads it.
TEST_F(RackTest, TypedTextsReadAsTheirWords) {
  const TextCase cases[] = {
      {"1,5", 1500},
      {"1.5", 1500},
      {" 2.5 ", 2500},
      {"f", 0x40000000},
      {"F12", 0x40000000},
      {"#7", 0x20001B58},
      {"#12,5", 12500 | 0x20000000},
      {"-1.5", 0x8FFFFA24},
      {"12.3456", 12346},
      {".5", 500},
      {"5.", 5000},
      {"12abc", 12000},
      {"", 0},
      {"abc", 0},
      // Only decimal numbers: no infinity, not-a-number or hexadecimal.
      {"inf", 0},
      {"nan", 0},
      {"-inf", 0},
      {"0x10", 0},
      // Held to the 29-bit range instead of wrapping into a wrong value.
      {"300000", 0x0FFFFFFF},
      {"268435.455", 0x0FFFFFFF},
      {"-300000", 0x80000000},
      {"-268435.456", 0x80000000},
      {"#300000", 0x0FFFFFFF | 0x20000000},
      // Beyond a 32-bit float: saturated, never infinite.
      {"1e39", 0x0FFFFFFF},
      {"-1e400", 0x80000000},
      {"1e-400", 0},
  };
  // One field serves all cases in turn, so a flag left over from the text before would show: "#7"
  // follows "F12" and must read without the 0x40000000 bit.
  CInputEdit* field = Field(1, 0);
  for (const TextCase& c : cases) {
    TypeAndTake(field, QString::fromUtf8(c.text));
    EXPECT_EQ(view.OnReadInput(0x0000), c.word) << '"' << c.text << '"';
    EXPECT_EQ(field->text(), QString::fromUtf8(c.text)) << "the text stays as typed";
  }
}

TEST(InputTextTest, SaturatesToAFiniteFloat) {
  // FLT_MAX is about 3.4e38, so 1e39 does not fit a float and is held to the largest finite one of
  // the same sign.
  EXPECT_EQ(ReadInputText("1e39").value, FLT_MAX);
  EXPECT_EQ(ReadInputText("-1e39").value, -FLT_MAX);
  // A mark with no number behind it is still a mark, with the value 0, and is not taken for a
  // failure.
  EXPECT_FALSE(ReadInputText("#").failure);
  EXPECT_TRUE(ReadInputText("#").marked);
  EXPECT_EQ(ReadInputText("#").value, 0.0f);
}

// ---- Edit timer --------------------------------------------------------------

TEST_F(RackTest, AValueIsTakenOnlyWhenTheTimerFiresAfterTheLastKey) {
  CInputEdit* field = Field(1, 0);
  ManualTimer* timer = UseManualTimer(field);
  // Three keys are typed but nothing is taken yet, so the read below still gives 0 although the
  // field already shows 1,5.
  QTest::keyClicks(field, "1,5");
  EXPECT_TRUE(timer->Active());
  EXPECT_EQ(timer->lastDelay, 1000);
  EXPECT_EQ(view.OnReadInput(0x0000), 0u);
  timer->Fire();
  EXPECT_EQ(view.OnReadInput(0x0000), 1500u);

  // A key before the firing restarts the timer: the old value reads until
  // that firing, the new one after it.
  QTest::keyClick(field, Qt::Key_Backspace);
  // Counted after the Backspace, which left "1," in the field, so a higher count can only come
  // from the 7. The text is then "1,7" and reads 1700.
  const int starts = timer->starts;
  QTest::keyClick(field, '7');
  EXPECT_GT(timer->starts, starts);
  EXPECT_EQ(view.OnReadInput(0x0000), 1500u);
  timer->Fire();
  EXPECT_EQ(view.OnReadInput(0x0000), 1700u);
  // Taking the value must not start the timer again, or the field would keep firing with no one
  // typing.
  EXPECT_FALSE(timer->Active());
}

TEST_F(RackTest, AnUnmodifiedTextIsNotTakenAgain) {
  CInputEdit* field = Field(1, 0);
  ManualTimer* timer = UseManualTimer(field);
  QTest::keyClicks(field, "4");
  timer->Fire();
  // Set past the text, so that taking the "4" again would overwrite it and be noticed. It survives
  // whether the arrow key starts no timer or the firing finds the text unmodified.
  field->value = 9.0f;  // as if changed since; an arrow key modifies nothing
  QTest::keyClick(field, Qt::Key_Left);
  timer->Fire();
  EXPECT_EQ(field->value, 9.0f);
}

TEST_F(RackTest, EditsMadeWithTheMouseStartTheTimer) {
  CInputEdit* field = Field(1, 0);
  ManualTimer* timer = UseManualTimer(field);
  QApplication::clipboard()->setText("3,25");
  // Qt hands the menu to the caller, who must delete it. Its Paste action changes the text with no
  // key event, so a timer started from key presses alone would miss it.
  std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
  QAction* paste = nullptr;
  // Searched by part of the text, since Qt's label also carries a mnemonic sign and may carry the
  // shortcut.
  for (QAction* action : menu->actions())
    if (action->text().contains("Paste")) paste = action;
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  ASSERT_TRUE(timer->Active()) << "a paste from the context menu starts the timer";
  timer->Fire();
  EXPECT_EQ(view.OnReadInput(0x0000), 3250u);

  // Undo takes back the paste and leaves the field empty, which reads as 0.
  field->undo();
  ASSERT_TRUE(timer->Active()) << "an undo starts the timer";
  timer->Fire();
  EXPECT_EQ(view.OnReadInput(0x0000), 0u);

  field->setText("8");
  // setText clears the modified flag, so it is set by hand to look like a user's edit. The timer
  // is then stopped, so that only the cut can make it active.
  field->setModified(true);
  timer->Stop();
  field->selectAll();
  field->cut();
  ASSERT_TRUE(timer->Active()) << "a cut starts the timer";
  timer->Fire();
  EXPECT_EQ(field->text(), "");
}

TEST_F(RackTest, EnterAndEscapeChangeNothing) {
  // A child of a hidden window never counts as visible, so without this the check after the keys
  // would fail whatever they did.
  view.show();
  CInputEdit* field = Field(1, 0);
  ManualTimer* timer = UseManualTimer(field);
  QTest::keyClicks(field, "#6");
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(view.Panel(1)->isVisible());
  EXPECT_EQ(field->text(), "#6");
  // The timer from the typing must still be running after both keys; had one of them stopped it,
  // Fire would do nothing and the read would give 0.
  timer->Fire();
  EXPECT_EQ(view.OnReadInput(0x0000), 6000u | VL_VALUE_MARKED);
}

TEST(EditTimerTest, TheRealTimerFiresOnce) {
  CVL500View view;
  AddModules(view, {{1046, 1}});
  CInputEdit* field = PanelAt<CAnalogInputPanel>(view, 0)->Field(0);
  // Set before typing, so that the start caused by the key uses the short delay instead of the
  // usual 1000 ms.
  field->delay = 10;
  QTest::keyClicks(field, "4");
  ASSERT_TRUE(field->Timer()->Active());
  // The wait runs the event loop, without which a real timer cannot expire. The 5000 ms are only
  // an upper bound.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !field->Timer()->Active(); }, 5000));
  EXPECT_EQ(view.OnReadInput(0x0000), 4000u);
}

// ---- Writes ------------------------------------------------------------------

TEST(RackWriteTest, AnalogOutputsShowTheirValue) {
  CVL500View view;
  AddModules(view, {{64, 1}, {5, 2}});
  QLineEdit* field = PanelAt<CAnalogOutputPanel>(view, 1)->Field(1);
  // Values are in thousandths and lose decimals as they grow: 1.5 shows two, 123.456 one,
  // -268435.456 none. 7 is 0.007 and rounds up to 0.01.
  const std::pair<std::int64_t, const char*> cases[] = {{1500, "1.50"}, {123456, "123.5"},       {-2500, "-2.50"},
                                                        {0, "0.00"},    {-268435456, "-268435"}, {7, "0.01"}};
  for (const auto& [value, text] : cases) {
    view.OnWriteOutput(0x0001, value);
    EXPECT_EQ(field->text(), text) << value;
  }
  // The same text again leaves cursor and selection alone.
  view.OnWriteOutput(0x0001, 1500);
  // Selects two characters from position 1 of "1.50", which is ".5". Setting the text anew, even
  // to the same string, would drop the selection.
  field->setSelection(1, 2);
  view.OnWriteOutput(0x0001, 1500);
  EXPECT_EQ(field->selectionStart(), 1);
  EXPECT_EQ(field->selectedText(), ".5");
  // Writes to an input or beyond the rack change nothing.
  view.OnWriteOutput(0x0100, 1500);
  view.OnWriteOutput(0x0004, 2500);
  EXPECT_EQ(field->text(), "1.50");
}

TEST(RackWriteTest, DigitalOutputsTakeTheWholePattern) {
  CVL500View view;
  AddModules(view, {{64, 1}, {1, 2}});
  view.OnWriteOutput(0x0000, 0xA5);
  auto* panel = PanelAt<CBoxPanel>(view, 1);
  // 0xA5 is 1010 0101, bits 0, 2, 5 and 7. The loop below looks only at those boxes; this
  // comparison also covers the ones that must stay clear.
  EXPECT_EQ(panel->Pattern(), 0xA5u);
  for (int n : {0, 2, 5, 7}) EXPECT_TRUE(panel->Box(n)->isChecked()) << n;
  EXPECT_EQ(view.OnReadInput(0x0000), 0u) << "an output reads nothing";
}

TEST(RackWriteTest, DidoChannelsTurnIntoOutputsByWrite) {
  CVL500View view;
  AddModules(view, {{1049, 68}});
  auto* dido = PanelAt<CDidoPanel>(view, 0);
  EXPECT_FALSE(dido->Out(0)->isEnabled()) << "both channels start as inputs";
  // Ticked first, so that the write has something to clear when the channel stops being an input.
  dido->In(0)->setChecked(true);
  // Bits 0 and 2 are set. Afterwards channel 0 is an output that is on, while channel 1 is still
  // an input and its output box stays off.
  view.OnWriteOutput(0x0000, 0x05);
  EXPECT_FALSE(dido->In(0)->isEnabled());
  EXPECT_FALSE(dido->In(0)->isChecked());
  EXPECT_TRUE(dido->Out(0)->isEnabled());
  EXPECT_TRUE(dido->Out(0)->isChecked());
  EXPECT_TRUE(dido->In(1)->isEnabled());
  EXPECT_FALSE(dido->Out(1)->isEnabled());
  EXPECT_FALSE(dido->Out(1)->isChecked());
  view.show();
  // A check box reacts only over its indicator and label, so the click goes near the left edge at
  // half height instead of the widget's centre.
  QTest::mouseClick(dido->In(1), Qt::LeftButton, {}, QPoint(8, dido->In(1)->height() / 2));
  // Only input 1 counts. Channel 0 adds nothing, though its output box is ticked.
  EXPECT_EQ(view.OnReadInput(0x0000), 0x02u);
}

}  // namespace
