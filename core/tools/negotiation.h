#pragma once
// The power negotiations of a capture, read from its messages: what the source offered, what the sink asked
// for, the answer, when the supply was ready, what VBUS measured a little later, and the resets in between.
// One negotiation per request (a request answered with Wait and asked again is a second one); an offer that
// no request follows is a negotiation without a request.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/pd/power_objects.h"

namespace qv {

// VBUS is read this long after PS_RDY (µs): the supply has settled by then.
constexpr uint64_t kVbusSettleUs = 50000;
// How far the settled VBUS may lie outside the offer (a fraction of the voltage).
constexpr double kVbusTolerance = 0.05;

struct OfferedObject {
  int position = 0;  // 1-based
  uint32_t word = 0;
  PowerOffer offer;
};

struct NegotiationReset {
  uint64_t time = 0;
  int index = 0;
  std::string kind;  // "Hard Reset", "Cable Reset", "Soft_Reset"
};

struct Negotiation {
  // The offer: the capabilities message this negotiation answers (absent when the capture starts later).
  std::optional<int> capsIndex;
  uint64_t capsTime = 0;
  bool epr = false;  // EPR capabilities and EPR_Request
  std::vector<OfferedObject> offered;
  // The request.
  std::optional<int> requestIndex;
  uint64_t requestTime = 0;
  uint32_t rdo = 0;
  PowerRequest request;
  std::optional<OfferedObject> requested;  // the object the request refers to, when known
  // The answer: "Accept", "Reject", "Wait", or "" when none came.
  std::string answer;
  uint64_t answerTime = 0;
  std::optional<int> psRdyIndex;
  uint64_t psRdyTime = 0;
  // VBUS kVbusSettleUs after PS_RDY (volts) and whether it lies in the requested object's range.
  std::optional<double> vbusAfter;
  std::optional<bool> vbusWithinOffer;
  std::vector<NegotiationReset> resets;  // resets after the offer and before the next negotiation
};

// Reads the store's messages in order. Only messages with a good CRC count; repeated copies of a request (a
// retry before its GoodCRC) are one request.
std::vector<Negotiation> FindNegotiations(const CCaptureStore& store);

}  // namespace qv
