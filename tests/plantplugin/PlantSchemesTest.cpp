// Schemes in the profile: paths, round trips per type and list, the checks
// of stored values, and the schemes KvxCreate starts from.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LinkTestSupport.h"
#include "plantplugin/Plant.h"
#include "plantplugin/PlantChannel.h"
#include "plantplugin/PlantSchemes.h"
#include "toolkit/AppProfile.h"
#include "toolkit/ArcStore.h"
#include "toolkit/StoreBackends.h"
#include "toolkit/StringX.h"

namespace {

using namespace kvx;

// Fixture for the scheme tests. PlatformTest::SetUp runs first because it points the configuration
// directories at temporary ones; the registry calls after it then work on a profile of this test
// alone.
class Schemes : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetTextDirectory(KVX_TEXT_DIR);
    KvxSetRegistry("Norvik GmbH", "Test");
    ch_ = NewChannel(1);
  }
  // Tests call this again to read back what another channel stored, so the values compared must
  // have come through the profile and not from memory. The language matters as well, because the
  // row texts are part of the stored keys.
  static std::unique_ptr<CPlantChannel> NewChannel(int language) {
    auto ch = std::make_unique<CPlantChannel>();
    ch->LoadLanguageLib(language);
    ch->InitChannel(1);
    return ch;
  }
  // The model runs `type` with its defaults.
  static void RunType(CPlantChannel& ch, int type) {
    ch.current->type = type;
    ch.ApplyParam(LIST_MODEL);
    ch.ApplyChannel(LIST_MODEL);
  }
  static std::string T(const CPlantChannel& ch, int id) { return ch.Texts()->Get(id); }
  // Every stored row of a list as "section path/label" -> value text.
  static std::map<std::string, std::string> Values(CPlantChannel& ch, int list) {
    // A caption with a label opens a section and one without a label closes it; marks keeps the
    // path length from before each opening. For example "\A" (mark 0) becomes "\A\B" (mark 2), and
    // the next empty caption cuts the path back to 2 characters, "\A". An empty caption with no
    // section open is ignored.
    std::map<std::string, std::string> out;
    std::string path;
    std::vector<std::size_t> marks;
    for (int i = 0; i < ch.ItemCount(list); ++i) {
      const ParamDesc& d = ch.Item(list, i);
      if (d.kind == PARAM_CAPTION && !d.label.empty()) {
        marks.push_back(path.size());
        path += "\\" + d.label;
      } else if (d.kind == PARAM_CAPTION && !marks.empty()) {
        path.resize(marks.back());
        marks.pop_back();
      } else if (d.kind == PARAM_CHECK || d.kind == PARAM_CHOICE) {
        out[path + "/" + d.label] = std::to_string(*d.intValue);
      } else if (d.kind == PARAM_NUMBER) {
        out[path + "/" + d.label] = toolkit::FormatG(*d.number, 16);  // the stored precision;
      }
    }
    return out;
  }
  // Gives every editable number of list 0 a value of its own that the
  // type's checks keep.
  static void Perturb(CPlantChannel& ch) {
    // A value of 10 in row 4 becomes 12.5 + 0.5 + 0.04 = 13.04. The share from the row index keeps
    // rows with equal defaults apart, so values swapped between rows would be noticed, and the
    // constant moves a 0 away from 0.
    for (int i = 0; i < ch.ItemCount(LIST_MODEL); ++i) {
      const ParamDesc d = ch.Item(LIST_MODEL, i);
      if (d.kind != PARAM_NUMBER) continue;
      *d.number = *d.number * 1.25 + 0.5 + 0.01 * i;
      // Applied after each single change, so the type's checks meet one new value at a time.
      ch.ApplyParam(LIST_MODEL);
    }
  }
  std::unique_ptr<CPlantChannel> ch_;
};

