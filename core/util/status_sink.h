#pragma once
// Where the core puts progress and state texts ("Decoding... %d%%", "Decode completed.") and its rare
// messages to the user ("No Memory"). The GUI routes them to the status line and message boxes; the CLI to
// stderr; tests collect them.
#include <string>

namespace qv {

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) { SetStatusText(text); }
  virtual void SetWaitCursor(bool /*on*/) {}
};

// The sink in use when nobody installed one: drops everything.
StatusSink& NullStatusSink();

}  // namespace qv
