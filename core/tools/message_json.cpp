#include "core/tools/message_json.h"

#include <algorithm>
#include <charconv>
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

// "%0<digits>X" of `v` (at most 8 digits), in `buf`.
std::string_view HexText(char (&buf)[8], uint32_t v, int digits) {
  return {buf, static_cast<size_t>(PutHex(buf, v, digits) - buf)};
}

// The bit-level keys, as the decoder's records hold them, in their spaced form (", " and ": ") that other
// tools compare byte for byte; an open object without its closing brace.
void AppendBitLevelKeys(std::string& out, const CCCPacket& p) {
  CJsonWriter w(out, CJsonWriter::Spacing::kSpaced);
  char hex[8];
  w.BeginObject();
  w.Key("index").Int(p.index);
  w.Key("time_us").UInt(p.time);
  w.Key("cc").Int(p.ccLine + 1);
  w.Key("type").UInt(p.type);
  w.Key("header").String(p.byteCount >= 2 ? HexText(hex, p.Header(), 4) : std::string_view());
  char bytes[2 * kPacketDataSize];
  const size_t n = std::min(static_cast<size_t>(std::max(p.byteCount, 0)), p.data.size());
  // Bytes past those the record holds were never written: they read as zero.
  const size_t held = std::min(n, p.data.Stored());
  char* end = std::fill_n(PutHexBytes(bytes, p.data.data(), held), 2 * (n - held), '0');
  w.Key("bytes").String({bytes, static_cast<size_t>(end - bytes)});
  w.Key("crc").String(HexText(hex, p.receivedCrc, 8));
  w.Key("crc_ok").Bool(p.crcOk);
  w.Key("preamble").Bool(p.preambleFound);
  w.Key("eop").Bool(p.eopFound);
  w.Key("ui_us").Fixed(static_cast<double>(p.unitInterval), 3);
  w.Key("edges").Int(p.edgeCount);
  w.Key("has_crc").Bool(p.hasCrc);
  w.Key("bit_count").Int(p.bitCount);
  w.Key("preamble_start").Int(p.preambleStart);
  w.Key("preamble_length").Int(p.preambleLength);
  w.Key("sop_start").Int(p.sopStart);
  w.Key("eop_bit").Int(p.eopBit);
  w.Key("symbol_count").Int(p.symbolCount);
  w.Key("short").Int(p.shortCount);
  w.Key("half").Int(p.halfCount);
  w.Key("between").Int(p.ambiguousCount);
  w.Key("full").Int(p.fullCount);
  w.Key("long").Int(p.longCount);
  w.Key("repaired").Int(p.repairedCount);
  w.Key("duration_ticks").Int(p.durationTicks);
  w.Key("sender_port").UInt(p.senderPort);
  if (p.sourceCapsRef)
    w.Key("source_caps_ref").Int(p.sourceCapsRef->index);
  else
    w.Key("source_caps_ref").Null();
  w.Key("chunk_total").UInt(p.chunkTotal);
  w.Key("chunk_offset").UInt(p.chunkOffset);
  w.Key("chunk_length").Int(p.chunkLength);
  w.Key("owns_chunk").Bool(p.ownsChunkBuffer);
  // Only a recovered message says so: the strict decode's lines stay as they were.
  if (p.recovered) w.Key("recovered").Bool(true);
}

// Writes the text of a list column, or null where the list shows nothing; `scratch` is reused.
void StringOrNull(CJsonWriter& w, const std::string& text) {
  if (text.empty())
    w.Null();
  else
    w.String(text);
}

void ColumnOrNull(CJsonWriter& w, std::string& scratch, const CCCPacket& p, int column) {
  scratch.clear();
  AppendColumnText(scratch, p, column, false);
  StringOrNull(w, scratch);
}

// Numbers in volts, amperes and watts, rounded to the millis the objects are counted in, so that 5.0 does not
// print as 5.000000000000001.
double Milli(double v) { return std::round(v * 1000.0) / 1000.0; }

void PutIfKnown(CJsonWriter& w, const char* key, double value) {
  if (value >= 0) w.Key(key).Double(Milli(value));
}

