/*
 * Builds the VBUS current direction dialog on top of a CVbusCurrentDirModel that is loaded from
 * the application settings when the dialog is created. The model is shown as two radio buttons in
 * one button group, each with a picture button that draws its flow. On OK, accept reads the
 * widgets back into the model and stores it into the same settings. Both the constructor and
 * accept treat index 1 as the receptacle-to-plug direction. Cancel leaves both the model and the
 * settings untouched.
 */
#include "app/dialogs/vbus_current_dir_cfg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/views/power_flow_picture.h"
#include "core/settings/app_settings.h"

namespace {

// The control strip's power-flow picture of one direction, as a button image.
QPixmap FlowImage(int direction) {
  // The picture widget is never shown; it is sized and then grabbed off-screen into a pixmap.
  CPowerFlowPicture picture;
  picture.resize(150, 60);
  picture.SetPicture(direction == CVbusCurrentDirModel::kReceptacleToPlug ? qv::FlowPicture::kReverse
                                                                          : qv::FlowPicture::kForward);
  return picture.grab();
}

}  // namespace

CVbusCurrentDirCfg::CVbusCurrentDirCfg(qv::AppSettings& appSettings, QWidget* parent)
    : QDialog(parent), settings(appSettings) {
  setWindowTitle(QStringLiteral("VBUS Current Direction Setting"));
  model.LoadFrom(settings);

  auto* group = new QGroupBox(QStringLiteral("Select VBUS Current Positive Direction"), this);
  auto* radios = new QButtonGroup(this);
  auto* grid = new QGridLayout(group);
  for (int d = 0; d < 2; ++d) {
    const QString text = QString::fromLatin1(CVbusCurrentDirModel::DirectionText(d));
    directionRadio[d] = new QRadioButton(text, group);
    radios->addButton(directionRadio[d], d);
    pictureButton[d] = new QToolButton(group);
    pictureButton[d]->setText(text);
    pictureButton[d]->setToolTip(text);
    pictureButton[d]->setAccessibleName(text);
    const QPixmap image = FlowImage(d);
    pictureButton[d]->setIcon(QIcon(image));
    // Dividing by the device pixel ratio gives the icon size in logical pixels, so a 300x120 grab
    // on a 2x screen shows at 150x60.
    pictureButton[d]->setIconSize(image.size() / image.devicePixelRatio());
    pictureButton[d]->setFocusPolicy(
        Qt::NoFocus);  // the radios carry the keyboard; the pictures are for the mouse
    // The radio is the connection's context, so the connection ends when the radio is destroyed.
    // Focus moves to the radio because the picture button takes none.
    connect(pictureButton[d], &QToolButton::clicked, directionRadio[d], [this, d] {
      directionRadio[d]->setChecked(true);
      directionRadio[d]->setFocus();
    });
    grid->addWidget(directionRadio[d], d, 0);
    grid->addWidget(pictureButton[d], d, 1);
  }
  // Any direction other than receptacle-to-plug checks the first radio.
  directionRadio[model.direction == CVbusCurrentDirModel::kReceptacleToPlug ? 1 : 0]->setChecked(true);

  doNotAskAgainBox = new QCheckBox(QStringLiteral("Do Not Ask Again"), this);
  doNotAskAgainBox->setChecked(model.doNotAskAgain);
  // The box is hidden but still filled and read back, so the stored "do not ask again" value
  // passes through OK unchanged.
  doNotAskAgainBox->setVisible(false);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setDefault(true);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setAutoDefault(false);
  connect(okButton, &QPushButton::clicked, this, &CVbusCurrentDirCfg::accept);
  connect(cancelButton, &QPushButton::clicked, this, &CVbusCurrentDirCfg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* top = new QVBoxLayout(this);
  top->addWidget(group);
  top->addWidget(doNotAskAgainBox);
  top->addLayout(buttons);
  // The dialog takes a fixed size from its layout, so the user cannot resize it.
  top->setSizeConstraint(QLayout::SetFixedSize);
}

void CVbusCurrentDirCfg::accept() {
  model.direction = directionRadio[1]->isChecked() ? CVbusCurrentDirModel::kReceptacleToPlug
                                                   : CVbusCurrentDirModel::kPlugToReceptacle;
  model.doNotAskAgain = doNotAskAgainBox->isChecked();
  // StoreTo's result becomes what DirectionChanged reports to the caller.
  directionChanged = model.StoreTo(settings);
  QDialog::accept();
}
