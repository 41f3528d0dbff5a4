/*
 * Lets the user pick a device variant from lists or by typing its order code, and keeps both views
 * in step. UpdateOrderCode goes from the lists to working_ and the code; ParseOrderCode goes from
 * the typed code to the lists and then calls UpdateOrderCode, so working_ always follows the
 * lists. The constructor fills the lists from Shared before it connects their signals. OnOk parses
 * the code once more, compares working_ with Shared and writes Shared and the ini file only when
 * something differs. Controls are found again by their number, which is stored as the object name.
 */
#include "host/shell/DeviceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "host/project/HostTexts.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/shell/ValueDialogs.h"
#include "runtime/engine/DeviceIdentity.h"

namespace {

constexpr Tri TXT_TITLE{"EMU/TQ63-1 - Geräteauswahl", "EMU/TQ63-1 - Device", "EMU/TQ63-1 - Sélection d'appareil"};
constexpr Tri TXT_VERSION{"Bedienversion %d", "Operating vers. %d", "Version d'util. %d"};
// The position of an entry is its meaning: UpdateOrderCode and ParseOrderCode work with list
// indexes, so index 1 here stands for the stored relay value 2 and index 0 for 4. Reordering
// entries changes what is stored.
constexpr Tri TXT_RELAYS[] = {
    {"4 Relais", "4 relays", "4 relais"},
    {"2 Relais, 2 Strom / Logikausgang", "2 relays, 2 current/logic output", "2 relais, 2 sortie courant / logique"}};
constexpr Tri TXT_SUPPLY[] = {{"90 .. 250V AC", "90 .. 250V AC", "90 .. 250V CA"}, {"24V UC", "24V UC", "24V CU"}};
constexpr Tri TXT_INTERFACE[] = {
    {"keine Schnittstelle", "no interface", "sans interface"},
    {"TTL Schnittstelle + 5 DI + 4 DO", "TTL interface + 5 DI + 4 DO", "Interface TTL + 5 DI + 4 DO"},
    {"RS 422/485 Schnittstelle + 5 DI + 4 DO + Uhr", "RS 422/485 interface + 5 DI + 4 DO + clock",
     "Interface RS 422/485 + 5 DI + 4 DO + horloge"},
    {"PROFIBUS-DP Schnittstelle + 5 DI + 4 DO", "PROFIBUS-DP interface + 5 DI + 4 DO",
     "Interface PROFIBUS-DP + 5 DI + 4 DO"}};
// Index 0 is stored as 0, indexes 1..4 as 2..5; the index itself is the thousands digit of the
// option part.
constexpr Tri TXT_EXTENSION[] = {
    {"keine Erweiterungen", "no supplements", "sans fonctions supplémentaires"},
    {"2 AI(mA) + 1 AO(mA) + 5 DI + 2 DO", "2 AI(mA) + 1 AO(mA) + 5 DI + 2 DO", "2 AI(mA) + 1 AO(mA) + 5 DI + 2 DO"},
    {"2 AI(mV,mA) + 1 AO(mA) + 5 DI + 2 DO", "2 AI(mV,mA) + 1 AO(mA) + 5 DI + 2 DO",
     "2 AI(mV,mA) + 1 AO(mA) + 5 DI + 2 DO"},
    {"Modulare Option C - Basiskarte", "Modular OptC basic card", "Modulare Option C - Basiskarte"},
    {"Modulare Option C - Basiskarte mit Modulen", "Modular OptC basic card with modules",
     "Modulare Option C - Basiskarte mit Modulen"}};
constexpr Tri TXT_SOFTWARE{"keine", "none", "sans"};
// Labels of the lists and the switch (the dialog's own wording).
constexpr Tri TXT_LABELS[] = {{"Gerät:", "Model:", "Appareil:"},
                              {"Bedienung:", "Operation:", "Utilisation:"},
                              {"Ausgänge:", "Outputs:", "Sorties:"},
                              {"Versorgung:", "Supply:", "Alimentation:"},
                              {"Option B:", "Option B:", "Option B:"},
                              {"Option C:", "Option C:", "Option C:"},
                              {"Bestellnummer:", "Order code:", "Référence:"}};
constexpr Tri TXT_SIL{"S.I.L.-Schalter geschlossen", "S.I.L. switch closed", "Commutateur S.I.L. fermé"};
constexpr Tri TXT_SOFTWARE_GROUP{"Softwareoptionen", "Software options", "Options logicielles"};
constexpr Tri TXT_CANCEL{"Abbrechen", "Cancel", "Annuler"};

QString Q(const char* t) { return QString::fromUtf8(t); }

template <typename T>
T* Ctl(QWidget* dialog, int id) {
  // findChild gives nullptr when the number or the type does not match, and the callers use the
  // result at once: T must be the class the control was made with.
  return dialog->findChild<T*>(QString::number(id));
}

template <typename T>
T* Make(QWidget* parent, int id, int x, int y, int w, int h) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::number(id));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QComboBox* List(QWidget* d, int id, int y, const Tri* entries, int count) {
  QComboBox* list = Make<QComboBox>(d, id, 130, y, 330, 24);
  for (int i = 0; i < count; ++i) list->addItem(Q(Lang(entries[i])));
  return list;
}

