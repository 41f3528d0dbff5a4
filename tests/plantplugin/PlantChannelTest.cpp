// A channel's lists, checks and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "plantplugin/LabelCheck.h"
#include "plantplugin/PlantChannel.h"

namespace {

using namespace kvx;

// NaN compares false with everything, so a check for dt <= 0 alone would let it through as a cycle
// time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
[[maybe_unused]] constexpr double kUnused = kInf;

// Each test gets its own channel with English texts and the types unlocked. Tests write to current
// directly, as an edit would; ApplyParam then checks the values, and ApplyChannel hands them to
// the model.
class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory comes first because LoadLanguageLib reads its file from there. A failed load
    // ends SetUp, and GoogleTest then skips the test body.
    SetTextDirectory(KVX_TEXT_DIR);
    ch_ = std::make_unique<CPlantChannel>();
    ASSERT_EQ(ch_->LoadLanguageLib(1), 1);
    ch_->InitChannel(1);
  }
  // Puts the type straight into current and lets ApplyParam find the change, so the result tells
  // whether the type was taken (APPLY_REBUILD) or refused (APPLY_NONE). The model still runs its
  // old type afterwards.
  int SetType(int type) {
    ch_->current->type = type;
    return ch_->ApplyParam(LIST_MODEL);
  }
  // The row of a label in list 0 (first match), -1 when none.
  int Row(const std::string& label, int list = LIST_MODEL) {
    for (int i = 0; i < ch_->ItemCount(list); ++i)
      if (ch_->Item(list, i).label == label) return i;
    return -1;
  }
  PlantParams& P() { return *ch_->current; }
  std::unique_ptr<CPlantChannel> ch_;
};

TEST_F(Channel, DefaultsAreTypeOneWithStartupPara) {
  EXPECT_EQ(P().type, 1);
  EXPECT_EQ(P().type1[0].gain, 1.0);
  EXPECT_EQ(P().type1[1].tu, 12.0);
  EXPECT_EQ(P().type1[1].tg, 600.0);
  EXPECT_EQ(ch_->para.rangeEnd, 1200.0);
  EXPECT_EQ(ch_->para.cycleTime, 0.1);
  // initParams holds what the model was set up with, so InitChannel alone has already set the
  // model up.
  EXPECT_EQ(ch_->model->initParams.type, 1);
  EXPECT_EQ(Row("Offset"), -1);  // no offset row for type 1
  EXPECT_EQ(ch_->Item(LIST_MODEL, 0).label, "Model type");
  EXPECT_EQ(ch_->Item(LIST_MODEL, 1).label, "Type 1: two lags from Tu and Tg");
}

TEST_F(Channel, NewTypeWritesItsDefaultsAndOffset) {
  // 55.0 is neither type's default: reading 20.0 after the change to type 7 and 0.0 after type 3
  // shows that a new type overwrites the offset.
  P().offset = 55.0;
  EXPECT_EQ(SetType(7), APPLY_REBUILD);
  EXPECT_EQ(P().offset, 20.0);
  EXPECT_EQ(P().t7.value[T7_DPHI], 0.15);
  EXPECT_GE(Row("dPhi [l/sek]"), 0);
  EXPECT_EQ(SetType(3), APPLY_REBUILD);
  EXPECT_EQ(P().offset, 0.0);
  EXPECT_EQ(P().tf[0].a[2], 8130.0);
}

TEST_F(Channel, RestrictedChannelOffersAndRunsTypeOneOnly) {
  ch_->InitChannel(0);
  int items = 0;
  for (int i = 0; i < ch_->ItemCount(LIST_MODEL); ++i) items += ch_->Item(LIST_MODEL, i).kind == PARAM_CHOICE_ITEM;
  EXPECT_EQ(items, 1);  // item 62203 alone
  EXPECT_EQ(SetType(5), APPLY_NONE);
  EXPECT_EQ(P().type, 1);
}

