// Arbitrary bytes as a record file: every frame kind, tag walk, parser and decoder, in blocks as the decode
// pass hands them over. Nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "core/capture/pl_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPLDoc doc;
  const uint64_t frames = size / 64;
  // Two blocks, so that state carried between passes is exercised too.
  const uint64_t first = frames / 2;
  doc.pass.DecodeFrames(data, first, 0);
  doc.store.Trim();
  doc.pass.DecodeFrames(data + first * 64, frames - first, first * 64);
  doc.pass.ApplyMarks();
  return 0;
}