// Channel indexes count from 0 while the key counts from 1 in two digits: 31 gives Channel.32. A
// null scheme name stands for (Standard).
TEST_F(Schemes, PathsAndTheLastScheme) {
  EXPECT_EQ(ChannelProfilePath("K", 0, LIST_DISTURB), "Settings\\KalvexDisturb\\K\\Channel.01");
  EXPECT_EQ(ChannelProfilePath("K", 31, LIST_MODEL), "Settings\\Kalvex\\K\\Channel.32");
  EXPECT_EQ(ChannelProfilePath(nullptr, 0, LIST_MODEL), "Settings\\Kalvex\\(Standard)\\Channel.01");
  // An empty name, or one with a backslash, which would open a further key level, reads back as
  // (Standard). The name in brackets, (Previous), is kept.
  const struct {
    const char* stored;
    const char* last;
  } cases[] = {{"Mine", "Mine"}, {"", "(Standard)"}, {"a\\b", "(Standard)"}, {"(Previous)", "(Previous)"}};
  for (const auto& c : cases) {
    ASSERT_EQ(SetLastScheme(LIST_MODEL, c.stored), 1);
    EXPECT_EQ(LastScheme(LIST_MODEL), c.last) << c.stored;
  }
  // Only the model list was written above; each list remembers its own last scheme.
  EXPECT_EQ(LastScheme(LIST_DISTURB), "(Standard)");
}

// Dots, backslashes and a bracket at the start become '_', and blanks at both ends go. A bracket
// further in stays, since only a leading one looks like (Standard) or (Previous).
TEST_F(Schemes, NamesAreMadeFitForAKey) {
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {{"a.b", "a_b"}, {"(x", "_x"}, {"  ", ""}, {"a\\b", "a_b"}, {"  Oven 2 ", "Oven 2"}, {"x(y)", "x(y)"}};
  for (const auto& c : cases) EXPECT_EQ(CleanSchemeName(c.typed), c.name) << c.typed;
}

TEST_F(Schemes, EveryTypeAndTheDisturbanceReadBackAsStored) {
  for (int type = 1; type <= MODEL_TYPE_COUNT; ++type) {
    ch_->InitChannel(1);
    ch_->current->type = type;
    ch_->ApplyParam(LIST_MODEL);
    Perturb(*ch_);
    // Taken after the checks have run on the changed numbers, so it holds what the channel really
    // kept.
    const std::map<std::string, std::string> stored = Values(*ch_, LIST_MODEL);
    ASSERT_EQ(ch_->SaveChannelProfile("S", 0, LIST_MODEL), 1);

    // Key paths are unique without case: every row has its own value.
    toolkit::CArcStore store;
    // Counts the stored items over all sections and compares them with the value rows of the list.
    // If two rows shared a key, the later write would replace the earlier one and the item count
    // would fall short.
    ASSERT_EQ(store.LoadFromProfile(0, ChannelProfilePath("S", 0, LIST_MODEL)), 1);
    std::size_t items = 0;
    for (std::size_t s = 0; s < store.SectionCount(); ++s) {
      store.SelectSection(store.SectionPath(s));
      items += store.Current()->ItemCount();
    }
    int rows = 0;
    for (int i = 0; i < ch_->ItemCount(LIST_MODEL); ++i) {
      const int kind = ch_->Item(LIST_MODEL, i).kind;
      rows += kind == PARAM_CHECK || kind == PARAM_CHOICE || kind == PARAM_NUMBER;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(rows)) << type;

    auto fresh = NewChannel(1);  // type 1: reading the type rebuilds the rows
    ASSERT_EQ(fresh->LoadChannelProfile("S", 0, LIST_MODEL), 1);
    EXPECT_EQ(fresh->current->type, type);
    EXPECT_EQ(Values(*fresh, LIST_MODEL), stored) << type;
    // Every pass uses the scheme name "S". Without this, rows left from the previous type would be
    // counted in the next pass.
    toolkit::DeleteRegTree(plat::HKEY_CURRENT_USER, toolkit::ProfileSectionPath("Settings").c_str());
  }
  // The disturbance list of a type-9 channel, pulse rows included.
  RunType(*ch_, 9);
  *ch_->disturbParams = DisturbParams{1, 30.0, 2.5, 1, 2};
  *ch_->type9Params = Type9Params{55.0, 7.0, 1};
  ASSERT_EQ(ch_->SaveChannelProfile("D", 2, LIST_DISTURB), 1);
  auto fresh = NewChannel(1);
  // The reading channel is put on type 9 before the load, so that its disturbance list has the
  // pulse rows to receive the stored values.
  RunType(*fresh, 9);
  ASSERT_EQ(fresh->LoadChannelProfile("D", 2, LIST_DISTURB), 1);
  EXPECT_EQ(Values(*fresh, LIST_DISTURB), Values(*ch_, LIST_DISTURB));
  // Checked against the numbers themselves as well, because two channels with the same wrong value
  // would pass the comparison above.
  EXPECT_EQ(fresh->type9Params->pulseHeight, 55.0);
  EXPECT_EQ(fresh->disturbParams->shape, 2);
  // Another channel of the same scheme holds nothing.
  EXPECT_EQ(fresh->LoadChannelProfile("D", 0, LIST_DISTURB), 0);
}

