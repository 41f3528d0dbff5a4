#include "Vl500FuzzTargets.h"

#include "FuzzApplication.h"
#include "FuzzFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/Vl500Protocol.h"
#include "platform/Profile.h"
#include "remoteio/MainFrame.h"
#include "remoteio/Panels.h"
#include "remoteio/Version.h"
#include "toolkit/StringX.h"

namespace {

// A directory of this process's own for the profile and the version file,
// made on first use and removed at exit; the application object, offscreen,
// made on first use when the program has none.
const std::string& WorkDirectory() {
  static const std::string dir = [] {
    const std::string d = fuzzfiles::MakeWorkDirectory("emu63-vlfuzz", {"/config"});
    setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
    setenv("EMU63_CONFIG_DIR", (d + "/config").c_str(), 1);
    fuzzapp::MakeOffscreenApplication();
    return d;
  }();
  return dir;
}

// Reads the input from the front; past its end every read gives zeros.
struct Cursor {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool More() const { return at < size; }
  std::uint64_t Take(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{at < size ? data[at++] : 0u} << (8 * i);
    return v;
  }
};

// What the rack must hold after the messages so far.
struct Rack {
  std::vector<VlModuleCode> codes;
  bool noHead = false;
  // The slot a request addresses, -1 for none.
  int Slot(std::uint64_t wParam) const {
    const std::optional<VlChannelAddress> a = VlDecodeAddress(wParam & 0xFFFFu);
    if (!a) return -1;
    const int slot = noHead ? a->index : a->index + 1;
    return slot < static_cast<int>(codes.size()) ? slot : -1;
  }
};

std::string CheckRack(const vl500::CVL500View& view, const Rack& rack) {
  if (view.Count() != static_cast<int>(rack.codes.size())) return "the rack holds another number of panels";
  for (int i = 0; i < view.Count(); ++i)
    if (view.Code(i) != rack.codes[static_cast<std::size_t>(i)] || view.Panel(i) == nullptr)
      return "panel " + std::to_string(i) + " is not the module added";
  return {};
}

}  // namespace

namespace {

std::string PlayMessages(vl500::CMainFrame& frame, const std::uint8_t* data, std::size_t size);

}  // namespace

std::string FuzzVl500Messages(const std::uint8_t* data, std::size_t size) {
  using namespace vl500;
  WorkDirectory();
  // One frame for every input: a new frame costs more than the messages.
  // Each input finds it empty, hidden and with its first title, and leaves it
  // so (what an input built it also frees, so that a leak checker that
  // counts the allocations of one input finds them even).
  static CMainFrame* const kept = new CMainFrame("VL500 fuzz");
  const std::string fault = PlayMessages(*kept, data, size);
  kept->View()->RemoveAllPanels();
  kept->OnMessage(plat::WM_SHOWWINDOW, plat::SW_HIDE, 0);
  kept->OnMessage(plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>("VL500 fuzz"));
  // What the messages posted (layout requests, show events) and what the
  // window system queued for a shown or hidden window (expose events),
  // handed out as an event loop would: left queued, the next input would
  // free them and this one would look like a leak.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return fault;
}

