#pragma once
// CLaunchDriverInstallerDlg: "Quorvane Driver Install" — asks once per run, while no probe is connected,
// whether to run the driver installer. Accepted means "Install Driver"; either button reports the
// "Do Not Ask Again" box.
#include <QDialog>

class QCheckBox;
class QPushButton;

class CLaunchDriverInstallerDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CLaunchDriverInstallerDlg(QWidget* parent = nullptr);

  bool DoNotAskAgain() const;

  QCheckBox* doNotAskAgainBox = nullptr;
  QPushButton* installButton = nullptr;
  QPushButton* cancelButton = nullptr;
};
