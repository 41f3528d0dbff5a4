/*
 * Builds the four value panels (inputs, outputs, plant, communication) and the zoom and info
 * dialogs, and carries values between their controls and SharedState. CreateValueDialogs needs
 * SharedState allocated; it builds the panels hidden and installs one message procedure for each.
 * A refresh message then compares the options with what the panel last showed, shows or hides
 * controls to match, and copies values across. Typed input and plant values are held back until
 * ten steps have passed since the last edit, unless a script is running. Controls are found by
 * number, and a lookup gives null while a panel is gone, so language and script calls may arrive
 * at such a time.
 */
#include "host/shell/ValueDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/shell/DeviceDialog.h"
#include "host/project/HostTexts.h"
#include "host/project/MenuCommands.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/links/SimCom.h"
#include "host/scripts/TestScripts.h"
#include "host/project/HostResources.h"
#include "interfaces/IsoNumber.h"
#include "platform/Profile.h"
#include "platform/WindowLink.h"

namespace {

// Texts the dialogs show beside those of the shell's table.
constexpr Tri TXT_INPUTS_CAPTION{"Eingänge", "Inputs", "Entrées"};
constexpr Tri TXT_OUTPUTS_CAPTION{"Ausgänge", "Outputs", "Sorties"};
constexpr Tri TXT_PLANT_CAPTION{"Strecke", "Plant", "Processus"};
constexpr Tri TXT_SEND_BUFFER{"&Sendepuffer:", "&Send Buffer:", "Tampon d'&envoi:"};
constexpr Tri TXT_RECEIVE_BUFFER{"&Empfangspuffer:", "&Receive Buffer:", "Tampon de &réception:"};
constexpr Tri TXT_SEND{"Senden", "Send", "Envoyer"};
constexpr Tri TXT_PLANT_BUTTON{"&Strecke", "&Plant", "&Plant"};
constexpr Tri TXT_DISTURB_BUTTON{"Störu&ng", "&Disturb", "&Disturb"};
constexpr Tri TXT_CONTROLLER_LABEL{"Regler", "Controller", "Régulateur"};
constexpr Tri TXT_SIMULATION_LABEL{"Simulation", "Simulation", "Simulation"};
constexpr char TXT_INFO_TITLE[] = "EMU/TQ63-1 - Info";
constexpr char TXT_ZOOM_TITLE[] = "EMU/TQ63-1 - Zoom";
constexpr Tri TXT_ZOOM_LABEL{"&Vergößerungsfaktor:", "&Zooming factor:", "&Facteur d'agrandissement:"};
constexpr Tri TXT_ZOOM_STRETCH{"Pixel &anpassen", "&Adjust pixel", "&Modifier pixels"};
constexpr Tri TXT_CANCEL{"Abbrechen", "Cancel", "Annuler"};

// The product lines of the info dialog: 1068..1072, then 1111..1113 (1111
// exists in the German dialog only).
constexpr Tri TXT_INFO_LINES[] = {
    {"EMU/TQ63-1", "EMU/TQ63-1", "EMU/TQ63-1"},
    {"Simulation des Mehrfunktions-", "Simulation of the TQ63 multi-", "Simulation du régulateur"},
    {"Prozessreglers TQ63", "function process controller", "multifonction TQ63"},
    {"auf dem PC", "on the PC", "sur le PC"},
    {"", "", ""},
    {"Engineerings testen ohne Gerät:", nullptr, nullptr},
    {"Frontplatte, Ein-/Ausgänge, Strecke,", "Front panel, inputs and outputs,", "Face avant, entrées/sorties,"},
    {"Schnittstelle und Testskripte", "plant, interface and test scripts", "processus, interface et scripts"},
};
// Runs parallel to TXT_INFO_LINES: entry k is the control number of line k. The info dialog walks
// both with a fixed count of eight, so a line added to one table needs an entry in the other and a
// new count there.
constexpr int kInfoLineIds[] = {1068, 1069, 1070, 1071, 1072, 1111, 1112, 1113};

std::string g_productTitle;
std::string g_helpFile;

// The panels belong to their Qt parent. The guarded pointers turn null when the parent deletes
// them, and the code below takes that as "no dialog".
QPointer<QWidget> g_inputs, g_outputs, g_plant, g_comm;

// Refresh memories with their starting values: the first refresh then lays
// out whatever the options need.
struct InputsMemory {
  // These values describe the controls as BuildInputs leaves them, with everything shown. An
  // option equal to its starting value therefore needs no layout at the first refresh; a change to
  // what is built visible must be matched here.
  int tqx = 2, modB = 3, modC = 2, secondInput = 1;
  // Far enough below zero that the very first refresh reads the fields: at cycle 0 the distance is
  // 0 - (-100) = 100, which is above the ten steps of waiting.
  long lastEdit = -100;
} g_in;
struct OutputsMemory {
  // modB and modC again match the panel as built. No relais setting laid out below equals -1, so
  // the first refresh with a setting from 2 to 4 chooses a layout.
  int modB = 3, modC = 2, relais = -1;
  int layout = -1;  // the relay layout shown: 2, 3 or 4
} g_out;
struct PlantMemory {
  // A negative value means no edit yet. RefreshPlant then leaves the fields unread, unlike the
  // inputs, which are read from the first refresh on.
  long lastEdit = -1;
  double limit = 10.0;
} g_pl;

QString Id(int id) { return QString::number(id); }
// A null text becomes an empty string, so tables with missing translations can be passed straight
// in.
QString Q(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// The dialogs' controls by number, looked up by name once: the refresh of
// every step finds them here, one slot per number and control class, with no
// search and no allocation. A slot holds its dialog and a guarded pointer,
// so a control that is gone, or a dialog built anew, is looked up again.
constexpr int kFirstControl = 1000, kControlSlots = 130;

template <typename T>
struct ResolvedControl {
  const QWidget* dialog = nullptr;
  QPointer<T> control;
};

template <typename T>
ResolvedControl<T>* ResolvedSlots() {
  // There is one array for each control class T, so the same number asked for as QWidget and as
  // QLineEdit uses two separate slots.
  static ResolvedControl<T> resolved[kControlSlots];
  return resolved;
}

// Finds a control by its number, which Make stored as the object name. A failed lookup leaves the
// slot's pointer null, so the next call searches again instead of remembering the failure.
template <typename T>
T* Child(QWidget* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  // Numbers outside 1000..1129, such as 1 and 2 for OK and Cancel, have no slot and are searched
  // for at each call. A slot holds one dialog at a time, so two live dialogs sharing a number
  // would keep displacing each other.
  if (id < kFirstControl || id >= kFirstControl + kControlSlots) return dialog->findChild<T*>(Id(id));
  ResolvedControl<T>& slot = ResolvedSlots<T>()[id - kFirstControl];
  if (slot.dialog == dialog && slot.control != nullptr) return slot.control.data();
  T* found = dialog->findChild<T*>(Id(id));
  slot.dialog = dialog;
  slot.control = found;
  return found;
}

// Creates a control owned by its parent. The decimal number as object name is the only link
// between the control and Child, so renaming a control makes it unreachable by number.
template <typename T>
T* Make(QWidget* parent, int id, int x, int y, int w, int h) {
  auto* widget = new T(parent);
  widget->setObjectName(Id(id));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLabel* Label(QWidget* parent, int id, const QString& text, int x, int y, int w, int h = 20) {
  auto* label = Make<QLabel>(parent, id, x, y, w, h);
  label->setText(text);
  return label;
}

QLineEdit* Edit(QWidget* parent, int id, int x, int y, int w, int h = 20) {
  return Make<QLineEdit>(parent, id, x, y, w, h);
}

QCheckBox* Box(QWidget* parent, int id, const QString& text, int x, int y, int w, int h = 20) {
  auto* box = Make<QCheckBox>(parent, id, x, y, w, h);
  box->setText(text);
  return box;
}

QWidget* Frame(QWidget* parent, const char* name, int w, int h, const Tri* caption) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setAutoFillBackground(true);
  frame->resize(w, h);
  if (caption != nullptr) {
    auto* title = new QLabel(Q(Lang(*caption)), frame);
    // ApplyDialogLanguage finds the title by this name when the language changes.
    title->setObjectName("caption");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(8, 4, w - 16, 18);
  }
  frame->hide();
  return frame;
}

void SetVisible(QWidget* dialog, int id, bool visible) {
  if (auto* w = Child<QWidget>(dialog, id)) w->setVisible(visible);
}
void SetCheck(QWidget* dialog, int id, bool on) { SetCheckIfChanged(Child<QAbstractButton>(dialog, id), on ? 1 : 0); }
void SetText(QWidget* dialog, int id, const std::string& text) {
  SetTextIfChanged(Child<QWidget>(dialog, id), text.c_str());
}
bool Checked(QWidget* dialog, int id) {
  auto* box = Child<QCheckBox>(dialog, id);
  return box != nullptr && box->isChecked();
}
// Gives the typed text as UTF-8, cut to at most maxBytes bytes without splitting a character.
std::string FieldTextOf(const QString& typed, std::size_t maxBytes) {
  std::string text = typed.toStdString();
  if (text.size() > maxBytes) {
    // text[n] is the first byte that would be dropped. If it is a continuation byte, the cut lies
    // inside a character and moves back to its first byte. With a limit of 79 and a two-byte
    // character at bytes 78 and 79, n goes from 79 to 78 and the whole character is left out.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole characters only
    text.resize(n);
  }
  return text;
}
std::string FieldText(QWidget* dialog, int id, std::size_t maxBytes) {
  auto* edit = Child<QLineEdit>(dialog, id);
  return edit != nullptr ? FieldTextOf(edit->text(), maxBytes) : std::string();
}

// A field the refresh reads every step, as the bytes and the value of its
// text: converted and read again only after the edit said its text changed
// (typed, pasted or set).
struct ReadField {
  QPointer<QLineEdit> edit;
  std::string text;  // at most the field's bytes, whole characters
  float value = 0.0f;
  bool read = false;
};
// The field's text and value; with skipHash a '#' before the value is a
// flag, not part of it.
const ReadField& ReadFieldText(ReadField& field, QLineEdit* edit, std::size_t maxBytes, bool skipHash) {
  // Without an edit the cached text is cleared, so a field that has gone does not go on delivering
  // its last value.
  if (edit == nullptr) {
    field.edit = nullptr;
    field.text.clear();
    field.value = ReadValueText("");
    field.read = false;
    return field;
  }
  if (field.edit != edit) {
    field.edit = edit;
    // The connection keeps the address of the ReadField for as long as the edit lives. The field
    // must therefore outlive the edit, which is why the callers hold theirs in static storage.
    ReadField* watched = &field;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [watched, edit] {
      // An edit that this field no longer watches may still signal; the comparison keeps it from
      // discarding the text read from its successor.
      if (watched->edit == edit) watched->read = false;
    });
    field.read = false;
  }
  // The cache does not record maxBytes or skipHash, so a field has to be read with the same two
  // arguments each time.
  if (field.read) return field;
  field.text = FieldTextOf(edit->text(), maxBytes);
  const bool hash = skipHash && !field.text.empty() && field.text[0] == '#';
  field.value = ReadValueText(field.text.c_str() + (hash ? 1 : 0));
  field.read = true;
  return field;
}
// Clears the whole field first, so no bytes of a longer earlier text remain, and copies at most
// size - 1 bytes so that a terminating zero is left.
void CopyText(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// ---- inputs ---------------------------------------------------------------

constexpr int kInpEdit = 1015, kInpLabel = 1021, kDiFirst = 1003;

// Notes the step of the latest change, which starts the waiting time in RefreshInputs. Changes at
// cycle 0 come before the first step and are not counted. It hangs on textChanged, so text set by
// the program counts as well as typed text.
void MarkInputEdit() {
  if (Shared != nullptr && Shared->cycleCounter != 0) g_in.lastEdit = static_cast<long>(Shared->cycleCounter);
}

QWidget* BuildInputs(QWidget* parent) {
  QWidget* d = Frame(parent, "inputs", 200, 330, &TXT_INPUTS_CAPTION);
  for (int i = 0; i < 6; ++i) {
    const int y = 26 + 24 * i;
    Label(d, kInpLabel + i, QStringLiteral("INP%1").arg(i + 1), 10, y, 44);
    QLineEdit* edit = Edit(d, kInpEdit + i, 56, y, 134);
    // Typed letters become capitals (as the unit shows them).
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
      if (text != text.toUpper()) {
        // setText moves the cursor to the end, so its place is saved and put back; otherwise
        // typing in the middle of a text would jump. textEdited reports user edits only, so this
        // setText does not call the handler again.
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
      }
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [] { MarkInputEdit(); });
  }
  // INP2 takes no typing. SetUserFieldsReadOnly leaves it out for the same reason: releasing the
  // fields after a script must not make this one writable.
  Child<QLineEdit>(d, kInpEdit + 1)->setReadOnly(true);
  for (int i = 0; i < 12; ++i) {
    QCheckBox* box = Box(d, kDiFirst + i, QStringLiteral("di%1").arg(i + 1), 10 + 62 * (i % 3), 178 + 22 * (i / 3), 58);
    QObject::connect(box, &QCheckBox::clicked, box, [] {
      // A running script owns the digital inputs: the click is undone.
      if (Shared == nullptr || !Shared->scriptRunning || !g_inputs) return;
      // The state put back is the one RefreshInputs last stored. clicked is not emitted by a
      // programmed change of the check mark, so this loop does not start the handler again.
      for (int k = 0; k < 12; ++k) SetCheck(g_inputs, kDiFirst + k, Shared->digitalInput[k] != 0);
    });
  }
  for (int k = 0; k < 2; ++k) {
    const int y = 274 + 26 * k;
    Label(d, 1057 + k, k == 0 ? QStringLiteral("SIM1") : QStringLiteral("SIM6"), 10, y, 44);
    auto* show = Make<QLabel>(d, 1055 + k, 56, y, 134, 20);
    show->setAlignment(Qt::AlignCenter);
    show->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  return d;
}

}  // namespace

void FormatSimTexts() {
  // Prepares the two texts that RefreshInputs displays. The sixth simulated input has a text only
  // while the plant uses a second input; otherwise its text is made empty so that no old value
  // stays behind.
  SharedState& s = *Shared;
  std::snprintf(s.sim1Text, sizeof s.sim1Text, "%s", FormatFloat(s.simInput[0], 4).c_str());
  if (s.plantSecondInput)
    std::snprintf(s.sim6Text, sizeof s.sim6Text, "%s", FormatFloat(s.simInput[5], 4).c_str());
  else
    s.sim6Text[0] = 0;
}

namespace {

// The inputs dialog's controls its refresh reads every step, resolved once
// for each dialog.
struct InputsControls {
  QPointer<QWidget> dialog;
  QPointer<QWidget> edit2, label2;  // INP2 is never shown
  QPointer<QCheckBox> di[12];
  QPointer<QLineEdit> inp[6];
};
const InputsControls& ResolvedInputs(QWidget* d) {
  static InputsControls c;
  // The dialog is held by a guarded pointer that turns null on deletion. A new dialog created at
  // the same address therefore does not match and has its controls looked up afresh.
  if (c.dialog == d) return c;
  c.dialog = d;
  c.edit2 = Child<QWidget>(d, kInpEdit + 1);
  c.label2 = Child<QWidget>(d, kInpLabel + 1);
  for (int k = 0; k < 12; ++k) c.di[k] = Child<QCheckBox>(d, kDiFirst + k);
  for (int k = 0; k < 6; ++k) c.inp[k] = Child<QLineEdit>(d, kInpEdit + k);
  return c;
}

// Splits a field into text, flags and value. "#12.5" gives given = 1, hash = 1 and the value read
// from "12.5", while the stored text keeps the '#'. A text starting with a capital F sets the fail
// flag. An empty field clears all three flags.
void ParseInputEdit(int index, QLineEdit* edit) {
  SharedState& s = *Shared;
  static ReadField fields[6];
  const ReadField& field = ReadFieldText(fields[index], edit, 79, true);
  const std::string& text = field.text;
  CopyText(s.inputText[index], sizeof s.inputText[index], text);
  s.inputGiven[index] = text.empty() ? 0 : 1;
  s.inputFail[index] = !text.empty() && text[0] == 'F' ? 1 : 0;
  s.inputHash[index] = !text.empty() && text[0] == '#' ? 1 : 0;
  s.inputValue[index] = field.value;
}

// One refresh of the inputs panel: first the layout for changed options, then the boxes and fields
// into SharedState, last the simulated values back to the display. The layout has to come first
// because it clears boxes that the reading below would otherwise take as set.
void RefreshInputs() {
  SharedState& s = *Shared;
  QWidget* d = g_inputs;
  const InputsControls& c = ResolvedInputs(d);
  for (QWidget* hidden : {c.edit2.data(), c.label2.data()})
    if (hidden != nullptr) hidden->setVisible(false);
  if (s.optTqx != g_in.tqx) {
    g_in.tqx = s.optTqx;
    for (int k = 0; k < 2; ++k) SetVisible(d, kDiFirst + k, s.optTqx != 4);
  }
  if (s.optModB != g_in.modB) {
    g_in.modB = s.optModB;
    // di3 to di7 exist only with a module B. Hiding a box does not clear its check mark, so it is
    // cleared here; otherwise an input the user can no longer see would still be read as 1.
    for (int k = 2; k < 7; ++k) {
      SetVisible(d, kDiFirst + k, s.optModB != 0);
      if (s.optModB == 0) SetCheck(d, kDiFirst + k, false);
    }
  }
  if (s.optModC != g_in.modC) {
    g_in.modC = s.optModC;
    // Module C settings 2 and 3 bring di8 to di12 and the fields INP3 and INP4; with any other
    // setting these are hidden and the five boxes cleared.
    const bool ioCard = s.optModC == 2 || s.optModC == 3;
    for (int k = 7; k < 12; ++k) {
      SetVisible(d, kDiFirst + k, ioCard);
      if (!ioCard) SetCheck(d, kDiFirst + k, false);
    }
    for (int k = 2; k < 4; ++k) {
      SetVisible(d, kInpEdit + k, ioCard);
      SetVisible(d, kInpLabel + k, ioCard);
    }
  }
  for (int k = 0; k < 12; ++k) s.digitalInput[k] = c.di[k] != nullptr && c.di[k]->isChecked() ? 1 : 0;
  // Waits for a pause in typing so that a half-typed number does not reach the device. After an
  // edit at cycle 200 the fields are read from cycle 210 on, and each further change starts the
  // wait again. Script entries take effect at once.
  if (static_cast<long>(s.cycleCounter) - g_in.lastEdit >= 10 || s.scriptRunning)
    for (int i = 0; i < 6; ++i) ParseInputEdit(i, c.inp[i]);
  if (s.plantSecondInput != g_in.secondInput) {
    g_in.secondInput = s.plantSecondInput;
    SetVisible(d, 1056, s.plantSecondInput != 0);
    SetVisible(d, 1058, s.plantSecondInput != 0);
  }
  // In turbo the texts are redrawn only at every tenth step, since repainting at each one would
  // slow the run.
  if (!s.turbo || s.cycleCounter % 10 == 0) {
    SetText(d, 1055, s.sim1Text);
    // isHidden asks whether this control itself was hidden. It stays false when only the panel
    // around it is not shown, so the text is kept up to date for the moment the panel appears.
    if (auto* sim6 = Child<QWidget>(d, 1056); sim6 != nullptr && !sim6->isHidden()) SetText(d, 1056, s.sim6Text);
  }
}

// ---- outputs --------------------------------------------------------------

QWidget* BuildOutputs(QWidget* parent) {
  QWidget* d = Frame(parent, "outputs", 200, 170, &TXT_OUTPUTS_CAPTION);
  for (int k = 0; k < 5; ++k) Label(d, 1035 + k, QStringLiteral("OUT%1").arg(k + 1), 10, 26 + 24 * k, 40);
  // Both tables are indexed by output, OUT1 to OUT5, with -1 where the output has no such control.
  // OUT1 and OUT2 have a box and an edit at the same place, and RefreshOutputs shows one of the
  // two.
  const int boxes[] = {1040, 1041, -1, 1042, 1043};
  const int edits[] = {1033, 1044, 1034, -1, -1};
  for (int k = 0; k < 5; ++k) {
    if (boxes[k] > 0) Box(d, boxes[k], QString(), 54, 26 + 24 * k, 20);
    if (edits[k] > 0) {
      QLineEdit* e = Edit(d, edits[k], 54, 26 + 24 * k, 66);
      e->setReadOnly(true);
      e->setFocusPolicy(Qt::NoFocus);
    }
  }
  SetVisible(d, 1033, false);
  SetVisible(d, 1044, false);
  for (int k = 0; k < 6; ++k) {
    Box(d, 1027 + k, QString(), 132, 26 + 22 * k, 20);
    Label(d, 1077 + k, QStringLiteral("do%1").arg(k + 1), 154, 26 + 22 * k, 36);
  }
  // Display only: clicks do not toggle the boxes. Drawn cleared once.
  for (QCheckBox* box : d->findChildren<QCheckBox*>()) {
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    box->setChecked(true);
    box->setChecked(false);
  }
  return d;
}

// Lays the panel out again when an option has changed and then writes the output values into the
// controls in use. Nothing is read back from this panel.
void RefreshOutputs() {
  SharedState& s = *Shared;
  QWidget* d = g_outputs;
  if (s.optModB != g_out.modB) {
    g_out.modB = s.optModB;
    for (int k = 0; k < 4; ++k) {
      SetVisible(d, 1027 + k, s.optModB != 0);
      SetVisible(d, 1077 + k, s.optModB != 0);
      if (s.optModB == 0) SetCheck(d, 1027 + k, false);
    }
  }
  if (s.optModC != g_out.modC) {
    g_out.modC = s.optModC;
    const bool ioCard = s.optModC == 2 || s.optModC == 3;
    for (int k = 4; k < 6; ++k) {
      SetVisible(d, 1027 + k, ioCard);
      SetVisible(d, 1077 + k, ioCard);
      if (!ioCard) SetCheck(d, 1027 + k, false);
    }
    const bool out3 = s.optModC >= 1 && s.optModC <= 3;
    SetVisible(d, 1034, out3);
    SetVisible(d, 1037, out3);
  }
  if (s.optRelais != g_out.relais) {
    g_out.relais = s.optRelais;
    // Setting 2 shows OUT1 and OUT2 as analog values, 3 shows OUT1 as a value and OUT2 as a box,
    // and 4 shows both as boxes. Any other setting keeps the previous layout, which is why the
    // layout is remembered apart from the option.
    if (s.optRelais >= 2 && s.optRelais <= 4) {
      g_out.layout = s.optRelais;
      SetVisible(d, 1033, s.optRelais != 4);
      SetVisible(d, 1040, s.optRelais == 4);
      SetVisible(d, 1044, s.optRelais == 2);
      SetVisible(d, 1041, s.optRelais != 2);
    }
  }
  if (s.optModB != 0)
    for (int k = 0; k < 4; ++k) SetCheck(d, 1027 + k, s.digitalOutput[k] != 0);
  if (s.optModC == 2 || s.optModC == 3)
    for (int k = 4; k < 6; ++k) SetCheck(d, 1027 + k, s.digitalOutput[k] != 0);
  if (s.optModC >= 1 && s.optModC <= 3) SetText(d, 1034, FormatFloat(s.analogOutput[2], 4));
  // Goes by the layout on display, not by the option, so values are written to the controls that
  // are really shown.
  if (g_out.layout == 2 || g_out.layout == 3) SetText(d, 1033, FormatFloat(s.analogOutput[0], 4));
  if (g_out.layout == 2) SetText(d, 1044, FormatFloat(s.analogOutput[1], 4));
  if (g_out.layout == 4) SetCheck(d, 1040, s.outputDigital[0] != 0);
  if (g_out.layout == 3 || g_out.layout == 4) SetCheck(d, 1041, s.outputDigital[1] != 0);
  // outputDigital is indexed by OUT number less one, so entries 3 and 4 are OUT4 and OUT5. It is
  // separate from digitalOutput, which holds do1 to do6.
  SetCheck(d, 1042, s.outputDigital[3] != 0);
  SetCheck(d, 1043, s.outputDigital[4] != 0);
}

// ---- plant ----------------------------------------------------------------

constexpr int kKpEdit = 1060, kTuEdit = 1059, kTgEdit = 1053;

QWidget* BuildPlant(QWidget* parent) {
  QWidget* d = Frame(parent, "plant", 200, 150, &TXT_PLANT_CAPTION);
  const std::pair<int, int> rows[] = {{kKpEdit, 1061}, {kTuEdit, 1063}, {kTgEdit, 1062}};
  const char* names[] = {"Kp", "Tu [s]", "Tg [s]"};
  for (int k = 0; k < 3; ++k) {
    Label(d, rows[k].second, Q(names[k]), 10, 28 + 26 * k, 56);
    QLineEdit* edit = Edit(d, rows[k].first, 70, 28 + 26 * k, 120);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [] {
      if (Shared != nullptr && Shared->cycleCounter != 0) g_pl.lastEdit = static_cast<long>(Shared->cycleCounter);
    });
  }
  // The two buttons lie over the same area as the three fields. They start hidden, and
  // LayOutPlantForPlugin shows either the buttons or the fields with their labels.
  auto* model = Make<QPushButton>(d, 1117, 10, 32, 180, 26);
  auto* disturb = Make<QPushButton>(d, 1118, 10, 66, 180, 26);
  QObject::connect(model, &QPushButton::clicked, d, [d] { ShowPlantPluginDialog(d, 0); });
  QObject::connect(disturb, &QPushButton::clicked, d, [d] { ShowPlantPluginDialog(d, 1); });
  model->hide();
  disturb->hide();
  Make<QPushButton>(d, 1119, 10, 110, 80, 24)->hide();
  Make<QLabel>(d, 1121, 100, 110, 90, 24)->hide();
  return d;
}

void LayOutPlantForPlugin() {
  const bool plugin = PlantPlugin.loaded != 0;
  for (int id : {kKpEdit, kTuEdit, kTgEdit, 1061, 1062, 1063}) SetVisible(g_plant, id, !plugin);
  SetVisible(g_plant, 1117, plugin);
  SetVisible(g_plant, 1118, plugin);
}

// Writes the values in use into the fields. During a run this counts as an edit, but RefreshPlant
// then finds the fields equal to the displayed form of those values and does not mark the project
// as modified.
void ReloadPlant() {
  const SharedState& s = *Shared;
  SetText(g_plant, kKpEdit, FormatFloat(s.plantKp, 4));
  SetText(g_plant, kTuEdit, FormatFloat(s.plantTu, 4));
  SetText(g_plant, kTgEdit, FormatFloat(s.plantTg, 4));
}

void RefreshPlant() {
  SharedState& s = *Shared;
  // The time of the last edit is not reset, so once ten steps have passed the fields are looked at
  // in every step. That stays cheap because ReadFieldText converts only changed texts.
  if (!s.scriptRunning && (g_pl.lastEdit < 0 || static_cast<long>(s.cycleCounter) - g_pl.lastEdit < 10)) return;
  const float factor = static_cast<float>(g_pl.limit);
  struct Field {
    int edit;
    float SharedState::*value;
    char (SharedState::*text)[80];
  };
  // The order Kp, Tu, Tg matters: the index is also what tells LimitPlantValue which of the three
  // values it is given.
  const Field fields[] = {{kKpEdit, &SharedState::plantKp, &SharedState::kpText},
                          {kTuEdit, &SharedState::plantTu, &SharedState::tuText},
                          {kTgEdit, &SharedState::plantTg, &SharedState::tgText}};
  static ReadField read[3];
  for (int k = 0; k < 3; ++k) {
    const Field& f = fields[k];
    const ReadField& field = ReadFieldText(read[k], Child<QLineEdit>(g_plant, f.edit), 79, false);
    float v = field.value;
    CopyText(s.*f.text, sizeof(s.*f.text), field.text);
    // Changed only against the value in use, as it is or as the field shows
    // it: the value of the previous step is zero before the first step, and
    // a project's value may carry more digits than the field shows.
    const float current = s.*f.value;
    if (v == current || v == ReadValueText(FormatFloat(current, 4).c_str())) continue;
    // Tu is stored before Tg is handled. When both were changed, Tu is limited with the old Tg,
    // and Tg is then limited with the new Tu.
    v = LimitPlantValue(k, v, s.plantTu, s.plantTg, factor);
    s.*f.value = v;
    s.newEngineering = 1;
    s.modified = 1;
    // The limited value replaces what was typed, both in the shared text and in the field, so the
    // user sees the value really in use.
    const std::string text = FormatFloat(v, 4);
    CopyText(s.*f.text, sizeof(s.*f.text), text);
    SetText(g_plant, f.edit, text);
  }
}

// ---- communication --------------------------------------------------------

QWidget* BuildComm(QWidget* parent) {
  QWidget* d = Frame(parent, "comm", 720, 110, nullptr);
  auto* sendLabel = Label(d, -1, Q(Lang(TXT_SEND_BUFFER)), 10, 16, 130);
  // Label was given -1 because these two labels have no number; the name set here is what
  // ApplyDialogLanguage looks for.
  sendLabel->setObjectName("sendLabel");
  QLineEdit* request = Edit(d, 1001, 146, 14, 564, 24);
  auto* receiveLabel = Label(d, -1, Q(Lang(TXT_RECEIVE_BUFFER)), 10, 62, 130);
  receiveLabel->setObjectName("receiveLabel");
  QLineEdit* answer = Edit(d, 1002, 146, 60, 564, 24);
  answer->setReadOnly(true);
  sendLabel->setBuddy(request);
  receiveLabel->setBuddy(answer);
  auto* send = Make<QPushButton>(d, 1000, 0, 0, 60, 24);
  send->setText(Q(Lang(TXT_SEND)));
  // The button stays hidden and serves as the action behind the Enter key: returnPressed clicks
  // it, and the click sends HM_SEND_TELEGRAM, which CommDialogProc passes to SendTelegram.
  send->hide();
  QObject::connect(send, &QPushButton::clicked, d, [send] {
    SendHostMessage(HostTarget::Comm, HM_SEND_TELEGRAM, 0, 0);
    if (send->hasFocus()) Child<QLineEdit>(g_comm, 1001)->setFocus();
  });
  QObject::connect(request, &QLineEdit::returnPressed, send, &QPushButton::click);
  return d;
}

void SendTelegram() {
  // While a script runs, telegrams entered by hand are dropped without a sound.
  if (Shared->scriptRunning) return;
  const std::string text = FieldText(g_comm, 1001, 1023);
  // What does not fit the request field is refused, never cut.
  if (!QueueScriptTelegram(text)) Beep();
}

// Sets the texts that depend on the language. StartShell first reaches this before the panels
// exist, so each lookup allows for a missing one. The two plant buttons get their text only here,
// so it must also run after the panels are built.
void ApplyDialogLanguage() {
  const std::pair<QWidget*, const Tri*> captions[] = {
      {g_inputs, &TXT_INPUTS_CAPTION}, {g_outputs, &TXT_OUTPUTS_CAPTION}, {g_plant, &TXT_PLANT_CAPTION}};
  for (const auto& [dialog, text] : captions)
    if (auto* label = dialog ? dialog->findChild<QLabel*>("caption") : nullptr) label->setText(Q(Lang(*text)));
  if (auto* b = Child<QPushButton>(g_plant, 1117)) b->setText(Q(Lang(TXT_PLANT_BUTTON)));
  if (auto* b = Child<QPushButton>(g_plant, 1118)) b->setText(Q(Lang(TXT_DISTURB_BUTTON)));
  if (g_comm) {
    if (auto* l = g_comm->findChild<QLabel*>("sendLabel")) l->setText(Q(Lang(TXT_SEND_BUFFER)));
    if (auto* l = g_comm->findChild<QLabel*>("receiveLabel")) l->setText(Q(Lang(TXT_RECEIVE_BUFFER)));
    if (auto* b = Child<QPushButton>(g_comm, 1000)) b->setText(Q(Lang(TXT_SEND)));
  }
}

int RunInfo(QWidget* owner) {
  CInfoDialog dialog(owner);
  return dialog.exec();
}

}  // namespace

