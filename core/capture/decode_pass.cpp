#include "core/capture/decode_pass.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>

#include "core/capture/alloc_sites.h"
#include "core/capture/frame_format.h"
#include "core/capture/packet_pool.h"
#include "core/util/fd.h"
#include "core/util/huge_pages.h"
#include "core/util/strfmt.h"

namespace {

using qv::CFd;

constexpr uint64_t kBlockSize = 1 << 20;
constexpr uint64_t kMinReadBuffer = 64 * 1024;
// Below this many blocks a file decodes on the calling thread: starting workers costs more than they save.
constexpr uint64_t kBlocksPerWorker = 2;
constexpr int kMaxWorkers = 7;
constexpr int kMinCoresForWorkers = 4;
// Closed runs per worker in one batch: enough to make a hand-over cheap, few enough to keep edge arrays in
// flight (two batches) a small part of what the store holds.
constexpr size_t kRunsPerWorkerSlice = 64;
constexpr size_t kSpareEdgeArrays = 4;

int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// The cores of ours that other programs leave idle, by the last minute's load. Workers on cores that are
// busy anyway only add the cost of handing runs between cores: a loaded machine decodes faster on one.
int CoresIdle(int cores) {
  double load[1] = {0.0};
  if (::getloadavg(load, 1) != 1) return cores;
  const int online = std::max(static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), 1);
  // The load is the whole machine's; a process held to some cores sees its share of it.
  const double busy = load[0] * cores / std::max(online, cores);
  return std::max(0, cores - static_cast<int>(std::lround(busy)));
}

// Up to `want` bytes at offset `at`; fewer at the end of the file or on an error.
uint64_t ReadAt(int fd, uint8_t* into, uint64_t want, uint64_t at) {
  uint64_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd, into + got, want - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<uint64_t>(r);
  }
  return got;
}

}  // namespace

CDecodePass::CDecodePass(CCaptureStore& s) : store(s) {}

CDecodePass::~CDecodePass() {
  // The helper may still be reading into a buffer of ours.
  helper.reset();
}

void CDecodePass::Reset() {
  WaitForReadAhead();
  readAhead.pos = UINT64_MAX;
  position = 0;
  parser = qv::ParserState{};
  decoder = qv::DecoderState{};
  pendingTimeOrigin = 0;
  marks = qv::FileMarks{};
  outOfMemory = nullptr;
  stopKind = qv::OpenNotice::Kind::None;
  stopOffset = 0;
  hookDeclined = false;
}

void CDecodePass::Stop(qv::OpenNotice::Kind kind, uint64_t offset) {
  if (stopKind != qv::OpenNotice::Kind::None && offset >= stopOffset) return;
  stopKind = kind;
  stopOffset = offset;
}

void CDecodePass::ReserveFor(const std::string& path) {
  // Growing the sample list by doubling makes the system fault in and copy it again and again; an upper
  // bound reserved once is only address space until samples arrive.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return;
  const uint64_t frames = static_cast<uint64_t>(st.st_size) / qv::kFrameSize;
  const uint64_t limit = static_cast<uint64_t>(std::max(store.Limits().maxSamples, 0)) * 11 / 10 + (3 << 14);
  try {
    store.ReserveSamples(static_cast<size_t>(std::min(frames * qv::kMaxSamplesPerFrame, limit)));
    const std::vector<CVbusInfo>& samples = store.Samples();
    qv::AdviseHugePages(const_cast<CVbusInfo*>(samples.data()), samples.capacity() * sizeof(CVbusInfo));
  } catch (const std::exception&) {
    // Not fatal: the list grows as it goes.
  }
}

