/*
 * Builds the rack's panels and places their controls. One set of metrics, measured from the
 * application font, gives all panels the same size and row positions. Controls carry their ids as
 * object names, which is how Control finds them. An input field's reading lags behind its text:
 * edits restart the timer, and only its expiry evaluates the text into value, failure and marked.
 */
#include "remoteio/Panels.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

#include "remoteio/InputText.h"

namespace vl500 {

namespace {

// Layout of every panel, in pixels of the application font.
struct PanelMetrics {
  int margin = 4;
  int textHeight = 0;  // one label row
  int channelTop = 0;  // first channel row
  int boxPitch = 0;    // check box rows
  int fieldHeight = 0;
  int fieldPitch = 0;  // edit field rows
  int innerWidth = 0;  // controls' width
  QSize size;
};

// Measured once, at the first call, and kept for the program's life. The QApplication must exist
// by then, as the probe widgets need it, and a later font change has no effect on panel sizes.
const PanelMetrics& Metrics() {
  static const PanelMetrics m = [] {
    PanelMetrics r;
    QFontMetrics fm(QApplication::font());
    r.textHeight = fm.height() + 2;
    r.channelTop = r.margin + 2 * r.textHeight + 4;
    QCheckBox box(QStringLiteral("di1"));
    QLineEdit edit;
    r.boxPitch = box.sizeHint().height();
    r.fieldHeight = edit.sizeHint().height();
    r.fieldPitch = r.fieldHeight + 4;
    // The widest texts a panel shows: a module name, a block number, the
    // longest value of a field.
    const int field = fm.horizontalAdvance(QStringLiteral("-268435.456")) + 14;
    const int name = fm.horizontalAdvance(QStringLiteral("VL 521-0")) + 2;
    const int block = fm.horizontalAdvance(QStringLiteral("Block xxx")) + 2;
    r.innerWidth = std::max({field, name, block, box.sizeHint().width()});
    // Room for the taller of eight box rows and four field rows, so one height suits both. With
    // pitches of 20 and 28 pixels this is max(160, 112) = 160.
    const int channels = std::max(8 * r.boxPitch, 4 * r.fieldPitch);
    r.size = QSize(r.innerWidth + 2 * r.margin, r.channelTop + channels + r.margin);
    return r;
  }();
  return m;
}

QString IdName(int id) { return QString::number(id); }

}  // namespace

// ---- Edit fields ---------------------------------------------------------

QtEditTimer::QtEditTimer() {
  timer_.setSingleShot(true);
  // fired is looked up at expiry, so the handler may be set after construction; without one the
  // expiry does nothing.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (fired) fired();
  });
}

void QtEditTimer::Start(int ms) { timer_.start(ms); }

CInputEdit::CInputEdit(QWidget* parent) : QLineEdit(parent) {
  SetEditTimer(std::make_unique<QtEditTimer>());
  // Every user edit counts, also one made with the mouse (paste, cut, undo,
  // drop), which no key press announces.
  connect(this, &QLineEdit::textEdited, this, [this] { RestartTimer(); });
}

// The old timer is destroyed together with any pending expiry. An edit still waiting is then
// evaluated only after the next restart. The new timer must not be null.
void CInputEdit::SetEditTimer(std::unique_ptr<EditTimer> timer) {
  timer_ = std::move(timer);
  timer_->fired = [this] { OnTimer(); };
}

// setText clears the modified mark and does not emit textEdited, so both the mark and the timer
// start are done by hand. Without the mark OnTimer would ignore the text.
void CInputEdit::UserEdit(const QString& text) {
  setText(text);
  setModified(true);
  RestartTimer();
}

// The base class handles the key first. Keys that change nothing, such as the arrows, restart the
// timer too and so put off a pending evaluation.
void CInputEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  RestartTimer();
}

void CInputEdit::RestartTimer() {
  timer_->Stop();
  timer_->Start(delay);
}

void CInputEdit::OnTimer() {
  timer_->Stop();
  // Skips expiries started by keys that left the text alone. Clearing the mark below means each
  // edited text is evaluated once.
  if (!isModified()) return;
  setModified(false);
  const InputReading r = ReadInputText(text().toUtf8().toStdString());
  value = r.value;
  failure = r.failure ? 1 : 0;
  marked = r.marked ? 1 : 0;
}

COutputEdit::COutputEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // A click still gives focus, so the text can be selected and copied, but Tab passes the field
  // by.
  setFocusPolicy(Qt::ClickFocus);
}

QSize PanelSize() { return Metrics().size; }

// ---- Panels --------------------------------------------------------------

CModulePanel::CModulePanel(QWidget* parent, VlPanelKind kind) : QFrame(parent), kind_(kind) {
  const PanelMetrics& m = Metrics();
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setFixedSize(m.size);
  name_ = new QLabel(QStringLiteral("VL 5xx"), this);
  block_ = new QLabel(QStringLiteral("Block xxx"), this);
  name_->setObjectName(IdName(IDC_NAME));
  block_->setObjectName(IdName(IDC_BLOCK));
  name_->setGeometry(m.margin, m.margin, m.innerWidth, m.textHeight);
  block_->setGeometry(m.margin, m.margin + m.textHeight, m.innerWidth, m.textHeight);
}