// ---- public ---------------------------------------------------------------

float ReadValueText(const char* text) {
  // Works on a copy because ConvertComma changes the text in place. Text that is not a number
  // gives 0.
  std::string t = text != nullptr ? text : "";
  ConvertComma(t.data());
  double v = 0.0;
  std::uint32_t pos = 0;
  if (!ReadIsoNumber(reinterpret_cast<const unsigned char*>(t.data()), static_cast<std::uint32_t>(t.size()), &pos, &v))
    return 0.0f;
  // Converting a double beyond the range of float is undefined, so such a value gives 0; 1e39, for
  // example, is above the limit of about 3.4e38. Written with the negation, the test also catches
  // NaN, for which every comparison is false.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return 0.0f;
  return static_cast<float>(v);
}

void ParseInputField(int index, int control) {
  // The index selects both the shared entry and the cached field, and both have six places, so
  // anything outside 0..5 is refused. The field is read at once, without the ten-step wait.
  if (Shared == nullptr || index < 0 || index > 5) return;
  ParseInputEdit(index, Child<QLineEdit>(g_inputs, control));
}

LRESULT InputsDialogProc(UINT msg, WPARAM, LPARAM) {
  if (msg == HM_REFRESH_INPUTS && Shared != nullptr && g_inputs) RefreshInputs();
  return 0;
}