void CDecodePass::RunToEnd(bool live, qv::StatusSink& sink) {
  // Reading ahead only within this loop: a block read now is decoded by the very next step.
  readingAhead = !live;
  samplesBase = nullptr;
  packetsAtLastPass = static_cast<size_t>(store.PacketCount());
  if (!live) {
    struct stat st {};
    if (::stat(recordFile.c_str(), &st) == 0 && st.st_size > 0)
      StartWorkers(static_cast<uint64_t>(st.st_size));
  }
  bool end = false;
  while (Step(end, live, sink) && !end && !hookDeclined) {
  }
  workers.clear();
  parser.edgeArrays.SetSpareLimit(kSpareEdgeArrays);
  readingAhead = false;
  WaitForReadAhead();
  readAhead.pos = UINT64_MAX;
}

void CDecodePass::StartWorkers(uint64_t fileLength) {
  int count = decodeThreads - 1;
  if (decodeThreads == 0) {
    int cores = CoresIdle(CoresAvailable());
    if (decodeThreadCap > 0) cores = std::min(cores, decodeThreadCap);
    // On two or three cores the calling thread, the read-ahead helper and a worker would take turns: the
    // one-thread decode stays.
    count = cores < kMinCoresForWorkers
                ? 0
                : static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::min(cores - 1, kMaxWorkers)),
                                                      fileLength / kBlockSize / kBlocksPerWorker));
  }
  workers.clear();
  try {
    for (int i = 0; i < count; ++i) {
      auto worker = std::make_unique<qv::CWorkQueue>(true);
      // No thread to be had: the workers started so far decode with this one (none: the one-thread decode).
      if (!worker->Threaded()) break;
      workers.push_back(std::move(worker));
    }
  } catch (const std::bad_alloc&) {
    // Likewise without the memory for another worker.
  }
  // The runs of two batches are in flight at once: their edge arrays come back for the next ones.
  if (!workers.empty()) parser.edgeArrays.SetSpareLimit(2 * kRunsPerWorkerSlice * workers.size() + 16);
}

bool CDecodePass::Step(bool& endReached, bool live, qv::StatusSink& sink) {
  endReached = false;
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  if (recordFile.empty() || stopKind != qv::OpenNotice::Kind::None) return false;
  CFd file(::open(recordFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));  // a FIFO never blocks
  if (file.fd < 0) return false;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  const uint64_t pos = position;
  if (length == 0 || length == pos) return false;
  if (length < pos || length - pos < qv::kFrameSize) {
    endReached = true;
    return true;
  }
  const uint64_t want = std::min<uint64_t>(length - pos, kBlockSize);
  // The buffer fits what is read, up to a block: a small file never pays for a whole block, a growing
  // one doubles it a few times.
  if (readBufferSize < want) {
    const uint64_t size = std::min(kBlockSize, std::max<uint64_t>(std::bit_ceil(want), kMinReadBuffer));
    readBuffer.reset(new (std::nothrow) uint8_t[size]);
    readBufferSize = readBuffer ? size : 0;
  }
  if (!readBuffer) return false;
  if (!live) sink.SetStatusText(qv::Format("Decoding... %d%%", static_cast<int>(pos * 100 / length)));

  uint64_t got = 0;
  if (readAhead.pos == pos && readAhead.path == recordFile) {
    WaitForReadAhead();
    if (readAhead.got == want) {
      std::swap(readBuffer, readAhead.buffer);
      std::swap(readBufferSize, readAhead.size);
      got = want;
    }
  }
  readAhead.pos = UINT64_MAX;
  if (got == 0) got = ReadAt(file.fd, readBuffer.get(), want, pos);
  // A whole block read and more to come: the helper reads the next one while this one is decoded.
  const uint64_t next = pos + got;
  if (readingAhead && got == kBlockSize && length - next >= qv::kFrameSize) {
    WaitForReadAhead();  // its buffer may still be in use
    if (readAhead.size < kBlockSize) {
      readAhead.buffer.reset(new (std::nothrow) uint8_t[kBlockSize]);
      readAhead.size = readAhead.buffer ? kBlockSize : 0;
    }
    const int fd = readAhead.buffer ? ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd >= 0) {
      readAhead.path = recordFile;
      readAhead.pos = next;
      readAhead.got = 0;
      const uint64_t ahead = std::min<uint64_t>(length - next, kBlockSize);
      uint8_t* into = readAhead.buffer.get();
      uint64_t* gotOut = &readAhead.got;
      readAhead.ticket = Helper().Post([fd, into, next, ahead, gotOut] {
        *gotOut = ReadAt(fd, into, ahead, next);
        ::close(fd);
      });
    }
  }
  if (readingAhead && got == kBlockSize) PrefaultSamples();  // a file that fits one block needs no helper
  store.Trim(&decoder.lastSourceCaps);
  const uint64_t frames = got / qv::kFrameSize;
  DecodeFrames(readBuffer.get(), frames, pos);
  position = pos + frames * qv::kFrameSize;
  store.Settle();  // a view reads the list (and the packets' numbers) after each pass
  if (filedHook && !hookDeclined && !filedHook(FinalBefore())) hookDeclined = true;
  endReached = got < kBlockSize;
  if (stopKind != qv::OpenNotice::Kind::None) {
    position = stopOffset;
    endReached = true;
  }
  return true;
}

