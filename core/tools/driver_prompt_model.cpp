#include "core/tools/driver_prompt_model.h"

#include "core/settings/app_settings.h"

namespace qv {

DriverPromptStep DecideDriverPrompt(const DriverPromptFacts& f) {
  // Without a probe, or with one that answers, installing has nothing to mend.
  if (f.probe != ProbeAccess::kDenied || !f.launchSetting || f.askedThisRun || f.driverInstalled)
    return DriverPromptStep::kNone;
  // Over another box it would hide that box's text: it waits for the box to close.
  return f.dialogOpen ? DriverPromptStep::kLater : DriverPromptStep::kShow;
}

}  // namespace qv

bool CDriverPromptModel::OnTick(qv::ProbeAccess probe, bool dialogOpen, qv::AppSettings& settings,
                                const std::function<bool()>& driverInstalled) {
  if (probe == qv::ProbeAccess::kAccessible) {
    // A probe seen at any tick proves its driver.
    settings.launchDriverInstaller = false;
    return false;
  }
  qv::DriverPromptFacts facts{probe, settings.launchDriverInstaller, asked, dialogOpen, false};
  if (qv::DecideDriverPrompt(facts) != qv::DriverPromptStep::kShow) return false;
  facts.driverInstalled = driverInstalled && driverInstalled();
  if (qv::DecideDriverPrompt(facts) != qv::DriverPromptStep::kShow) return false;
  asked = true;
  return true;
}

void CDriverPromptModel::OnPromptClosed(bool doNotAskAgain, qv::AppSettings& settings) {
  if (doNotAskAgain) settings.launchDriverInstaller = false;
}
