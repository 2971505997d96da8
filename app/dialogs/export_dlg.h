#pragma once
// CExportDlg: "Export" — a time range of the document's capture as a CSV table or as a shorter record file.
// A thin layer over CExportModel, which holds every rule (range, control states, naming, the worker): each
// click or edit hands all controls to the model and shows the states it computes. While the worker writes,
// a 1000 ms timer polls it; closing the dialog during an export aborts it and waits for the worker.
//
// Threads: UI thread; the model's worker only touches the model's atomics and the document's store.
#include <QDialog>
#include <QString>
#include <functional>

#include "core/tools/export_model.h"

class CPLDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
namespace qv {
struct AppSettings;
}

class CExportDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPollIntervalMs = 1000;

  explicit CExportDlg(const qv::AppSettings& settings, QWidget* parent = nullptr);
  ~CExportDlg() override;

  // Before showing: the document, the default output path and the marker list.
  void Prepare(CPLDoc* doc);
  // Fills the controls; in automatic mode the export starts at once (when the range resolves) and the
  // dialog closes itself when it ends. False in automatic mode when the export could not start.
  bool InitDialog(bool automatic = false);

  CExportModel& Model() { return model; }
  bool ExportInProgress() const { return model.exportInProgress.load(); }

  // Seams: a message box (text, detail), and the save-file dialog (type, current path) → the chosen path,
  // empty when cancelled.
  std::function<void(const QString& text, const QString& detail)> showMessage;
  std::function<QString(int exportType, const QString& current)> chooseFile;

  // Controls, for the window's tests and the keyboard order.
  QRadioButton* fromCaptureTop = nullptr;
  QRadioButton* fromPacketNumber = nullptr;
  QRadioButton* fromMarker = nullptr;
  QLineEdit* fromPacketEdit = nullptr;
  QComboBox* fromMarkerList = nullptr;
  QRadioButton* toCaptureEnd = nullptr;
  QRadioButton* toPacketNumber = nullptr;
  QRadioButton* toMarker = nullptr;
  QLineEdit* toPacketEdit = nullptr;
  QComboBox* toMarkerList = nullptr;
  QRadioButton* itemsPdMessages = nullptr;
  QRadioButton* itemsVoltageCurrent = nullptr;
  QRadioButton* itemsBoth = nullptr;
  QRadioButton* typeCsv = nullptr;
  QRadioButton* typePlc = nullptr;
  QCheckBox* visibleColumnsOnly = nullptr;
  QCheckBox* valueBoxes[qv::kExportValueCount] = {};
  QLineEdit* fileNameEdit = nullptr;
  QPushButton* fileButton = nullptr;
  QPushButton* exportButton = nullptr;
  QPushButton* abortButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* okButton = nullptr;  // exists, hidden
  QLabel* statusLine = nullptr;
  QTimer* pollTimer = nullptr;

 public slots:
  void OnExport();
  void OnAbort();
  void OnFile();
  // The timer's poll of the worker (tests call it to skip the wait).
  void OnPoll();
  // Cancel, Escape and the close box: a running export is aborted and waited for first.
  void reject() override;

 private:
  void BuildControls();
  void TakeOverControls();
  void ShowModel();
  void ApplyStates(const qv::ExportControlStates& s);
  void OnControlChanged();
  void OnTypeClicked(int type);
  void Message(const QString& text, const QString& detail);

  const qv::AppSettings& settings;
  CExportModel model;
  QButtonGroup* fromGroup = nullptr;
  QButtonGroup* toGroup = nullptr;
  QButtonGroup* itemsGroup = nullptr;
  QButtonGroup* typeGroup = nullptr;
  bool showing = false;  // the controls are being filled: their signals are not the user's
};