LRESULT OutputsDialogProc(UINT msg, WPARAM, LPARAM) {
  if (msg == HM_REFRESH_OUTPUTS && Shared != nullptr && g_outputs) RefreshOutputs();
  return 0;
}

LRESULT PlantDialogProc(UINT msg, WPARAM, LPARAM) {
  if (Shared == nullptr || !g_plant || PrevState == nullptr) return 0;
  if (msg == HM_RELOAD_PLANT) ReloadPlant();
  if (msg == HM_REFRESH_PLANT) RefreshPlant();
  return 0;
}

LRESULT CommDialogProc(UINT msg, WPARAM, LPARAM) {
  if (msg == HM_SEND_TELEGRAM && Shared != nullptr && g_comm) SendTelegram();
  return 0;
}

void CreateValueDialogs(QWidget* parent) {
  // A second call replaces the panels. The refresh memories are reset with them, because they must
  // describe the newly built controls and not the layout of the old ones.
  DestroyValueDialogs();
  SharedState& s = *Shared;
  g_in = InputsMemory{};
  g_out = OutputsMemory{};
  g_pl = PlantMemory{};
  g_pl.limit = ReadPlantLimitFactor();
  g_inputs = BuildInputs(parent);
  g_outputs = BuildOutputs(parent);
  g_plant = BuildPlant(parent);
  g_comm = BuildComm(parent);
  s.inputsDialog = reinterpret_cast<WindowHandle>(g_inputs.data());
  s.outputsDialog = reinterpret_cast<WindowHandle>(g_outputs.data());
  s.plantDialog = reinterpret_cast<WindowHandle>(g_plant.data());
  s.commDialog = reinterpret_cast<WindowHandle>(g_comm.data());
  SetHostProc(HostTarget::Inputs, InputsDialogProc);
  SetHostProc(HostTarget::Outputs, OutputsDialogProc);
  SetHostProc(HostTarget::Plant, PlantDialogProc);
  SetHostProc(HostTarget::Comm, CommDialogProc);
  // The plug-in is opened before the layout, which depends on whether it was loaded.
  OpenPlantPlugin(s.language);
  LayOutPlantForPlugin();
  ApplyDialogLanguage();
  RegisterDialog(148, [](QWidget* owner, long) {
    CZoomDialog dialog(owner);
    return dialog.exec();
  });
  RegisterDialog(121, [](QWidget* owner, long) { return RunInfo(owner); });
  // Both numbers open the same dialog, which picks its texts from the current language itself;
  // ShowInfoDialog uses 151 for English and French and 121 otherwise.
  RegisterDialog(151, [](QWidget* owner, long) { return RunInfo(owner); });
  RegisterDeviceDialog();
}

