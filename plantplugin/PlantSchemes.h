// Named schemes: a channel's parameter lists kept in the application profile
// (toolkit/AppProfile.h), below "Software\<registry key>\<profile name>":
//
//   key                                   value        content
//   Settings\Kalvex (list 0) or           "LastSheme"  the scheme chosen
//   Settings\KalvexDisturb (list 1)                    last; "(Standard)"
//                                                      when missing, empty
//                                                      or holding a '\'
//   <branch>\<scheme>\Channel.<nn>\Values              one channel's set,
//                                                      nn = channel + 1
//   ...\Values\<caption>\...                           one key per open
//                                                      caption, nested
//   row label                                          "%ld" for checks and
//                                                      choices, "%.16g" for
//                                                      numbers
//
// "(Standard)" names the defaults and is never written; "(Previous)" is the
// set the dialog's OK keeps; any other key of a branch is a user's scheme.
// Value names are the row labels of the language loaded, so a scheme reads
// back only in the language it was stored in.
//
// Stored values are outside input: a number must be a whole finite decimal
// text, a choice one of its items' data, a check 0 or 1; anything else is
// not read and the row keeps its value.
#pragma once

#include <string>
#include <vector>

namespace kvx {

inline constexpr const char kSchemePrevious[] = "(Previous)";
inline constexpr const char kSchemeStandard[] = "(Standard)";
inline constexpr const char kLastSchemeEntry[] = "LastSheme";
inline constexpr int kMaxSchemeName = 80;

// "Settings\Kalvex" or "Settings\KalvexDisturb".
const char* SchemeBranch(int list);
// The list's "LastSheme", "(Standard)" when it is missing, empty or holds a
// '\'.
std::string LastScheme(int list);
// 1 when written.
int SetLastScheme(int list, const std::string& scheme);
// "<branch>\<scheme>\Channel.<channel + 1, two digits>"; a null scheme is the
// list's last scheme.
std::string ChannelProfilePath(const char* scheme, int channel, int list);
// The names of the branch's schemes in the order they were created, the two
// built-in ones left out.
std::vector<std::string> SchemeNames(int list);
// Deletes a user's scheme with all its channels; 0 when there was none.
int DeleteScheme(int list, const std::string& scheme);
// A name as the user typed it made fit for a key: blanks trimmed at both
// ends, '.' and '\' as '_', a leading '(' as '_' (the bracketed names are
// the two built-in entries). Empty when nothing is left.
std::string CleanSchemeName(const std::string& typed);

}  // namespace kvx
