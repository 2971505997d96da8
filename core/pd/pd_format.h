#pragma once
// Text formatters shared by the message list, the graph, the status line and the export: the time span, the
// packet length, and the VBUS/CC readings of a message.
#include <cstdint>
#include <string>

#include "core/capture/capture_records.h"

namespace qv {

// "%c%dh %2dmin %2ds %03dms %03dus", "%c%2dmin %2ds %03dms %03dus" or "%c%2ds %3dms %3dus" by magnitude;
// the sign character is '-' or a blank.
std::string FormatTimeSpan(int64_t microseconds);
void AppendTimeSpan(std::string& out, int64_t microseconds);

// Message length in µs: durationTicks × tickDivider / 48 in 32-bit signed arithmetic, truncated.
int32_t PacketDurationUs(const CCCPacket& p);

// Fills the VBUS/CC snapshot of a message from its store (the latest sample at or before its time) when it
// has none yet. True when the message has a snapshot afterwards. Safe to call from several threads at once:
// the fill runs under the store's lock and publishes `hasVbus` last. The snapshot is a cache of the store's
// samples, so it is filled through a const reference.
bool EnsureVbusSnapshot(const CCCPacket& p);
// True when the snapshot is present, without a lookup (an acquire read of `hasVbus`).
bool HasVbusSnapshot(const CCCPacket& p);

// Readings of the moment of a message; "" without a snapshot. `reverseCurrent` negates currents and power.
std::string FormatVbusVoltage(const CCCPacket& p);                       // "%2.2f" V
std::string FormatVbusCurrent(const CCCPacket& p, bool reverseCurrent);  // "%1.3f" A
std::string FormatVbusPower(const CCCPacket& p, bool reverseCurrent);    // "%1.3f" W
std::string FormatCcVoltage(const CCCPacket& p, int line);               // "%1.2f" V, line 0 = CC1, 1 = CC2
std::string FormatCcCurrent(const CCCPacket& p, int line, bool reverseCurrent);  // "%1.3f" A

void AppendVbusVoltage(std::string& out, const CCCPacket& p);
void AppendVbusCurrent(std::string& out, const CCCPacket& p, bool reverseCurrent);
void AppendVbusPower(std::string& out, const CCCPacket& p, bool reverseCurrent);
void AppendCcVoltage(std::string& out, const CCCPacket& p, int line);
void AppendCcCurrent(std::string& out, const CCCPacket& p, int line, bool reverseCurrent);

// Number pieces that give exactly the text of their printf format, without going through printf.
void AppendDec(std::string& out, int64_t v);                           // "%d" (and "%lld")
void AppendHex(std::string& out, uint32_t v, int digits);              // "%0<digits>X", digits <= 8
char* PutHex(char* out, uint32_t v, int digits);                       // the same into out; returns the end
void AppendHexBytes(std::string& out, const uint8_t* data, size_t n);  // "%02X" per byte, no spaces
char* PutHexBytes(char* out, const uint8_t* data, size_t n);  // the same into 2n chars; returns the end
void AppendFixed(std::string& out, double v, int decimals);   // "%.<decimals>f"

}  // namespace qv
