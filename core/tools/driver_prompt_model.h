#pragma once
// When the driver-install prompt is shown. On Linux the "driver" is the probe's device rule, so the prompt
// has something to offer only where a probe with our ids is present but this user may not open it. It is
// shown at most once per run, never over another dialog or message box (it waits until that one closes),
// only while `LaunchDriverInstaller` is on, and not where the driver is known to be installed already. A
// connected probe turns `LaunchDriverInstaller` off for good: its driver works.
//
// Threads: UI thread only.
#include <functional>

namespace qv {
struct AppSettings;

enum class ProbeAccess {
  kAbsent,      // no probe found
  kAccessible,  // a probe answers
  kDenied,      // a probe with our ids is present, but this user may not open it
};

struct DriverPromptFacts {
  ProbeAccess probe = ProbeAccess::kAbsent;
  bool launchSetting = true;  // LaunchDriverInstaller
  bool askedThisRun = false;
  bool dialogOpen = false;       // another dialog or message box is up
  bool driverInstalled = false;  // the device rule (or driver) is installed already
};

enum class DriverPromptStep {
  kNone,   // nothing to ask
  kShow,   // ask now
  kLater,  // ask once the open dialog has closed
};

DriverPromptStep DecideDriverPrompt(const DriverPromptFacts& facts);

}  // namespace qv

class CDriverPromptModel {
 public:
  // One timer tick. True when the prompt is to be shown now. `driverInstalled`, when set, is asked only when
  // the prompt would otherwise be shown.
  bool OnTick(qv::ProbeAccess probe, bool dialogOpen, qv::AppSettings& settings,
              const std::function<bool()>& driverInstalled = {});
  // The prompt closed by either button: "Do Not Ask Again" turns `LaunchDriverInstaller` off.
  void OnPromptClosed(bool doNotAskAgain, qv::AppSettings& settings);

  bool Asked() const { return asked; }

 private:
  bool asked = false;
};
