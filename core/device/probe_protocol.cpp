/*
 * Builds and parses the probe's 64-byte command frames and converts its string descriptors: UTF-16
 * text becomes UTF-8, the firmware string becomes a packed number and the serial string becomes 12
 * bytes. It also builds the reverse string descriptor for the simulated probe.
 */
#include "core/device/probe_protocol.h"

namespace qv {

CommandFrame MakeCommandFrame(uint32_t code) {
  // Value-initialised, so every byte past the magic, the code and the parameters is zero.
  CommandFrame f{};
  WriteU32(f.data(), kCommandMagic);
  WriteU32(f.data() + 4, code);
  return f;
}

CommandFrame CcTerminationCommand(int line, int termination) {
  CommandFrame f = MakeCommandFrame(kCmdSetCcTermination);
  f[8] = static_cast<uint8_t>(line);
  f[9] = static_cast<uint8_t>(termination);
  return f;
}

CommandFrame SampleIntervalCommand(uint32_t ms) {
  CommandFrame f = MakeCommandFrame(kCmdSetSampleInterval);
  // An ms of 1000 goes out as 999, and 0 stays 0 rather than wrapping to 0xFFFFFFFF.
  WriteU32(f.data() + 8, ms == 0 ? 0 : ms - 1);
  f[12] = 3;
  return f;
}

CommandFrame FirmwareUpdateCommand() { return MakeCommandFrame(kCmdFirmwareUpdateMode); }

bool ParseCommandFrame(const uint8_t* frame, size_t size, uint32_t& code) {
  if (frame == nullptr || size != 64 || ReadU32(frame) != kCommandMagic) return false;
  code = ReadU32(frame + 4);
  return true;
}

std::string StringDescriptorText(const uint8_t* desc, int got) {
  std::string text;
  if (desc == nullptr || got < 2) return text;
  // Bytes 0 and 1 hold the descriptor's length and type. A got of 8 gives (8 - 2) / 2 = 3
  // characters, and an odd trailing byte is dropped.
  int chars = (got - 2) / 2;
  for (int i = 0; i < chars; ++i) {
    uint32_t c = ReadU16(desc + 2 + 2 * i);
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate half is no character
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Everything from U+0800 up, the replacement character included, takes three bytes.
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

uint16_t FirmwareNumber(const std::string& text) {
  if (text.size() < 4) return 0;
  // Characters 0, 2 and 3 are taken as digits and character 1 is skipped: "1.01" gives 256 | 0 | 1
  // = 0x0101, exactly kMinFirmware.
  int v = ((text[0] - '0') * 256) | ((text[2] - '0') * 16) | (text[3] - '0');
  return static_cast<uint16_t>(v);
}

std::array<uint8_t, 12> SerialBytes(const std::string& text) {
  auto nibble = [&](size_t i) -> uint8_t {
    if (i >= text.size()) return 0;
    char c = text[i];
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
  };
  std::array<uint8_t, 12> out{};
  for (size_t pair = 0; pair < 12; ++pair) {
    // Pair 0 (text[0], text[1]) lands in out[11], so a text starting "0A" gives out[11] = 0x0A.
    out[11 - pair] = static_cast<uint8_t>((nibble(2 * pair) << 4) | nibble(2 * pair + 1));
  }
  return out;
}

std::string MakeStringDescriptor(const std::string& text) {
  std::string d;
  // Capping at 126 characters keeps the length byte at most 2 + 252 = 254, which fits in one byte.
  size_t n = text.size() > 126 ? 126 : text.size();
  d += static_cast<char>(2 + 2 * n);
  d += static_cast<char>(3);
  for (size_t i = 0; i < n; ++i) {
    d += text[i];
    d += '\0';
  }
  return d;
}

}  // namespace qv