int Index(QWidget* d, int id) { return Ctl<QComboBox>(d, id)->currentIndex(); }
// setCurrentIndex does not emit activated, which only a user's choice does. Code that selects
// entries must therefore call UpdateOrderCode itself.
void Select(QWidget* d, int id, int index) { Ctl<QComboBox>(d, id)->setCurrentIndex(index); }

// The decimal reader of the order code: a non-number reads 0.
long ReadDecimal(const QString& text) {
  const std::string t = text.toStdString();
  char* end = nullptr;
  // strtol stops at the first character that is no digit, so "114x" reads 114. For an empty text
  // or "abc" the end pointer stays at the start, and the result is 0.
  const long v = std::strtol(t.c_str(), &end, 10);
  return end == t.c_str() ? 0 : v;
}

}  // namespace

CDeviceDialog::CDeviceDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(Q(Lang(TXT_TITLE)));
  setFixedSize(476, 330);
  const int rowY[] = {14, 44, 74, 104, 134, 164};
  for (int k = 0; k < 6; ++k) {
    auto* label = new QLabel(Q(Lang(TXT_LABELS[k])), this);
    label->setGeometry(14, rowY[k] + 2, 112, 20);
  }
  const Tri models[] = {{"TQ63-1", "TQ63-1", "TQ63-1"},
                        {"TQ63-1 QZN", "TQ63-1 QZN", "TQ63-1 QZN"},
                        {"TQ63-1 CAN", "TQ63-1 CAN", "TQ63-1 CAN"}};
  List(this, 1095, rowY[0], models, 3);
  QComboBox* version = Make<QComboBox>(this, 1109, 130, rowY[1], 330, 24);
  const std::size_t idLength = sizeof DeviceIdentification - 1;
  // The last two characters before the closing NUL are taken as decimal digits: an identification
  // ending in "07" shows version 7.
  const int operating = (DeviceIdentification[idLength - 2] - '0') * 10 + (DeviceIdentification[idLength - 1] - '0');
  char text[64];
  std::snprintf(text, sizeof text, Lang(TXT_VERSION), operating);
  version->addItem(Q(text));
  version->setEnabled(false);
  List(this, 1096, rowY[2], TXT_RELAYS, 2);
  List(this, 1097, rowY[3], TXT_SUPPLY, 2);
  List(this, 1098, rowY[4], TXT_INTERFACE, 4);
  List(this, 1099, rowY[5], TXT_EXTENSION, 5);
  auto* group = Make<QGroupBox>(this, 1114, 14, 192, 446, 50);
  group->setTitle(Q(Lang(TXT_SOFTWARE_GROUP)));
  group->hide();
  QComboBox* software = List(this, 1100, 210, &TXT_SOFTWARE, 1);
  software->hide();
  software->setEnabled(false);
  auto* codeLabel = new QLabel(Q(Lang(TXT_LABELS[6])), this);
  codeLabel->setGeometry(14, 206, 112, 20);
  Make<QLineEdit>(this, 1101, 130, 204, 70, 24)->setEnabled(false);
  Make<QLineEdit>(this, 1102, 206, 204, 60, 24);
  QLineEdit* optionPart = Make<QLineEdit>(this, 1103, 272, 204, 80, 24);
  // Only the option part is watched. A change in the model part is taken over when the focus
  // leaves the option part or when OK is pressed.
  optionPart->installEventFilter(this);
  auto* sil = Make<QCheckBox>(this, 1110, 130, 238, 330, 22);
  sil->setText(Q(Lang(TXT_SIL)));
  auto* ok = Make<QPushButton>(this, 1, 274, 288, 90, 28);
  ok->setText(QStringLiteral("OK"));
  ok->setDefault(true);
  auto* cancel = Make<QPushButton>(this, 2, 370, 288, 90, 28);
  cancel->setText(Q(Lang(TXT_CANCEL)));
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

  const SharedState& s = *Shared;
  // Stored values 2..4 become indexes 0..2, so optTqx 3 selects index 1; a value outside the range
  // falls back to the first entry. The selections below treat bad ini values the same way.
  Select(this, 1095, s.optTqx >= 2 && s.optTqx <= 4 ? s.optTqx - 2 : 0);
  Select(this, 1109, 0);
  Select(this, 1096, s.optRelais == 2 ? 1 : 0);
  Select(this, 1097, s.optPower <= 1 ? s.optPower : 0);
  Select(this, 1098, s.optModB <= 3 ? s.optModB : 0);
  // Stored 2..5 become indexes 1..4; 0, 1 and values above 5 select "no supplements".
  Select(this, 1099, s.optModC >= 2 && s.optModC <= 5 ? s.optModC - 1 : 0);
  Select(this, 1100, 0);
  sil->setChecked(s.silSwitch != 0);
  // Fills working_ and the code fields before the user can act. The signals are connected after
  // it, because toggled, unlike activated, would also fire for the setChecked above.
  UpdateOrderCode();
  for (int id : {1095, 1096, 1097, 1098, 1099, 1100})
    connect(Ctl<QComboBox>(this, id), &QComboBox::activated, this, [this] { UpdateOrderCode(); });
  connect(sil, &QCheckBox::toggled, this, [this] { UpdateOrderCode(); });
}

