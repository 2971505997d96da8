#pragma once
// CInstaroDlg: "PD Pelorin Driver Setup" — one button that installs the probe's driver package through an
// install backend on a worker thread, "Repair" and "Force Install", a status line, and the result as one
// message box, after which the program ends. Started by the analyzer with "FromPLApp", it installs at once.
//
// Threads: the UI thread owns the dialog; the worker runs the backend's install and shares with the UI only
// installing, finished, the result and its notes (atomics): it writes the result and notes before
// finished, and the UI reads them on its 1000 ms timer after it sees finished.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "core/driver/driver_install.h"

class QCheckBox;
class QLabel;
class QPushButton;

class CInstaroDlg : public QDialog {
  Q_OBJECT

 public:
  // `commandLine`: the program's arguments as one string.
  CInstaroDlg(std::unique_ptr<qv::driver::InstallBackend> backend, const QString& commandLine,
              QWidget* parent = nullptr);
  ~CInstaroDlg() override;

  // The result box; a message box when not set.
  std::function<void(const qv::driver::ResultMessage&)> showMessage;
  // The About box; run modally when not set.
  std::function<void(QDialog&)> execAbout;

  QPushButton* InstallButton() const { return installButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  QPushButton* AboutButton() const { return aboutButton; }
  QCheckBox* RepairBox() const { return repairBox; }
  QCheckBox* ForceInstallBox() const { return forceBox; }
  QLabel* StatusLabel() const { return statusLabel; }
  QTimer& Timer() { return timer; }

  bool forceInstall = false;
  bool repair = false;
  QString statusText;
  std::atomic<bool> installing{false};
  std::atomic<bool> finished{false};
  std::atomic<uint32_t> installResult{0};  // what the backend returned
  std::atomic<bool> rebootNeeded{false};
  std::atomic<bool> replugNeeded{false};
  std::atomic<bool> packageDiffers{false};
  QIcon icon;

 public slots:
  void OnInstall();
  void OnAbout();
  void OnTimer();
  // Esc and "Cancel": ignored while installing.
  void reject() override;

 protected:
  // The title bar's close: ignored while installing.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetStatus(const QString& text);

  std::unique_ptr<qv::driver::InstallBackend> backend;
  QPushButton* installButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* aboutButton = nullptr;
  QCheckBox* repairBox = nullptr;
  QCheckBox* forceBox = nullptr;
  QLabel* statusLabel = nullptr;
  QTimer timer;
  std::thread worker;
};

// The About box: "About PD Pelorin Driver Setup".
class CInstaroAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CInstaroAboutDlg(QWidget* parent = nullptr);
};
