/*
 * Dialog front end for CExportModel, whose export runs on a worker that the model starts, aborts
 * and waits for. The caller runs Prepare(doc) and then InitDialog before showing the dialog. Each
 * user change goes the same way: TakeOverControls copies the widgets into the model,
 * UpdateControlStates computes what may be used, and ApplyStates enables the widgets to match.
 * OnExport starts the worker. A timer then calls OnPoll every kPollIntervalMs, which takes the
 * model's progress text and, at the end, closes the dialog or reports the result. The showing flag
 * and exportInProgress keep handlers from changing the model while widgets are filled or an export
 * runs.
 */
#include "app/dialogs/export_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/settings/app_settings.h"
#include "core/tools/record_settings_model.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The order matches the value arrays in ShowModel and TakeOverControls and the rows and cols
// tables, so index i means the same value everywhere.
constexpr const char* kValueTexts[qv::kExportValueCount] = {"VBUS Voltage", "VBUS Current", "VBUS Wattage",
                                                            "CC1 Voltage",  "CC1 Current",  "CC2 Voltage",
                                                            "CC2 Current"};

}  // namespace

CExportDlg::CExportDlg(const qv::AppSettings& appSettings, QWidget* parent)
    : QDialog(parent), settings(appSettings) {
  setWindowTitle(QStringLiteral("Export"));
  BuildControls();
  pollTimer = new QTimer(this);
  pollTimer->setInterval(kPollIntervalMs);
  connect(pollTimer, &QTimer::timeout, this, &CExportDlg::OnPoll);
}

// Stopping the timer first means no OnPoll can touch widgets while the model is torn down.
CExportDlg::~CExportDlg() {
  // The model's destructor aborts and waits as well; stop the poll first so nothing reaches the widgets.
  pollTimer->stop();
}

