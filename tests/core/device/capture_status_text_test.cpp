/*
 * Checks the status line that CapturingStatusText builds from the elapsed time and a CaptureFill:
 * the file size in KB up to 10,000,000 bytes and in whole MB above that, then the file, packet and
 * sample fill levels as percentages of their limits.
 */
#include "core/device/capture_status_text.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(CapturingStatusText, KilobytesUpToTenMillionBytesThenMegabytes) {
  struct Case {
    uint64_t bytes;
    int32_t maxMb;
    const char* size;
  } cases[] = {
      {0, 100, "    [File Size=0KB (0%) ]"},
      {10000000, 100, "    [File Size=10000KB (10%) ]"},
      {10000001, 100, "    [File Size=10MB (10%) ]"},
      {99999999, 100, "    [File Size=99MB (99%) ]"},
      {250000000, 100, "    [File Size=250MB (250%) ]"},
      {5000, 0, "    [File Size=5KB (0%) ]"},  // a limit of 0 never divides by zero
  };
  for (const Case& c : cases) {
    CaptureFill fill;
    fill.fileBytes = c.bytes;
    fill.maxFileSizeMB = c.maxMb;
    fill.maxPackets = 99999;
    fill.maxSamples = 9999999;
    EXPECT_EQ(CapturingStatusText("00:00:01.000", fill),
              std::string("Capturing... 00:00:01.000") + c.size +
                  "    [PD Packets=0 (0%) ]     [VBUS Samples=0 (0%) ]")
        << c.bytes;
  }
}

// Percentages truncate as well: 99,998 of 99,999 shows 99%, and 64 bytes show 0KB and 0%.
TEST(CapturingStatusText, ListFillLevelsAreTruncatedPercentages) {
  CaptureFill fill;
  fill.fileBytes = 64;
  fill.maxFileSizeMB = 1;
  fill.packets = 99998;
  fill.maxPackets = 99999;
  fill.samples = 4000000000ull;  // far beyond 32 bits once multiplied by 100
  fill.maxSamples = 2000000000;
  EXPECT_EQ(CapturingStatusText("x", fill),
            "Capturing... x    [File Size=0KB (0%) ]    [PD Packets=99998 (99%) ]     "
            "[VBUS Samples=4000000000 (200%) ]");
}