qv::CWorkQueue& CDecodePass::Helper() {
  if (!helper) helper = std::make_unique<qv::CWorkQueue>();
  return *helper;
}

void CDecodePass::WaitForReadAhead() {
  if (helper && readAhead.ticket) helper->WaitFor(readAhead.ticket);
}

void CDecodePass::PrefaultSamples() {
  // The sample list grows into storage reserved up front. Faulting in a fresh page means clearing it, a
  // large part of opening a big file: the helper does it for the next stretch (about two blocks' worth at
  // the rate of the last block) while this block is decoded.
  const std::vector<CVbusInfo>& s = store.Samples();
  if (s.data() != samplesBase) {
    samplesBase = s.data();
    samplesReady = samplesAtLastPass = s.size();
  }
  const size_t perBlock = std::max<size_t>(s.size() - samplesAtLastPass, 1024);
  samplesAtLastPass = s.size();
  const size_t target = std::min(s.capacity(), s.size() + 2 * perBlock);
  // The packets' pool likewise, for about two blocks of messages at the rate of the last one.
  const size_t packets = static_cast<size_t>(store.PacketCount());
  const size_t packetsPerBlock = packets > packetsAtLastPass ? packets - packetsAtLastPass : 0;
  packetsAtLastPass = packets;
  if (packetsPerBlock > 0) Helper().Post([packetsPerBlock] { qv::PrefaultPackets(2 * packetsPerBlock); });
  if (!samplesBase || target <= samplesReady) return;
  char* from =
      reinterpret_cast<char*>(const_cast<CVbusInfo*>(samplesBase)) + samplesReady * sizeof(CVbusInfo);
  const size_t bytes = (target - samplesReady) * sizeof(CVbusInfo);
  samplesReady = target;
  Helper().Post([from, bytes] { qv::PopulateForWrite(from, bytes); });
}

void CDecodePass::DecodeClosedRuns() {
  for (std::unique_ptr<CCCPacket>& p : parser.closed) {
    // A run from before the capture origin (or before any sample) has no time: it goes.
    if (parser.captureOrigin != qv::kNone64 && p->absTime >= parser.captureOrigin) {
      if (const char* text = qv::DecodePacket(*p, parser.captureOrigin, decoder, store, options)) {
        // The record shows its fixed text; the decode stops after this frame and says why.
        outOfMemory = text;
      }
      parser.edgeArrays.Return(std::move(p->edges));
      store.InsertPacket(std::move(p));
    } else {
      parser.edgeArrays.Return(std::move(p->edges));
    }
  }
  parser.closed.clear();
}

