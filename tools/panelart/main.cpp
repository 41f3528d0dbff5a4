// panelart OUTDIR: writes the four front-panel bitmap files into OUTDIR.
#include <cstdio>
#include <string>

#include "tools/panelart/PanelArt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: panelart OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  // An empty OUTDIR stays empty and means the current directory; a slash added to it would point
  // at the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (const panelart::PanelFile& f : panelart::kPanelFiles) {
    const std::string path = dir + f.fileName;
    // The first failure ends the run with 1; files already written stay.
    if (!bcr::WriteContainerFile(path, panelart::BuildPanelArt(f.type))) {
      std::fprintf(stderr, "panelart: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
