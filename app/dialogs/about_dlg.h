#pragma once
// CAboutDlg: "About Quorvane" — the program version and, with a probe connected, its firmware version and
// serial number; "Enter FW Update Mode" hands the command to the main window and closes the box.
#include <QDialog>
#include <functional>
#include <string>

#include "core/tools/about_texts.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // The probe's texts as the connection read them; empty when no probe is connected.
  CAboutDlg(const std::string& firmwareText, bool firmwareRefused, const std::string& serialText,
            QWidget* parent = nullptr);

  const qv::AboutTexts& Texts() const { return texts; }

  // Sends the main window's firmware-update command.
  std::function<void()> enterFwUpdateMode;

  QLabel* versionLabel = nullptr;
  QLabel* firmwareLabel = nullptr;
  QLineEdit* serialEdit = nullptr;
  QPushButton* fwUpdateButton = nullptr;
  QPushButton* okButton = nullptr;

 private:
  qv::AboutTexts texts;
};
