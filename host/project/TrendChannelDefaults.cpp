/*
 * Fills a controller trend configuration from a table of built-in names, colours and visibilities,
 * which keys from the given source may override. LoadControllerChannelDefaults sets the scales,
 * then colour, name and visibility channel by channel, and ends with the language pass of
 * SetControllerChannelTexts, which can also run alone to switch languages.
 * NewProjectControllerTrendConfig takes the same path with a source that hands every default back.
 */
#include "host/project/TrendChannelDefaults.h"

#include <cstdio>

#include "host/project/TrendDefinition.h"
#include "platform/trend/TrendStore.h"

namespace {

struct ChannelRow {
  const char* text[3];  // UTF-8 by language; stored in the records as Latin-1
  std::uint32_t colour;
  int visible;
};

const ChannelRow kAnalogRows[CONTROLLER_TREND_ANALOG] = {
    {{"Sollwert", "Setpoint", "Consigne"}, 0x008000, 1},
    {{"Istwert", "Process value", "Mesure"}, 0x000080, 1},
    {{"Stellgröße", "Output value Y", "Sortie interne"}, 0x800000, 1},
    {{"Regelabweichung", "Deviation", "Ecart de réglage"}, 0, 0},
    {{"X2", "X2", "X2"}, 0, 0},
    {{"X3", "X3", "X3"}, 0, 0},
};
const ChannelRow kDigitalRows[CONTROLLER_TREND_DIGITAL] = {
    {{"Auto/Hand", "Auto/Manual", "Auto/Manuel"}, 0, 1},
    {{"Wint/Wext", "Wint/Wext", "Wint/Wext"}, 0, 0},
    {{"W/W2", "W/W2", "W/W2"}, 0, 0},
    {{"Y/Y2", "Y/Y2", "Y/Y2"}, 0, 0},
    {{"Regler FAIL", "Controller FAIL", "FAIL de régulat."}, 0, 0},
};

// A number outside 0..2 becomes 0, German, so the index into the three texts stays in bounds.
int Language(int language) { return language >= 0 && language <= 2 ? language : 0; }

std::string RowText(const ChannelRow& row, int language) {
  return TrendTextToLatin1(row.text[Language(language)], TrendAnalogChannel::kTextMax);
}

template <class Channel>
void SetChannelText(Channel* ch, const ChannelRow& row, int language) {
  const std::string text = RowText(row, language);
  // The name is copied before the loop, so renaming the channel does not change what the remaining
  // texts are compared with. With language 0, the name "Setpoint" matches the second text and
  // becomes "Sollwert"; a name that matches none stays.
  const std::string name = ch->Name();
  for (int l = 0; l < 3; ++l)
    if (name == TrendTextToLatin1(row.text[l], TrendAnalogChannel::kNameMax)) ch->SetName(text);
  ch->SetText(text);
}

// Colour, name and visibility of one channel from its keys.
template <class Channel>
void LoadChannel(Channel* ch, const ChannelRow& row, const char* kind, int n, int language,
                 const TrendDefaultsSource& source) {
  // For kind "Analog" and n = 1 the colour key becomes "ColorAnalog%d" and then "ColorAnalog1".
  const std::string suffix = std::string(kind) + "%d";
  ch->SetColour(source.Colour(TrendKey(("Color" + suffix).c_str(), n).c_str(), row.colour));
  ch->SetName(source.Name(TrendKey(("Name" + suffix).c_str(), n).c_str(), RowText(row, language)));
  ch->SetVisible(source.Int(TrendKey(("Visible" + suffix).c_str(), n).c_str(), row.visible) != 0 ? 1 : 0);
}

int NoInt(const char*, int defaultValue) { return defaultValue; }
std::uint32_t NoColour(const char*, std::uint32_t defaultValue) { return defaultValue; }
std::string NoName(const char*, const std::string& defaultLatin1) { return defaultLatin1; }

}  // namespace

const TrendDefaultsSource& ProgramTrendDefaults() {
  static const TrendDefaultsSource none{&NoInt, &NoColour, &NoName};
  return none;
}

// The form is the format string itself, so it may ask for one int and nothing else; a key over 31
// characters is cut.
std::string TrendKey(const char* form, int n) {
  char key[32];
  std::snprintf(key, sizeof key, form, n);
  return key;
}

void SetControllerChannelTexts(TrendChannelConfig* c, int language) {
  for (int k = 0; k < CONTROLLER_TREND_ANALOG; ++k) SetChannelText(&c->analog[k], kAnalogRows[k], language);
  for (int k = 0; k < CONTROLLER_TREND_DIGITAL; ++k) SetChannelText(&c->digital[k], kDigitalRows[k], language);
}

void LoadControllerChannelDefaults(TrendChannelConfig* c, int language, const TrendDefaultsSource& source) {
  c->SetLeftScale(static_cast<std::uint16_t>(source.Int("ScaleLeft", 2)));
  c->SetRightScale(static_cast<std::uint16_t>(source.Int("ScaleRight", 0)));
  c->SetAbsoluteTime(0);
  c->SetChangeTime(0);
  for (int k = 0; k < CONTROLLER_TREND_ANALOG; ++k)
    LoadChannel(&c->analog[k], kAnalogRows[k], "Analog", k + 1, language, source);
  for (int k = 0; k < CONTROLLER_TREND_DIGITAL; ++k)
    LoadChannel(&c->digital[k], kDigitalRows[k], "Digital", k + 1, language, source);
  // This must come after the loops: it compares the names they set, and it is the only step here
  // that sets the channel texts.
  SetControllerChannelTexts(c, language);
}

TrendChannelConfig NewProjectControllerTrendConfig(int language) {
  TrendChannelConfig c = trend::DefaultChannelConfig(CONTROLLER_TREND_ANALOG, CONTROLLER_TREND_DIGITAL);
  LoadControllerChannelDefaults(&c, language, ProgramTrendDefaults());
  return c;
}
