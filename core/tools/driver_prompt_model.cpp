#include "core/tools/driver_prompt_model.h"

#include "core/settings/app_settings.h"

bool CDriverPromptModel::OnTick(bool connected, qv::AppSettings& settings,
                                const std::function<bool()>& driverInstalled) {
  const bool first = !firstTickDone;
  firstTickDone = true;
  if (connected) {
    // Any tick, not only the first: a probe seen later in the run proves the driver as well.
    settings.launchDriverInstaller = false;
    return false;
  }
  if (!first || !settings.launchDriverInstaller) return false;
  return !(driverInstalled && driverInstalled());
}

void CDriverPromptModel::OnPromptClosed(bool doNotAskAgain, qv::AppSettings& settings) {
  if (doNotAskAgain) settings.launchDriverInstaller = false;
}