void DestroyValueDialogs() {
  for (QPointer<QWidget>* d : {&g_inputs, &g_outputs, &g_plant, &g_comm}) {
    // Deleting a null pointer does nothing, so this also works before the first creation and after
    // the parent has already deleted the panels.
    delete d->data();
    *d = nullptr;
  }
  for (HostTarget t : {HostTarget::Inputs, HostTarget::Outputs, HostTarget::Plant, HostTarget::Comm})
    SetHostProc(t, {});
}

void SetLanguageTexts() {
  // The title ends with whatever the program's file name has beyond its seventh character, as cut
  // off by InitIniFile. A program name of seven characters or fewer adds nothing.
  g_productTitle = std::string(Lang(TXT_PRODUCT_TITLE)) + Shell.programNameSuffix;
  std::string dir, name;
  SplitPath(&dir, &name, Shell.programPath);
  // The help file is expected in the program's own directory, under a name that depends on the
  // language; this has to run again after each change of language.
  g_helpFile = dir + Lang(TXT_HELP_FILE);
  ApplyDialogLanguage();
}

const std::string& ProductTitle() { return g_productTitle; }
const std::string& HelpFileName() { return g_helpFile; }

int DeviceDialogTemplate() {
  const int language = Shared != nullptr ? Shared->language : 0;
  return language == 1 ? 146 : language == 2 ? 152 : 145;
}

