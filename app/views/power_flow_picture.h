#pragma once
// CPowerFlowPicture: the power-flow picture of the control strip — plug, cable and receptacle with the
// direction VBUS current flows (forward, reverse) or VBUS present without current.
#include <QWidget>

#include "core/pd/ctrl_readouts.h"

class CPowerFlowPicture : public QWidget {
  Q_OBJECT

 public:
  explicit CPowerFlowPicture(QWidget* parent = nullptr);

  void SetPicture(qv::FlowPicture picture);
  qv::FlowPicture Picture() const { return picture; }

  // The three button images of the strip (48 × 48): "Run", "Pause", "Clear".
  static QPixmap ButtonImage(int controlId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qv::FlowPicture picture = qv::FlowPicture::kNone;
};
