// A locale whose decimal separator is ',' for tests that show number texts
// do not depend on the user's locale. de_DE.UTF-8 is built once (localedef,
// from the "locales" package) into a directory of the build tree and used
// through LOCPATH, so the machine's own locale list does not matter.
#pragma once

#include <string>

namespace plattest {

// Builds the locale when missing; its LOCPATH directory, "" when localedef
// could not build it.
std::string CommaLocalePath();

// Switches the whole process to de_DE.UTF-8 for the object's lifetime, then
// back to "C". Active() tells whether the switch worked (and ',' is the
// separator).
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace plattest
