#include "PluginFuzzTargets.h"

#include "FuzzFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "plantplugin/PlantChannel.h"
#include "plantplugin/PlantSchemes.h"
#include "plantplugin/PlantTexts.h"
#include "toolkit/AppProfile.h"
#include "toolkit/ArcStore.h"
#include "toolkit/StringX.h"

namespace {

using namespace kvx;

// A directory of this process's own for the registry and the text files,
// made on first use and removed at exit; the plug-in's registry key set.
const std::string& WorkDirectory() {
  static const std::string dir = [] {
    const std::string d =
        fuzzfiles::MakeWorkDirectory("emu63-kvxfuzz", {"/config", "/config/emu63", "/config/emu63/registry", "/texts"});
    setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
    toolkit::SetRegistryKey("Norvik GmbH");
    toolkit::SetProfileName("Fuzz");
    return d;
  }();
  return dir;
}

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

// A channel as the plug-in makes it: the texts of the language, every model
// type allowed, defaults.
std::unique_ptr<CPlantChannel> NewChannel(int language) {
  auto ch = std::make_unique<CPlantChannel>();
  ch->LoadLanguageLib(language);
  ch->InitChannel(1);
  return ch;
}

// Every stored row of a list as "section path/label" -> value text, in the
// stored precision; "" when a number is not finite.
std::map<std::string, std::string> Values(CPlantChannel& ch, int list, std::string* why) {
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
    } else if (d.kind == PARAM_NUMBER || d.kind == PARAM_NUMBER_RO) {
      if (!std::isfinite(*d.number) && why->empty()) *why = "row " + d.label + " holds a number that is not finite";
      if (d.kind == PARAM_NUMBER) out[path + "/" + d.label] = toolkit::FormatG(*d.number, 16);
    }
  }
  return out;
}

// The rows of a list in a fresh channel of the language with the texts of
// the text directory: made once for each, as they are the same for every
// input (a new channel cost a good part of the entry's time).
const std::map<std::string, std::string>& FreshValues(int language, int list) {
  static std::map<std::tuple<int, int, std::string>, std::map<std::string, std::string>> made;
  const auto key = std::make_tuple(language, list, TextDirectory());
  auto it = made.find(key);
  if (it == made.end()) {
    std::string ignored;
    it = made.emplace(key, Values(*NewChannel(language), list, &ignored)).first;
  }
  return it->second;
}

// Loads the scheme into a fresh channel of the language, both lists.
std::unique_ptr<CPlantChannel> Loaded(int language, const char* scheme, int* loaded) {
  auto ch = NewChannel(language);
  *loaded = ch->LoadChannelProfile(scheme, 0, LIST_MODEL) + ch->LoadChannelProfile(scheme, 0, LIST_DISTURB);
  return ch;
}

// Saved and loaded again into a fresh channel, both lists: through a store
// in memory, as the way through the profile's file is the registry entry's
// to fuzz (a profile round trip per input cost most of the entry's time).
std::unique_ptr<CPlantChannel> SavedAndLoaded(CPlantChannel& ch, int language, std::string* why) {
  std::unique_ptr<CPlantChannel> again = NewChannel(language);
  for (int list : {LIST_MODEL, LIST_DISTURB}) {
    toolkit::CArcStore store;
    if (!store.OpenSection("Values") || ch.SaveChannelParams(store, list) != 1 || !store.SelectSection("Values")) {
      *why = "a loaded scheme cannot be saved";
      return again;
    }
    again->LoadChannelParams(store, list);
  }
  return again;
}

// The checks shared by both entries: the scheme loads into values that are
// finite and that its own checks keep; saved and loaded again, it loads
// back equal; the model runs with it.
std::string CheckScheme(int language, const char* scheme) {
  int loaded = 0;
  std::unique_ptr<CPlantChannel> ch = Loaded(language, scheme, &loaded);
  std::string why;
  const auto model = Values(*ch, LIST_MODEL, &why);
  const auto disturb = Values(*ch, LIST_DISTURB, &why);
  if (!why.empty()) return why;
  if (loaded == 0) {
    if (FreshValues(language, LIST_MODEL) != model || FreshValues(language, LIST_DISTURB) != disturb)
      return "a scheme that is not there changed the channel";
    return {};
  }
  std::unique_ptr<CPlantChannel> again = SavedAndLoaded(*ch, language, &why);
  if (!why.empty()) return why;
  if (Values(*again, LIST_MODEL, &why) != model || Values(*again, LIST_DISTURB, &why) != disturb)
    return "a saved scheme loads other values";
  ch->ApplyChannel(LIST_MODEL);
  ch->ApplyChannel(LIST_DISTURB);
  for (int i = 0; i < 20; ++i) ch->CycleChannel();
  return {};
}