void CDecodePass::DecodeFrames(const uint8_t* buf, uint64_t frames, uint64_t pos) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  using Kind = qv::OpenNotice::Kind;
  // Tag blocks and samples of the whole block first, so every message finds its samples stored. Where the
  // memory budget is reached or an allocation fails, decoding ends at that frame: the edges of the frames
  // before it are still decoded, so every message before the offset given is there.
  uint64_t limit = frames;
  uint64_t i = 0;
  try {
    for (; i < frames; ++i) {
      const uint8_t* f = buf + i * qv::kFrameSize;
      switch (qv::KindOf(f)) {
        case qv::FrameKind::kTagBlock:
          ReadTagBlock(f);
          break;
        case qv::FrameKind::kSample:
          if (OverBudget()) {
            Stop(Kind::MemoryBudget, pos + i * qv::kFrameSize);
            limit = i;
            i = frames;
            continue;
          }
          qv::ParseSampleFrame(parser, store, f, pos + i * qv::kFrameSize);
          break;
        case qv::FrameKind::kEdge:
          break;
      }
    }
  } catch (const std::bad_alloc&) {
    Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize);
    limit = i;
  }
  DecodeEdgeFrames(buf, limit, pos);
}

void CDecodePass::DecodeEdgeFrames(const uint8_t* buf, uint64_t limit, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
  // A test that refuses allocations counts them in file order; a store at its budget stops at once.
  if (!workers.empty() && !qv::gRefuseAllocation && !OverBudget()) {
    DecodeEdgeFramesOnWorkers(buf, limit, pos);
    return;
  }
  uint64_t i = 0;
  try {
    // Only filing runs moves the store's memory here, so the budget is looked at again only after that.
    bool over = OverBudget();
    for (i = 0; i < limit; ++i) {
      const uint8_t* f = buf + i * qv::kFrameSize;
      if (qv::KindOf(f) != qv::FrameKind::kEdge) continue;
      if (over) {
        Stop(Kind::MemoryBudget, pos + i * qv::kFrameSize);
        break;
      }
      qv::ParseEdgeFrame(parser, f, pos + i * qv::kFrameSize);
      if (!parser.closed.empty()) {
        DecodeClosedRuns();
        over = OverBudget();
      }
      if (parser.outOfMemory) {  // the frame's runs could not all be collected
        Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize);
        break;
      }
      if (outOfMemory) {  // the frame's runs are filed, one of them without its bits or symbols
        Stop(Kind::OutOfMemory, pos + (i + 1) * qv::kFrameSize);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    parser.closed.clear();
    Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize);
  }
}

// The same as the loop above, with the runs' own decoding on the workers: the calling thread parses frames
// into batches of closed runs and, while the workers decode one batch, files the one before in file order.
// Filing checks what the loop above checks after each frame's runs, so every stop lands where it would.
void CDecodePass::DecodeEdgeFramesOnWorkers(const uint8_t* buf, uint64_t limit, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
  const size_t batchRuns = kRunsPerWorkerSlice * workers.size();
  RunBatch batch[2];
  int current = 0;
  bool stopped = false;
  auto settle = [&](RunBatch& b) {
    WaitForBatch(b);
    if (!stopped && !b.items.empty()) stopped = !FileBatch(b, buf, limit, pos);
    b.items.clear();
  };
  uint64_t parseStop = UINT64_MAX;  // the frame whose runs could not be collected
  try {
    for (uint64_t i = 0; i < limit && !stopped; ++i) {
      const uint8_t* f = buf + i * qv::kFrameSize;
      if (qv::KindOf(f) != qv::FrameKind::kEdge) continue;
      RunBatch& b = batch[current];
      try {
        qv::ParseEdgeFrame(parser, f, pos + i * qv::kFrameSize);
        for (std::unique_ptr<CCCPacket>& p : parser.closed) b.items.push_back({std::move(p), i, {}});
        parser.closed.clear();
      } catch (const std::bad_alloc&) {
        // What the frame closed goes with it, as in the loop above.
        while (!b.items.empty() && b.items.back().frame == i) b.items.pop_back();
        parser.closed.clear();
        parseStop = i;
        break;
      }
      if (parser.outOfMemory) {
        parseStop = i;
        break;
      }
      if (b.items.size() >= batchRuns) {
        PostBatch(b);
        current ^= 1;
        settle(batch[current]);
      }
    }
    PostBatch(batch[current]);
    settle(batch[current ^ 1]);
    settle(batch[current]);
  } catch (const std::bad_alloc&) {
    // A hand-over could not get its memory: the runs not yet filed go, and the decode stops at the first.
    uint64_t first = UINT64_MAX;
    for (RunBatch& b : batch) {
      WaitForBatch(b);
      if (!b.items.empty()) first = std::min(first, b.items.front().frame);
      b.items.clear();
    }
    parser.closed.clear();
    if (first != UINT64_MAX) Stop(Kind::OutOfMemory, pos + first * qv::kFrameSize);
  }
  if (parseStop != UINT64_MAX) Stop(Kind::OutOfMemory, pos + parseStop * qv::kFrameSize);
}

