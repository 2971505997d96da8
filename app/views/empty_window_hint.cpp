#include "app/views/empty_window_hint.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QVBoxLayout>

CEmptyWindowHint::CEmptyWindowHint(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("emptyWindowHint"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);

  title = new QLabel(QStringLiteral("No capture yet. Start with one of these:"), this);
  QFont bigger = title->font();
  bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
  bigger.setBold(true);
  title->setFont(bigger);

  openButton =
      new QCommandLinkButton(QStringLiteral("Open a record file"),
                             QStringLiteral("Decode a capture saved earlier (.plc) or a sigrok session "
                                            "(.sr). Ctrl+O, or drop the file on the window."),
                             this);
  probeButton = new QCommandLinkButton(this);
  simulateButton = new QCommandLinkButton(
      QStringLiteral("Try the simulated probe"),
      QStringLiteral("Capture from the built-in simulated probe: a PD negotiation with live readouts, "
                     "no hardware needed."),
      this);
  connect(openButton, &QCommandLinkButton::clicked, this, &CEmptyWindowHint::openRequested);
  connect(probeButton, &QCommandLinkButton::clicked, this,
          [this] { probeConnected ? emit runRequested() : emit deviceAccessRequested(); });
  connect(simulateButton, &QCommandLinkButton::clicked, this, &CEmptyWindowHint::simulateRequested);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(title);
  layout->addWidget(openButton);
  layout->addWidget(probeButton);
  layout->addWidget(simulateButton);
  SetProbeState(false, false);
}

void CEmptyWindowHint::SetProbeState(bool connected, bool simulated) {
  probeConnected = connected;
  if (connected) {
    probeButton->setText(QStringLiteral("Capture from the connected probe"));
    probeButton->setDescription(
        QStringLiteral("A probe is connected: Run (Ctrl+R) records its traffic into a new record file."));
  } else {
    probeButton->setText(QStringLiteral("Connect a Quorvane probe"));
    probeButton->setDescription(
        QStringLiteral("Plug it in between the USB Type-C cable and the device; it is found within a second. "
                       "Not found? Install its driver (device access) here."));
  }
  simulateButton->setVisible(!simulated);
  adjustSize();
}
