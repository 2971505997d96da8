#pragma once
// CDriverPromptModel: when the driver-install prompt is shown. Only at the first timer tick of a run, only
// while no probe is connected and `LaunchDriverInstaller` is on, and not where the probe's driver is known
// to be installed already. A connected probe turns `LaunchDriverInstaller` off for good: its driver works.
//
// Threads: UI thread only.
#include <functional>

namespace qv {
struct AppSettings;
}

class CDriverPromptModel {
 public:
  // One timer tick. True when the prompt is to be shown now (at most once per run). `driverInstalled`, when
  // set, is asked only when the prompt would otherwise be shown.
  bool OnTick(bool connected, qv::AppSettings& settings, const std::function<bool()>& driverInstalled = {});
  // The prompt closed by either button: "Do Not Ask Again" turns `LaunchDriverInstaller` off.
  void OnPromptClosed(bool doNotAskAgain, qv::AppSettings& settings);

  bool FirstTickDone() const { return firstTickDone; }

 private:
  bool firstTickDone = false;
};