void CDeviceDialog::UpdateOrderCode() {
  const int model = Index(this, 1095), relays = Index(this, 1096), supply = Index(this, 1097);
  const int interface = Index(this, 1098), extension = Index(this, 1099), software = Index(this, 1100);
  working_.tqx = model + 2;
  working_.relais = relays == 1 ? 2 : 4;
  working_.power = supply;
  working_.modB = interface;
  working_.modC = extension >= 1 ? extension + 1 : 0;
  // The software list has a single entry, so its index is 0 and both flags come out as 0.
  working_.swMwk = software >= 1 ? 1 : 0;
  working_.swProg = software >= 2 ? 1 : 0;
  working_.sil = Ctl<QCheckBox>(this, 1110)->isChecked() ? 1 : 0;
  Ctl<QComboBox>(this, 1100)->setEnabled(false);
  Ctl<QLineEdit>(this, 1101)->setText(QStringLiteral("TQ63"));
  Ctl<QLineEdit>(this, 1101)->setEnabled(false);
  char text[32];
  // Example: model index 1 with two relays on 24 V gives 100 + 10 + 4 + 1 = 115.
  std::snprintf(text, sizeof text, "%03ld", 100L + 10L * model + (relays == 1 ? 4 : 0) + (supply == 1 ? 1 : 0));
  Ctl<QLineEdit>(this, 1102)->setText(Q(text));
  // Example: interface index 2 and extension index 1 give 20000 + 1000 = 21000. The padding to
  // five digits keeps the leading zeros, so no options at all read "00000".
  std::snprintf(text, sizeof text, "%05ld", 10000L * interface + 1000L * extension);
  Ctl<QLineEdit>(this, 1103)->setText(Q(text));
}

