/*
 * Provides one shared sink, built on first use, that discards every status text and message.
 */
#include "core/util/status_sink.h"

namespace qv {

namespace {
class CNullSink final : public StatusSink {
 public:
  void SetStatusText(const std::string&) override {}
};
}  // namespace

StatusSink& NullStatusSink() {
  static CNullSink sink;
  return sink;
}

}  // namespace qv
