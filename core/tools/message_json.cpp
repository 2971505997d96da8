#include "core/tools/message_json.h"

#include <algorithm>
#include <cmath>

#include "core/pd/field_bits.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

using Json = nlohmann::ordered_json;

const char* Bool(bool b) { return b ? "true" : "false"; }

// The bit-level keys, as the decoder's records hold them; an open object without its closing brace.
void AppendBitLevelKeys(std::string& s, const CCCPacket& p) {
  AppendFormat(s, "{\"index\": %d, \"time_us\": %llu, \"cc\": %d, \"type\": %u, \"header\": \"", p.index,
               static_cast<unsigned long long>(p.time), p.ccLine + 1, p.type);
  if (p.byteCount >= 2) AppendFormat(s, "%04X", p.Header());
  s += "\", \"bytes\": \"";
  AppendHexBytes(s, p.data.data(), static_cast<size_t>(std::max(p.byteCount, 0)));
  s += '"';
  AppendFormat(s, ", \"crc\": \"%08X\", \"crc_ok\": %s, \"preamble\": %s, \"eop\": %s, \"ui_us\": %.3f",
               p.receivedCrc, Bool(p.crcOk), Bool(p.preambleFound), Bool(p.eopFound),
               static_cast<double>(p.unitInterval));
  AppendFormat(
      s,
      ", \"edges\": %d, \"has_crc\": %s, \"bit_count\": %d, \"preamble_start\": %d, \"preamble_length\": %d"
      ", \"sop_start\": %d, \"eop_bit\": %d, \"symbol_count\": %d",
      p.edgeCount, Bool(p.hasCrc), p.bitCount, p.preambleStart, p.preambleLength, p.sopStart, p.eopBit,
      p.symbolCount);
  AppendFormat(s,
               ", \"short\": %d, \"half\": %d, \"between\": %d, \"full\": %d, \"long\": %d, \"repaired\": %d"
               ", \"duration_ticks\": %d, \"sender_port\": %u",
               p.shortCount, p.halfCount, p.ambiguousCount, p.fullCount, p.longCount, p.repairedCount,
               p.durationTicks, p.senderPort);
  if (p.sourceCapsRef)
    AppendFormat(s, ", \"source_caps_ref\": %d", p.sourceCapsRef->index);
  else
    s += ", \"source_caps_ref\": null";
  AppendFormat(s, ", \"chunk_total\": %u, \"chunk_offset\": %u, \"chunk_length\": %d, \"owns_chunk\": %s",
               p.chunkTotal, p.chunkOffset, p.chunkLength, Bool(p.ownsChunkBuffer));
  // Only a recovered message says so: the strict decode's lines stay as they were.
  if (p.recovered) s += ", \"recovered\": true";
}

// A list text, or null where the list shows nothing.
Json ColumnOrNull(const CCCPacket& p, int column) {
  std::string text = GetColumnText(p, column, false);
  return text.empty() ? Json() : Json(std::move(text));
}

// Numbers in volts, amperes and watts, rounded to the millis the objects are counted in, so that 5.0 does not
// print as 5.000000000000001.
double Milli(double v) { return std::round(v * 1000.0) / 1000.0; }

void PutIfKnown(Json& j, const char* key, double value) {
  if (value >= 0) j[key] = Milli(value);
}

Json FieldsJson(const CCCPacket& p, const PartRange& range) {
  Json fields = Json::array();
  for (FieldValue& f : GetFieldValues(p, range.startBit, range.bitCount, range.fromBlock)) {
    Json j;
    j["name"] = std::move(f.name);
    j["offset"] = f.offset;
    j["length"] = f.length;
    if (f.bytes.empty())
      j["raw"] = f.raw;
    else
      j["raw"] = std::move(f.bytes);
    if (f.quantity) {
      j["value"] = Milli(f.quantity->value);
      j["unit"] = std::move(f.quantity->unit);
    }
    if (!f.description.empty()) j["description"] = std::move(f.description);
    fields.push_back(std::move(j));
  }
  return fields;
}

// What the objects of a message are, for their numbers.
enum class ObjectRole { kNone, kCapabilities, kRequest, kEprRequest };

ObjectRole RoleOfObjects(const CCCPacket& p) {
  if (!p.preambleFound || !p.crcOk || !p.IsSopFamily()) return ObjectRole::kNone;
  const int type = p.GetMessageType();
  if (p.IsExtended())
    return type == kExtEprSourceCapabilities || type == kExtEprSinkCapabilities ? ObjectRole::kCapabilities
                                                                                : ObjectRole::kNone;
  if (!p.IsDataMessage()) return ObjectRole::kNone;
  if (type == kDataSourceCapabilities || type == kDataSinkCapabilities) return ObjectRole::kCapabilities;
  if (type == kDataRequest) return ObjectRole::kRequest;
  if (type == kDataEprRequest) return ObjectRole::kEprRequest;
  return ObjectRole::kNone;
}