void WriteFields(CJsonWriter& w, const CCCPacket& p, const PartRange& range) {
  w.BeginArray();
  VisitFieldValues(p, range.startBit, range.bitCount, range.fromBlock, [&w](const FieldValue& f) {
    w.BeginObject();
    w.Key("name").String(f.name);
    w.Key("offset").Int(f.offset);
    w.Key("length").Int(f.length);
    if (f.bytes.empty())
      w.Key("raw").UInt(f.raw);
    else
      w.Key("raw").String(f.bytes);
    if (f.quantity) {
      w.Key("value").Double(Milli(f.quantity->value));
      w.Key("unit").String(f.quantity->unit);
    }
    if (!f.description.empty()) w.Key("description").String(f.description);
    w.EndObject();
  });
  w.EndArray();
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

void WriteObject(CJsonWriter& w, const CCCPacket& p, uint32_t selector, int position, uint32_t word,
                 ObjectRole role) {
  w.BeginObject();
  w.Key("position").Int(position);
  char hex[8];
  w.Key("word").String(HexText(hex, word, 8));
  w.Key("fields");
  WriteFields(w, p, PartSelectorRange(p, selector));
  if (role == ObjectRole::kCapabilities || (role == ObjectRole::kEprRequest && position == 2)) {
    WritePowerOffer(w, DecodePowerObject(word));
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
    WritePowerRequest(w, DecodeRequestObject(word, ref));
  }
  w.EndObject();
}

// The keys that carry meaning, in output order, into the object `w` continues.
void WriteMeaning(CJsonWriter& w, const CCCPacket& p) {
  std::string scratch, powerRole, cablePlug;
  w.Key("message");
  ColumnOrNull(w, scratch, p, kColMessageType);
  w.Key("sop");
  ColumnOrNull(w, scratch, p, kColOrderedSet);
  AppendColumnText(powerRole, p, kColPowerRole, false);
  AppendColumnText(cablePlug, p, kColCablePlug, false);
  // Who sent it: the port's power role on SOP, the cable when a cable plug sent it; a port talking to the
  // cable does not say its power role.
  w.Key("sender");
  if (!powerRole.empty())
    w.String(powerRole);
  else if (cablePlug == "Cable Plug")
    w.String("Cable");
  else
    w.Null();
  w.Key("power_role");
  StringOrNull(w, powerRole);
  w.Key("data_role");
  ColumnOrNull(w, scratch, p, kColDataRole);
  w.Key("cable_plug");
  StringOrNull(w, cablePlug);
  w.Key("spec_revision");
  ColumnOrNull(w, scratch, p, kColRevision);
  scratch.clear();
  AppendColumnText(scratch, p, kColMessageId, false);
  int id = 0;
  w.Key("message_id");
  if (std::from_chars(scratch.data(), scratch.data() + scratch.size(), id).ec == std::errc())
    w.Int(id);
  else
    w.Null();
  w.Key("extended").Bool(p.IsExtended());
  scratch.clear();
  AppendColumnText(scratch, p, kColDescription, false);
  w.Key("description").String(scratch);

  const ObjectRole role = RoleOfObjects(p);
  const ListedObjects listed = ListPacketObjects(p);
  w.Key("objects").BeginArray();
  for (int i = 0; i < listed.messageObjects; ++i)
    WriteObject(w, p, PartDataObject(i), i + 1, GetDataObject(p, i), role);
  w.EndArray();
  w.Key("block");
  if (!listed.hasBlock) {
    w.Null();
    return;
  }
  w.BeginObject();
  w.Key("size").UInt(p.chunkTotal);
  if (listed.blockObjects > 0) {
    const CFieldBitSource blockBits = CFieldBitSource::ForBlock(p);
    w.Key("objects").BeginArray();
    for (int i = 0; i < listed.blockObjects; ++i)
      WriteObject(w, p, PartBlockDataObject(i), i + 1, blockBits.Word(4 * i), role);
    w.EndArray();
  } else {
    w.Key("fields");
    WriteFields(w, p, PartSelectorRange(p, kPartBlock));
  }
  w.EndObject();
}

// A JSON object made of the keys `write` puts into it, for callers that combine objects.
template <typename Write>
Json ObjectOf(const Write& write) {
  std::string text;
  {
    CJsonWriter w(text);
    w.BeginObject();
    write(w);
    w.EndObject();
  }  // the writer is gone: `text` holds it all
  return Json::parse(text);
}

}  // namespace

void WritePowerOffer(CJsonWriter& w, const PowerOffer& o) {
  w.Key("kind").String(PdoKindName(o.kind));
  if (o.kind == PdoKind::kFixed) {
    PutIfKnown(w, "voltage_v", o.maxVoltage);
  } else {
    PutIfKnown(w, "min_voltage_v", o.minVoltage);
    PutIfKnown(w, "max_voltage_v", o.maxVoltage);
  }
  PutIfKnown(w, "current_a", o.maxCurrent);
  PutIfKnown(w, "power_w", o.maxPower);
  if (o.kind == PdoKind::kEprAvs || o.kind == PdoKind::kSprAvs) w.Key("epr").Bool(o.eprAvs);
}

void WritePowerRequest(CJsonWriter& w, const PowerRequest& r) {
  if (r.kindKnown) w.Key("kind").String(PdoKindName(r.kind));
  w.Key("object_position").Int(r.position);
  PutIfKnown(w, "output_voltage_v", r.outputVoltage);
  PutIfKnown(w, "operating_current_a", r.operatingCurrent);
  PutIfKnown(w, r.giveBack ? "min_current_a" : "max_current_a", r.maxCurrent);
  PutIfKnown(w, "operating_power_w", r.operatingPower);
  PutIfKnown(w, r.giveBack ? "min_power_w" : "max_power_w", r.maxPower);
  w.Key("give_back").Bool(r.giveBack);
  w.Key("capability_mismatch").Bool(r.capabilityMismatch);
  w.Key("epr").Bool(r.epr);
}

Json PowerOfferJson(const PowerOffer& offer) {
  return ObjectOf([&](CJsonWriter& w) { WritePowerOffer(w, offer); });
}

Json PowerRequestJson(const PowerRequest& request) {
  return ObjectOf([&](CJsonWriter& w) { WritePowerRequest(w, request); });
}

void AppendMessageJson(std::string& out, const CCCPacket& p) {
  AppendBitLevelKeys(out, p);
  // The meaning's keys follow the bit-level ones inside the same braces.
  out += ", ";
  CJsonWriter w(out);
  WriteMeaning(w, p);
  w.EndObject();
}

}  // namespace qv
