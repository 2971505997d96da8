#pragma once
// PdMessage and the helpers that build PD messages and their data objects: the header, control, data and
// extended messages (with the chunking of extended data), power data objects, request data objects and
// structured VDM headers. Used by the scenarios and by tests that need a particular message.
#include <cstdint>
#include <vector>

#include "core/sim/pd_encoder.h"
#include "core/util/pd_vocabulary.h"

namespace qv::sim {

struct PdMessage {
  OrderedSet orderedSet = OrderedSet::kSop;
  std::vector<uint8_t> bytes;  // header (little-endian) + data objects or extended header + data; no CRC

  uint16_t Header() const { return bytes.size() >= 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : 0; }
};

// Message type numbers: those of the protocol vocabulary, also reachable as qv::sim::kCtrl* and so on.
using enum qv::ControlType;
using enum qv::DataType;
using enum qv::ExtendedType;

// Specification revision field values.
enum : int { kRev10 = 0, kRev20 = 1, kRev30 = 2 };

// The header fields a sender chooses; the object count and the extended bit follow from the message.
struct HeaderBits {
  int specRev = kRev30;
  bool powerRole = false;  // 1 = Source; on SOP'/SOP'' 1 = sent by a cable plug
  bool dataRole = false;   // 1 = DFP (SOP only; reserved on SOP'/SOP'')
  int messageId = 0;       // 0..7
};

uint16_t PdHeader(int type, const HeaderBits& h, int dataObjects, bool extended);
PdMessage ControlMessage(OrderedSet os, int type, const HeaderBits& h);
PdMessage DataMessage(OrderedSet os, int type, const HeaderBits& h, const std::vector<uint32_t>& objects);
uint16_t ExtendedHeader(int dataSize, bool chunked, int chunkNumber, bool requestChunk);
// An extended message carrying `data` (one chunk's share, or the whole data when unchunked); the payload is
// padded with zeros to whole 4-byte data objects.
PdMessage ExtendedMessage(OrderedSet os, int type, const HeaderBits& h, uint16_t extHeader,
                          const std::vector<uint8_t>& data);
// Chunk n (0-based) of `data` sent chunked: at most 26 data bytes per chunk.
PdMessage ExtendedChunk(OrderedSet os, int type, const HeaderBits& h, const std::vector<uint8_t>& data,
                        int n);
int ExtendedChunkCount(size_t dataSize);
// The request for chunk n of an extended message of this type.
PdMessage ChunkRequest(OrderedSet os, int type, const HeaderBits& h, int n);
PdMessage HardReset();
PdMessage CableReset();

// Data objects.
constexpr uint32_t kPdoUnconstrainedPower = 1u << 27;
constexpr uint32_t kPdoUsbCommunications = 1u << 26;
constexpr uint32_t kPdoDualRoleData = 1u << 25;
constexpr uint32_t kPdoDualRolePower = 1u << 29;
constexpr uint32_t kPdoUnchunkedExtended = 1u << 24;
constexpr uint32_t kPdoEprCapable = 1u << 23;
constexpr uint32_t PdoPeakCurrent(int code) { return static_cast<uint32_t>(code & 3) << 20; }
// Fast Role Swap current of a sink's first Fixed PDO: 1 default USB, 2 1.5 A, 3 3.0 A.
constexpr uint32_t SinkPdoFrSwap(int code) { return static_cast<uint32_t>(code & 3) << 23; }
constexpr uint32_t kSinkPdoHigherCapability = 1u << 28;
uint32_t FixedSupplyPdo(int millivolts, int milliamps, uint32_t flags = 0);
uint32_t VariableSupplyPdo(int minMillivolts, int maxMillivolts, int milliamps);
uint32_t BatterySupplyPdo(int minMillivolts, int maxMillivolts, int milliwatts);
uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps);
// SPR AVS: the most current in the 9-15 V and 15-20 V ranges; `peak` is the Peak Current code.
uint32_t SprAvsApdo(int milliamps15V, int milliamps20V, int peak = 0);
uint32_t EprAvsApdo(int minMillivolts, int maxMillivolts, int pdpWatts, int peak = 0);
// Requests: a Fixed or Variable PDO, a Battery PDO, a PPS APDO, an AVS APDO (SPR or EPR).
uint32_t FixedRequestRdo(int objectPosition, int operatingMa, int maxMa, uint32_t flags = 0);
uint32_t BatteryRequestRdo(int objectPosition, int operatingMw, int maxMw, uint32_t flags = 0);
uint32_t PpsRequestRdo(int objectPosition, int outputMv, int operatingMa, uint32_t flags = 0);
uint32_t AvsRequestRdo(int objectPosition, int outputMv, int operatingMa, uint32_t flags = 0);
// Structured VDM header: command type 0 REQ, 1 ACK, 2 NAK, 3 BUSY; commands 1 Discover Identity, 2 Discover
// SVIDs, 3 Discover Modes, 4 Enter Mode, 5 Exit Mode, 6 Attention.
// Version major 0 = 1.0, 1 = 2.0 (with PD 3.x).
uint32_t StructuredVdmHeader(uint16_t svid, int commandType, int command, int objectPosition = 0,
                             int versionMajor = 1, int versionMinor = 0);
constexpr uint16_t kSvidPdSid = 0xFF00;

}  // namespace qv::sim