// Every key line of the registry file names a key on the way to, or below,
// the channel 1 sections of the schemes written.
std::string KeysInsideChannels(const std::string& file) {
  static const char* const kAllowed[] = {"Settings\\Kalvex\\Fuzz\\Channel.01",
                                         "Settings\\KalvexDisturb\\Fuzz\\Channel.01"};
  std::size_t at = 0;
  while ((at = file.find("\nK :", at)) != std::string::npos) {
    at += 4;
    const std::string coded = file.substr(at, file.find('\n', at) - at);
    std::string key;
    for (std::size_t i = 0; i < coded.size(); ++i) {
      if (coded[i] == '%' && i + 2 < coded.size()) {
        key.push_back(static_cast<char>(std::stoi(coded.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        key.push_back(coded[i]);
      }
    }
    bool inside = false;
    for (const char* allowed : kAllowed) {
      const std::string a = allowed;
      inside = inside || a.compare(0, key.size(), key) == 0 || key.compare(0, a.size() + 1, a + "\\") == 0;
    }
    if (!inside) return "a scheme wrote the key " + key;
  }
  return {};
}

}  // namespace

std::string PlantSchemeRootFile() { return WorkDirectory() + "/config/emu63/registry/norvik%20gmbh%5Cfuzz.reg"; }

std::string FuzzPlantScheme(const std::uint8_t* data, std::size_t size) {
  const std::string file = PlantSchemeRootFile();
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!WriteAll(file, input)) return "cannot write the file";
  // The list's last scheme, as KvxCreate reads it.
  std::string e = CheckScheme(1, nullptr);
  if (e.empty()) e = CheckScheme(1, "Fuzz");
  // With the file gone the profile reads as empty, and the registry store
  // lets go of the tree it kept: what an input built is freed within it, so
  // that a leak checker counting one input's allocations finds them even
  // (else it runs every input that grew the tree a second time).
  std::remove(file.c_str());
  if (toolkit::GetProfileString("Fuzz", "Gone", "gone") != "gone" && e.empty()) e = "a removed profile still reads";
  return e;
}

std::string FuzzPlantTexts(const std::uint8_t* data, std::size_t size) {
  const std::string dir = WorkDirectory() + "/texts/";
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!WriteAll(dir + "PlantE.txt", input)) return "cannot write the file";
  const std::string shipped = TextDirectory();
  SetTextDirectory(dir);
  ForgetPlantTexts();
  std::string error;
  const std::shared_ptr<const PlantTexts> texts = LoadPlantTexts(1, &error);
  std::string why;
  if (!texts) {
    if (error.empty()) why = "a refused file gave no reason";
  } else {
    // Written back line by line, the texts read the same.
    std::string again;
    for (int id = TEXT_FIRST; id <= TEXT_LAST; ++id)
      if (!texts->Get(id).empty()) again += std::to_string(id) + "=" + texts->Get(id) + "\n";
    PlantTexts reread;
    std::string ignored;
    if (!reread.Parse(again, &ignored)) why = "texts written back are refused: " + ignored;
    for (int id = TEXT_FIRST; why.empty() && id <= TEXT_LAST; ++id)
      if (reread.Get(id) != texts->Get(id)) why = "text " + std::to_string(id) + " reads back otherwise";
    // A scheme stored under these texts as labels stays inside its channel
    // and reads back equal.
    if (why.empty()) {
      std::remove(PlantSchemeRootFile().c_str());
      std::unique_ptr<CPlantChannel> ch = NewChannel(1);
      ch->SaveChannelProfile("Fuzz", 0, LIST_MODEL);
      ch->SaveChannelProfile("Fuzz", 0, LIST_DISTURB);
      why = CheckScheme(1, "Fuzz");
      if (why.empty()) why = KeysInsideChannels(ReadAll(PlantSchemeRootFile()));
    }
  }
  ForgetPlantTexts();
  SetTextDirectory(shipped);
  return why;
}
