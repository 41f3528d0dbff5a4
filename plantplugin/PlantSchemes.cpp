/*
 * Keeps a channel's parameter lists as named schemes in the registry profile. Saving walks the
 * rows into a store and writes that store below the scheme's channel key; loading fills a store
 * from the key and walks the rows again, so both walks must treat captions alike for values to be
 * found. The remaining functions build key paths and list, clean and delete scheme names. Loading
 * changes the edited values, and the running model gets them through ApplyChannel.
 */
#include "plantplugin/PlantSchemes.h"

#include <cctype>

#include "plantplugin/PlantChannel.h"
#include "toolkit/AppProfile.h"
#include "toolkit/ArcStore.h"
#include "toolkit/StoreBackends.h"
#include "toolkit/StringX.h"

namespace kvx {

namespace {

constexpr char kValuesSection[] = "Values";

// Whether `value` is the data of one of the items that follow the choice row.
bool IsChoiceData(const ParamDescArray& list, int choiceRow, int value) {
  for (int i = choiceRow + 1; i < list.Count() && list.At(i).kind == PARAM_CHOICE_ITEM; ++i)
    if (list.At(i).data == value) return true;
  return false;
}

// Registry key names ignore case, so the built-in names must be recognised in any spelling. Both
// strings have to end together; a mere prefix is no match.
bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* SchemeBranch(int list) { return list == LIST_DISTURB ? "Settings\\KalvexDisturb" : "Settings\\Kalvex"; }

std::string LastScheme(int list) {
  std::string name = toolkit::GetProfileString(SchemeBranch(list), kLastSchemeEntry, kSchemeStandard);
  // A '\' in the name would add a key level to every path built from it.
  if (name.empty() || name.find('\\') != std::string::npos) return kSchemeStandard;
  return name;
}

int SetLastScheme(int list, const std::string& scheme) {
  return toolkit::WriteProfileString(SchemeBranch(list), kLastSchemeEntry, scheme.c_str());
}

std::string ChannelProfilePath(const char* scheme, int channel, int list) {
  const std::string name = scheme != nullptr ? std::string(scheme) : LastScheme(list);
  return toolkit::Format("%s\\%s\\Channel.%02d", SchemeBranch(list), name.c_str(), channel + 1);
}

std::vector<std::string> SchemeNames(int list) {
  std::vector<std::string> names;
  const std::string path = toolkit::ProfileSectionPath(SchemeBranch(list));
  plat::HKEY key = 0;
  if (path.empty() || plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), &key) != 0) return names;
  for (plat::DWORD i = 0;; ++i) {
    char name[256];
    // Reset for each call, because the call replaces the buffer size with the length of the name.
    // A name too long for the buffer is skipped; another error, or the end of the keys, stops the
    // loop.
    plat::DWORD size = sizeof name;
    const plat::LONG r = plat::RegEnumKeyEx(key, i, name, &size);
    if (r == static_cast<plat::LONG>(plat::ERROR_MORE_DATA)) continue;
    if (r != 0) break;
    const std::string n(name, size);
    if (!EqualNoCase(n, kSchemePrevious) && !EqualNoCase(n, kSchemeStandard)) names.push_back(n);
  }
  plat::RegCloseKey(key);
  return names;
}

int DeleteScheme(int list, const std::string& scheme) {
  // An empty name would address the branch itself and delete all its schemes; a '\' would reach a
  // key inside a scheme.
  if (scheme.empty() || scheme.find('\\') != std::string::npos) return 0;
  const std::string path = toolkit::ProfileSectionPath(std::string(SchemeBranch(list)) + "\\" + scheme);
  return path.empty() ? 0 : toolkit::DeleteRegTree(plat::HKEY_CURRENT_USER, path.c_str());
}

std::string CleanSchemeName(const std::string& typed) {
  toolkit::CStringX name(typed);
  name.Trim();
  // Trimming comes first so that a '(' behind blanks is still found in front: " (My.set) " becomes
  // "_My_set)".
  for (char& c : name)
    if (c == '.' || c == '\\') c = '_';
  if (!name.empty() && name[0] == '(') name[0] = '_';
  return name;
}

int CPlantChannel::SaveChannelParams(toolkit::CArcStore& store, int list) {
  int ok = 1;
  int depth = 0;
  for (int i = 0; i < ItemCount(list); ++i) {
    const ParamDesc& d = Item(list, i);
    switch (d.kind) {
      case PARAM_CAPTION:
        if (!d.label.empty()) {
          ok &= store.OpenSection(".\\" + d.label);
          // A caption with an empty label closes the innermost section. The depth test keeps a
          // surplus one from climbing above the section the caller selected.
          ++depth;
        } else if (depth > 0) {
          store.SelectSection("..");
          --depth;
        }
        break;
      case PARAM_CHECK:
      case PARAM_CHOICE: ok &= store.WriteLong(d.label, *d.intValue); break;
      case PARAM_NUMBER: ok &= store.WriteDouble(d.label, *d.number); break;
      default:  // timers, choice items and read-only numbers are not kept
        break;
    }
  }
  return ok;
}

void CPlantChannel::LoadChannelParams(toolkit::CArcStore& store, int list) {
  int depth = 0;    // sections entered
  // Captions nested in an absent section are counted too, so the closing captions pair up. If A
  // and B inside it are absent, missing rises to 2, and reading resumes after the second closing
  // caption; rows in between keep their values.
  int missing = 0;  // sections below them that the store does not hold
  // Length and row are read anew each step: reading the type rebuilds list 0.
  for (int i = 0; i < ItemCount(list); ++i) {
    const ParamDesc d = Item(list, i);
    const bool reading = missing == 0;
    switch (d.kind) {
      case PARAM_CAPTION:
        if (!d.label.empty()) {
          if (reading && store.SelectSection(".\\" + d.label))
            ++depth;
          else
            ++missing;
        } else if (missing > 0) {
          --missing;
        } else if (depth > 0) {
          store.SelectSection("..");
          --depth;
        }
        continue;
      case PARAM_CHECK: {
        std::int32_t v = 0;
        if (reading && store.ReadLong(d.label, &v) && (v == 0 || v == 1)) *d.intValue = v;
        break;
      }
      case PARAM_CHOICE: {
        std::int32_t v = 0;
        if (reading && store.ReadLong(d.label, &v) && IsChoiceData(List(list), i, v)) *d.intValue = v;
        break;
      }
      case PARAM_NUMBER: {
        double v = 0.0;
        if (reading && store.ReadDouble(d.label, &v)) *d.number = v;
        break;
      }
      default: continue;
    }
    // Runs after each value because the model check finds the edited value by comparing with
    // `previous`; several changes at once would hide which one was meant.
    ApplyParam(list);
  }
}

int CPlantChannel::LoadChannelProfile(const char* scheme, int channel, int list) {
  toolkit::CArcStore store;
  if (!store.LoadFromProfile(0, ChannelProfilePath(scheme, channel, list))) return 0;
  if (!store.SelectSection(kValuesSection)) return 0;
  LoadChannelParams(store, list);
  return 1;
}

int CPlantChannel::SaveChannelProfile(const char* scheme, int channel, int list) {
  toolkit::CArcStore store;
  if (!store.OpenSection(kValuesSection)) return 0;
  int ok = SaveChannelParams(store, list);
  // Saves even when a row failed, so the other rows are still kept while the result reports 0.
  ok &= store.SaveToProfile(0, ChannelProfilePath(scheme, channel, list));
  return ok;
}

}  // namespace kvx
