#pragma once
// Pieces of the message summaries, one family per source file; GetDescription dispatches to them.
#include <cstdint>
#include <span>
#include <string>

#include "core/capture/capture_records.h"

namespace qv::summary {

// Bits hi..lo of v.
constexpr uint32_t Bits(uint32_t v, int hi, int lo) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1u); }
constexpr bool Bit(uint32_t v, int b) { return ((v >> b) & 1u) != 0; }

// The reassembled block of an extended message when this message carries its first chunk; empty otherwise.
// Never longer than the buffer behind it holds, whatever the extended header claims.
std::span<const uint8_t> ReassembledBlock(const CCCPacket& p);

enum class PdoVariant { kSource, kSink, kEprSource, kEprSink };

// pd_summary_power.cpp
void AppendPowerObjects(std::string& out, const CCCPacket& p, PdoVariant variant);
void AppendRequest(std::string& out, const CCCPacket& p, bool epr);
void AppendSourceCapsExtended(std::string& out, const CCCPacket& p);
void AppendSinkCapsExtended(std::string& out, const CCCPacket& p);

// pd_summary_vdm.cpp
void AppendVendorDefined(std::string& out, const CCCPacket& p);

}  // namespace qv::summary
