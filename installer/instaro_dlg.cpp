/*
 * Runs the driver installer dialog: Install, or a start by the analyzer, disables the controls and
 * runs the backend's installation on a worker thread, which writes its outcome into atomics and
 * then sets finished. A one-second timer polls that flag on the GUI thread, joins the worker,
 * shows the result message and closes the dialog. While an installation runs or its thread is
 * unjoined, Cancel and window closing are refused, so the dialog and its backend outlive the
 * thread.
 */
#include "installer/instaro_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Whether this program runs as a 32-bit program on 64-bit Windows: 1 yes, 0 no, -1 cannot tell.
int Emulated32() {
#if defined(_WIN32)
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) return -1;
  return wow64 ? 1 : 0;
#else
  return -1;
#endif
}

}  // namespace

CInstaroDlg::CInstaroDlg(std::unique_ptr<qv::driver::InstallBackend> installBackend,
                         const QString& commandLine, QWidget* parent)
    : QDialog(parent), backend(std::move(installBackend)) {
  setWindowTitle(QStringLiteral("PD Pelorin Driver Setup"));
  icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  setWindowIcon(icon);

  installButton = new QPushButton(QStringLiteral("Install PD Pelorin Driver"), this);
  installButton->setMinimumHeight(56);
  QFont big = installButton->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  big.setBold(true);
  installButton->setFont(big);
  installButton->setDefault(true);
  repairBox = new QCheckBox(QStringLiteral("Repair"), this);
  forceBox = new QCheckBox(QStringLiteral("Force Install"), this);
  statusLabel = new QLabel(this);
  statusLabel->setMinimumWidth(260);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  aboutButton = new QPushButton(QStringLiteral("&About Instaro..."), this);
  aboutButton->setFlat(true);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(repairBox);
  boxes->addWidget(forceBox);
  boxes->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(aboutButton);
  bottom->addWidget(statusLabel, 1);
  bottom->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(installButton);
  layout->addLayout(boxes);
  layout->addLayout(bottom);

  connect(installButton, &QPushButton::clicked, this, &CInstaroDlg::OnInstall);
  connect(cancelButton, &QPushButton::clicked, this, &CInstaroDlg::reject);
  connect(aboutButton, &QPushButton::clicked, this, &CInstaroDlg::OnAbout);
  timer.setInterval(1000);
  connect(&timer, &QTimer::timeout, this, &CInstaroDlg::OnTimer);

  // Sized to its layout before centering, so that rect() already holds the final size when the
  // offset from the screen center is taken.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // Started by the analyzer: install at once.
  if (qv::driver::IsStartedByApplication(commandLine.toStdString())) OnInstall();
}

// Joins a worker that is still running, so the thread never outlives the dialog whose members it
// writes.
CInstaroDlg::~CInstaroDlg() {
  if (worker.joinable()) worker.join();
}

void CInstaroDlg::SetStatus(const QString& text) {
  statusText = text;
  statusLabel->setText(text);
}

// The check boxes are read here on the GUI thread; the worker only receives the combined flags.
void CInstaroDlg::OnInstall() {
  if (installing.load() || worker.joinable()) return;  // one installation per run
  forceInstall = forceBox->isChecked();
  repair = repairBox->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{installButton, cancelButton, repairBox, forceBox})
    w->setEnabled(false);
  SetStatus(QStringLiteral("Install driver...."));
  // Set before the thread starts, so reject and closeEvent refuse at once, even before worker has
  // been assigned and becomes joinable.
  installing = true;
  const unsigned flags =
      (repair ? qv::driver::kInstallRepair : 0u) | (forceInstall ? qv::driver::kInstallForce : 0u);
  worker = std::thread([this, flags] {
    const qv::driver::InstallOutcome out = qv::driver::RunInstall(*backend, flags);
    installResult = out.result;
    rebootNeeded = out.rebootNeeded;
    replugNeeded = out.replugNeeded;
    packageDiffers = out.packageDiffers;
    installing = false;
    // Stored last with release ordering, so OnTimer's acquire load also sees every outcome field
    // written above.
    finished.store(true, std::memory_order_release);
  });
  timer.start();
}

void CInstaroDlg::OnTimer() {
  // Nothing happens until the worker has stored finished.
  if (!finished.load(std::memory_order_acquire)) return;
  timer.stop();
  // The worker has already finished its work, so the join returns promptly and leaves worker no
  // longer joinable.
  worker.join();
  finished = false;
  // Shown and brought to the front so the result message has a visible parent window.
  show();
  raise();
  activateWindow();
  SetStatus(QStringLiteral("Install driver completed."));
  const qv::driver::ResultMessage m = qv::driver::MessageForResult(
      {installResult.load(), rebootNeeded.load(), replugNeeded.load(), packageDiffers.load()}, Emulated32());
  // When showMessage is set, it takes the result in place of the modal message box.
  if (showMessage) {
    showMessage(m);
  } else {
    QMessageBox box(this);
    box.setWindowTitle(windowTitle());
    box.setText(QString::fromStdString(m.text));
    switch (m.icon) {
      case qv::driver::MessageIcon::kInformation:
        box.setIcon(QMessageBox::Information);
        break;
      case qv::driver::MessageIcon::kWarning:
        box.setIcon(QMessageBox::Warning);
        break;
      case qv::driver::MessageIcon::kError:
        box.setIcon(QMessageBox::Critical);
        break;
      case qv::driver::MessageIcon::kNone:
        break;
    }
    box.exec();
  }
  // Closes the dialog once the message is done, which ends the installer run.
  accept();
}

void CInstaroDlg::OnAbout() {
  CInstaroAboutDlg about(this);
  // When execAbout is set, it runs the about dialog in place of the modal exec.
  if (execAbout)
    execAbout(about);
  else
    about.exec();
}

void CInstaroDlg::reject() {
  // Cancel and Escape do nothing while an installation runs or its thread is still unjoined.
  if (installing.load() || worker.joinable()) return;
  QDialog::reject();
}

void CInstaroDlg::closeEvent(QCloseEvent* event) {
  if (installing.load() || worker.joinable()) {
    // Ignoring the event keeps the window open until the worker has been joined.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

CInstaroAboutDlg::CInstaroAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About PD Pelorin Driver Setup"));
  auto* text = new QLabel(QStringLiteral("USB PD Analyzer PD Pelorin Driver Setup, Version 1.0"), this);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(iconLabel);
  row->addWidget(text, 1);
  row->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
}
