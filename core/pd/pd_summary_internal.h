#pragma once
// Pieces of the message summaries, one family per source file; GetDescription dispatches to them.
#include <cstdint>
#include <span>
#include <string>

#include "core/capture/capture_records.h"
#include "core/pd/word_bits.h"

namespace qv::summary {

using qv::Bit;
using qv::Bits;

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
