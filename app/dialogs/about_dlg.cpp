/*
 * Builds the About box from the texts that qv::MakeAboutTexts derives from the probe's firmware
 * and serial strings. The application icon and version sit at the top, above a group holding the
 * firmware label, a read-only serial field and the update button. All widgets read from the one
 * texts struct made in the initializer, including whether the update button is enabled. The update
 * button calls enterFwUpdateMode when the caller has set it and then closes the box as accepted;
 * OK only accepts.
 */
#include "app/dialogs/about_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/toolbar_icons.h"

CAboutDlg::CAboutDlg(const std::string& firmwareText, bool firmwareRefused, const std::string& serialText,
                     QWidget* parent)
    : QDialog(parent), texts(qv::MakeAboutTexts(firmwareText, firmwareRefused, serialText)) {
  setWindowTitle(QString::fromLatin1(qv::kAboutCaption));

  auto* icon = new QLabel(this);
  icon->setPixmap(qv::ApplicationIcon().pixmap(48, 48));
  versionLabel = new QLabel(QString::fromLatin1(qv::kAboutVersionText), this);

  auto* group = new QGroupBox(QStringLiteral("Quorvane Information"), this);
  firmwareLabel = new QLabel(QString::fromStdString(texts.firmware), group);
  // Plain text stops QLabel from taking a firmware string that looks like markup as rich text.
  firmwareLabel->setTextFormat(Qt::PlainText);
  serialEdit = new QLineEdit(QString::fromStdString(texts.serial), group);
  serialEdit->setReadOnly(true);
  // The width comes from a fixed sample line plus 12 pixels, not from the serial actually shown,
  // so the box has the same width with or without a probe.
  serialEdit->setMinimumWidth(serialEdit->fontMetrics().horizontalAdvance(
                                  QStringLiteral("Serial Number : 0000000000000000000000000")) +
                              12);
  fwUpdateButton = new QPushButton(QStringLiteral("Enter FW Update Mode"), group);
  // Without auto-default, Enter goes to the default OK button even when this button has focus.
  fwUpdateButton->setAutoDefault(false);
  fwUpdateButton->setEnabled(texts.fwUpdateEnabled);
  auto* info = new QVBoxLayout(group);
  info->addWidget(firmwareLabel);
  info->addWidget(serialEdit);
  info->addWidget(fwUpdateButton, 0, Qt::AlignLeft);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
  // enterFwUpdateMode is optional and is checked before the call; the dialog is accepted either
  // way.
  connect(fwUpdateButton, &QPushButton::clicked, this, [this] {
    if (enterFwUpdateMode) enterFwUpdateMode();
    accept();
  });

  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  head->addWidget(versionLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  auto* top = new QVBoxLayout(this);
  top->addLayout(head);
  top->addWidget(group);
  top->addLayout(buttons);
  // The dialog takes its layout's size hint and cannot be resized.
  top->setSizeConstraint(QLayout::SetFixedSize);
  okButton->setFocus();
}
