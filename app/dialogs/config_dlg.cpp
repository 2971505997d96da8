/*
 * Shows the record settings held in a CRecordSettingsModel as a form and writes them back to
 * AppSettings when OK passes. The model is loaded from the settings once, in the constructor.
 * ShowModel copies it into the widgets, and "Load Default" resets it and shows it again. accept
 * works on a copy of the model, so a refused entry leaves the held model unchanged. The copy
 * replaces the model and is stored only after both the count check and the memory-limit check
 * pass. The three hidden check boxes are still filled and read back, so their stored states pass
 * through.
 */
#include "app/dialogs/config_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/app_settings.h"

CConfigDlg::CConfigDlg(qv::AppSettings& appSettings, QWidget* parent)
    : QDialog(parent), settings(appSettings) {
  setWindowTitle(QStringLiteral("Record Settings"));

  intervalList = new QComboBox(this);
  // One entry is added per element of kSamplingIntervalsMs, in order, so the combo index is the
  // model's samplingIntervalIndex.
  for (int i = 0; i < static_cast<int>(qv::kSamplingIntervalsMs.size()); ++i)
    intervalList->addItem(QString::fromStdString(qv::SamplingIntervalText(i)));
  packetCountEdit = new QLineEdit(this);
  sampleCountEdit = new QLineEdit(this);
  memoryLimitEdit = new QLineEdit(this);
  memoryLimitEdit->setToolTip(QStringLiteral(
      "Decoding stops where messages and samples fill this much memory; 0: half of the machine's"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("VBUS Sampling Interval"), intervalList);
  form->addRow(QStringLiteral("Max Record PD Packet Count"), packetCountEdit);
  form->addRow(QStringLiteral("Max VBUS Sampling Count"), sampleCountEdit);
  form->addRow(QStringLiteral("Decode Memory Limit (MB, 0 = auto)"), memoryLimitEdit);

  fullStopBox = new QCheckBox(QStringLiteral("Record Stop on Counter Overflow"), this);
  packetRemoveBox = new QCheckBox(QStringLiteral("Auto Remove Old PD Packets"), this);
  sampleRemoveBox = new QCheckBox(QStringLiteral("Auto Remove Old VBUS Samplings"), this);
  // The boxes are only hidden: ShowModel still sets them and accept still reads them.
  for (QCheckBox* box : {fullStopBox, packetRemoveBox, sampleRemoveBox}) box->setVisible(false);

  loadDefaultButton = new QPushButton(QStringLiteral("Load Default"), this);
  loadDefaultButton->setAutoDefault(false);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setAutoDefault(false);
  connect(loadDefaultButton, &QPushButton::clicked, this, &CConfigDlg::OnLoadDefault);
  connect(ok, &QPushButton::clicked, this, &CConfigDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CConfigDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loadDefaultButton);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(fullStopBox);
  top->addWidget(packetRemoveBox);
  top->addWidget(sampleRemoveBox);
  top->addSpacing(8);
  top->addLayout(buttons);
  // The dialog takes its layout's size and cannot be resized.
  top->setSizeConstraint(QLayout::SetFixedSize);

  model.LoadFrom(settings);
  ShowModel();
}

void CConfigDlg::ShowModel() {
  intervalList->setCurrentIndex(model.samplingIntervalIndex);
  packetCountEdit->setText(QString::number(model.maxPDPacketCount));
  sampleCountEdit->setText(QString::number(model.maxVbusInfoCount));
  memoryLimitEdit->setText(QString::number(model.memoryLimitMB));
  fullStopBox->setChecked(model.captureFullStop);
  packetRemoveBox->setChecked(model.pdPacketAutoRemove);
  sampleRemoveBox->setChecked(model.vbusInfoAutoRemove);
}

void CConfigDlg::OnLoadDefault() {
  model.LoadDefault();
  ShowModel();
}

// The two counts are checked before the memory limit, so only the first failing check is reported.
// bad picks the edit to focus: any value other than kMaxVbusInfoCount, including kNone, focuses
// the packet count.
void CConfigDlg::accept() {
  std::string message;
  CRecordSettingsModel::Field bad = CRecordSettingsModel::Field::kNone;
  // Editing a copy keeps model as it was until everything has been accepted, so a refusal followed
  // by Cancel leaves no trace.
  CRecordSettingsModel edited = model;
  edited.samplingIntervalIndex = intervalList->currentIndex();
  edited.captureFullStop = fullStopBox->isChecked();
  edited.pdPacketAutoRemove = packetRemoveBox->isChecked();
  edited.vbusInfoAutoRemove = sampleRemoveBox->isChecked();
  if (!edited.Accept(packetCountEdit->text().toStdString(), sampleCountEdit->text().toStdString(), message,
                     bad)) {
    Message(QString::fromStdString(message));
    QLineEdit* edit =
        bad == CRecordSettingsModel::Field::kMaxVbusInfoCount ? sampleCountEdit : packetCountEdit;
    edit->setFocus();
    edit->selectAll();
    return;
  }
  if (!edited.AcceptMemoryLimit(memoryLimitEdit->text().toStdString(), message)) {
    Message(QString::fromStdString(message));
    memoryLimitEdit->setFocus();
    memoryLimitEdit->selectAll();
    return;
  }
  // The checked copy is adopted before storing, so Model() and the settings agree afterwards.
  model = edited;
  model.StoreTo(settings);
  QDialog::accept();
}

// Uses the showMessage hook when set; otherwise shows a warning box owned by this dialog.
void CConfigDlg::Message(const QString& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  QMessageBox::warning(this, QStringLiteral("Quorvane"), text);
}
