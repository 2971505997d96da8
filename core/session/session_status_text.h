#pragma once
// The window's status line while no progress is shown, as a pure function of plain values: what the open
// document holds, how much of it a display filter lets through, and the probe's state where it matters (a
// recording, a connected probe, or nothing open yet).
#include <cstdint>
#include <string>

namespace qv {

struct SessionStatusFacts {
  bool recording = false;
  std::string capturingText;  // the running capture's line (CapturingStatusText), while recording
  bool connected = false;
  uint64_t messages = 0;  // what the document holds (nothing: no file is open)
  uint64_t samples = 0;
  int64_t displayed = -1;  // messages a display filter lets through; -1 while no filter is on
};

std::string SessionStatusText(const SessionStatusFacts& facts);

}  // namespace qv
