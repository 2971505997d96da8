#pragma once
// The status line of a running capture: the elapsed time of the current record file, how full the file is
// against its size limit, and how full the packet and sample lists are. A pure function of plain values,
// so the window, quorvane-cli and the tests share one text.
#include <cstdint>
#include <string>

namespace qv {

struct CaptureFill {
  uint64_t fileBytes = 0;     // bytes in the current record file
  int32_t maxFileSizeMB = 0;  // RecordMaxFileSizeMB (units of 1,000,000 bytes)
  uint64_t packets = 0;       // packets in the store
  int64_t maxPackets = 0;     // the store's packet limit
  uint64_t samples = 0;       // samples in the store
  int64_t maxSamples = 0;     // the store's sample limit
};

// "Capturing... " + `elapsed`, then the file size part — kilobytes up to 10,000,000 bytes, megabytes above
// — and the packet and sample counts with their percentages (integer, truncated). A limit of 0 or less
// counts as 1 so that the text never divides by zero.
std::string CapturingStatusText(const std::string& elapsed, const CaptureFill& fill);

// The status line while no capture records: whether a probe answers, and what to do next.
const char* ConnectionStatusText(bool connected);

}  // namespace qv
