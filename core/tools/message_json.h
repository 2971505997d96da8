#pragma once
// A decoded message as one JSON object, for scripts (`decode --format jsonl`): the bit-level keys other tools
// compare, followed by what the window shows of it (message name, ordered set, sender and roles, the list's
// description, every data object with its fields, power and request objects as numbers, the reassembled
// extended block). docs/message.schema.json describes the keys.
#include <nlohmann/json.hpp>
#include <string>

#include "core/capture/capture_records.h"
#include "core/pd/power_objects.h"
#include "core/tools/json_writer.h"

namespace qv {

// A capability or request object as numbers (the keys "kind", voltages, currents, powers), written into the
// object `w` has open; the only place these keys are made.
void WritePowerOffer(CJsonWriter& w, const PowerOffer& offer);
void WritePowerRequest(CJsonWriter& w, const PowerRequest& request);
// The same keys as an object of their own, for output that is put together as a tree.
nlohmann::ordered_json PowerOfferJson(const PowerOffer& offer);
nlohmann::ordered_json PowerRequestJson(const PowerRequest& request);

// The whole object on one line (no line end): the bit-level keys, then the keys that carry meaning.
void AppendMessageJson(std::string& out, const CCCPacket& p);

}  // namespace qv
