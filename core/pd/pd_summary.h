#pragma once
// The one-line summary of a message's content (the Description column), built on every call.
#include <string>

#include "core/capture/capture_records.h"

namespace qv {

// "" when the message has no summary (not SOP-family, control messages, types without one).
std::string GetDescription(const CCCPacket& p);
void AppendDescription(std::string& out, const CCCPacket& p);

}  // namespace qv
