#pragma once
// CVbusCurrentDirCfg: "VBUS Current Direction Setting" — which flow of VBUS current counts as positive. Two
// radio buttons, each beside a picture button showing that flow; clicking a picture selects its radio. A thin
// layer over CVbusCurrentDirModel: filled from the settings, written back only on "OK".
#include <QDialog>

#include "core/tools/vbus_current_dir_model.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace qv {
struct AppSettings;
}

class CVbusCurrentDirCfg : public QDialog {
  Q_OBJECT

 public:
  explicit CVbusCurrentDirCfg(qv::AppSettings& settings, QWidget* parent = nullptr);

  const CVbusCurrentDirModel& Model() const { return model; }
  // True after "OK" changed the direction.
  bool DirectionChanged() const { return directionChanged; }

  QRadioButton* directionRadio[2] = {};
  QToolButton* pictureButton[2] = {};
  QCheckBox* doNotAskAgainBox = nullptr;  // hidden
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;

 public slots:
  void accept() override;

 private:
  qv::AppSettings& settings;
  CVbusCurrentDirModel model;
  bool directionChanged = false;
};
