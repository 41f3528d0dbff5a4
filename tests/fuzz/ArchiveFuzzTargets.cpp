#include "ArchiveFuzzTargets.h"

#include <cstring>
#include <vector>

#include "toolkit/ArcStore.h"

namespace {

using toolkit::CArcSection;
using toolkit::CArcStore;

// The whole content of a store as one text: header fields, then every
// section's path and items, binary items by their bytes (block numbers
// differ from store to store). Empty `why` when every block was readable.
std::string Content(CArcStore& s, std::string* why) {
  std::string out = s.FileType + '\n' + std::to_string(s.FileVersion) + '\n' + s.ToolVersion + '\n' +
                    std::to_string(s.DataCrypt) + '\n';
  for (std::size_t i = 0; i < s.SectionCount(); ++i) {
    out += "[" + s.SectionPath(i) + "]\n";
    const CArcSection* section = s.SectionAt(i);
    for (std::size_t k = 0; k < section->ItemCount(); ++k) {
      const std::string& key = section->KeyAt(k);
      const std::string& value = section->ValueAt(k);
      out += key + '=';
      if (!value.empty() && value[0] == '#') {
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        if (!section->GetBinaryRef(key, &data, &length) && why->empty()) *why = "a binary item cannot be read: " + key;
        if (length > 2097152 && why->empty()) *why = "a binary item beyond its bound";
        out += "#" + std::string(reinterpret_cast<const char*>(data), data != nullptr ? length : 0);
      } else {
        out += value;
      }
      out += '\n';
    }
  }
  return out;
}

// A store holding something, so that a change by a refused read shows.
void Mark(CArcStore& s) {
  s.Clear();
  s.FileType = "mark";
  s.FileVersion = 7;
  s.OpenSection("Marked\\Sub");
  s.WriteString("key", "value");
  const unsigned char block[3] = {1, 2, 3};
  s.WriteBinary("block", block, sizeof block);
}

}  // namespace

std::string FuzzArchiveText(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t control = size > 0 ? data[0] : 0;
  const std::string text = size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
  const bool clipboard = (control & 4) != 0;
  // Kept from input to input: a read must replace the content whole.
  static CArcStore store;
  store.EscapeValues = (control & 1) != 0;
  store.CheckSumOn = (control & 2) != 0;
  Mark(store);
  std::string why;
  const std::string before = Content(store, &why);
  if (!store.ParseArchiveText(text, clipboard)) {
    if (Content(store, &why) != before) return "a refused archive changed the store";
    return why;
  }
  if (store.Current() != nullptr || !store.CurrentPath().empty()) return "a read left a current section";
  const std::string read = Content(store, &why);
  if (!why.empty()) return why;
  // Written and read back, in either escape mode: the same content, and the
  // same text again.
  std::string written;
  const std::string name = clipboard ? "<CLIPBOARD>" : "fuzz.arc";
  if (!store.BuildArchiveText(name, 0, &written)) return {};
  CArcStore again;
  again.EscapeValues = store.EscapeValues;
  again.CheckSumOn = store.CheckSumOn;
  if (!again.ParseArchiveText(written, clipboard)) return "a written archive is refused";
  if (again.CheckSumOn && again.CheckSumError) return "a written archive fails its checksum";
  if (Content(again, &why) != read) return "a written archive reads back otherwise";
  if (!why.empty()) return why;
  std::string second;
  if (!again.BuildArchiveText(name, 0, &second)) return "a read-back archive cannot be written";
  // The date is the time of writing, and the checksum takes it in.
  const auto dateless = [](std::string t) {
    for (const char* key : {"FileDate=", "CheckSum="})
      if (const std::size_t at = t.find(key); at != std::string::npos) t.erase(at, t.find('\n', at) - at);
    return t;
  };
  if (dateless(second) != dateless(written)) return "a read-back archive writes another text";
  return {};
}
