#pragma once
// CCaptureFilenameDlg: "Record File Settings" — the caption and how record files are named, how large they
// may grow and where they go. A thin layer over CCaptureFilenameModel. The main window keeps one for its
// whole life: it is filled from the settings once, and a capture takes its record base name from it, with
// or without showing it. Each showing takes a fresh name time; "OK" writes the settings, "Cancel" puts
// back what the dialog held when it was shown.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/tools/capture_filename_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace qv {
struct AppSettings;
}

class CCaptureFilenameDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCaptureFilenameDlg(qv::AppSettings& settings, QWidget* parent = nullptr);

  // Rebuilds the record base name and the example file name and shows the example.
  void BuildRecordName();
  // The record base name; with `refresh` the name time becomes now and the name is rebuilt first (a capture
  // started without showing the dialog).
  std::string TakeRecordName(bool refresh);

  CCaptureFilenameModel& Model() { return model; }

  // Shows a refusal; a message box when not set.
  std::function<void(const QString&)> showMessage;
  // The folder browser (title, starting folder) → the chosen folder, empty when cancelled.
  std::function<QString(const QString& title, const QString& start)> browseFolder;
  // The default record folder that "Load Defaults" sets.
  std::function<std::string()> defaultRecordFolder;

  QLineEdit* CaptionEdit() const { return captionEdit; }
  QCheckBox* AppendTimestampBox() const { return timestampBox; }
  QCheckBox* MultiCaptureFileBox() const { return multiFileBox; }
  QLineEdit* MaxFileSizeEdit() const { return maxSizeEdit; }
  QCheckBox* DoNotAskAgainBox() const { return doNotAskBox; }
  QLabel* ExampleFileNameLabel() const { return exampleLabel; }
  QLabel* FolderLabel() const { return folderLabel; }
  QPushButton* SelectFolderButton() const { return selectFolderButton; }
  QPushButton* LoadDefaultsButton() const { return loadDefaultsButton; }

 public slots:
  // "OK": size range, then "Enter Filename.", then the writability test; a refusal keeps the dialog open.
  void accept() override;
  void reject() override;
  void OnSelectFolder();
  void OnLoadDefaults();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnCaptionEdited(const QString& text);
  void OnAppendTimestamp(bool on);
  void OnMultiCaptureFile(bool on);
  void ShowModel();
  void ShowName();
  void Message(const QString& text);

  qv::AppSettings& settings;
  CCaptureFilenameModel model;
  CCaptureFilenameModel shown;  // the model as it was shown; Cancel returns to it
  QLineEdit* captionEdit = nullptr;
  QCheckBox* timestampBox = nullptr;
  QCheckBox* multiFileBox = nullptr;
  QLineEdit* maxSizeEdit = nullptr;
  QCheckBox* doNotAskBox = nullptr;
  QLabel* exampleLabel = nullptr;
  QLabel* folderLabel = nullptr;
  QPushButton* selectFolderButton = nullptr;
  QPushButton* loadDefaultsButton = nullptr;
};