TEST_F(Channel, TypeOneClampsTuBeforeTg) {
  // Tu is checked while Tg still has its default, and 100 comes down to 60. Tg is raised only
  // afterwards, and 2000 passes unchanged.
  P().type1[0].tu = 100.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);
  EXPECT_EQ(P().type1[0].tu, 60.0);
  P().type1[0].tg = 2000.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_OK);
  EXPECT_EQ(P().type1[0].tg, 2000.0);
  P().type1[1].gain = 0.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);
  EXPECT_EQ(P().type1[1].gain, 0.001);
}

TEST_F(Channel, TypeTwoOrderAddsTimeConstants) {
  SetType(2);
  P().lag[0].order = 4;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
  EXPECT_EQ(P().lag[0].t[2], 10.0);
  EXPECT_EQ(P().lag[0].t[3], 10.0);
  EXPECT_GE(Row("T4 [s]"), 0);
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);  // nothing changed
  // The lower limit is 1.0. With the default cycle time of 0.1 that keeps dt / T at 0.1 or less,
  // whereas a T well below the cycle time makes the Euler lag diverge.
  P().lag[1].t[0] = 0.5;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);
  EXPECT_EQ(P().lag[1].t[0], 1.0);
}

TEST_F(Channel, TypeThreeNeverDividesByZero) {
  SetType(3);
  TransferFunctionParams& f = P().tf[0];
  f.a[2] = 0.0;  // the highest coefficient
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);
  EXPECT_EQ(f.a[2], 0.001);
  f.order = 4;  // raised: new coefficients 1.0
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
  EXPECT_EQ(f.a[3], 1.0);
  EXPECT_EQ(f.a[4], 1.0);
  f.numOrder = 3;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
  f.order = 2;  // below m: m follows
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
  EXPECT_EQ(f.numOrder, 2);
  // Lowered onto zero coefficients: n drops to the highest non-zero one.
  f.a[1] = 0.0;
  // Both zeros are allowed here since order is still 2 and a[2] stays non-zero; only the highest
  // coefficient must not be zero.
  ch_->ApplyParam(LIST_MODEL);
  f.a[0] = 0.0;
  ch_->ApplyParam(LIST_MODEL);
  // With n = 1 the highest coefficient would be a[1] = 0, so n falls on to 0. a[0] is zero too and
  // is raised to 0.001, and m follows n down to 0.
  f.order = 1;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
  EXPECT_EQ(f.order, 0);
  EXPECT_EQ(f.a[0], 0.001);
  EXPECT_EQ(f.numOrder, 0);
  // The model set up from it stays finite.
  ch_->ApplyChannel(LIST_MODEL);
  ch_->input.input1 = 10.0;
  // A return of 1 each time proves that the model really stepped; a stopped model would hold a
  // finite output as well.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ch_->CycleChannel(), 1);
  EXPECT_TRUE(std::isfinite(ch_->output.processValue));
}

TEST_F(Channel, StateSpaceOrderClearsTheMatrices) {
  for (int type : {5, 6}) {
    SetType(type);
    // Makes sure there is something to clear; without it the zero checks below would pass on
    // matrices that were zero from the start.
    EXPECT_NE(P().ss.a[0], 0.0);
    P().ss.n = 2;
    EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_REBUILD);
    for (double v : P().ss.a) ASSERT_EQ(v, 0.0);
    for (double v : P().ss.c) ASSERT_EQ(v, 0.0);
    EXPECT_GE(Row("Matrix D (1 x 2)"), 0);
  }
}

TEST_F(Channel, TypeSevenDivisorsStayPositive) {
  SetType(7);
  for (int which : {T7_DM, T7_DPHI, T7_DTWE}) {
    // The values corrected in earlier rounds stay at 0.001, so each APPLY_CORRECTED comes from the
    // divisor just set to 0.
    P().t7.value[which] = 0.0;
    EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED) << which;
    EXPECT_EQ(P().t7.value[which], 0.001);
  }
  P().t7.value[T7_DP] = -3.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_OK);
}

