#pragma once
// The probe's wire facts the device link needs: command frames ("CCLP" + code + parameters), the identity
// strings (firmware "X.YZ", serial of 24 hex digits).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/capture/frame_format.h"  // byte fields and RawCurrentToMa, shared with the decoder

namespace qv {

enum ProbeCommandCode : uint32_t {
  kCmdSetCcTermination = 1,
  kCmdSetSampleInterval = 6,
  kCmdFirmwareUpdateMode = 7,
};

// CC terminations of command 1.
enum CcTermination : int {
  kTermNone = 0,
  kTermRa = 1,
  kTermRd = 2,
  kTermRpDefault = 3,
  kTermRp1A5 = 4,
  kTermRp3A0 = 5,
};

constexpr uint32_t kCommandMagic = 0x504C4343u;  // "CCLP"
constexpr uint16_t kMinFirmware = 0x0101;

using CommandFrame = std::array<uint8_t, 64>;

CommandFrame MakeCommandFrame(uint32_t code);
// line 0 = CC1, 1 = CC2; termination as CcTermination.
CommandFrame CcTerminationCommand(int line, int termination);
// The probe takes the interval minus one; 0 stays 0.
CommandFrame SampleIntervalCommand(uint32_t ms);
CommandFrame FirmwareUpdateCommand();
// Reads back a command frame: false when it is not one (wrong size or magic).
bool ParseCommandFrame(const uint8_t* frame, size_t size, uint32_t& code);

// Text of a string descriptor as returned (`got` bytes): (got - 2) / 2 UTF-16 characters, as UTF-8.
std::string StringDescriptorText(const uint8_t* desc, int got);
// "X.YZ" -> (X << 8) | (Y << 4) | Z; 0 when the text has fewer than four characters.
uint16_t FirmwareNumber(const std::string& text);
// Up to 24 upper-case hex digits, two per byte; the first pair goes into the last byte. A missing or
// non-hex digit (lower case included) counts as 0.
std::array<uint8_t, 12> SerialBytes(const std::string& text);
// The inverse for the simulated probe: a string descriptor holding `text` (ASCII).
std::string MakeStringDescriptor(const std::string& text);

}  // namespace qv
