// The plug-in's language texts: labels, item texts and caption formats of
// the parameter lists, one file per language beside the library:
//
//   "Plant" + letter + ".txt", letter = "GEFDISZPXC"[language]
//   (0 German, 1 English, 2 French; the other letters have no file)
//
// File: UTF-8 lines "id=text", nothing else (a last line break is allowed).
// id is one of TEXT_FIRST..TEXT_LAST except 62246; text at most
// TEXT_MAX_BYTES bytes of valid UTF-8 without a '\' (texts are stored key
// names, in which it separates keys) holding exactly as many "%i" as its
// role asks (FormatArgCount); each id at most once. Any other line fails the
// whole load. An id the file does not hold reads as "".
//
// The texts become stored key and value names (the schemes): once released
// they never change.
//
//   id            role
//   62200         model type choice
//   62201, 62202  drive names (sections of the two drives)
//   62203-62211   model types 1..9
//   62212         offset
//   62213         disturbance section; 62225 its switch (and the pulse's)
//   62214-62218   shape choice, square, sine, triangle, random step
//   62219-62222   target choice, process value, drive 1, drive 2
//   62223, 62224  period (and pulse duration), amplitude
//   62226-62228   pulse section, remaining pulse time, pulse height
//   62229-62231   gain, delay time Tu, balance time Tg
//   62232, 62233  dead time, order choice
//   62234         time constant k ("%i")
//   62235, 62236  denominator and numerator sections
//   62237         cycle time (read-only)
//   62238-62241   type 7 section, output choice, its items (data 0, 1)
//   62242, 62243  state-space dimensions section, state count choice
//   62244, 62245  dead time of drive 1, of drive 2
//   62247, 62248  input count, output count (read-only)
//   62249/51/53/55  matrix A/B/C/D sections ("%i" rows, "%i" columns)
//   62250/52/54/56  a row of A/B/C/D ("%i")
//   62257-62260   type 9 section, output choice, its items (data 1, 0)
//   62261-62264   p61, p62, p63, p64
//   62265, 62266  output zone choice, zone section ("%i")
//   62267-62276   zone parameters p0, p6, p7, p1, p8, p9, p3, p4, p2, p5
#pragma once

#include <memory>
#include <string>

namespace kvx {

constexpr int TEXT_FIRST = 62200;
constexpr int TEXT_LAST = 62276;
constexpr int TEXT_UNUSED = 62246;
constexpr int TEXT_MAX_BYTES = 255;
constexpr const char LANGUAGE_LETTERS[] = "GEFDISZPXC";
constexpr int LANGUAGE_COUNT = 10;

// The "%i" a text must hold.
int FormatArgCount(int id);

class PlantTexts {
 public:
  // The text of id, "" when the table has none.
  const std::string& Get(int id) const;
  // Parses a whole file's contents; false (and *error says where) when any
  // line breaks the rules above.
  bool Parse(const std::string& contents, std::string* error);
  int Count() const;

 private:
  std::string texts_[TEXT_LAST - TEXT_FIRST + 1];
};

// The file of a language ("" for a language outside 0..9).
std::string TextFileName(int language);
// The directory the text files are looked for in (with a trailing '/').
void SetTextDirectory(const std::string& dir);
const std::string& TextDirectory();
// The texts of a language, each file parsed once per process and shared;
// null when the language is outside 0..9 or its file cannot be read or
// breaks the rules (error text in *error when given).
std::shared_ptr<const PlantTexts> LoadPlantTexts(int language, std::string* error = nullptr);
// Forgets every loaded table (tests).
void ForgetPlantTexts();

// Formats a text by replacing each "%i" by the next number.
std::string FormatText(const std::string& format, int a);
std::string FormatText(const std::string& format, int a, int b);

}  // namespace kvx