TEST_F(Channel, TypeNineLimitsKeepTheModelFinite) {
  SetType(9);
  P().t9.p61 = 0.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_MODEL), APPLY_CORRECTED);
  EXPECT_EQ(P().t9.p61, 0.1);
  // The corner where the model itself diverges: it stops, never outputs
  // inf or NaN, and reports no step.
  P().t9 = {1, 100.0, 1000.0, 100.0, 10.0, 20.0};
  // The extreme values go into current and previous alike and straight on to ApplyChannel, with no
  // ApplyParam between that could limit them.
  ch_->previous->t9 = P().t9;
  ch_->ApplyChannel(LIST_MODEL);
  ch_->input.input1 = 100.0;
  int stepped = 0;
  for (int i = 0; i < 60000; ++i) {
    stepped += ch_->CycleChannel();
    ASSERT_TRUE(std::isfinite(ch_->output.processValue));
    ASSERT_LE(std::fabs(ch_->output.processValue), MODEL_OUTPUT_LIMIT + 2000.0);
  }
  // The checks in the loop would also hold for a model that never diverged. Fewer than 60000 steps
  // shows that the guard did stop it.
  EXPECT_LT(stepped, 60000);
}

TEST_F(Channel, TypeNineShowsAndFiresThePulse) {
  EXPECT_EQ(Row("Pulse", LIST_DISTURB), -1);
  SetType(9);
  ch_->ApplyChannel(LIST_MODEL);
  ASSERT_GE(Row("Pulse", LIST_DISTURB), 0);
  EXPECT_EQ(ch_->Item(LIST_DISTURB, Row("Pulse", LIST_DISTURB) - 1).kind, PARAM_TIMER);
  ch_->type9Params->pulseArmed = 1;
  ch_->ApplyChannel(LIST_DISTURB);
  ch_->CycleChannel();
  // The row points at the live timer: 9.9 is the 10 s pulse less one cycle of 0.1 s.
  EXPECT_NEAR(*ch_->Item(LIST_DISTURB, Row("Pulse time left [s]", LIST_DISTURB)).number, 9.9, 1e-9);
}

TEST_F(Channel, DisturbanceLimits) {
  ch_->disturbParams->period = 5000.0;
  ch_->disturbParams->amplitude = -2000.0;
  EXPECT_EQ(ch_->ApplyParam(LIST_DISTURB), APPLY_CORRECTED);
  EXPECT_EQ(ch_->disturbParams->period, 1000.0);
  EXPECT_EQ(ch_->disturbParams->amplitude, -1000.0);
  EXPECT_EQ(ch_->ApplyParam(LIST_DISTURB), APPLY_OK);
}

TEST_F(Channel, EditsReachTheModelOnlyThroughApply) {
  SetType(2);
  ch_->ApplyChannel(LIST_MODEL);
  P().lag[0].gain = 3.0;
  ch_->ApplyParam(LIST_MODEL);
  EXPECT_EQ(ch_->model->params.lag[0].gain, 12.0);
  ch_->TakeModelValues(LIST_MODEL);
  EXPECT_EQ(P().lag[0].gain, 12.0);
  P().lag[0].gain = 3.0;
  ch_->ApplyParam(LIST_MODEL);
  ch_->ApplyChannel(LIST_MODEL);
  EXPECT_EQ(ch_->model->initParams.lag[0].gain, 3.0);
}

TEST_F(Channel, CopyTakesTheSourceTypeAndValues) {
  CPlantChannel source;
  source.InitChannel(1);
  source.current->type = 4;
  // Applied before the gain is set: a new type writes its defaults and would overwrite a -7.0
  // entered earlier.
  source.ApplyParam(LIST_MODEL);
  source.current->df[1].gain = -7.0;
  source.ApplyParam(LIST_MODEL);
  ch_->CopyChannelParams(source, LIST_MODEL);
  EXPECT_EQ(P().type, 4);
  EXPECT_EQ(P().df[1].gain, -7.0);
}

TEST_F(Channel, BadCycleTimeStepsNothing) {
  ch_->input.input1 = 10.0;
  ch_->CycleChannel();
  const KvxOutput before = ch_->output;
  for (double dt : {-1.0, 0.0, kNaN}) {
    ch_->para.cycleTime = dt;
    EXPECT_EQ(ch_->CycleChannel(), 0);
    EXPECT_EQ(ch_->output.processValue, before.processValue);
    // A good new cycle time sets the model up again; a bad one must not get that far, so the last
    // valid 0.1 stays.
    EXPECT_EQ(ch_->model->initParams.cycleTime, 0.1);
  }
}