void CExportDlg::BuildControls() {
  // Each button's id is the model's constant for that choice, so checkedId() and button(id) map
  // straight to and from the model.
  auto radio = [this](const char* text, QButtonGroup* group, int id) {
    auto* r = new QRadioButton(QString::fromLatin1(text), this);
    group->addButton(r, id);
    return r;
  };
  // The validator rejects signs and letters while typing but still allows an empty field, which is
  // why TakeOverControls falls back when parsing fails.
  auto packetEdit = [this] {
    auto* e = new QLineEdit(this);
    e->setValidator(new QIntValidator(0, INT32_MAX, e));
    e->setMaximumWidth(90);
    return e;
  };
  // The lists size to their contents with a floor of 24 characters, so short marker texts do not
  // make them narrow.
  auto markerList = [this] {
    auto* c = new QComboBox(this);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setMinimumContentsLength(24);
    return c;
  };
  fromGroup = new QButtonGroup(this);
  toGroup = new QButtonGroup(this);
  itemsGroup = new QButtonGroup(this);
  typeGroup = new QButtonGroup(this);

  // Created in the order the keyboard visits them.
  auto* from = new QGroupBox(QStringLiteral("From"), this);
  fromCaptureTop = radio("Capture Top", fromGroup, CExportModel::kFromCaptureTop);
  fromPacketNumber = radio("Packet Number", fromGroup, CExportModel::kFromPacketNumber);
  fromPacketEdit = packetEdit();
  fromMarker = radio("Marker", fromGroup, CExportModel::kFromMarker);
  fromMarkerList = markerList();
  auto* to = new QGroupBox(QStringLiteral("To"), this);
  toCaptureEnd = radio("Capture End", toGroup, CExportModel::kToCaptureEnd);
  toPacketNumber = radio("Packet Number", toGroup, CExportModel::kToPacketNumber);
  toPacketEdit = packetEdit();
  toMarker = radio("Marker", toGroup, CExportModel::kToMarker);
  toMarkerList = markerList();
  auto* items = new QGroupBox(QStringLiteral("Export Items"), this);
  itemsPdMessages = radio("PD Messages", itemsGroup, qv::kItemsPdMessages);
  itemsVoltageCurrent = radio("Voltage / Current", itemsGroup, qv::kItemsVoltageCurrent);
  itemsBoth = radio("Both", itemsGroup, qv::kItemsBoth);
  auto* type = new QGroupBox(QStringLiteral("Export Type"), this);
  typeCsv = radio("CSV", typeGroup, qv::kExportCsv);
  typePlc = radio("PLC", typeGroup, qv::kExportPlc);
  auto* pdOptions = new QGroupBox(QStringLiteral("PD Message Options"), this);
  visibleColumnsOnly = new QCheckBox(QStringLiteral("Visible Columns Only"), this);
  auto* valueOptions = new QGroupBox(QStringLiteral("Voltage / Current Options"), this);
  for (int i = 0; i < qv::kExportValueCount; ++i)
    valueBoxes[i] = new QCheckBox(QString::fromLatin1(kValueTexts[i]), this);
  auto* fileLabel = new QLabel(QStringLiteral("Export File Name"), this);
  fileNameEdit = new QLineEdit(this);
  fileNameEdit->setReadOnly(true);
  fileNameEdit->setMinimumWidth(420);
  fileButton = new QPushButton(QStringLiteral("File"), this);
  exportButton = new QPushButton(QStringLiteral("Export"), this);
  abortButton = new QPushButton(QStringLiteral("Abort"), this);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setVisible(false);
  statusLine = new QLabel(this);
  statusLine->setTextFormat(Qt::PlainText);
  fileLabel->setBuddy(fileButton);

  // With auto-default off on these buttons, Enter always goes to Export.
  for (QPushButton* b : {fileButton, abortButton, cancelButton, okButton}) b->setAutoDefault(false);
  exportButton->setDefault(true);

  // Both range boxes share one grid shape: the first choice spans row 0, and the packet edit and
  // marker list sit beside their radio buttons in column 1, which takes the stretch.
  auto rangeLayout = [](QGroupBox* box, QRadioButton* top, QRadioButton* packet, QLineEdit* edit,
                        QRadioButton* marker, QComboBox* list) {
    auto* g = new QGridLayout(box);
    g->addWidget(top, 0, 0, 1, 2);
    g->addWidget(packet, 1, 0);
    g->addWidget(edit, 1, 1, Qt::AlignLeft);
    g->addWidget(marker, 2, 0);
    g->addWidget(list, 2, 1);
    g->setColumnStretch(1, 1);
  };
  rangeLayout(from, fromCaptureTop, fromPacketNumber, fromPacketEdit, fromMarker, fromMarkerList);
  rangeLayout(to, toCaptureEnd, toPacketNumber, toPacketEdit, toMarker, toMarkerList);
  auto* itemsLayout = new QVBoxLayout(items);
  for (QRadioButton* r : {itemsPdMessages, itemsVoltageCurrent, itemsBoth}) itemsLayout->addWidget(r);
  auto* typeLayout = new QHBoxLayout(type);
  typeLayout->addWidget(typeCsv);
  typeLayout->addWidget(typePlc);
  typeLayout->addStretch(1);
  (new QVBoxLayout(pdOptions))->addWidget(visibleColumnsOnly);
  auto* values = new QGridLayout(valueOptions);
  // VBUS in the first row, each CC line in a row of its own.
  const int rows[qv::kExportValueCount] = {0, 0, 0, 1, 1, 2, 2};
  const int cols[qv::kExportValueCount] = {0, 1, 2, 0, 1, 0, 1};
  for (int i = 0; i < qv::kExportValueCount; ++i) values->addWidget(valueBoxes[i], rows[i], cols[i]);

  auto* grid = new QGridLayout;
  grid->addWidget(from, 0, 0);
  grid->addWidget(items, 0, 1);
  grid->addWidget(to, 1, 0);
  grid->addWidget(type, 1, 1, Qt::AlignTop);
  grid->addWidget(pdOptions, 2, 0);
  grid->addWidget(valueOptions, 2, 1);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileNameEdit, 1);
  fileRow->addWidget(fileButton);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(statusLine, 1);
  buttons->addWidget(exportButton);
  buttons->addWidget(abortButton);
  buttons->addWidget(cancelButton);
  buttons->addWidget(okButton);

  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addSpacing(4);
  top->addWidget(fileLabel);
  top->addLayout(fileRow);
  top->addSpacing(4);
  top->addLayout(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);

  // Range, items, edits, lists and check boxes all lead to OnControlChanged. The type group has
  // its own handler because a new type also changes the output path.
  for (QButtonGroup* g : {fromGroup, toGroup, itemsGroup})
    connect(g, &QButtonGroup::idClicked, this, [this] { OnControlChanged(); });
  connect(typeGroup, &QButtonGroup::idClicked, this, &CExportDlg::OnTypeClicked);
  for (QLineEdit* e : {fromPacketEdit, toPacketEdit})
    connect(e, &QLineEdit::textEdited, this, [this] { OnControlChanged(); });
  for (QComboBox* c : {fromMarkerList, toMarkerList})
    connect(c, &QComboBox::activated, this, [this] { OnControlChanged(); });
  for (QCheckBox* b : valueBoxes) connect(b, &QCheckBox::clicked, this, [this] { OnControlChanged(); });
  connect(visibleColumnsOnly, &QCheckBox::clicked, this, [this] { OnControlChanged(); });
  connect(fileButton, &QPushButton::clicked, this, &CExportDlg::OnFile);
  connect(exportButton, &QPushButton::clicked, this, &CExportDlg::OnExport);
  connect(abortButton, &QPushButton::clicked, this, &CExportDlg::OnAbort);
  connect(cancelButton, &QPushButton::clicked, this, &CExportDlg::reject);
  connect(okButton, &QPushButton::clicked, this, &CExportDlg::accept);
}

