#pragma once
// Converts a sigrok session (.sr) of CC1/CC2 logic channels into the record file the probe would have made
// of the same traffic: one probe tick per logic sample where the sample rate allows it (the tick divider is
// the supported one nearest to 48 MHz / sample rate; otherwise every edge moves to its nearest tick and the
// worst move is reported), the counter bytes with their wrap repeats, both lines started at the first logic
// sample (the capture origin), the shared run/sub-index/sequence counting of the probe's edge frames, sample
// frames from analog channels named like VBUS, CC1, CC2 (one per millisecond) or else the capture origin's
// sample alone, and a header block whose source tag names the session.
#include <cstdint>
#include <string>

namespace qv {

struct SessionImportOptions {
  std::string cc1;  // logic channel names chosen by the user; empty = found by name
  std::string cc2;
};

struct SessionImportReport {
  std::string error;  // one line; empty when the record file was written
  uint64_t sampleRate = 0;
  uint64_t samples = 0;
  int tickDivider = 0;
  double worstErrorUs = 0;  // the largest move of an edge onto its tick
  uint64_t edges[2] = {0, 0};
  std::string lineChannel[2];  // the logic channel of CC1 and CC2 (empty: none)
  int analogSeries = 0;        // VBUS/CC1/CC2 analog channels carried into sample frames
  uint64_t recordBytes = 0;

  bool Ok() const { return error.empty(); }
  // One line: rate, divider, timing error, channels, edges.
  std::string Summary() const;
};

// Writes the record file into `outFd` (an empty file open for writing and seeking).
SessionImportReport ImportSigrokSession(const std::string& path, int outFd,
                                        const SessionImportOptions& options);

// Converts into a private temporary file, unlinked at once. Returns its descriptor (the caller closes it;
// "/proc/self/fd/N" reads it) or -1 with report.error set.
int ImportSigrokSessionToTemporary(const std::string& path, const SessionImportOptions& options,
                                   SessionImportReport& report);

}  // namespace qv
