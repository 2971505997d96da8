#pragma once
// CSigrokSession: a sigrok session file (.sr) as the importer reads it. The zip container is read through
// ZipArchive (libzip, in a module loaded on the first read); this class knows the session's layout: the
// "metadata" INI (sample rate, bytes per logic sample, channel names), the logic data split into chunks
// "PREFIX-1", "PREFIX-2", ... (or one member "PREFIX"), and analog channels as float32 chunks "analog-1-N-M".
// Every failure is one line in Error().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/import/zip_archive.h"

namespace qv {

struct SigrokChannel {
  int index = 0;  // as the metadata numbers it ("probe3" / "analog3" -> 3)
  std::string name;
};

// True when the path names a session file: the ".sr" extension, or a zip archive's signature at its start
// (record files never start with one).
bool LooksLikeSigrokSession(const std::string& path);

// "2.4 MHz", "500 kHz", "24000000" -> Hz; 0 when unreadable.
uint64_t ParseSigrokSampleRate(const std::string& text);

// A member of the archive: its index, name and uncompressed size.
struct SigrokMember {
  size_t index = 0;  // in ZipArchive::Entries()
  std::string name;
  uint64_t size = 0;
};

class CSigrokSession {
 public:
  CSigrokSession() = default;
  CSigrokSession(const CSigrokSession&) = delete;
  CSigrokSession& operator=(const CSigrokSession&) = delete;

  // Opens the archive and reads its metadata. False with Error() set when it is no session we can read.
  bool Open(const std::string& path);
  const std::string& Error() const { return error; }

  uint64_t SampleRate() const { return sampleRate; }
  int UnitSize() const { return unitSize; }  // bytes per logic sample: 1, 2, 4 or 8
  const std::vector<SigrokChannel>& LogicChannels() const { return logic; }
  const std::vector<SigrokChannel>& AnalogChannels() const { return analog; }
  uint64_t LogicBytes() const;  // uncompressed, over every chunk

  // Streams the logic chunks in order through fn(data, n); blocks hold whole samples. False with Error()
  // set when a chunk cannot be read to its end, or fn returned false.
  bool ReadLogic(const std::function<bool(const uint8_t*, size_t)>& fn);
  // Streams analog channel `index` (float32 values) through fn(values, n). False with Error() set on a
  // damaged chunk; true with nothing read when the channel has no data.
  bool ReadAnalog(int index, const std::function<bool(const float*, size_t)>& fn);

 private:
  bool ReadMember(const std::string& name, std::string& out);
  bool StreamMembers(const std::vector<SigrokMember>& members, size_t unit,
                     const std::function<bool(const uint8_t*, size_t)>& fn);
  std::vector<SigrokMember> ChunksOf(const std::string& prefix) const;

  std::unique_ptr<ZipArchive> archive;
  std::string error;
  std::string logicPrefix;
  std::string analogPrefix;
  uint64_t sampleRate = 0;
  int unitSize = 1;
  std::vector<SigrokChannel> logic;
  std::vector<SigrokChannel> analog;
  std::vector<SigrokMember> logicChunks;
};

}  // namespace qv
