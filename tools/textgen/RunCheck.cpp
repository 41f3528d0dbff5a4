// Text run check.
//
//   emu63_runcheck RUNS.txt
//
// A block type's text run gives its name and then one label per element, in
// the order of the row's element counts (I J A D F P C K). The pages find an
// element's label by walking the run from the name, so a run one label short
// reads its last element's label from the next run, and a label left over
// shifts nothing but is a text no element shows: both mean the run and the
// type disagree. The generator lists the runs (RUNS.txt, see TextGen.cpp);
// this program holds each against the registered row of its type and stops
// the build at the first disagreement of every run, naming the type and the
// element.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/engine/BlockTypes.h"

namespace {

struct Label {
  std::string where;  // FILE:LINE
  std::string text;
};

struct Run {
  int type = -1;
  std::string name;
  std::string where;
  std::vector<Label> labels;
};

// The element at index n (from 0) of a row, in text order: "analog input 2".
std::string ElementName(const BlockTypeRow& row, int n) {
  const struct {
    int count;
    const char* what;
  } kinds[] = {{row.I, "analog input"},        {row.J, "digital input"},        {row.A, "analog output"},
               {row.D, "digital output"},      {row.F, "float parameter"},      {row.P, "integer parameter"},
               {row.C, "float configuration"}, {row.K, "integer configuration"}};
  for (const auto& k : kinds) {
    if (n < k.count) return std::string(k.what) + " " + std::to_string(n + 1);
    n -= k.count;
  }
  return "no element";
}

bool ReadRuns(const char* path, std::vector<Run>& runs) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "run") {
      Run r;
      words >> r.type >> r.name >> r.where;
      if (!words || r.type < 0 || r.type >= BLOCK_TYPE_COUNT) return false;
      runs.push_back(r);
    } else if (kind == "label" && !runs.empty()) {
      Label l;
      words >> l.where;
      std::getline(words >> std::ws, l.text);
      runs.back().labels.push_back(l);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emu63_runcheck RUNS.txt\n");
    return 2;
  }
  std::vector<Run> runs;
  if (!ReadRuns(argv[1], runs)) {
    std::fprintf(stderr, "%s: error: cannot read the run list\n", argv[1]);
    return 2;
  }
  int errors = 0;
  for (const Run& r : runs) {
    const BlockTypeRow& row = BlockTypeTable[r.type];
    const int elements = ElementCount(row);
    const int labels = static_cast<int>(r.labels.size());
    const std::string type = "type " + std::to_string(r.type) + " " + r.name;
    if (elements == 0) {
      std::fprintf(stderr, "%s: error: %s: no registered block type of that number has elements\n", r.where.c_str(),
                   type.c_str());
      ++errors;
    } else if (labels < elements) {
      std::fprintf(stderr, "%s: error: %s: %s has no label (the run gives %d labels for %d elements)\n",
                   r.where.c_str(), type.c_str(), ElementName(row, labels).c_str(), labels, elements);
      ++errors;
    } else if (labels > elements) {
      const Label& extra = r.labels[static_cast<std::size_t>(elements)];
      std::fprintf(stderr, "%s: error: %s: label \"%s\" is left over (the run gives %d labels for %d elements)\n",
                   extra.where.c_str(), type.c_str(), extra.text.c_str(), labels, elements);
      ++errors;
    }
  }
  if (errors) std::fprintf(stderr, "emu63_runcheck: %d run(s) do not fit their type\n", errors);
  return errors ? 1 : 0;
}