namespace {
constexpr size_t kRunsPerTake = 8;
}  // namespace

// Takes chunks of the share's runs until none are left.
void CDecodePass::DecodeShare(RunBatch::Share& share) {
  for (;;) {
    const size_t from = share.next.fetch_add(kRunsPerTake, std::memory_order_relaxed);
    if (from >= share.count) return;
    const size_t to = std::min(share.count, from + kRunsPerTake);
    for (size_t k = from; k < to; ++k) {
      CCCPacket& p = *share.items[k].run;
      try {
        if (share.origin != qv::kNone64 && p.absTime >= share.origin)
          share.items[k].outcome = qv::DecodeRunAlone(p, share.origin, share.options);
      } catch (...) {
        // Its allocations do not throw; should one, the run shows its missing bits, and the count goes on
        // so that the filing thread never waits for it.
      }
    }
    if (share.done.fetch_add(to - from, std::memory_order_release) + (to - from) == share.count)
      share.done.notify_all();
  }
}

void CDecodePass::PostBatch(RunBatch& b) {
  if (b.items.empty() || b.share) return;
  auto share = std::make_shared<RunBatch::Share>();
  share->items = b.items.data();
  share->count = b.items.size();
  share->origin = parser.captureOrigin;
  share->options = options;
  b.share = share;
  const size_t helpers = std::min(workers.size(), (share->count + kRunsPerTake - 1) / kRunsPerTake);
  for (size_t w = 0; w < helpers; ++w) workers[w]->Post([share] { DecodeShare(*share); });
}

void CDecodePass::WaitForBatch(RunBatch& b) {
  if (!b.share) return;
  // What no worker has taken yet is decoded here: a loaded machine's workers may not run for a while.
  DecodeShare(*b.share);
  // Then only chunks a worker is decoding are left: sleep until the last one is counted.
  for (size_t done; (done = b.share->done.load(std::memory_order_acquire)) < b.share->count;)
    b.share->done.wait(done, std::memory_order_acquire);
  b.share.reset();
}

// Files a decoded batch in file order; false where the decode stops (the rest of the block is dropped).
bool CDecodePass::FileBatch(RunBatch& b, const uint8_t* buf, uint64_t limit, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
  const uint64_t origin = parser.captureOrigin;
  for (size_t k = 0; k < b.items.size(); ++k) {
    std::unique_ptr<CCCPacket>& p = b.items[k].run;
    const uint64_t frame = b.items[k].frame;
    try {
      // A run from before the capture origin (or before any sample) has no time: it goes.
      if (origin != qv::kNone64 && p->absTime >= origin) {
        if (const char* text = qv::FinishRun(*p, b.items[k].outcome, decoder, store, options))
          outOfMemory = text;
        parser.edgeArrays.Return(std::move(p->edges));
        store.InsertPacket(std::move(p));
      } else {
        parser.edgeArrays.Return(std::move(p->edges));
      }
    } catch (const std::bad_alloc&) {
      Stop(Kind::OutOfMemory, pos + frame * qv::kFrameSize);
      return false;
    }
    if (k + 1 < b.items.size() && b.items[k + 1].frame == frame) continue;
    // The last run of its frame: where the loop on the calling thread looks at what filing did.
    if (outOfMemory) {
      Stop(Kind::OutOfMemory, pos + (frame + 1) * qv::kFrameSize);
      return false;
    }
    if (OverBudget()) {
      for (uint64_t j = frame + 1; j < limit; ++j) {
        if (qv::KindOf(buf + j * qv::kFrameSize) != qv::FrameKind::kEdge) continue;
        Stop(Kind::MemoryBudget, pos + j * qv::kFrameSize);
        return false;
      }
    }
  }
  return true;
}

