#pragma once
// CConfigDlg: "Record Settings" — the VBUS sampling interval and the capture limits. A thin layer over
// CRecordSettingsModel: filled from the settings when made, written back to them only when "OK" passes the
// checks. The three switches it carries are hidden; their states pass through unless "Load Default" clears
// them.
#include <QDialog>
#include <QString>
#include <functional>

#include "core/tools/record_settings_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace qv {
struct AppSettings;
}

class CConfigDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CConfigDlg(qv::AppSettings& settings, QWidget* parent = nullptr);

  const CRecordSettingsModel& Model() const { return model; }

  // Shows a refusal; a message box when not set.
  std::function<void(const QString&)> showMessage;

  QComboBox* IntervalList() const { return intervalList; }
  QLineEdit* MaxPDPacketCountEdit() const { return packetCountEdit; }
  QLineEdit* MaxVbusInfoCountEdit() const { return sampleCountEdit; }
  QLineEdit* MemoryLimitEdit() const { return memoryLimitEdit; }
  QCheckBox* CaptureFullStopBox() const { return fullStopBox; }
  QCheckBox* PDPacketAutoRemoveBox() const { return packetRemoveBox; }
  QCheckBox* VbusInfoAutoRemoveBox() const { return sampleRemoveBox; }
  QPushButton* LoadDefaultButton() const { return loadDefaultButton; }

 public slots:
  // "OK": a count out of range is refused with the range message and the dialog stays open.
  void accept() override;
  // "Load Default".
  void OnLoadDefault();

 private:
  void ShowModel();
  void Message(const QString& text);

  qv::AppSettings& settings;
  CRecordSettingsModel model;
  QComboBox* intervalList = nullptr;
  QLineEdit* packetCountEdit = nullptr;
  QLineEdit* sampleCountEdit = nullptr;
  QLineEdit* memoryLimitEdit = nullptr;
  QCheckBox* fullStopBox = nullptr;
  QCheckBox* packetRemoveBox = nullptr;
  QCheckBox* sampleRemoveBox = nullptr;
  QPushButton* loadDefaultButton = nullptr;
};
