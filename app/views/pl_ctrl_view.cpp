/*
 * Builds the control strip: labels for the VBUS, CC1, CC2 and VCONN readouts, the CC status, the
 * power and the peaks, plus a power-flow picture and Run, Pause and Clear tool buttons.
 * SetReadouts has qv::ComputeCtrlTexts format the texts, and ShowTexts copies them into labels
 * found by control id. Layout places every child from qv::ComputeCtrlLayout and sets fonts from
 * the cell heights it returns. The strip's height goes back to the settings on destruction, but
 * only if it was shown.
 */
#include "app/views/pl_ctrl_view.h"

#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

#include "app/dialogs/font_settings.h"
#include "app/views/power_flow_picture.h"
#include "core/capture/capture_store.h"
#include "core/settings/app_settings.h"

namespace {

// A label's control id, fixed text and alignment; readouts start with empty text and are filled by
// ShowTexts.
struct LabelSpec {
  int id;
  const char* text;
  Qt::Alignment align;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const LabelSpec kLabels[] = {
    {qv::kIdcCcStatus, "CC Status", Qt::AlignHCenter | Qt::AlignVCenter},
    {qv::kIdcVbusPower, "", Qt::AlignRight | Qt::AlignVCenter},
    {qv::kIdcVbusTitle, "VBUS", kLeft},
    {qv::kIdcVbusVoltage, "", kLeft},
    {qv::kIdcVbusCurrent, "", kLeft},
    {qv::kIdcCc1Title, "CC1", kLeft},
    {qv::kIdcCc1Voltage, "", kLeft},
    {qv::kIdcCc1Current, "", kLeft},
    {qv::kIdcCc2Title, "CC2", kLeft},
    {qv::kIdcCc2Voltage, "", kLeft},
    {qv::kIdcCc2Current, "", kLeft},
    {qv::kIdcVconnTitle, "VCONN", kLeft},
    {qv::kIdcVconnVoltage, "", kLeft},
    {qv::kIdcVconnPower, "", kLeft},
    {qv::kIdcPeak, "", Qt::AlignLeft | Qt::AlignTop},
};

// Heights below 1 become 1; weight 400 is the normal weight.
QFont ArialOfCellHeight(int height) {
  qv::LogFont lf;
  lf.height = height > 1 ? height : 1;
  lf.weight = 400;
  lf.SetFaceName("Arial");
  return qv::LogFontToQFont(lf);
}

// Negative widths and heights from the layout are clamped to 0.
void Place(QWidget* w, const qv::CtrlRect& r) {
  w->setGeometry(r.x, r.y, r.w > 0 ? r.w : 0, r.h > 0 ? r.h : 0);
}

}  // namespace

// The picture starts hidden and the buttons start disabled, until ShowTexts and UpdateButtons set
// them. Clicks are forwarded as the view's own signals.
CPLCtrlView::CPLCtrlView(qv::AppSettings& settings, QWidget* parent) : QWidget(parent), settings(settings) {
  picture = new CPowerFlowPicture(this);
  picture->hide();
  for (const LabelSpec& spec : kLabels) {
    auto* label = new QLabel(QString::fromUtf8(spec.text), this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(spec.align);
    labels.emplace_back(spec.id, label);
  }
  auto makeButton = [this](int id, const char* text) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(text));
    b->setIcon(QIcon(CPowerFlowPicture::ButtonImage(id)));
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setEnabled(false);
    return b;
  };
  runButton = makeButton(qv::kIdcRun, "Run");
  pauseButton = makeButton(qv::kIdcPause, "Pause");
  clearButton = makeButton(qv::kIdcClear, "Clear");
  connect(runButton, &QToolButton::clicked, this, &CPLCtrlView::runClicked);
  connect(pauseButton, &QToolButton::clicked, this, &CPLCtrlView::pauseClicked);
  connect(clearButton, &QToolButton::clicked, this, &CPLCtrlView::clearClicked);
  // A splitter never squeezes the strip below the height its readouts need.
  setMinimumHeight(qv::kCtrlMinHeight);
  Layout();
}

// shown is set in showEvent; the saved height passes through qv::ClampCtrlViewHeight first.
CPLCtrlView::~CPLCtrlView() {
  // A strip that was never on screen has no height of its own; a collapsed one is never kept.
  if (shown) settings.ctrlViewHeight = qv::ClampCtrlViewHeight(height());
}

void CPLCtrlView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown = true;
}

// Linear search; returns null for an id not in kLabels. ShowTexts and Layout use the result
// directly, so they may only ask for ids listed there.
QLabel* CPLCtrlView::Label(int controlId) const {
  for (const auto& [id, label] : labels)
    if (id == controlId) return label;
  return nullptr;
}

