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

 signals:
  void openRequested();
  void runRequested();
  void deviceAccessRequested();
  void simulateRequested();

 private:
  QLabel* title = nullptr;
  QCommandLinkButton* openButton = nullptr;
  QCommandLinkButton* probeButton = nullptr;
  QCommandLinkButton* simulateButton = nullptr;
  bool probeConnected = false;
};