namespace {

std::string PlayMessages(vl500::CMainFrame& frame, const std::uint8_t* data, std::size_t size) {
  using namespace vl500;
  CVL500View& view = *frame.View();
  Rack rack;
  Cursor in{data, size};
  for (int step = 0; in.More() && step < 200; ++step) {
    const int kind = static_cast<int>(in.Take(1) % 5);
    if (kind == 0) {
      const std::uint64_t wParam = in.Take(4);
      const std::int64_t lParam = static_cast<std::int64_t>(in.Take(8));
      const VlModuleRow* row = FindModuleType(static_cast<VlModuleCode>(wParam & 0xFFFFu));
      if (frame.OnMessage(VLM_ADD_MODULE, wParam, lParam) != 0) return "an add answered other than 0";
      if (row != nullptr && rack.codes.size() < VL_MAX_MODULES) {
        rack.codes.push_back(row->code);
        if (row->optionC) rack.noHead = true;
        const QString block = view.Panel(view.Count() - 1) ? view.Panel(view.Count() - 1)->Block()->text() : "";
        if (block != FormatBlockNumber(static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam))))
          return "the panel shows another block number";
      }
    } else if (kind == 1) {
      const std::uint64_t wParam = in.Take(8);
      const plat::LRESULT r = frame.OnMessage(VLM_READ_INPUT, wParam, 0);
      const int slot = rack.Slot(wParam);
      const VlPanelKind panel = slot < 0 ? VlPanelKind::Empty : view.Panel(slot)->Kind();
      if ((slot < 0 || panel == VlPanelKind::DigitalOutput || panel == VlPanelKind::AnalogOutput) && r != 0)
        return "a read of no input gave " + std::to_string(r);
      if (panel == VlPanelKind::DigitalInput && r > 0xFF) return "a digital read beyond eight bits";
    } else if (kind == 2) {
      const std::uint64_t wParam = in.Take(8);
      const std::uint32_t value = static_cast<std::uint32_t>(in.Take(4));
      const int slot = rack.Slot(wParam);
      std::vector<unsigned> patterns;
      for (int i = 0; i < view.Count(); ++i) {
        auto* box = dynamic_cast<CBoxPanel*>(view.Panel(i));
        patterns.push_back(box ? box->Pattern() : 0u);
      }
      if (frame.OnMessage(VLM_WRITE_OUTPUT, wParam, value) != 0) return "a write answered other than 0";
      for (int i = 0; i < view.Count(); ++i) {
        auto* box = dynamic_cast<CBoxPanel*>(view.Panel(i));
        const unsigned want = i == slot && view.Panel(i)->Kind() == VlPanelKind::DigitalOutput
                                  ? value & 0xFFu
                                  : patterns[static_cast<std::size_t>(i)];
        if (box && box->Pattern() != want) return "a write changed the boxes of slot " + std::to_string(i);
      }
      if (slot >= 0 && view.Panel(slot)->Kind() == VlPanelKind::AnalogOutput) {
        const auto* field = static_cast<CAnalogOutputPanel*>(view.Panel(slot))->Field(static_cast<int>(wParam & 0xFFu));
        const std::string want = toolkit::FormatNumber(static_cast<std::int32_t>(value) * 0.001, 4, 2, '.');
        if (field->text().toStdString() != want) return "an analog output shows " + field->text().toStdString();
      }
    } else if (kind == 3) {
      const std::size_t n = static_cast<std::size_t>(in.Take(2) % 400);
      std::string text;
      for (std::size_t i = 0; i < n && in.More(); ++i) text.push_back(static_cast<char>(in.Take(1)));
      const std::string before = frame.Title();
      const std::optional<std::string> want = CheckedTitle(std::string_view(text.c_str()));
      const plat::LRESULT r = frame.OnMessage(plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>(text.c_str()));
      if (r != (want ? 1 : 0)) return "a title was answered " + std::to_string(r);
      if (frame.Title() != (want ? *want : before)) return "the title is not the one checked";
      if (frame.Title().size() > static_cast<std::size_t>(kMaxTitleBytes) ||
          QString::fromUtf8(frame.Title()).toUtf8().toStdString() != frame.Title())
        return "a title past its bounds or not UTF-8";
    } else {
      frame.OnMessage(plat::WM_SHOWWINDOW, in.Take(1) & 1u, 0);
    }
    if (std::string e = CheckRack(view, rack); !e.empty()) return e;
  }
  return {};
}

}  // namespace

std::string FuzzVl500VersionFile(const std::uint8_t* data, std::size_t size) {
  using namespace vl500;
  const std::string path = WorkDirectory() + "/vl500.dat";
  if (!fuzzfiles::WriteAll(path, std::string(reinterpret_cast<const char*>(data), size)))
    return "cannot write the file";
  std::vector<char> whole(size + 2);
  plat::GetPrivateProfileString("Version", "ServiceRelease", "", whole.data(), static_cast<plat::DWORD>(whole.size()),
                                path.c_str());
  std::string release(whole.data());
  if (release.size() > 63) release.resize(63);
  if (release.empty()) release = "SR" + std::to_string(kVl500FileVersion.revision);
  const std::string text = GetVersionString(&kVl500FileVersion, path, false);
  if (text != "1.4 " + release) return "the version text is " + text;
  if (GetVersionString(&kVl500FileVersion, path, true) != "1.4.100") return "the full version text changed";
  const FileVersion beta{2, 0, 3, 0};
  if (GetVersionString(&beta, path, false) != "2.0.3 Beta") return "a beta's text changed";
  return {};
}

std::string FuzzVl500CommandLine(const std::uint8_t* data, std::size_t size) {
  using namespace vl500;
  // A fresh profile for every input, or the positions of all titles pile up.
  std::error_code ignored;
  std::filesystem::remove_all(WorkDirectory() + "/config/emu63/registry", ignored);
  std::vector<std::string> args;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at <= input.size() && !input.empty() && args.size() < 64;) {
    std::size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  const std::string title = StartTitle(args);
  if (args.empty() && title != "VL500") return "no arguments give the title " + title;
  if (title.size() > static_cast<std::size_t>(kMaxTitleBytes)) return "a start title past 255 bytes";
  if (QString::fromUtf8(title).toUtf8().toStdString() != title) return "a start title that is not UTF-8";
  std::string joined;
  for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
  // What is left of the arguments, made valid, is where the title starts.
  const std::string whole = QString::fromUtf8(joined).toUtf8().toStdString();
  if (!args.empty() && whole.compare(0, title.size(), title) != 0) return "the start title is not the arguments";
  if (!args.empty() && title.size() < whole.size() && whole.size() <= static_cast<std::size_t>(kMaxTitleBytes))
    return "a start title cut without need";
  if (title.size() < whole.size() && title.size() + 4 <= static_cast<std::size_t>(kMaxTitleBytes))
    return "a start title cut too short";
  // The position a title keys goes to the profile and comes back, for a
  // title of any length a frame takes.
  if (!TitleStorable(title)) return {};
  const int x = static_cast<int>(size * 7 % 3000), y = static_cast<int>(size % 2000);
  if (!WriteWindowPosition(title, x, y)) return "a storable title's position is not written";
  int rx = 0, ry = 0;
  ReadWindowPosition(title, &rx, &ry);
  if (rx != x || ry != y) return "a title's position reads back otherwise";
  return {};
}