// The labels are stored key names: pinned here for every language, and
// every list shape keeps the rules.
TEST(Texts, FilesMatchTheTableAndKeepTheLabelRules) {
  SetTextDirectory(KVX_TEXT_DIR);
  // A table that cannot be opened ends the loop at once and is caught by the count of 76 below.
  std::ifstream table(KVX_TEXT_TABLE);
  std::map<int, std::string> want[3];
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::string id, g, e, f;
    std::getline(ss, id, '|');
    std::getline(ss, g, '|');
    std::getline(ss, e, '|');
    std::getline(ss, f, '|');
    // The column order matches the language numbers: 0 German, 1 English, 2 French.
    want[0][std::stoi(id)] = g;
    want[1][std::stoi(id)] = e;
    want[2][std::stoi(id)] = f;
  }
  ASSERT_EQ(want[0].size(), 76u);
  for (int l = 0; l < 3; ++l) {
    auto texts = LoadPlantTexts(l);
    ASSERT_TRUE(texts) << l;
    for (const auto& [id, text] : want[l]) EXPECT_EQ(texts->Get(id), text) << id;
    CPlantChannel ch;
    ASSERT_EQ(ch.LoadLanguageLib(l), 1);
    EXPECT_EQ(CheckAllLabels(ch), "");
  }
  // Released names: a change here breaks every stored scheme.
  auto de = LoadPlantTexts(0);
  EXPECT_EQ(de->Get(62200), "Modelltyp");
  EXPECT_EQ(de->Get(62201), "Heizen");
  EXPECT_EQ(de->Get(62230), "Tu [s]");
  EXPECT_EQ(FormatText(de->Get(62249), 4, 4), "Matrix A (4 x 4)");
  EXPECT_EQ(LoadPlantTexts(2)->Get(62212), "Décalage");
}

TEST(Texts, LoaderRefusesAnyBadLine) {
  const char* bad[] = {
      "62200=ok\n\n",        // empty line
      "62200 =x\n",          // not id=text
      "61999=x\n",           // unknown id
      "62246=x\n",           // the unused id
      "62200=a\n62200=b\n",  // twice
      "62234=T\n",           // missing %i
      "62249=A %i\n",        // one %i of two
      "62200=%i\n",          // %i where none belongs
      "62200=\xC3\x28\n",    // not UTF-8
      "62200=a\r\n",         // control character
      "62230=Tu\\..\\x\n",   // a key separator in a stored name (found by fuzzing)
  };
  for (const char* text : bad) {
    PlantTexts t;
    std::string why;
    EXPECT_FALSE(t.Parse(text, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
  PlantTexts t;
  // Also accepts a null reason pointer and a last line without a newline. 255 characters still
  // pass as a text, 256 are refused.
  EXPECT_TRUE(t.Parse("62234=T%i\n62249=A %i x %i\n62200=" + std::string(255, 'x'), nullptr));
  EXPECT_FALSE(t.Parse("62200=" + std::string(256, 'x'), nullptr));
  EXPECT_EQ(t.Get(62234), "T%i");  // a failed parse keeps the table
}

TEST(Texts, FailedLoadKeepsTheChannelsTexts) {
  SetTextDirectory(KVX_TEXT_DIR);
  CPlantChannel ch;
  ASSERT_EQ(ch.LoadLanguageLib(2), 1);
  EXPECT_EQ(ch.LoadLanguageLib(3), 0);  // no Danish file
  EXPECT_EQ(ch.LoadLanguageLib(10), 0);
  EXPECT_EQ(ch.LoadLanguageLib(-1), 0);
  // name1 is filled from the texts here, after the failed loads, so a French name shows that
  // language 2 is still in place.
  ch.InitChannel(1);
  EXPECT_EQ(ch.name1, "Chauffage");
}

}  // namespace