void ShowInfoDialog(QWidget* owner) {
  const int language = Shared != nullptr ? Shared->language : 0;
  if (RunDialog(language == 1 || language == 2 ? 151 : 121, owner, 0) != 1)
    // The dialog could not be shown: the program ends as after WM_CLOSE.
    PostHostMessage(HostTarget::Main, plat::WM_USER, CMD_EXIT, 0);
}

void SetUserFieldsReadOnly(bool readOnly) {
  for (int i = 0; i < 6; ++i)
    if (i != 1)
      if (auto* e = Child<QLineEdit>(g_inputs, kInpEdit + i)) e->setReadOnly(readOnly);
  if (auto* e = Child<QLineEdit>(g_comm, 1001)) e->setReadOnly(readOnly);
  for (int id : {kKpEdit, kTuEdit, kTgEdit})
    if (auto* e = Child<QLineEdit>(g_plant, id)) e->setReadOnly(readOnly);
}

void SetInputFieldText(int index, const std::string& text) {
  if (auto* e = Child<QLineEdit>(g_inputs, kInpEdit + index)) {
    // Setting the text fires textChanged when it differs, which discards the cached reading. The
    // next refresh during a script therefore takes the new text.
    e->setText(QString::fromStdString(text));
    e->update();
  }
}

void SetDigitalInputBox(int index, bool checked) { SetCheck(g_inputs, kDiFirst + index, checked); }