int CDeviceDialog::ParseOrderCode() {
  const long m = ReadDecimal(Ctl<QLineEdit>(this, 1102)->text());
  const long p = ReadDecimal(Ctl<QLineEdit>(this, 1103)->text());
  // For 115 the units digit is 5 (4 for the relays plus 1 for the supply) and the tens digit 1 is
  // the model. The hundreds digit is not looked at; UpdateOrderCode writes it back as 1.
  const long units = m % 10, tens = m / 10 % 10;
  // 0, 1, 4 and 5 are the only sums that the relay part (0 or 4) and the supply part (0 or 1) can
  // give.
  bool ok = m >= 0 && (units == 0 || units == 1 || units == 4 || units == 5);
  if (ok) {
    Select(this, 1096, units >= 4 ? 1 : 0);
    Select(this, 1097, units == 1 || units == 5 ? 1 : 0);
    Select(this, 1095, 0);
    if (tens == 1 || tens == 2) Select(this, 1095, static_cast<int>(tens));
  }
  // The option part is tested after the model part has already been applied, so a refused option
  // part still leaves relays, supply and model changed. 21000 passes as interface 2, extension 1;
  // 45000 fails on both digits.
  ok = ok && p >= 0 && p / 10000 <= 3 && p / 1000 % 10 <= 4 && p / 100 % 10 == 0 && p % 10 == 0;
  if (ok) {
    Select(this, 1098, static_cast<int>(p / 10000));
    Select(this, 1099, static_cast<int>(p / 1000 % 10));
    Select(this, 1100, 0);
    UpdateOrderCode();
    return 1;
  }
  Beep();
  // Replaces the refused text with the code of the lists as they now stand, then puts the cursor
  // into the model part for another try.
  UpdateOrderCode();
  QLineEdit* modelPart = Ctl<QLineEdit>(this, 1102);
  modelPart->selectAll();
  modelPart->setFocus();
  return 0;
}

void CDeviceDialog::OnOk() {
  // A code that was typed but not yet left has not reached the lists; parsing it here brings
  // working_ up to date. A refused code keeps the dialog open.
  if (!ParseOrderCode()) return;
  SharedState& s = *Shared;
  // The values are given by position and must keep the member order of DeviceOptions.
  const DeviceOptions current{s.optTqx,  s.optRelais, s.optPower,  s.optModB,
                              s.optModC, s.optSwMwk,  s.optSwProg, s.silSwitch};
  // Returning 0 tells the caller that nothing changed; DeviceCommand then starts no new
  // engineering.
  if (working_ == current) {
    done(0);
    return;
  }
  const DeviceOptions& w = working_;
  s.optTqx = static_cast<std::uint16_t>(w.tqx);
  s.optRelais = static_cast<std::uint16_t>(w.relais);
  s.optPower = static_cast<std::uint16_t>(w.power);
  s.optModB = static_cast<std::uint16_t>(w.modB);
  s.optModC = static_cast<std::uint16_t>(w.modC);
  s.optSwMwk = static_cast<std::uint16_t>(w.swMwk);
  s.optSwProg = static_cast<std::uint16_t>(w.swProg);
  s.silSwitch = static_cast<std::uint16_t>(w.sil);
  const char* ini = Shell.iniFile.c_str();
  // These names must match the keys ReadDeviceOptions reads at the next start.
  const std::pair<const char*, int> keys[] = {{"Tqx", w.tqx},       {"Relais", w.relais}, {"Power", w.power},
                                              {"ModB", w.modB},     {"ModC", w.modC},     {"SWmwk", w.swMwk},
                                              {"SWprog", w.swProg}, {"SilSwitch", w.sil}};
  for (const auto& [key, value] : keys) IniWriteInt("Device", key, value, ini);
  done(1);
}

bool CDeviceDialog::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first, so the search for the control runs only on a loss of focus. The
  // event is passed on in either case, since the edit needs it too.
  if (event->type() == QEvent::FocusOut && watched == Ctl<QLineEdit>(this, 1103)) ParseOrderCode();
  return QDialog::eventFilter(watched, event);
}

void RegisterDeviceDialog() {
  // One class serves the three language templates because its texts come from Lang. exec returns
  // the value given to done, and Escape gives 0 like Cancel.
  for (int templateNumber : {145, 146, 152})
    RegisterDialog(templateNumber, [](QWidget* owner, long) {
      CDeviceDialog dialog(owner);
      return dialog.exec();
    });
}
