/*
 * Runs one text command against the live frame and answers 1 when it was carried out, otherwise 0.
 * Handle cuts the command into words, LiveControl turns slot and id into a control that is shown
 * and enabled, and the action then goes through that control's own edit or click entry. A dump
 * collects the state of frame, view and panels as text and stores it in the dump file. The frame
 * is held by plain pointer and must outlive the hooks.
 */
#include "remoteio/TestHooks.h"

#include <QCheckBox>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "remoteio/MainFrame.h"

namespace vl500 {

namespace {

// A decimal number of at most 5 digits, nothing else.
std::optional<int> StrictNumber(std::string_view text) {
  // Five digits bound n to 99999, so the sum below cannot overflow; "007" is accepted as 7 and
  // "-1" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Splits off the next blank-separated word; the rest follows the blank.
std::string_view NextWord(std::string_view* text) {
  const std::size_t blank = text->find(' ');
  std::string_view word = text->substr(0, blank);
  // Without a blank the word is the whole text and nothing remains. Two blanks in a row yield an
  // empty word, which StrictNumber refuses.
  text->remove_prefix(blank == std::string_view::npos ? text->size() : blank + 1);
  return word;
}

QWidget* LiveControl(CMainFrame* frame, std::string_view slotText, std::string_view idText) {
  const std::optional<int> slot = StrictNumber(slotText);
  const std::optional<int> id = StrictNumber(idText);
  if (!slot || !id) return nullptr;
  CModulePanel* panel = frame->View()->Panel(*slot);
  QWidget* control = panel ? panel->Control(*id) : nullptr;
  // Visibility is asked relative to the panel, so a control counts as shown even while the frame
  // itself is hidden.
  if (!control || !control->isVisibleTo(panel) || !control->isEnabled()) return nullptr;
  return control;
}

}  // namespace

long TestHooks::Handle(std::string_view command) {
  std::string_view rest = command;
  const std::string_view verb = NextWord(&rest);
  if (command == "dump") {
    const std::string tmp = dumpFile_ + ".tmp";
    {
      // The stream on the side file closes at the end of this scope, so its buffer is written out
      // before the rename gives it the final name.
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << Dump();
      if (!out) return 0;
    }
    return std::rename(tmp.c_str(), dumpFile_.c_str()) == 0 ? 1 : 0;
  }
  if (verb == "type") {
    const std::string_view slot = NextWord(&rest);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return 0;  // the text follows one blank, even when empty
    const std::string_view id = NextWord(&rest);
    auto* field = dynamic_cast<CInputEdit*>(LiveControl(frame_, slot, id));
    if (!field) return 0;
    // "type 2 14 a b" leaves "a b" here, blank included; the size is passed because a string_view
    // has no terminating NUL.
    field->UserEdit(QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())));
    return 1;
  }
  if (verb == "click") {
    const std::string_view slot = NextWord(&rest);
    const std::string_view id = NextWord(&rest);
    if (!rest.empty()) return 0;
    auto* box = dynamic_cast<QCheckBox*>(LiveControl(frame_, slot, id));
    if (!box) return 0;
    box->click();
    return 1;
  }
  return 0;
}

std::string TestHooks::Dump() const {
  std::ostringstream out;
  out << "title " << frame_->Title() << "\n";
  out << "visible " << (frame_->isVisible() ? 1 : 0) << "\n";
  out << "position " << frame_->pos().x() << " " << frame_->pos().y() << "\n";
  out << "size " << frame_->width() << " " << frame_->height() << "\n";
  out << "about " << (frame_->About() ? 1 : 0) << "\n";
  const CVL500View* view = frame_->View();
  out << "count " << view->Count() << "\n";
  for (int slot = 0; slot < view->Count(); ++slot) {
    const CModulePanel* panel = view->Panel(slot);
    out << "slot " << slot << " code " << view->Code(slot) << " name " << panel->Name()->text().toStdString()
        << " | block " << panel->Block()->text().toStdString() << "\n";
    for (int id = IDC_INPUT_1; id <= IDC_NAME; ++id) {
      QWidget* control = panel->Control(id);
      if (!control || id == IDC_BLOCK || id == IDC_NAME) continue;
      const auto* box = dynamic_cast<QCheckBox*>(control);
      // Whatever is not a check box is read as a line edit, so a control added to this id range
      // must be one of the two.
      const auto* edit = dynamic_cast<QLineEdit*>(control);
      out << "control " << slot << " " << id << " shown " << (control->isVisibleTo(panel) ? 1 : 0) << " enabled "
          << (control->isEnabled() ? 1 : 0) << " checked " << (box && box->isChecked() ? 1 : 0) << " text "
          << (box ? box->text() : edit->text()).toStdString() << "\n";
      if (const auto* field = dynamic_cast<const CInputEdit*>(control)) {
        char value[40];
        // The decimal point follows LC_NUMERIC, which CVL500App::Run sets to "C".
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(field->value));
        out << "field " << slot << " " << id << " value " << value << " failure " << field->failure << " marked "
            << field->marked << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace vl500
