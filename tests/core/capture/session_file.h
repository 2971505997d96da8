#pragma once
// Writes sigrok session files for the importer's tests with libzip: metadata, version and logic chunks of
// any size, stored or deflated, optionally an analog channel.
#include <zip.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace importtest {

struct Session {
  std::string sampleRate = "2.4 MHz";
  int unitSize = 1;
  std::vector<std::string> channels = {"CC1", "CC2"};  // probe1, probe2, ... (bit 0, 1, ...)
  std::vector<uint8_t> logic;                          // unitSize bytes per sample
  size_t chunkBytes = 1 << 20;
  bool deflate = true;
  std::string analogName;  // one analog channel (float32 volts), when not empty
  std::vector<float> analog;
  bool withMetadata = true;
};

inline bool Write(const std::string& path, const Session& s) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (z == nullptr) return false;
  std::deque<std::string> keep;  // libzip reads the buffers at zip_close
  auto add = [&](const std::string& name, std::string data) {
    keep.push_back(std::move(data));
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    const zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), s.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  };
  add("version", "2");
  if (s.withMetadata) {
    std::string m = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
    m += "total probes=" + std::to_string(s.channels.size()) + "\n";
    m += "samplerate=" + s.sampleRate + "\n";
    for (size_t i = 0; i < s.channels.size(); ++i)
      m += "probe" + std::to_string(i + 1) + "=" + s.channels[i] + "\n";
    if (!s.analogName.empty()) {
      m += "total analog=1\nanalog" + std::to_string(s.channels.size() + 1) + "=" + s.analogName + "\n";
    }
    m += "unitsize=" + std::to_string(s.unitSize) + "\n";
    add("metadata", m);
  }
  for (size_t at = 0, n = 1; at < s.logic.size(); at += s.chunkBytes, ++n) {
    const size_t len = s.logic.size() - at < s.chunkBytes ? s.logic.size() - at : s.chunkBytes;
    add("logic-1-" + std::to_string(n), std::string(s.logic.begin() + at, s.logic.begin() + at + len));
  }
  if (!s.analogName.empty()) {
    add("analog-1-" + std::to_string(s.channels.size() + 1) + "-1",
        std::string(reinterpret_cast<const char*>(s.analog.data()), s.analog.size() * sizeof(float)));
  }
  return zip_close(z) == 0;
}

}  // namespace importtest