void SetPlantFieldText(int which, const std::string& text) {
  const int ids[] = {kKpEdit, kTuEdit, kTgEdit};
  if (which < 0 || which > 2) return;
  if (auto* e = Child<QLineEdit>(g_plant, ids[which])) e->setText(QString::fromStdString(text));
}

namespace {
// An edit of the communication dialog as a monitor of the serial link; the
// edit is looked up at every text, so a dialog that is gone shows nothing.
class CommEditMonitor : public SimComMonitor {
 public:
  explicit CommEditMonitor(int id) : id_(id) {}
  void ShowMonitorText(const std::u32string& text) override {
    auto* e = Child<QLineEdit>(g_comm, id_);
    if (e == nullptr) return;
    const QString shown = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    // Rewriting an equal text would move the cursor and drop the selection, so it is skipped.
    if (e->text() != shown) e->setText(shown);
  }

 private:
  int id_;
};
}  // namespace

SimComMonitor* CommMonitor(int id) {
  // The monitors are static and outlive the panels, so the serial link can keep these pointers
  // while the dialogs are destroyed and built again. Callers must not delete them.
  static CommEditMonitor request(1001), answer(1002);
  return id == 1001 ? &request : id == 1002 ? &answer : nullptr;
}

void ShowRequestText(const std::string& text) {
  if (auto* e = Child<QLineEdit>(g_comm, 1001)) e->setText(QString::fromStdString(text));
}