uint64_t CDecodePass::FinalBefore() const {
  if (parser.captureOrigin == qv::kNone64) return 0;  // nothing is filed before the first sample
  uint64_t bound = UINT64_MAX;
  for (const qv::LineState& ls : parser.line) {
    uint64_t next = 0;
    if (ls.open) {
      next = ls.open->absTime;  // filed with its start time once it closes
    } else {
      // A line's raw stamps never go back (a wrap extends them), and a run starts either at the time its
      // ticks have reached or, re-synchronised, at a later frame's stamp. A line with no frame yet has
      // stamp 0 and so holds everything back.
      next = ls.timeExtension + ls.lastRawTime;
      if (ls.currentTime != qv::kNone64) next = std::min(next, ls.currentTime);
    }
    bound = std::min(bound, next);
  }
  // The first chunk of an extended message shows the whole block, which later chunks still fill.
  if (decoder.reassembly) bound = std::min(bound, decoder.reassemblyFrom);
  return bound > parser.captureOrigin ? bound - parser.captureOrigin : 0;
}

bool CDecodePass::TrailerTimeOrigin(uint64_t& origin) const {
  CFd file(::open(recordFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Whole frames from offset 0, as the pass reads them; a torn last frame is never read.
  uint64_t end = static_cast<uint64_t>(st.st_size) / qv::kFrameSize * qv::kFrameSize;
  // Back over the tag blocks the file ends in (a trailer is a few); the last origin among them is final.
  constexpr int kMostBlocks = 4096;
  uint8_t block[qv::kFrameSize];
  bool found = false;
  for (int n = 0; n < kMostBlocks && end >= qv::kFrameSize && !found; ++n) {
    end -= qv::kFrameSize;
    if (ReadAt(file.fd, block, qv::kFrameSize, end) != qv::kFrameSize) return false;
    if (qv::KindOf(block) != qv::FrameKind::kTagBlock) break;
    qv::ForEachTag(block, [&](uint8_t tag, int len, const uint8_t* value) {
      if (tag == qv::kTagTimeOrigin && len == 8) {
        origin = qv::ReadU64(value);  // the last in this block wins
        found = true;
      }
      return true;
    });
  }
  return found;
}

void CDecodePass::ReadTagBlock(const uint8_t* block) {
  qv::ForEachTag(block, [this](uint8_t tag, int len, const uint8_t* value) {
    const bool isU64 = len == 8;
    switch (tag) {
      case qv::kTagTimeOrigin:
        if (isU64) pendingTimeOrigin = qv::ReadU64(value);
        break;
      case qv::kTagClearMarkers:
        marks = qv::FileMarks{};
        break;
      case qv::kTagBookmark:
        if (isU64) marks.bookmarks.push_back(qv::ReadU64(value));
        break;
      case qv::kTagMarkerA:
        if (isU64) marks.markerA = qv::ReadU64(value);
        break;
      case qv::kTagMarkerB:
        if (isU64) marks.markerB = qv::ReadU64(value);
        break;
      case qv::kTagGraphMarkerO:
        if (isU64) marks.graphMarkerO = qv::ReadU64(value);
        break;
      case qv::kTagGraphMarkerX:
        if (isU64) marks.graphMarkerX = qv::ReadU64(value);
        break;
      default:
        break;
    }
    return true;
  });
}

void CDecodePass::ApplyMarks() { store.ApplyFileMarks(marks, pendingTimeOrigin); }
