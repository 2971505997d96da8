/*
 * Formats the status line of a running capture from plain counts and limits, and the idle line for
 * a connected or absent probe. All percentages use integer division, and limits are clamped so no
 * division by zero can occur.
 */
#include "core/device/capture_status_text.h"

#include "core/util/strfmt.h"

namespace qv {

namespace {

// A limit of 0 or less becomes 1, so a count of 5 against limit 0 shows 500%.
uint64_t AtLeastOne(int64_t limit) { return limit > 0 ? static_cast<uint64_t>(limit) : 1; }

}  // namespace

std::string CapturingStatusText(const std::string& elapsed, const CaptureFill& fill) {
  std::string text = "Capturing... " + elapsed;
  const uint64_t maxMb = AtLeastOne(fill.maxFileSizeMB);
  // Example: 2,500,000 bytes with a 100 MB limit gives 2500KB and 2500*100/100000 = 2%. 25,300,000
  // bytes gives 25MB and 25%.
  if (fill.fileBytes <= 10000000) {
    const uint64_t kb = fill.fileBytes / 1000;
    AppendFormat(text, "    [File Size=%lluKB (%llu%%) ]", static_cast<unsigned long long>(kb),
                 static_cast<unsigned long long>(kb * 100 / (maxMb * 1000)));
  } else {
    const uint64_t mb = fill.fileBytes / 1000 / 1000;
    AppendFormat(text, "    [File Size=%lluMB (%llu%%) ]", static_cast<unsigned long long>(mb),
                 static_cast<unsigned long long>(mb * 100 / maxMb));
  }
  const uint64_t maxPackets = AtLeastOne(fill.maxPackets);
  const uint64_t maxSamples = AtLeastOne(fill.maxSamples);
  AppendFormat(text, "    [PD Packets=%llu (%llu%%) ]", static_cast<unsigned long long>(fill.packets),
               static_cast<unsigned long long>(fill.packets * 100 / maxPackets));
  AppendFormat(text, "     [VBUS Samples=%llu (%llu%%) ]", static_cast<unsigned long long>(fill.samples),
               static_cast<unsigned long long>(fill.samples * 100 / maxSamples));
  return text;
}

const char* ConnectionStatusText(bool connected) {
  return connected ? "Connected.  (Push \"Run\" button to start capturing.)"
                   : "Disconnected.  (Connect Quorvane Device to USB port.)";
}

}  // namespace qv
