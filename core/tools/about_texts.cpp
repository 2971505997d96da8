/*
 * Builds the About box's firmware and serial lines from the probe's texts and decides whether
 * firmware update mode is offered.
 */
#include "core/tools/about_texts.h"

namespace qv {

AboutTexts MakeAboutTexts(const std::string& firmwareText, bool firmwareRefused,
                          const std::string& serialText) {
  AboutTexts t;
  // With no probe the update flag stays on, since "Not Connected" contains neither version.
  if (firmwareText.empty()) {
    t.firmware = "Not Connected";
  } else {
    t.firmware = "FW Ver : " + firmwareText;
    if (firmwareRefused) t.firmware += " (Invalid FW Version)";
  }
  t.serial =
      serialText.empty() ? std::string("Serial Number is not assigned.") : "Serial Number : " + serialText;
  // These two early firmware versions cannot be switched into update mode.
  t.fwUpdateEnabled =
      t.firmware.find("0.91") == std::string::npos && t.firmware.find("0.92") == std::string::npos;
  return t;
}

}  // namespace qv