TEST_F(Schemes, ValuesAreAppliedInListOrder) {
  // Tu is read first and clamped to a tenth of the Tg in place, then Tg.
  const std::string section = "Settings\\Kalvex\\S\\Channel.01\\Values\\" + T(*ch_, 62201);
  // Written straight to the profile, because a channel would already have clamped the pair before
  // saving it.
  toolkit::WriteProfileString(section.c_str(), T(*ch_, 62230).c_str(), "100");
  toolkit::WriteProfileString(section.c_str(), T(*ch_, 62231).c_str(), "2000");
  ASSERT_EQ(ch_->LoadChannelProfile("S", 0, LIST_MODEL), 1);
  // 60 is a tenth of the 600 in place when Tu is read. Were Tg applied first, the limit would be
  // 200 and the stored 100 would survive.
  EXPECT_EQ(ch_->current->type1[0].tu, 60.0);
  EXPECT_EQ(ch_->current->type1[0].tg, 2000.0);
}

TEST_F(Schemes, ASchemeReadsBackOnlyInItsLanguage) {
  auto german = NewChannel(0);
  german->current->type = 3;
  german->ApplyParam(LIST_MODEL);
  ASSERT_EQ(german->SaveChannelProfile("G", 0, LIST_MODEL), 1);
  // Changes the channel before the snapshot, so the comparison below also covers a value set after
  // the channel was built.
  ch_->current->type1[0].gain = 2.0;
  ch_->ApplyParam(LIST_MODEL);
  const auto before = Values(*ch_, LIST_MODEL);
  // The stored keys are made of German texts, which this channel does not look for, so its rows
  // find nothing and type 3 does not arrive.
  ch_->LoadChannelProfile("G", 0, LIST_MODEL);
  EXPECT_EQ(ch_->current->type, 1);
  EXPECT_EQ(Values(*ch_, LIST_MODEL), before);
}

