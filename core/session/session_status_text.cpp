#include "core/session/session_status_text.h"

#include "core/device/capture_status_text.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

std::string Count(uint64_t n, const char* one, const char* many) {
  return Format("%llu %s", static_cast<unsigned long long>(n), n == 1 ? one : many);
}

// A filter that lets everything through hides nothing, and saying so would only be noise.
bool FilterHides(const SessionStatusFacts& f) {
  return f.displayed >= 0 && static_cast<uint64_t>(f.displayed) < f.messages;
}

std::string Displayed(const SessionStatusFacts& f) {
  return Format("Displayed %lld of %llu", static_cast<long long>(f.displayed),
                static_cast<unsigned long long>(f.messages));
}

}  // namespace

std::string SessionStatusText(const SessionStatusFacts& f) {
  if (f.recording) return FilterHides(f) ? f.capturingText + "    [" + Displayed(f) + "]" : f.capturingText;
  // Nothing open: what to do next is all there is to say.
  if (f.messages == 0 && f.samples == 0) return ConnectionStatusText(f.connected);
  std::string text = FilterHides(f) ? Displayed(f) + (f.messages == 1 ? " PD message" : " PD messages")
                                    : Count(f.messages, "PD message", "PD messages");
  text += ", " + Count(f.samples, "VBUS sample", "VBUS samples");
  // A probe that is not there says nothing about the file; one that answers can start the next capture.
  if (f.connected) text += std::string("    ") + ConnectionStatusText(true);
  return text;
}

}  // namespace qv
