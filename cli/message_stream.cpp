/*
 * Collects message lines in a buffer and writes them in chunks while the decode runs. Advance is
 * called during the decode and Finish once at the end; both go through Write. Write uses `next`
 * and `passed` to notice when the store's list no longer matches what went out. After that it
 * holds output until Finish writes every message not yet passed. A write failure stops all later
 * output.
 */
#include "cli/message_stream.h"

#include <unordered_set>
#include <utility>

#include "core/capture/decode_pass.h"

namespace qv::cli {

namespace {
// Lines are written in chunks of 64 KiB.
constexpr size_t kFlushBytes = 1 << 16;
}

CMessageStream::CMessageStream(std::string header, RowFn r, WriteFn w, CMessageSelection* s)
    : buffer(std::move(header)), row(std::move(r)), write(std::move(w)), selection(s) {}

bool CMessageStream::Flush() {
  // `failed` stays set once writing fails. The buffer is cleared anyway, so it never grows past
  // the chunk size.
  if (!failed && !buffer.empty() && !write(buffer)) failed = true;
  buffer.clear();
  return !failed;
}

bool CMessageStream::Advance(const CCaptureStore& store, uint64_t finalBefore) {
  return Write(store, finalBefore, false) && !(selection != nullptr && selection->Done());
}

bool CMessageStream::Finish(const CCaptureStore& store) {
  Write(store, 0, true);
  return !failed;
}

bool CMessageStream::Write(const CCaptureStore& store, uint64_t finalBefore, bool all) {
  if (failed) return false;
  const std::vector<std::unique_ptr<CCCPacket>>& list = store.Packets();
  if (!started) {
    started = true;
    origin = store.TimeOrigin();
    idle.Reset(origin);
  }
  // The list has diverged when the origin changed, or when the message before `next` is not the
  // last one passed. That happens when a message was inserted earlier or the list shrank.
  if (!diverged && (origin != store.TimeOrigin() ||
                    (next > 0 && (next > list.size() || list[next - 1].get() != passed.back())))) {
    diverged = true;
    idle.Reset(store.TimeOrigin());
  }
  auto take = [&](CCCPacket& p) {
    idle.Apply(p);
    passed.push_back(&p);
    if (selection == nullptr || selection->Take(p)) row(buffer, p);
    // Returns false only when a flush fails, which ends the loop that called it.
    return buffer.size() < kFlushBytes || Flush();
  };
  if (diverged) {
    // The list moved under what was written: nothing more goes out until the end, and then every message
    // not written yet, in the list's order, so that none is lost.
    if (!all) return Flush();
    const std::unordered_set<const CCCPacket*> gone(passed.begin(), passed.end());
    for (const auto& p : list) {
      if (!p || (selection != nullptr && selection->Done())) break;
      if (gone.count(p.get()) == 0 && !take(*p)) return false;
    }
    return Flush();
  }
  for (; next < list.size(); ++next) {
    CCCPacket* p = list[next].get();
    if (p == nullptr || (selection != nullptr && selection->Done())) break;
    if (!all && !CDecodePass::IsFinal(*p, finalBefore)) break;
    if (!take(*p)) return false;
  }
  return Flush();
}

}  // namespace qv::cli