// The column layout and current-direction settings are copied into the model before
// model.Prepare(doc) runs.
void CExportDlg::Prepare(CPLDoc* doc) {
  model.columns = settings.columns;
  model.reverseCurrent = settings.vbusCurrDirReverse;
  model.Prepare(doc);
}

// The return value tells the caller whether to show the dialog. A manual open always returns true;
// an automatic one returns true only if InitDialog left an export running. In that case polling
// starts here, since OnExport is skipped.
bool CExportDlg::InitDialog(bool automatic) {
  model.InitDialog(automatic);
  ShowModel();
  ApplyStates(model.UpdateControlStates());
  if (model.exportInProgress.load()) pollTimer->start();
  return !automatic || model.exportInProgress.load();
}

// showing is set while the widgets are filled, so any handler reached meanwhile returns at once. A
// mode id with no button leaves its group as it was. Both marker lists are rebuilt from
// model.markers on each call.
void CExportDlg::ShowModel() {
  showing = true;
  auto check = [](QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
  };
  check(fromGroup, model.fromMode);
  check(toGroup, model.toMode);
  check(itemsGroup, model.exportItems);
  check(typeGroup, model.exportType);
  fromPacketEdit->setText(QString::number(model.fromPacket));
  toPacketEdit->setText(QString::number(model.toPacket));
  for (QComboBox* list : {fromMarkerList, toMarkerList}) {
    list->clear();
    for (size_t i = 0; i < model.markers.size(); ++i) list->addItem(Q(model.MarkerText(i)));
  }
  fromMarkerList->setCurrentIndex(model.fromMarkerIndex);
  toMarkerList->setCurrentIndex(model.toMarkerIndex);
  visibleColumnsOnly->setChecked(model.visibleColumnsOnly != 0);
  const int32_t values[qv::kExportValueCount] = {model.vbusVoltage, model.vbusCurrent, model.vbusWattage,
                                                 model.cc1Voltage,  model.cc1Current,  model.cc2Voltage,
                                                 model.cc2Current};
  for (int i = 0; i < qv::kExportValueCount; ++i) valueBoxes[i]->setChecked(values[i] != 0);
  fileNameEdit->setText(Q(model.outputPath));
  fileNameEdit->setCursorPosition(0);
  statusLine->setText(Q(model.statusText));
  showing = false;
}

