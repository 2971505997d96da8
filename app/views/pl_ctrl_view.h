#pragma once
// CPLCtrlView: the strip across the top of the window — live VBUS/CC/VCONN readouts, the power-flow
// picture, the Type-C CC status, the capture's peak VBUS power and the Run, Pause and Clear buttons. It holds
// no capture logic: the buttons emit signals and the owner feeds readouts and button states on its timer.
//
// Threads: UI thread only; the owner reads the capture thread's atomics and hands over plain values.
#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/pd/ctrl_readouts.h"

class QLabel;
class CPowerFlowPicture;
class QToolButton;
namespace qv {
struct AppSettings;
struct SampleExtremes;
}  // namespace qv

class CPLCtrlView : public QWidget {
  Q_OBJECT

 public:
  explicit CPLCtrlView(qv::AppSettings& settings, QWidget* parent = nullptr);
  ~CPLCtrlView() override;  // stores the strip's height as CtrlViewHeight (once it has been shown)

  // Button states; all three start disabled.
  void SetRunEnabled(bool on);
  void SetPauseEnabled(bool on);
  void SetClearEnabled(bool on);
  // The update rule over the capture state.
  void UpdateButtons(const qv::CtrlCaptureState& state);

  // One refresh of the readouts: `calibrated` in qv::ReadoutIndex order, `live` when the probe is connected,
  // the capture thread runs and the capture is not paused; `peaks` null when there is no document.
  void SetReadouts(const std::array<int32_t, 6>& calibrated, bool live, const qv::SampleExtremes* peaks);

  const qv::CtrlTexts& Texts() const { return texts; }
  QLabel* Label(int controlId) const;
  QToolButton* Button(int controlId) const;

 signals:
  void runClicked();
  void pauseClicked();
  void clearClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Layout();
  void ShowTexts();

  qv::AppSettings& settings;
  qv::CtrlTexts texts;
  CPowerFlowPicture* picture = nullptr;
  std::vector<std::pair<int, QLabel*>> labels;
  QToolButton* runButton = nullptr;
  QToolButton* pauseButton = nullptr;
  QToolButton* clearButton = nullptr;
  bool shown = false;
};