QToolButton* CPLCtrlView::Button(int controlId) const {
  switch (controlId) {
    case qv::kIdcRun:
      return runButton;
    case qv::kIdcPause:
      return pauseButton;
    case qv::kIdcClear:
      return clearButton;
    default:
      return nullptr;
  }
}

void CPLCtrlView::SetRunEnabled(bool on) { runButton->setEnabled(on); }
void CPLCtrlView::SetPauseEnabled(bool on) { pauseButton->setEnabled(on); }
void CPLCtrlView::SetClearEnabled(bool on) { clearButton->setEnabled(on); }

// The enabled state of the three buttons comes from qv::CtrlButtons for the given capture state.
void CPLCtrlView::UpdateButtons(const qv::CtrlCaptureState& state) {
  const qv::CtrlButtonStates b = qv::CtrlButtons(state);
  SetRunEnabled(b.run);
  SetPauseEnabled(b.pause);
  SetClearEnabled(b.clear);
}

// The texts are kept in a member so ShowTexts can redisplay them, and the current-direction
// setting decides their signs.
void CPLCtrlView::SetReadouts(const std::array<int32_t, 6>& calibrated, bool live,
                              const qv::SampleExtremes* peaks) {
  texts = qv::ComputeCtrlTexts(calibrated, live, settings.vbusCurrDirReverse, peaks);
  ShowTexts();
}

// The picture is hidden for FlowPicture::kNone, and the CC status label is shown only when the
// texts ask for it.
void CPLCtrlView::ShowTexts() {
  const std::pair<int, const std::string*> readouts[] = {
      {qv::kIdcVbusVoltage, &texts.vbusVoltage},
      {qv::kIdcVbusCurrent, &texts.vbusCurrent},
      {qv::kIdcVbusPower, &texts.vbusPower},
      {qv::kIdcCc1Voltage, &texts.cc1Voltage},
      {qv::kIdcCc1Current, &texts.cc1Current},
      {qv::kIdcCc2Voltage, &texts.cc2Voltage},
      {qv::kIdcCc2Current, &texts.cc2Current},
      {qv::kIdcVconnVoltage, &texts.vconnVoltage},
      {qv::kIdcVconnPower, &texts.vconnPower},
      {qv::kIdcCcStatus, &texts.ccStatus},
      {qv::kIdcPeak, &texts.peak},
  };
  for (const auto& [id, text] : readouts) Label(id)->setText(QString::fromStdString(*text));
  picture->SetPicture(texts.picture);
  picture->setVisible(texts.picture != qv::FlowPicture::kNone);
  Label(qv::kIdcCcStatus)->setVisible(texts.ccStatusShown);
}

void CPLCtrlView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// Fonts are rebuilt on every layout from the cell heights the layout computes. In each of the four
// columns the third cell is a current, except for VCONN, where it shows power.
void CPLCtrlView::Layout() {
  const qv::CtrlLayout l = qv::ComputeCtrlLayout(height(), width());
  Place(picture, l.picture);
  Place(Label(qv::kIdcCcStatus), l.ccStatus);
  Place(Label(qv::kIdcVbusPower), l.vbusPower);
  const int titles[] = {qv::kIdcVbusTitle, qv::kIdcCc1Title, qv::kIdcCc2Title, qv::kIdcVconnTitle};
  const int voltages[] = {qv::kIdcVbusVoltage, qv::kIdcCc1Voltage, qv::kIdcCc2Voltage, qv::kIdcVconnVoltage};
  const int currents[] = {qv::kIdcVbusCurrent, qv::kIdcCc1Current, qv::kIdcCc2Current, qv::kIdcVconnPower};
  const QFont readoutFont = ArialOfCellHeight(l.readoutFontHeight);
  for (size_t c = 0; c < 4; ++c) {
    Place(Label(titles[c]), l.title[c]);
    Place(Label(voltages[c]), l.voltage[c]);
    Place(Label(currents[c]), l.current[c]);
    Label(titles[c])->setFont(readoutFont);
    Label(voltages[c])->setFont(readoutFont);
    Label(currents[c])->setFont(readoutFont);
  }
  Label(qv::kIdcVbusPower)->setFont(readoutFont);
  Label(qv::kIdcCcStatus)->setFont(ArialOfCellHeight(l.ccStatusFontHeight));
  Label(qv::kIdcPeak)->setFont(ArialOfCellHeight(l.peakFontHeight));
  Place(runButton, l.run);
  Place(pauseButton, l.pause);
  Place(clearButton, l.clear);
  Place(Label(qv::kIdcPeak), l.peak);
}
