#pragma once
// CEmptyWindowHint: what an empty window offers a newcomer — the three ways to a capture (open a record
// file, capture from a connected probe, try the simulated probe), each a button that does it. The owner
// places it over the message list while the document holds nothing and tells it the probe's state.
//
// Threads: UI thread only.
#include <QFrame>

class QCommandLinkButton;
class QLabel;

class CEmptyWindowHint : public QFrame {
  Q_OBJECT

 public:
  explicit CEmptyWindowHint(QWidget* parent = nullptr);

  // `connected`: a probe is there (the probe button runs a capture; otherwise it helps with device
  // access). `simulated`: the probe attached is the simulated one (nothing more to try).
  void SetProbeState(bool connected, bool simulated);

  QCommandLinkButton* OpenButton() const { return openButton; }
  QCommandLinkButton* ProbeButton() const { return probeButton; }
  QCommandLinkButton* SimulateButton() const { return simulateButton; }

  // From this width on the ways sit side by side (a low pane beside the graph), below it one under another.
  static constexpr int kSideBySideWidth = 900;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 signals:
  void openRequested();
  void runRequested();
  void deviceAccessRequested();
  void simulateRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange(bool sideBySide);
  QLabel* title = nullptr;
  QCommandLinkButton* openButton = nullptr;
  QCommandLinkButton* probeButton = nullptr;
  QCommandLinkButton* simulateButton = nullptr;
  bool probeConnected = false;
  int arranged = -1;  // 1 side by side, 0 one under another, -1 not yet
};
