#pragma once
// CStitchFileDlg: "Stitch Record Files" — a base record file of a series and the run of files that follows
// it, joined into one new record file by a worker while a 1000 ms timer reports. A thin view over
// CStitchModel, which holds every rule; closing the dialog during a run aborts it and waits for the worker.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/tools/stitch_model.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class CStitchFileDlg : public QDialog {
  Q_OBJECT

 public:
  // `folder`: the record file folder setting; `documentPath`: the current document's record file, or empty.
  CStitchFileDlg(const std::string& folder, const std::string& documentPath, QWidget* parent = nullptr);
  ~CStitchFileDlg() override;

  CStitchModel& Model() { return model; }

  // The message boxes; modal boxes when not set.
  std::function<void(const QString&)> showMessage;
  // The folder browser (title, starting folder) -> the chosen folder, empty when cancelled.
  std::function<QString(const QString& title, const QString& start)> browseFolder;

  QListWidget* BaseList() const { return baseList; }
  QListWidget* StitchList() const { return stitchList; }
  QLabel* FolderLabel() const { return folderLabel; }
  QLabel* OutputLabel() const { return outputLabel; }
  QLabel* StatusLabel() const { return statusLabel; }
  QPushButton* StartButton() const { return startButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  QPushButton* FolderButton() const { return folderButton; }
  QTimer& Timer() { return timer; }

 public slots:
  void OnStartStitching();
  void OnSelectFolder();
  // The 1000 ms poll.
  void OnTimer();
  // "Cancel" and the close request (the title bar's close goes through it too).
  void reject() override;

 private:
  void ShowLists();
  void ShowStitchSelection();
  void ShowStates();
  void OnBaseSelectionChanged();
  void OnStitchSelectionChanged();
  void Message(const QString& text);
  void EndWaitCursor();

  CStitchModel model;
  QLabel* folderLabel = nullptr;
  QPushButton* folderButton = nullptr;
  QListWidget* baseList = nullptr;
  QListWidget* stitchList = nullptr;
  QCheckBox* showAllBase = nullptr;
  QCheckBox* showAllStitch = nullptr;
  QLabel* outputLabel = nullptr;
  QLabel* statusLabel = nullptr;
  QPushButton* startButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QTimer timer;
  bool waitCursor = false;
  bool updating = false;  // the lists are being set from the model: their signals are not the user's
};