QRect CModulePanel::BoxRect(int n) {
  const PanelMetrics& m = Metrics();
  return QRect(m.margin, m.channelTop + n * m.boxPitch, m.innerWidth, m.boxPitch);
}

QRect CModulePanel::FieldRect(int n) {
  const PanelMetrics& m = Metrics();
  return QRect(m.margin, m.channelTop + n * m.fieldPitch, m.innerWidth, m.fieldHeight);
}

QWidget* CModulePanel::Control(int id) const { return findChild<QWidget*>(IdName(id), Qt::FindDirectChildrenOnly); }

CBoxPanel::CBoxPanel(QWidget* parent, VlPanelKind kind, int firstId) : CModulePanel(parent, kind) {
  for (int n = 0; n < 8; ++n) {
    boxes_[n] = new QCheckBox(QString::number(n + 1), this);
    boxes_[n]->setObjectName(IdName(firstId + n));
    boxes_[n]->setGeometry(BoxRect(n));
  }
}

// Hiding a box does not uncheck it, and Pattern still counts it.
void CBoxPanel::ShowChannels(int visible) {
  for (int n = 0; n < 8; ++n) boxes_[n]->setVisible(n < visible);
}

unsigned CBoxPanel::Pattern() const {
  unsigned bits = 0;
  for (int n = 0; n < 8; ++n)
    if (boxes_[n]->isChecked()) bits |= 1u << n;
  return bits;
}

// Bits above 7 are ignored: 0x105 checks boxes 1 and 3 and unchecks the other six.
void CBoxPanel::SetPattern(unsigned bits) {
  for (int n = 0; n < 8; ++n) {
    const bool on = (bits >> n) & 1u;
    if (boxes_[n]->isChecked() != on) boxes_[n]->setChecked(on);
  }
}

CHeadPanel::CHeadPanel(QWidget* parent) : CModulePanel(parent, VlPanelKind::Head) {
  Name()->setText(QStringLiteral("VL 501"));
}

CEmptyPanel::CEmptyPanel(QWidget* parent) : CModulePanel(parent, VlPanelKind::Empty) {
  Name()->clear();
  Block()->clear();
}

CDidoPanel::CDidoPanel(QWidget* parent) : CModulePanel(parent, VlPanelKind::Dido) {
  Name()->setText(QStringLiteral("DIDO"));
  for (int n = 0; n < 2; ++n) {
    in_[n] = new QCheckBox(QStringLiteral("di%1").arg(n + 1), this);
    out_[n] = new QCheckBox(QStringLiteral("do%1").arg(n + 1), this);
    in_[n]->setObjectName(IdName(IDC_DI_1 + n));
    out_[n]->setObjectName(IdName(IDC_DO_1 + n));
    in_[n]->setGeometry(BoxRect(n));
    // The outputs take rows 2 and 3, below the two inputs.
    out_[n]->setGeometry(BoxRect(n + 2));
    // Until the first write both channels are inputs.
    out_[n]->setEnabled(false);
  }
}

// A channel switched to output reads as 0 here, because WriteChannel unchecks its input box.
unsigned CDidoPanel::ReadInputs() const { return (in_[0]->isChecked() ? 1u : 0u) | (in_[1]->isChecked() ? 2u : 0u); }

// Leaves exactly one of the channel's two boxes enabled. Turning to output clears the input box; a
// write for an input ignores `state` and keeps what the user has checked there, so repeated writes
// do not disturb it.
void CDidoPanel::WriteChannel(int n, bool isOutput, bool state) {
  QCheckBox* in = in_[n];
  QCheckBox* out = out_[n];
  if (isOutput) {
    in->setEnabled(false);
    in->setChecked(false);
    out->setEnabled(true);
    out->setChecked(state);
  } else {
    in->setEnabled(true);
    out->setEnabled(false);
    out->setChecked(false);
  }
}

// The parent owns the new panel. A kind outside these cases gives null.
CModulePanel* CreatePanel(VlPanelKind kind, QWidget* parent) {
  switch (kind) {
    case VlPanelKind::DigitalInput: return new CDigitalInputPanel(parent);
    case VlPanelKind::DigitalOutput: return new CDigitalOutputPanel(parent);
    case VlPanelKind::AnalogInput: return new CAnalogInputPanel(parent);
    case VlPanelKind::AnalogOutput: return new CAnalogOutputPanel(parent);
    case VlPanelKind::Head: return new CHeadPanel(parent);
    case VlPanelKind::Empty: return new CEmptyPanel(parent);
    case VlPanelKind::Dido: return new CDidoPanel(parent);
  }
  return nullptr;
}

}  // namespace vl500