// The script player stands below the dialogs: they enter how its INPUT
// lines and its control reach their fields.
const HookRegistrar ScriptInputField(ScriptInputFieldHook, &SetInputFieldText);
const HookRegistrar ScriptDigitalInput(ScriptDigitalInputHook, &SetDigitalInputBox);
const HookRegistrar ScriptPlantField(ScriptPlantFieldHook, &SetPlantFieldText);
const HookRegistrar ScriptRequestText(ScriptRequestTextHook, &ShowRequestText);
const HookRegistrar ScriptFieldsReadOnly(ScriptFieldsReadOnlyHook, &SetUserFieldsReadOnly);

// ---- zoom -----------------------------------------------------------------

CZoomDialog::CZoomDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(Q(TXT_ZOOM_TITLE));
  setFixedSize(300, 130);
  auto* label = Label(this, 1106, Q(Lang(TXT_ZOOM_LABEL)), 12, 16, 190);
  QLineEdit* edit = Edit(this, 1104, 206, 14, 80, 22);
  label->setBuddy(edit);
  // The box shows the opposite of Shell.noStretch, and OnOk turns it round again. Shell is changed
  // only in OnOk, so Cancel leaves both settings as they were.
  Box(this, 1105, Q(Lang(TXT_ZOOM_STRETCH)), 12, 48, 274)->setChecked(Shell.noStretch == 0);
  auto* ok = Make<QPushButton>(this, 1, 104, 90, 86, 26);
  ok->setText(QStringLiteral("OK"));
  ok->setDefault(true);
  auto* cancel = Make<QPushButton>(this, 2, 200, 90, 86, 26);
  cancel->setText(Q(Lang(TXT_CANCEL)));
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  edit->setText(QString::number(Shell.zoom));
  edit->selectAll();
  edit->setFocus();
}

