/*
 * Builds a panel with a title and three command-link buttons, and turns clicks into signals; which
 * signal the probe button sends depends on the last SetProbeState. On resize the buttons switch
 * between a column and a row at kSideBySideWidth. heightForWidth predicts the height for either
 * layout, counting only buttons that are not hidden.
 */
#include "app/views/empty_window_hint.h"

#include <QCommandLinkButton>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <vector>

CEmptyWindowHint::CEmptyWindowHint(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("emptyWindowHint"));
  setFrameShape(QFrame::StyledPanel);
  // An opaque Base background hides the message list beneath the panel.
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
  // Its text and description are filled in by SetProbeState below.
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

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(title, 0, 0, 1, 3);
  // arranged starts at -1, so this first call always places the buttons; SetProbeState then sets
  // the probe texts and the simulate button's visibility.
  Arrange(false);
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
  // With the simulated probe attached there is nothing more to try, so that button is hidden.
  simulateButton->setVisible(!simulated);
  adjustSize();
}

void CEmptyWindowHint::Arrange(bool sideBySide) {
  // Returns early when the layout already matches; -1 never matches 0 or 1.
  if (arranged == static_cast<int>(sideBySide)) return;
  arranged = sideBySide;
  auto* grid = static_cast<QGridLayout*>(layout());
  int k = 0;
  for (QCommandLinkButton* b : {openButton, probeButton, simulateButton}) {
    // Removing first keeps each button in a single cell when it is moved.
    grid->removeWidget(b);
    if (sideBySide)
      grid->addWidget(b, 1, k, Qt::AlignTop);
    else
      grid->addWidget(b, 1 + k, 0, 1, 3);
    ++k;
  }
  // The three columns share width equally side by side; stacked, no column stretches.
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, sideBySide ? 1 : 0);
}

void CEmptyWindowHint::resizeEvent(QResizeEvent* event) {
  // The buttons are rearranged before the base handler runs.
  Arrange(width() >= kSideBySideWidth);
  QFrame::resizeEvent(event);
}

int CEmptyWindowHint::heightForWidth(int width) const {
  const QMargins m = layout()->contentsMargins();
  const auto* grid = static_cast<const QGridLayout*>(layout());
  // Margins and the frame count on both sides.
  const int inner = width - m.left() - m.right() - 2 * frameWidth();
  // A negative spacing counts as 0.
  const int gap = std::max(grid->verticalSpacing(), 0);
  std::vector<QCommandLinkButton*> shown;
  for (QCommandLinkButton* b : {openButton, probeButton, simulateButton})
    if (!b->isHidden()) shown.push_back(b);
  int h = m.top() + m.bottom() + 2 * frameWidth() + title->sizeHint().height();
  if (width >= kSideBySideWidth && !shown.empty()) {
    const int n = static_cast<int>(shown.size());
    // E.g. width 1000, margins 16+16, frame 1: inner 966; three buttons with spacing 6 give
    // (966-12)/3 = 318 each.
    const int column = (inner - (n - 1) * std::max(grid->horizontalSpacing(), 0)) / n;
    int tallest = 0;
    for (QCommandLinkButton* b : shown) tallest = std::max(tallest, b->heightForWidth(column));
    // Side by side, only the tallest button and one gap add to the height.
    return h + gap + tallest;
  }
  // Stacked, each visible button adds a gap and its height at the full inner width.
  for (QCommandLinkButton* b : shown) h += gap + b->heightForWidth(inner);
  return h;
}
