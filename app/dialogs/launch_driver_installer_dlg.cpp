/*
 * Asks whether to install the driver. "Install Driver" accepts the dialog and "Cancel" rejects it,
 * and the caller reads the "Do Not Ask Again" box afterwards, whichever button closed it.
 */
#include "app/dialogs/launch_driver_installer_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLaunchDriverInstallerDlg::CLaunchDriverInstallerDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quorvane Driver Install"));
  auto* text = new QLabel(QStringLiteral("  Would you like to install Quorvane Driver?"), this);
  // Plain text, so the label is never read as rich text.
  text->setTextFormat(Qt::PlainText);
  installButton = new QPushButton(QStringLiteral("Install Driver"), this);
  // Install is the default button, so Enter accepts; Cancel has auto-default turned off so focus
  // on it does not steal Enter.
  installButton->setDefault(true);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setAutoDefault(false);
  doNotAskAgainBox = new QCheckBox(QStringLiteral("Do Not Ask Again"), this);
  connect(installButton, &QPushButton::clicked, this, &CLaunchDriverInstallerDlg::accept);
  connect(cancelButton, &QPushButton::clicked, this, &CLaunchDriverInstallerDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(doNotAskAgainBox);
  buttons->addStretch(1);
  buttons->addWidget(installButton);
  buttons->addWidget(cancelButton);
  auto* top = new QVBoxLayout(this);
  top->addSpacing(6);
  top->addWidget(text);
  top->addSpacing(12);
  top->addLayout(buttons);
  // The dialog keeps the size its layout needs and cannot be resized.
  top->setSizeConstraint(QLayout::SetFixedSize);
  installButton->setFocus();
}

// Reads the box directly, so it reports the same answer after either accept or reject.
bool CLaunchDriverInstallerDlg::DoNotAskAgain() const { return doNotAskAgainBox->isChecked(); }
