#pragma once
// The texts of the About box: the program version line, and the probe's firmware and serial lines as the
// main window's connection reports them (empty texts when no probe is connected or nothing was read).
#include <string>

namespace qv {

inline constexpr char kAboutCaption[] = "About Quorvane";
inline constexpr char kAboutVersionText[] = "USB Type-C Power Analyzer Quorvane Version 1.10.14";

struct AboutTexts {
  std::string firmware;         // "FW Ver : 1.10", "... (Invalid FW Version)" or "Not Connected"
  std::string serial;           // "Serial Number : ..." or "Serial Number is not assigned."
  bool fwUpdateEnabled = true;  // "Enter FW Update Mode"; off for the 0.91 and 0.92 firmware
};

AboutTexts MakeAboutTexts(const std::string& firmwareText, bool firmwareRefused,
                          const std::string& serialText);

}  // namespace qv