TEST_F(Schemes, StoredValuesAreCheckedWhereTheyEnter) {
  // Type 2 stored with its order choice and a time constant.
  ch_->current->type = 2;
  ch_->ApplyParam(LIST_MODEL);
  ASSERT_EQ(ch_->SaveChannelProfile("S", 0, LIST_MODEL), 1);
  std::string orderSection, orderLabel, numberSection, numberLabel;
  {
    std::string path = "Settings\\Kalvex\\S\\Channel.01\\Values";
    for (int i = 0; i < ch_->ItemCount(LIST_MODEL); ++i) {
      const ParamDesc& d = ch_->Item(LIST_MODEL, i);
      // The path grows with each labelled caption until the order choice is found and then stays
      // fixed. The first number after that choice is taken with the same section path.
      if (d.kind == PARAM_CAPTION && !d.label.empty() && orderLabel.empty()) path += "\\" + d.label;
      if (d.kind == PARAM_CHOICE && i > 0 && orderLabel.empty()) orderSection = path, orderLabel = d.label;
      if (d.kind == PARAM_NUMBER && !orderLabel.empty() && numberLabel.empty())
        numberSection = path, numberLabel = d.label;
    }
  }
  // With an empty label the writes below would miss their rows, and the loops would pass without
  // testing anything.
  ASSERT_FALSE(orderLabel.empty());
  ASSERT_FALSE(numberLabel.empty());
  const LagChainParams good = ch_->current->lag[0];
  for (const char* bad : {"50", "11", "-1", "abc", "2.5"}) {
    toolkit::WriteProfileString(orderSection.c_str(), orderLabel.c_str(), bad);
    auto fresh = NewChannel(1);
    fresh->LoadChannelProfile("S", 0, LIST_MODEL);
    // The type still loads: a refused value costs only its own row, not the rest of the scheme.
    EXPECT_EQ(fresh->current->type, 2) << bad;
    EXPECT_EQ(fresh->current->lag[0].order, good.order) << bad;
  }
  // Puts the good order back, so that the next loop has just one bad value in the scheme.
  toolkit::WriteProfileString(orderSection.c_str(), orderLabel.c_str(), std::to_string(good.order).c_str());
  // Not finite, too large for a double, no number at all, empty, trailing letters and hexadecimal.
  for (const char* bad : {"nan", "inf", "1e999", "abc", "", "12abc", "0x10"}) {
    toolkit::WriteProfileString(numberSection.c_str(), numberLabel.c_str(), bad);
    auto fresh = NewChannel(1);
    fresh->LoadChannelProfile("S", 0, LIST_MODEL);
    // ch_ still has the values it saved, the defaults of type 2. A fresh channel gets the same
    // defaults when it reads the type, so equality shows that the bad text left its row alone.
    EXPECT_EQ(Values(*fresh, LIST_MODEL), Values(*ch_, LIST_MODEL)) << bad;
  }
  // A check is 0 or 1.
  const std::string disturb = "Settings\\KalvexDisturb\\S\\Channel.01\\Values\\" + T(*ch_, 62213);
  for (const char* text : {"2", "-1", "1"}) {
    toolkit::WriteProfileString(disturb.c_str(), T(*ch_, 62225).c_str(), text);
    auto fresh = NewChannel(1);
    fresh->LoadChannelProfile("S", 0, LIST_DISTURB);
    // The text "1" must switch the check on, which proves that the key is the right one and that
    // "2" and "-1" were refused, not just never found.
    EXPECT_EQ(fresh->disturbParams->enabled, std::string(text) == "1" ? 1 : 0) << text;
  }
}

// The two lists use different scheme names, so each must be looked up through its own last scheme.
// Index 1 stores for the second channel only.
TEST_F(Schemes, CreateStartsFromTheLastSchemesTypeNineWithItsPulse) {
  // Channels start with the texts of language 0: the scheme is German.
  auto german = NewChannel(0);
  RunType(*german, 9);
  german->type9Params->pulseHeight = 120.0;
  ASSERT_EQ(german->SaveChannelProfile(kSchemePrevious, 1, LIST_MODEL), 1);
  ASSERT_EQ(german->SaveChannelProfile("Pulse", 1, LIST_DISTURB), 1);
  SetLastScheme(LIST_MODEL, kSchemePrevious);
  SetLastScheme(LIST_DISTURB, "Pulse");

  CPlant* plant = KvxCreate(2, 1);
  ASSERT_NE(plant, nullptr);
  CPlantChannel& second = *plant->channels[1];
  EXPECT_EQ(second.current->type, 9);
  // The loaded values must reach the running model too, not just the channel's editable copy; the
  // pulse height is checked in both places for the same reason.
  EXPECT_EQ(second.model->params.type, 9);
  EXPECT_EQ(second.type9Params->pulseHeight, 120.0);
  EXPECT_EQ(second.model->blocks.pulse.pulseHeight, 120.0);
  bool pulseRows = false;
  for (int i = 0; i < second.ItemCount(LIST_DISTURB); ++i)
    pulseRows |= second.Item(LIST_DISTURB, i).label == german->Texts()->Get(62228);
  EXPECT_TRUE(pulseRows);
  EXPECT_EQ(plant->channels[0]->current->type, 1);  // channel 1 holds nothing
  KvxDestroy(plant);
}

}  // namespace