void CZoomDialog::OnOk() {
  QLineEdit* edit = Child<QLineEdit>(this, 1104);
  const std::string text = edit->text().toStdString();
  double v = 0.0;
  std::uint32_t pos = 0;
  const bool number = ReadIsoNumber(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<std::uint32_t>(text.size()), &pos, &v);
  // The bound keeps the conversion to long within range; a larger number or a text that is not one
  // counts as 0. Fractions are cut off: 400.9 becomes 400 and is accepted, 69.9 becomes 69 and is
  // refused.
  const long factor = number && std::fabs(v) < 1e9 ? static_cast<long>(v) : 0;
  if (!number || factor < 70 || factor > 400) {
    // A refused entry is replaced by a limit and the dialog stays open: 500 becomes 400, while 50
    // or a text that is not a number becomes 70.
    edit->setText(QString::number(factor > 400 ? 400 : 70));
    edit->selectAll();
    edit->setFocus();
    Beep();
    return;
  }
  Shell.zoom = static_cast<int>(factor);
  Shell.noStretch = Checked(this, 1105) ? 0 : 1;
  done(1);
}

// ---- info -----------------------------------------------------------------

CInfoDialog::CInfoDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(Q(TXT_INFO_TITLE));
  const int language = Shared != nullptr ? Shared->language : 0;
  const bool german = language != 1 && language != 2;
  constexpr int x = 160, w = 300;
  int y = 18;
  for (int k = 0; k < 8; ++k) {
    const char* text = LangOf(TXT_INFO_LINES[k], language);
    // The line is skipped before y advances, so the dialogs in the other languages show no gap.
    if (kInfoLineIds[k] == 1111 && !german) continue;
    QLabel* line = Label(this, kInfoLineIds[k], Q(text), x, y, w, 18);
    if (k == 0) {
      QFont bold = line->font();
      bold.setBold(true);
      line->setFont(bold);
    }
    y += 20;
  }
  y += 8;
  std::string version = "Version ";
  if (Shared != nullptr) {
    char buf[32];
    // Puts a '1' between the first four characters of the version and the next two: "ABCDEF" would
    // show as "Version ABCD1EF". The precisions limit how much is read from the field, and the
    // result fits the buffer.
    std::snprintf(buf, sizeof buf, "Version %4.4s1%2.2s", Shared->softwareVersion, Shared->softwareVersion + 4);
    version = buf;
  }
  std::string programVersion;
  GetFileVersionText(&programVersion);
  Label(this, 1073, Q(Lang(TXT_CONTROLLER_LABEL)), x, y, 100, 18);
  Label(this, 1074, Q(version.c_str()), x + 104, y, w - 104, 18);
  Label(this, 1075, Q(Lang(TXT_SIMULATION_LABEL)), x, y + 20, 100, 18);
  Label(this, 1076, Q(("Version " + programVersion).c_str()), x + 104, y + 20, w - 104, 18);
  y += 52;
  auto* ok = Make<QPushButton>(this, 1, x + w - 90, y, 90, 26);
  ok->setText(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  setFixedSize(x + w + 16, y + 40);
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(5000);
  connect(&closeTimer_, &QTimer::timeout, this, [this] { OnInfoClose(); });
  // Shown before the first step (at start-up) the box closes by itself.
  autoClose_ = Shell.stepStarted == 0;
  if (autoClose_) {
    ok->setFocus();
    // The zero timer fires only once the event loop runs, so the five seconds count from about
    // when the box is on screen and not from its construction.
    QTimer::singleShot(0, this, [this] { closeTimer_.start(); });
  }
}

void CInfoDialog::OnInfoClose() { done(1); }

// Escape and the window's close button end here. The default result would be 0, which
// ShowInfoDialog takes as a dialog that could not be shown and answers by ending the program.
void CInfoDialog::reject() { done(1); }

void CInfoDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.drawPixmap(20, 20, HostPicture(140));
}

void CInfoDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the owner's client area, over the screen when it is minimised.
  QWidget* owner = parentWidget();
  QRect area = owner != nullptr && !owner->isMinimized() ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size())
                                                         : (screen() ? screen()->geometry() : QRect());
  // Lines up the two centres. With an owner 800 wide at x = 0 and this dialog 476 wide, the left
  // edge comes to 399 - 237 = 162.
  if (area.isValid()) move(area.center() - rect().center());
}
