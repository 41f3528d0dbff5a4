// The controller trends' channel defaults, without Qt: the host gives them to
// a new project, and the project writer stores them in every project it
// writes, so that opening such a project shows what a new one shows.
//
// Controller trends: 6 analog and 5 digital channels.
//
//   channel    German / English / French texts              colour    visible
//   analog 1   Sollwert / Setpoint / Consigne               0x008000  1
//   analog 2   Istwert / Process value / Mesure             0x000080  1
//   analog 3   Stellgröße / Output value Y / Sortie interne 0x800000  1
//   analog 4   Regelabweichung / Deviation / Ecart de ...   0         0
//   analog 5   X2                                           0         0
//   analog 6   X3                                           0         0
//   digital 1  Auto/Hand / Auto/Manual / Auto/Manuel        0         1
//   digital 2  Wint/Wext                                    0         0
//   digital 3  W/W2                                         0         0
//   digital 4  Y/Y2                                         0         0
//   digital 5  Regler FAIL / Controller FAIL / FAIL de ...  0         0
//
// A channel's text is always its language text, which is also the default
// for its name; left scale 2, right scale 0, both time flags 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/trend/TrendRecorder.h"

constexpr int CONTROLLER_TREND_ANALOG = 6;
constexpr int CONTROLLER_TREND_DIGITAL = 5;

// Where the "Trend1" keys are looked up: each function gives the key's value,
// or the default it is passed when the key is missing or unusable. Names are
// Latin-1.
struct TrendDefaultsSource {
  int (*Int)(const char* key, int defaultValue);
  std::uint32_t (*Colour)(const char* key, std::uint32_t defaultValue);
  std::string (*Name)(const char* key, const std::string& defaultLatin1);
};
// The program's own defaults: every key missing.
const TrendDefaultsSource& ProgramTrendDefaults();

// A "Trend1" key such as "NameAnalog%d" for channel n.
std::string TrendKey(const char* form, int n);

// Channel texts in the language (0 German, 1 English, 2 French). A name that
// is one of the channel's three language texts is the program's, not one the
// user gave: it follows the language too (the legend shows the names).
void SetControllerChannelTexts(TrendChannelConfig* c, int language);
// Scales, time flags and channels from the defaults, texts in the language.
void LoadControllerChannelDefaults(TrendChannelConfig* c, int language, const TrendDefaultsSource& source);
// The settings a new project gives the controller trends when no "Trend1"
// key is set: a new trend's configuration with the program's defaults.
TrendChannelConfig NewProjectControllerTrendConfig(int language);