// checkedId() is −1 when a group has no checked button. The export type is not read here;
// OnTypeClicked sets it through the model.
void CExportDlg::TakeOverControls() {
  model.fromMode = fromGroup->checkedId();
  model.toMode = toGroup->checkedId();
  model.exportItems = itemsGroup->checkedId();
  // A number that is not one leaves no message to export: the range does not resolve.
  model.fromPacket = qv::ParseDialogInt(fromPacketEdit->text().toStdString()).value_or(-1);
  model.toPacket = qv::ParseDialogInt(toPacketEdit->text().toStdString()).value_or(-1);
  model.fromMarkerIndex = fromMarkerList->currentIndex();
  model.toMarkerIndex = toMarkerList->currentIndex();
  model.visibleColumnsOnly = visibleColumnsOnly->isChecked() ? 1 : 0;
  int32_t* values[qv::kExportValueCount] = {&model.vbusVoltage, &model.vbusCurrent, &model.vbusWattage,
                                            &model.cc1Voltage,  &model.cc1Current,  &model.cc2Voltage,
                                            &model.cc2Current};
  for (int i = 0; i < qv::kExportValueCount; ++i) *values[i] = valueBoxes[i]->isChecked() ? 1 : 0;
}

// Applies each flag from the model to its widget. The packet field is rewritten only when it
// parses and differs from the model. For example, typing 900 when the model has set toPacket to
// 750 rewrites the field to 750. Text that does not parse is left alone. When the field had focus,
// the cursor moves to the end without selecting.
void CExportDlg::ApplyStates(const qv::ExportControlStates& s) {
  fromCaptureTop->setEnabled(s.fromCaptureTop);
  fromPacketNumber->setEnabled(s.fromPacketNumber);
  fromMarker->setEnabled(s.fromMarker);
  fromPacketEdit->setEnabled(s.fromPacketEdit);
  fromMarkerList->setEnabled(s.fromMarkerList);
  toCaptureEnd->setEnabled(s.toCaptureEnd);
  toPacketNumber->setEnabled(s.toPacketNumber);
  toMarker->setEnabled(s.toMarker);
  toPacketEdit->setEnabled(s.toPacketEdit);
  toMarkerList->setEnabled(s.toMarkerList);
  itemsPdMessages->setEnabled(s.itemsPdMessages);
  itemsVoltageCurrent->setEnabled(s.itemsVoltageCurrent);
  itemsBoth->setEnabled(s.itemsBoth);
  typeCsv->setEnabled(s.typeCsv);
  typePlc->setEnabled(s.typePlc);
  visibleColumnsOnly->setEnabled(s.visibleColumnsOnly);
  for (QCheckBox* b : valueBoxes) b->setEnabled(s.valueBoxes);
  fileButton->setEnabled(s.fileButton);
  exportButton->setEnabled(s.exportButton);
  abortButton->setEnabled(s.abortButton);
  // A "To" number past the last message has been corrected to it (a field being typed stays as it is).
  const std::optional<int32_t> typed = qv::ParseDialogInt(toPacketEdit->text().toStdString());
  if (model.toMode == CExportModel::kToPacketNumber && typed && *typed != model.toPacket) {
    const bool focused = toPacketEdit->hasFocus();
    toPacketEdit->setText(QString::number(model.toPacket));
    if (focused) toPacketEdit->end(false);
  }
}

// Changes are ignored while the widgets are being filled and while an export runs.
void CExportDlg::OnControlChanged() {
  if (showing || model.exportInProgress.load()) return;
  TakeOverControls();
  ApplyStates(model.UpdateControlStates());
}

