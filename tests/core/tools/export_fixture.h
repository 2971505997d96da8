#pragma once
// A small hand-built capture for the export tests: samples and messages placed directly in a store, so the
// expected table depends on nothing but the column texts.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"

namespace qv::test {

// A fresh folder of this process: test programs of other builds run beside this one on the same machine.
inline std::string TempDir(const std::string& name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("qv_export_test_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// RFC 4180 fields of one CSV text: rows of cells (quotes undoubled), the CR LF line ends checked.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool* crlf = nullptr) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, allCrlf = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      else
        allCrlf = false;
      row.push_back(cell);
      cell.clear();
      rows.push_back(row);
      row.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    row.push_back(cell);
    rows.push_back(row);
    allCrlf = false;
  }
  if (crlf) *crlf = allCrlf;
  return rows;
}

inline uint16_t Header(int type, int numDo = 0, int rev = 2, int power = 1, int data = 1, int ext = 0) {
  return static_cast<uint16_t>((ext << 15) | (numDo << 12) | (power << 8) | (rev << 6) | (data << 5) | type);
}

// Appends a message; `bytes` are header + payload, the CRC good unless told otherwise.
inline CCCPacket& AddMessage(CCaptureStore& store, uint64_t time, int line, uint32_t os,
                             const std::vector<uint8_t>& bytes, bool crcOk = true) {
  auto p = std::make_unique<CCCPacket>();
  p->store = &store;
  p->index = static_cast<int32_t>(store.packets.size());
  p->time = time;
  p->absTime = time;
  p->ccLine = line;
  p->type = os;
  p->edgeCount = 100 + 10 * static_cast<int>(bytes.size());
  p->tickDivider = 20;
  p->durationTicks = 48 * (20 + 10 * static_cast<int>(bytes.size())) / 20;  // 20 µs + 10 µs per byte
  p->preambleFound = true;
  p->preambleLength = 64;
  p->unitInterval = 3.333f;
  bool reset = os == kTypeHardReset || os == kTypeCableReset;
  p->eopFound = !reset;
  p->hasCrc = !reset;
  p->crcOk = !reset && crcOk;
  for (size_t i = 0; i < bytes.size(); ++i) p->data[i] = bytes[i];
  p->byteCount = static_cast<int32_t>(bytes.size());
  p->receivedCrc = reset ? 0xFFFFFFFFu : 0xA1B2C3D4u;
  p->firstFrameOffset = 64 + time / 1000 * 64;
  p->lastByteOffset = p->firstFrameOffset + 127;
  store.packets.push_back(std::move(p));
  return *store.packets.back();
}

inline void AddSample(CCaptureStore& store, uint64_t time, uint16_t vbusMv, int16_t vbusMa, int16_t cc1Mv,
                      int16_t cc1Ma, int16_t cc2Mv, int16_t cc2Ma) {
  CVbusInfo s;
  s.time = time;
  s.vbusMv = vbusMv;
  s.vbusMa = vbusMa;
  s.cc1Mv = cc1Mv;
  s.cc1Ma = cc1Ma;
  s.cc2Mv = cc2Mv;
  s.cc2Ma = cc2Ma;
  s.frameOffset = 64 + time / 1000 * 64;
  store.samples.push_back(s);
}

// Four samples and four messages, time origin 1000 µs: a message and a sample share 1000 µs (display 0) and
// 21000 µs; one message carries a double quote (0x22) in its bytes; one is a Hard Reset, one has a bad CRC.
inline void BuildSmallCapture(CCaptureStore& store) {
  store.timeOrigin = 1000;
  AddSample(store, 1000, 5000, 0, 1650, 0, 0, 0);
  AddSample(store, 11000, 5012, 1234, 1648, -12, 3, 0);
  AddSample(store, 21000, 20040, -3001, 1100, 250, 0, -1);
  AddSample(store, 31000, 19990, 2999, 1101, 251, 0, 0);
  AddMessage(store, 1000, 0, kTypeSop, {0x41, 0x00});  // GoodCRC, rev 2.0, sink/UFP
  // Source_Capabilities (rev 3.0, source/DFP), one fixed PDO with a quote (0x22) among its bytes
  AddMessage(store, 15000, 0, kTypeSop, {0xA1, 0x11, 0x01, 0x22, 0x91, 0x2C});
  AddMessage(store, 21000, 1, kTypeHardReset, {});
  AddMessage(store, 25000, 0, kTypeSop, {0x42, 0x10, 0x2C, 0xB1, 0x04, 0x13}, false);
}

}  // namespace qv::test
