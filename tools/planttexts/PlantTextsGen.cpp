// Writes the plug-in's language text files from one table and checks them:
//
//   planttexts <table> <output directory>
//
// Table lines "id|German|English|French" ('#' lines are comments). Each
// language's file "Plant<letter>.txt" gets one "id=text" line per id. The
// check: every id in every language, no empty text, the two drive names
// different, each file read back by the plug-in's own loader, and every
// list shape of every model type built with its texts keeps the label rules
// (LabelCheck.h). Any fault stops the build with "<table>:<line>: error:".
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plantplugin/LabelCheck.h"
#include "plantplugin/PlantTexts.h"

namespace {

constexpr int kLanguages = 3;  // G, E, F

int Fail(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "%s: error: %s\n", where.c_str(), why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("planttexts", "usage: planttexts <table> <output directory>");
  const std::string table = argv[1];
  std::string dir = argv[2];
  if (dir.back() != '/') dir += '/';
  std::ifstream in(table, std::ios::binary);
  if (!in) return Fail(table, "cannot read");
  std::map<int, std::vector<std::string>> texts;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = table + ":" + std::to_string(lineNo);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '|')) fields.push_back(field);
    if (fields.size() != 1 + kLanguages) return Fail(where, "want id|German|English|French");
    const int id = std::atoi(fields[0].c_str());
    if (id < kvx::TEXT_FIRST || id > kvx::TEXT_LAST || id == kvx::TEXT_UNUSED) return Fail(where, "unknown id");
    if (texts.count(id)) return Fail(where, "id given twice");
    for (int l = 1; l <= kLanguages; ++l)
      if (fields[l].empty()) return Fail(where, "empty text");
    texts[id] = std::vector<std::string>(fields.begin() + 1, fields.end());
  }
  for (int id = kvx::TEXT_FIRST; id <= kvx::TEXT_LAST; ++id)
    if (id != kvx::TEXT_UNUSED && !texts.count(id)) return Fail(table, "id " + std::to_string(id) + " missing");
  for (int l = 0; l < kLanguages; ++l)
    if (texts[62201][l] == texts[62202][l]) return Fail(table, "the two drive names are equal");

  for (int l = 0; l < kLanguages; ++l) {
    const std::string path = dir + kvx::TextFileName(l);
    std::string contents;
    for (const auto& [id, row] : texts) contents += std::to_string(id) + "=" + row[l] + "\n";
    {
      std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
      out << contents;
      if (!out) return Fail(path, "cannot write");
    }
    if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) return Fail(path, "cannot write");
  }

  kvx::SetTextDirectory(dir);
  for (int l = 0; l < kLanguages; ++l) {
    std::string error;
    if (!kvx::LoadPlantTexts(l, &error)) return Fail(table, error);
    kvx::CPlantChannel channel;
    if (!channel.LoadLanguageLib(l)) return Fail(table, "cannot load " + kvx::TextFileName(l));
    const std::string bad = kvx::CheckAllLabels(channel);
    if (!bad.empty()) return Fail(table, kvx::TextFileName(l) + ": " + bad);
  }
  return 0;
}