// The output path is changed only when the type really differs; a repeated click just refreshes
// the states.
void CExportDlg::OnTypeClicked(int type) {
  if (showing || model.exportInProgress.load()) return;
  if (type != model.exportType) {
    model.SetExportType(type);
    fileNameEdit->setText(Q(model.outputPath));
    fileNameEdit->setCursorPosition(0);
  }
  OnControlChanged();
}

// Uses the chooseFile hook when set. Otherwise a save dialog is shown, with a filter and default
// suffix that follow the current type. An empty path means nothing was chosen, and the model stays
// unchanged.
void CExportDlg::OnFile() {
  const bool plc = model.exportType == qv::kExportPlc;
  QString path;
  if (chooseFile) {
    path = chooseFile(model.exportType, Q(model.outputPath));
  } else {
    QFileDialog dlg(this, QStringLiteral("Export"), Q(model.outputPath),
                    plc ? QStringLiteral("PLC Files (*.plc)") : QStringLiteral("CSV Files (*.csv)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(plc ? QStringLiteral("plc") : QStringLiteral("csv"));
    dlg.selectFile(Q(model.outputPath));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) path = dlg.selectedFiles().first();
  }
  if (path.isEmpty()) return;
  model.outputPath = path.toStdString();
  fileNameEdit->setText(path);
  fileNameEdit->setCursorPosition(0);
  OnControlChanged();
}

// A refused start only reapplies the states, and the poll timer stays off. Once started, focus
// moves to Abort and the status shows 0% until the first poll replaces it.
void CExportDlg::OnExport() {
  if (model.exportInProgress.load()) return;
  TakeOverControls();
  if (!model.StartExport()) {
    ApplyStates(model.UpdateControlStates());
    return;
  }
  ApplyStates(model.UpdateControlStates());
  abortButton->setFocus();
  statusLine->setText(QString::fromLatin1("Exporting... 0%"));
  pollTimer->start();
}

// This only asks the worker to stop; the poll reports the end once the worker has finished.
void CExportDlg::OnAbort() { model.RequestAbort(); }

// The timer stops itself once no export is running. An automatic export that is to close ends with
// Rejected or Accepted, according to failed, without any message box. Otherwise the box shows the
// model's message, with failureReason added as detail unless it is empty or "aborted". The dialog
// is then accepted if closeDialog is set.
void CExportDlg::OnPoll() {
  if (!model.exportInProgress.load()) {
    pollTimer->stop();
    return;
  }
  const qv::ExportTimerReport r = model.OnTimer();
  statusLine->setText(Q(r.statusText));
  if (!r.finished) return;
  pollTimer->stop();
  ApplyStates(model.UpdateControlStates());
  if (r.closeDialog && model.automatic) {
    done(model.failed.load() ? QDialog::Rejected : QDialog::Accepted);
    return;
  }
  if (!r.messageBox.empty()) {
    // The box says what it always says; why an export failed goes underneath.
    const bool plainAbort = model.failureReason.empty() || model.failureReason == "aborted";
    Message(Q(r.messageBox), plainAbort ? QString() : Q(model.failureReason));
  }
  if (r.closeDialog) accept();
}

// Cancel during an export blocks until the worker has ended. OnTimer is then called once so the
// model takes the finished state before the dialog closes.
void CExportDlg::reject() {
  if (model.exportInProgress.load()) {
    model.RequestAbort();
    model.WaitForWorker();
    pollTimer->stop();
    model.OnTimer();  // takes the finished worker's state; nothing is shown for it any more
  }
  QDialog::reject();
}

// Uses the showMessage hook when set. Otherwise an information box is shown, with detail as its
// informative text only when detail is non-empty.
void CExportDlg::Message(const QString& text, const QString& detail) {
  if (showMessage) {
    showMessage(text, detail);
    return;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvane"), text, QMessageBox::Ok, this);
  if (!detail.isEmpty()) box.setInformativeText(detail);
  box.exec();
}