Json ObjectJson(const CCCPacket& p, uint32_t selector, int position, uint32_t word, ObjectRole role) {
  Json j;
  j["position"] = position;
  j["word"] = Format("%08X", word);
  j["fields"] = FieldsJson(p, PartSelectorRange(p, selector));
  if (role == ObjectRole::kCapabilities || (role == ObjectRole::kEprRequest && position == 2)) {
    j.update(PowerOfferJson(DecodePowerObject(word)));
  } else if ((role == ObjectRole::kRequest || role == ObjectRole::kEprRequest) && position == 1) {
    uint32_t pdo = 0;
    const uint32_t* ref = nullptr;
    if (role == ObjectRole::kEprRequest && p.NumDataObjects() >= 2) {
      pdo = GetDataObject(p, 1);
      ref = &pdo;
    } else if (role == ObjectRole::kRequest && p.sourceCapsRef) {
      const int pos = static_cast<int>(word >> 28);
      if (pos >= 1 && pos <= p.sourceCapsRef->NumDataObjects()) {
        pdo = GetDataObject(*p.sourceCapsRef, pos - 1);
        ref = &pdo;
      }
    }
    j.update(PowerRequestJson(DecodeRequestObject(word, ref)));
  }
  return j;
}

}  // namespace

Json PowerOfferJson(const PowerOffer& o) {
  Json j;
  j["kind"] = PdoKindName(o.kind);
  if (o.kind == PdoKind::kFixed) {
    PutIfKnown(j, "voltage_v", o.maxVoltage);
  } else {
    PutIfKnown(j, "min_voltage_v", o.minVoltage);
    PutIfKnown(j, "max_voltage_v", o.maxVoltage);
  }
  PutIfKnown(j, "current_a", o.maxCurrent);
  PutIfKnown(j, "power_w", o.maxPower);
  if (o.kind == PdoKind::kEprAvs || o.kind == PdoKind::kSprAvs) j["epr"] = o.eprAvs;
  return j;
}

Json PowerRequestJson(const PowerRequest& r) {
  Json j;
  if (r.kindKnown) j["kind"] = PdoKindName(r.kind);
  j["object_position"] = r.position;
  PutIfKnown(j, "output_voltage_v", r.outputVoltage);
  PutIfKnown(j, "operating_current_a", r.operatingCurrent);
  PutIfKnown(j, r.giveBack ? "min_current_a" : "max_current_a", r.maxCurrent);
  PutIfKnown(j, "operating_power_w", r.operatingPower);
  PutIfKnown(j, r.giveBack ? "min_power_w" : "max_power_w", r.maxPower);
  j["give_back"] = r.giveBack;
  j["capability_mismatch"] = r.capabilityMismatch;
  j["epr"] = r.epr;
  return j;
}

Json MessageMeaningJson(const CCCPacket& p) {
  Json j;
  j["message"] = ColumnOrNull(p, kColMessageType);
  j["sop"] = ColumnOrNull(p, kColOrderedSet);
  Json powerRole = ColumnOrNull(p, kColPowerRole);
  Json cablePlug = ColumnOrNull(p, kColCablePlug);
  // Who sent it: the port's power role on SOP, the cable when a cable plug sent it; a port talking to the
  // cable does not say its power role.
  if (powerRole.is_string())
    j["sender"] = powerRole;
  else if (cablePlug.is_string() && cablePlug.get<std::string>() == "Cable Plug")
    j["sender"] = "Cable";
  else
    j["sender"] = nullptr;
  j["power_role"] = std::move(powerRole);
  j["data_role"] = ColumnOrNull(p, kColDataRole);
  j["cable_plug"] = std::move(cablePlug);
  j["spec_revision"] = ColumnOrNull(p, kColRevision);
  const std::string id = GetColumnText(p, kColMessageId, false);
  j["message_id"] = id.empty() ? Json() : Json(std::stoi(id));
  j["extended"] = p.IsExtended();
  j["description"] = GetColumnText(p, kColDescription, false);

  const ObjectRole role = RoleOfObjects(p);
  Json objects = Json::array();
  Json block;
  for (const PacketPart& top : BuildPacketParts(p)) {
    if (top.selector == kPartPacket) {
      for (const PacketPart& part : top.children) {
        if ((part.selector & ~0x03FF0000u) != kPartDataObject) continue;
        const int i = static_cast<int>((part.selector >> 16) & 0x3FF);
        objects.push_back(ObjectJson(p, part.selector, i + 1, GetDataObject(p, i), role));
      }
    } else if (top.selector == kPartBlock) {
      block["size"] = p.chunkTotal;
      const CFieldBitSource blockBits = CFieldBitSource::ForBlock(p);
      Json blockObjects = Json::array();
      for (const PacketPart& part : top.children) {
        if ((part.selector & ~0x03FF0000u) != PartBlockDataObject(0)) continue;
        const int i = static_cast<int>((part.selector >> 16) & 0x3FF);
        blockObjects.push_back(ObjectJson(p, part.selector, i + 1, blockBits.Word(4 * i), role));
      }
      if (blockObjects.empty())
        block["fields"] = FieldsJson(p, PartSelectorRange(p, kPartBlock));
      else
        block["objects"] = std::move(blockObjects);
    }
  }
  j["objects"] = std::move(objects);
  j["block"] = std::move(block);
  return j;
}

void AppendMessageJson(std::string& out, const CCCPacket& p) {
  AppendBitLevelKeys(out, p);
  const std::string meaning = MessageMeaningJson(p).dump(-1, ' ', false, Json::error_handler_t::replace);
  // `meaning` is an object: its keys follow the bit-level ones inside the same braces.
  out += ", ";
  out.append(meaning, 1, std::string::npos);
}

}  // namespace qv
