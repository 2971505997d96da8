// The status line while no progress is shown: what the open file holds, what a display filter hides, and
// the probe's state only where it matters.
#include "core/session/session_status_text.h"

#include <gtest/gtest.h>

namespace {

// The probe texts stand alone when nothing is open, and follow four spaces after the counts when a
// file is open; kCapturing is not built by SessionStatusText but handed in through capturingText,
// and it must come back unchanged.
constexpr char kDisconnected[] = "Disconnected.  (Connect Quorvane Device to USB port.)";
constexpr char kConnected[] = "Connected.  (Push \"Run\" button to start capturing.)";
constexpr char kCapturing[] = "Capturing... 0s 120ms    [File Size=3KB (0%) ]";

// displayed is -1 when no display filter is active; a count equal to messages is treated the same
// way, so no "Displayed" prefix appears.
struct Case {
  const char* name;
  bool recording;
  bool connected;
  uint64_t messages, samples;
  int64_t displayed;
  std::string expected;
};

TEST(SessionStatusText, SaysWhatTheUserNeeds) {
  const Case cases[] = {
      {"nothing open, no probe", false, false, 0, 0, -1, kDisconnected},
      {"nothing open, probe", false, true, 0, 0, -1, kConnected},
      {"file, no probe", false, false, 412, 30211, -1, "412 PD messages, 30211 VBUS samples"},
      {"file of one", false, false, 1, 1, -1, "1 PD message, 1 VBUS sample"},
      {"file, samples only", false, false, 0, 5, -1, "0 PD messages, 5 VBUS samples"},
      {"file, probe", false, true, 412, 30211, -1,
       std::string("412 PD messages, 30211 VBUS samples    ") + kConnected},
      {"filter hides some", false, false, 412, 30211, 17,
       "Displayed 17 of 412 PD messages, 30211 VBUS samples"},
      {"filter hides all", false, false, 412, 30211, 0, "Displayed 0 of 412 PD messages, 30211 VBUS samples"},
      {"filter hides the one", false, false, 1, 3, 0, "Displayed 0 of 1 PD message, 3 VBUS samples"},
      {"filter hides nothing", false, false, 412, 30211, 412, "412 PD messages, 30211 VBUS samples"},
      {"recording", true, true, 412, 30211, -1, kCapturing},
      {"recording, filter hides", true, true, 412, 30211, 5,
       std::string(kCapturing) + "    [Displayed 5 of 412]"},
  };
  for (const Case& c : cases) {
    qv::SessionStatusFacts f;
    f.recording = c.recording;
    // capturingText is filled only while recording. Then the result is that text alone, with the
    // counts and the connection text dropped, plus a bracketed "Displayed N of M" only when a
    // filter hides messages.
    f.capturingText = c.recording ? kCapturing : "";
    f.connected = c.connected;
    f.messages = c.messages;
    f.samples = c.samples;
    f.displayed = c.displayed;
    EXPECT_EQ(qv::SessionStatusText(f), c.expected) << c.name;
  }
}

}  // namespace
