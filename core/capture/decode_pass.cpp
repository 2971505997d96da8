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
#include <span>

#include "core/capture/alloc_sites.h"
#include "core/capture/frame_format.h"
#include "core/capture/packet_pool.h"
#include "core/util/fd.h"
#include "core/util/huge_pages.h"
#include "core/util/small_bytes.h"
#include "core/util/strfmt.h"

namespace {

using qv::CFd;

constexpr uint64_t kBlockSize = 1 << 20;
constexpr uint64_t kMinReadBuffer = 64 * 1024;
// Below this many blocks a file decodes on the calling thread: starting the line parsers costs more than
// they save.
constexpr uint64_t kMinSplitBlocks = 4;
// The line parsers, the calling thread and the page clearing each want a core; on two or three they would
// take turns.
constexpr int kMinCoresForSplit = 4;
// The split decode costs about the CPU time of the one-thread decode (it hands over whole blocks), so only
// a machine whose cores are all busy keeps to one thread.
constexpr int kMinIdleCoresForSplit = 2;

int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// The cores of ours that other programs leave idle, by the last minute's load.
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

// Where a line's next run can start (in device time): see FinalBefore.
uint64_t LineBound(const qv::LineState& ls) {
  if (ls.open) return ls.open->absTime;  // filed with its start time once it closes
  // A line's raw stamps never go back (a wrap extends them), and a run starts either at the time its ticks
  // have reached or, re-synchronised, at a later frame's stamp. A line with no frame yet has stamp 0 and so
  // holds everything back.
  uint64_t next = ls.timeExtension + ls.lastRawTime;
  if (ls.currentTime != qv::kNone64) next = std::min(next, ls.currentTime);
  return next;
}

CDecodePass::LineAtCut AtCut(const qv::LineState& ls) {
  return {ls.open ? ls.open->absTime : ls.currentTime, ls.timeExtension + ls.lastRawTime};
}

// Where a line's next run can start once a decode stops before frame `from` of a block: its open run's
// start, else its current time; or the stamp of its next edge frame, when that is earlier (the line takes it
// up when its ticks ran ahead). Without a next frame in the block, its last stamp stands in (LineBound).
uint64_t CutBound(const CDecodePass::LineAtCut& c, int line, const uint8_t* buf, uint64_t from,
                  uint64_t frames) {
  uint64_t next = c.stamp;
  for (uint64_t j = from; j < frames; ++j) {
    const uint8_t* f = buf + j * qv::kFrameSize;
    if (qv::KindOf(f) != qv::FrameKind::kEdge || qv::LineOf(f) != line) continue;
    const uint32_t last = static_cast<uint32_t>(c.stamp);
    const uint32_t raw = qv::ReadU32(f + 2);
    next = qv::StampExtension(c.stamp - last, last, raw) + raw;
    break;
  }
  return c.start == qv::kNone64 ? next : std::min(c.start, next);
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
  unfiledFrom = UINT64_MAX;
  leadingPartKept = false;
  hookDeclined = false;
  parsedAhead = false;
}

void CDecodePass::Stop(qv::OpenNotice::Kind kind, uint64_t offset, bool frameParsed) {
  if (stopKind != qv::OpenNotice::Kind::None && offset >= stopOffset) return;
  stopKind = kind;
  stopOffset = offset;
  stopFrameParsed = frameParsed;
}

void CDecodePass::NoteUnfiled(uint64_t absTime) {
  // A run from before the capture origin (or before any sample) is never filed.
  if (parser.captureOrigin != qv::kNone64 && absTime >= parser.captureOrigin)
    unfiledFrom = std::min(unfiledFrom, absTime);
}

void CDecodePass::KeepLeadingPart(const uint64_t* lineBounds) {
  if (stopKind == qv::OpenNotice::Kind::None || leadingPartKept) return;
  leadingPartKept = true;
  const uint64_t origin = parser.captureOrigin;
  if (origin == qv::kNone64) return;  // nothing filed
  // The whole decode goes on to file the runs open at the stop, those the stop dropped, and those after it;
  // none starts before this bound (see FinalBefore), and on equal times it files them after the ones here.
  uint64_t bound = unfiledFrom;
  for (int l = 0; l < 2; ++l) {
    const uint64_t line = lineBounds    ? lineBounds[l]
                          : splitBounds ? splitBound[l]
                                        : LineBound(parser.line[l]);
    // A line with no frame yet (0) tells nothing: a file with one line's frames only is cut in file order.
    if (line != 0) bound = std::min(bound, line);
  }
  store.RemovePacketsAfter(bound > origin ? bound - origin : 0, &decoder.lastSourceCaps);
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

void CDecodePass::AdoptFileHead(std::unique_ptr<uint8_t[]> bytes, uint64_t count) {
  if (!bytes || count == 0 || position != 0) return;
  WaitForReadAhead();
  // Taken up as a block read ahead: Step uses it only when it asks for exactly these bytes.
  readAhead.path = recordFile;
  readAhead.pos = 0;
  readAhead.got = count;
  readAhead.ticket = 0;
  readAhead.buffer = std::move(bytes);
  readAhead.size = count;
}

void CDecodePass::RunToEnd(bool live, qv::StatusSink& sink) {
  // Reading ahead only within this loop: a block read now is decoded by the very next step.
  readingAhead = !live;
  samplesBase = nullptr;
  packetsAtLastPass = static_cast<size_t>(store.PacketCount());
  bool end = false;
  const bool split = !live && RunSplit(end, sink);
  if (!split || (!end && !hookDeclined)) {
    while (Step(end, live, sink) && !end && !hookDeclined) {
    }
  }
  readingAhead = false;
  WaitForReadAhead();
  readAhead.pos = UINT64_MAX;
}

bool CDecodePass::Step(bool& endReached, bool live, qv::StatusSink& sink) {
  endReached = false;
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  if (recordFile.empty() || stopKind != qv::OpenNotice::Kind::None || parsedAhead) return false;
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
  if (readingAhead && got == kBlockSize) {  // a file that fits one block needs no helper
    qv::CWorkQueue* queue = &Helper();
    PrefaultSamples(2, {&queue, 1});
  }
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

void CDecodePass::PrefaultSamples(size_t blocksAhead, std::span<qv::CWorkQueue* const> queues) {
  // The sample list grows into storage reserved up front. Faulting in a fresh page means clearing it, a
  // large part of opening a big file: the queues' threads do it for the next stretch (about two blocks'
  // worth at the rate of the last block) while this block is decoded.
  const std::vector<CVbusInfo>& s = store.Samples();
  if (s.data() != samplesBase) {
    samplesBase = s.data();
    samplesReady = samplesAtLastPass = s.size();
  }
  const size_t perBlock = std::max<size_t>(s.size() - samplesAtLastPass, 1024);
  samplesAtLastPass = s.size();
  const size_t target = std::min(s.capacity(), s.size() + 2 * perBlock);
  // The packets' pool likewise, `blocksAhead` blocks of messages at the rate of the last one, and the
  // messages' bits and symbols at the rate their size classes were used. With several queues the packets
  // (the most) go to each in turn and the rest to another.
  const size_t packets = static_cast<size_t>(store.PacketCount());
  const size_t packetsPerBlock = packets > packetsAtLastPass ? packets - packetsAtLastPass : 0;
  packetsAtLastPass = packets;
  const size_t turn = prefaultTurn++ % queues.size();
  qv::CWorkQueue* rest = queues[(turn + 1) % queues.size()];
  if (packetsPerBlock > 0)
    queues[turn]->Post([n = blocksAhead * packetsPerBlock] { qv::PrefaultPackets(n); });
  rest->Post([blocksAhead] { qv::PrefaultSmallBytes(blocksAhead); });
  if (!samplesBase || target <= samplesReady) return;
  char* from =
      reinterpret_cast<char*>(const_cast<CVbusInfo*>(samplesBase)) + samplesReady * sizeof(CVbusInfo);
  const size_t bytes = (target - samplesReady) * sizeof(CVbusInfo);
  samplesReady = target;
  rest->Post([from, bytes] { qv::PopulateForWrite(from, bytes); });
}

void CDecodePass::DecodeClosedRuns() {
  for (size_t k = 0; k < parser.closed.size(); ++k) {
    std::unique_ptr<CCCPacket>& p = parser.closed[k];
    // A run from before the capture origin (or before any sample) has no time: it goes.
    if (parser.captureOrigin != qv::kNone64 && p->absTime >= parser.captureOrigin) {
      const uint64_t start = p->absTime;
      try {
        if (const char* text = qv::DecodePacket(*p, parser.captureOrigin, decoder, store, options)) {
          // The record shows its fixed text; the decode stops after this frame and says why.
          outOfMemory = text;
        }
        parser.edgeArrays.Return(std::move(p->edges));
        store.InsertPacket(std::move(p));
      } catch (const std::bad_alloc&) {
        // The decode stops: this run goes unfiled, and the rest of the frame's with it (the caller's).
        NoteUnfiled(start);
        throw;
      }
    } else {
      parser.edgeArrays.Return(std::move(p->edges));
    }
  }
  parser.closed.clear();
}

void CDecodePass::DecodeFrames(const uint8_t* buf, uint64_t frames, uint64_t pos) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  DecodeEdgeFrames(buf, ReadTagsAndSamples(buf, frames, pos), pos);
  if (stopKind != qv::OpenNotice::Kind::None && !leadingPartKept && stopOffset >= pos &&
      stopOffset <= pos + frames * qv::kFrameSize) {
    const uint64_t from = (stopOffset - pos) / qv::kFrameSize + (stopFrameParsed ? 1 : 0);
    uint64_t at[2];
    for (int l = 0; l < 2; ++l) at[l] = CutBound(AtCut(parser.line[l]), l, buf, from, frames);
    KeepLeadingPart(at);
  }
}

uint64_t CDecodePass::ReadTagsAndSamples(const uint8_t* buf, uint64_t frames, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
  // Tag blocks and samples of the whole block first, so every message finds its samples stored. Where the
  // memory budget is reached or an allocation fails, decoding ends at that frame: the edges of the frames
  // before it are still decoded, so every message before the offset given is there.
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
            return i;
          }
          qv::ParseSampleFrame(parser, store, f, pos + i * qv::kFrameSize);
          break;
        case qv::FrameKind::kEdge:
          break;
      }
    }
  } catch (const std::bad_alloc&) {
    Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize);
  }
  return i;
}

void CDecodePass::DecodeEdgeFrames(const uint8_t* buf, uint64_t limit, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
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
        Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize, true);
        break;
      }
      if (outOfMemory) {  // the frame's runs are filed, one of them without its bits or symbols
        Stop(Kind::OutOfMemory, pos + (i + 1) * qv::kFrameSize);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    for (const std::unique_ptr<CCCPacket>& p : parser.closed)
      if (p) NoteUnfiled(p->absTime);
    parser.closed.clear();
    Stop(Kind::OutOfMemory, pos + i * qv::kFrameSize, true);
  }
}

// The split decode. Blocks go round a ring: the helper reads one, each line's parser takes the block's edge
// frames (its own line's parsed, the other's only followed for the sequence) and decodes each run it
// closes as far as that goes alone, and the calling thread files the blocks in turn: tags and samples, then
// both lines' runs merged into file order and finished exactly as the loop above finishes them, stops
// included. The parsers work up to a ring's length ahead of the filing; a run in flight holds no edge
// array (the parser takes it back at once), so reading ahead costs only the blocks.
struct CDecodePass::LineSplit {
  static constexpr size_t kSlots = 4;
  // One line's part of a block.
  struct Share {
    std::vector<RunBatch::Item> items;  // in the order the line's parser closed them
    uint64_t stopFrame = UINT64_MAX;    // the frame where its parser ran out of memory
    bool stopFrameFiled = false;        // the runs that frame closed are filed (the parser's own stop)
    uint64_t bound = 0;                 // where the line's next run can start, after the block
    uint64_t lostFrom = UINT64_MAX;     // the earliest start of the runs lost where its parser failed
    // The line after each edge frame of the block, and after the block: where a stop falls.
    std::unique_ptr<LineAtCut[]> atFrame;
    LineAtCut atEnd;
  };
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    uint64_t pos = 0, want = 0, got = 0;
    uint64_t readTicket = 0;
    uint64_t lineTicket[2] = {0, 0};
    bool launched = false;
    Share share[2];
  };
  struct Line {
    qv::ParserState parser;
    std::unique_ptr<qv::CWorkQueue> thread;
    bool failed = false;  // out of memory: the pass stops there, so later blocks are not parsed
  };
  Line line[2];
  Block block[kSlots];
  std::unique_ptr<qv::CWorkQueue> faulter[2];  // fault in pages ahead of the parsers and the filing
  qv::DecodeOptions options;

  static void Parse(Line& line, int lineIndex, const Block& b, Share& out, const qv::DecodeOptions& options);
};

void CDecodePass::LineSplit::Parse(Line& line, int lineIndex, const Block& b, Share& out,
                                   const qv::DecodeOptions& options) {
  out.items.clear();
  out.stopFrame = UINT64_MAX;
  out.stopFrameFiled = false;
  out.lostFrom = UINT64_MAX;
  if (line.failed) {
    out.stopFrame = 0;
    return;
  }
  qv::ParserState& ps = line.parser;
  const uint64_t frames = b.got / qv::kFrameSize;
  // Runs decode here, each as soon as it closes, while its edges are in this core's cache; the edge array
  // then goes back for the next run unless filing still reads it (the trial of doubtful cells, or a run
  // that got no bits: its record says so).
  auto collect = [&](uint64_t frame, size_t breakRuns) {
    for (size_t k = 0; k < ps.closed.size(); ++k) {
      RunBatch::Item item{
          std::move(ps.closed[k]), frame, {}, static_cast<uint8_t>(k < breakRuns ? lineIndex : 2)};
      CCCPacket& p = *item.run;
      try {
        item.outcome = qv::DecodeRunAlone(p, 0, options);
      } catch (...) {
        // Its allocations do not throw; should one, the run shows its missing bits.
      }
      if (!item.outcome.needsSearch && !(p.edgeCount > 0 && p.edges && !p.bits))
        ps.edgeArrays.Return(std::move(p.edges));
      out.items.push_back(std::move(item));
    }
    ps.closed.clear();
  };
  uint64_t i = 0;
  try {
    for (; i < frames; ++i) {
      const uint8_t* f = b.data.get() + i * qv::kFrameSize;
      if (qv::KindOf(f) != qv::FrameKind::kEdge) continue;
      if (qv::LineOf(f) != lineIndex) {
        qv::FollowEdgeFrame(ps, f);
        if (!ps.closed.empty()) collect(i, ps.closed.size());
        out.atFrame[i] = AtCut(ps.line[lineIndex]);
        continue;
      }
      // A sequence break closes the line's open run before the frame's own edges close any.
      const size_t breakRuns = ps.line[lineIndex].open && !qv::InSequence(ps, f) ? 1 : 0;
      qv::ParseEdgeFrame(ps, f, b.pos + i * qv::kFrameSize);
      if (!ps.closed.empty()) collect(i, breakRuns);
      out.atFrame[i] = AtCut(ps.line[lineIndex]);
      if (ps.outOfMemory) {  // the frame's runs could not all be collected
        out.stopFrame = i;
        out.stopFrameFiled = true;
        line.failed = true;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // What the frame closed goes with it, as in the loop on the calling thread.
    while (!out.items.empty() && out.items.back().frame == i) {
      out.lostFrom = std::min(out.lostFrom, out.items.back().run->absTime);
      out.items.pop_back();
    }
    for (const std::unique_ptr<CCCPacket>& p : ps.closed)
      if (p) out.lostFrom = std::min(out.lostFrom, p->absTime);
    ps.closed.clear();
    out.atFrame[i] = AtCut(ps.line[lineIndex]);
    out.stopFrame = i;
    line.failed = true;
  }
  out.bound = LineBound(ps.line[lineIndex]);
  out.atEnd = AtCut(ps.line[lineIndex]);
}

bool CDecodePass::SplitWanted(uint64_t fileLength) const {
  // A test that refuses allocations counts them in file order.
  if (qv::gRefuseAllocation || decodeThreads == 1) return false;
  if (decodeThreads > 1) return true;
  int cores = CoresAvailable();
  if (decodeThreadCap > 0) cores = std::min(cores, decodeThreadCap);
  return fileLength / kBlockSize >= kMinSplitBlocks && cores >= kMinCoresForSplit &&
         CoresIdle(cores) >= kMinIdleCoresForSplit;
}

bool CDecodePass::RunSplit(bool& endReached, qv::StatusSink& sink) {
  using Block = LineSplit::Block;
  if (recordFile.empty() || stopKind != qv::OpenNotice::Kind::None || parsedAhead) return false;
  const CFd file(::open(recordFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length <= position || length - position < qv::kFrameSize || !SplitWanted(length - position))
    return false;
  std::unique_ptr<LineSplit> split;
  try {
    split = std::make_unique<LineSplit>();
    for (LineSplit::Line& line : split->line) {
      line.thread = std::make_unique<qv::CWorkQueue>(true);
      // No thread to be had: the one-thread decode.
      if (!line.thread->Threaded()) return false;
    }
    for (std::unique_ptr<qv::CWorkQueue>& faulter : split->faulter)
      faulter = std::make_unique<qv::CWorkQueue>(true);
    for (Block& b : split->block) {
      b.data.reset(new uint8_t[kBlockSize]);
      for (LineSplit::Share& share : b.share) {
        share.items.reserve(1024);
        share.atFrame.reset(new LineAtCut[kBlockSize / qv::kFrameSize]);
      }
    }
    Helper();
  } catch (const std::bad_alloc&) {
    return false;
  }
  split->options = options;
  // Each line's parser takes over its line's state; both follow the sequence from where it is.
  for (int l = 0; l < 2; ++l) {
    qv::ParserState& ps = split->line[l].parser;
    ps.tickDivider = parser.tickDivider;
    ps.lastSequence = parser.lastSequence;
    ps.lastSubIndex = parser.lastSubIndex;
    ps.line[l] = std::move(parser.line[l]);
  }
  for (int l = 0; l < 2; ++l) {
    splitBound[l] = LineBound(split->line[l].parser.line[l]);
    splitAtCut[l] = AtCut(split->line[l].parser.line[l]);
  }
  splitBounds = true;

  uint64_t next = position;  // the next block to read
  const int fd = file.fd;
  auto launch = [&](Block& b) {
    if (next >= length || length - next < qv::kFrameSize) return;
    b.pos = next;
    b.want = std::min<uint64_t>(length - next, kBlockSize);
    b.got = 0;
    next += b.want;
    b.launched = true;
    b.readTicket = b.lineTicket[0] = b.lineTicket[1] = 0;
    uint8_t* into = b.data.get();
    uint64_t* gotOut = &b.got;
    const uint64_t at = b.pos, want = b.want;
    b.readTicket = helper->Post([fd, into, want, at, gotOut] { *gotOut = ReadAt(fd, into, want, at); });
    qv::CWorkQueue* reader = helper.get();
    for (int l = 0; l < 2; ++l) {
      LineSplit::Line& line = split->line[l];
      LineSplit* s = split.get();
      b.lineTicket[l] = line.thread->Post([s, &line, l, &b, reader] {
        reader->WaitFor(b.readTicket);
        LineSplit::Parse(line, l, b, b.share[l], s->options);
      });
    }
  };
  auto settle = [&](Block& b) {
    for (int l = 0; l < 2; ++l) split->line[l].thread->WaitFor(b.lineTicket[l]);
    b.launched = false;
  };
  bool end = false;
  try {
    for (Block& b : split->block) launch(b);
    for (size_t slot = 0; split->block[slot].launched; slot = (slot + 1) % LineSplit::kSlots) {
      Block& b = split->block[slot];
      settle(b);
      {
        std::lock_guard<std::recursive_mutex> guard(store.Lock());
        sink.SetStatusText(qv::Format("Decoding... %d%%", static_cast<int>(b.pos * 100 / length)));
        FileSplitBlock(*split, slot);
      }
      for (LineSplit::Share& share : b.share) share.items.clear();
      if (stopKind != qv::OpenNotice::Kind::None || b.got < kBlockSize) end = true;
      if (end || hookDeclined) break;
      launch(b);
    }
  } catch (const std::bad_alloc&) {
    // A hand-over could not get its memory: the decode stops where it has come to.
    std::lock_guard<std::recursive_mutex> guard(store.Lock());
    Stop(qv::OpenNotice::Kind::OutOfMemory, position);
    KeepLeadingPart();
    end = true;
  }
  // The blocks parsed past the end of the pass go; the parsers' state is then past the position, so only a
  // stop (after which nothing is decoded anyway) or the file's end leaves it usable.
  for (Block& b : split->block) {
    if (!b.launched) continue;
    settle(b);
    if (stopKind == qv::OpenNotice::Kind::None) parsedAhead = true;
    for (LineSplit::Share& share : b.share) share.items.clear();
  }
  for (int l = 0; l < 2; ++l) {
    parser.line[l] = std::move(split->line[l].parser.line[l]);
    parser.outOfMemory = parser.outOfMemory || split->line[l].parser.outOfMemory;
  }
  parser.tickDivider = split->line[0].parser.tickDivider;
  parser.lastSequence = split->line[0].parser.lastSequence;
  parser.lastSubIndex = split->line[0].parser.lastSubIndex;
  splitBounds = false;
  split.reset();  // its threads stop before the file closes
  endReached = end;
  return true;
}

void CDecodePass::FileSplitBlock(LineSplit& split, size_t slot) {
  using Kind = qv::OpenNotice::Kind;
  using Item = RunBatch::Item;
  LineSplit::Block& b = split.block[slot];
  const uint8_t* buf = b.data.get();
  const uint64_t frames = b.got / qv::kFrameSize;
  const uint64_t pos = b.pos;
  // The parsers make packets up to a ring's length of blocks ahead; clearing fresh pages for them is a
  // large part of the whole, so two threads of its own share it, apart from the reads.
  if (b.got == kBlockSize) {
    qv::CWorkQueue* queues[2] = {split.faulter[0].get(), split.faulter[1].get()};
    PrefaultSamples(LineSplit::kSlots + 2, queues);
  }
  store.Trim(&decoder.lastSourceCaps);
  const uint64_t limit = ReadTagsAndSamples(buf, frames, pos);
  // A line's parser that ran out of memory stops the block there, as the loop on the calling thread stops.
  uint64_t lineStop = UINT64_MAX;
  bool lineStopFiled = false;
  for (const LineSplit::Share& share : b.share) {
    if (share.stopFrame < lineStop || (share.stopFrame == lineStop && !share.stopFrameFiled)) {
      lineStop = share.stopFrame;
      lineStopFiled = share.stopFrameFiled;
    }
  }
  const uint64_t end =
      std::min(limit, lineStop == UINT64_MAX ? UINT64_MAX : lineStop + (lineStopFiled ? 1 : 0));
  if (OverBudget()) {
    for (uint64_t j = 0; j < limit; ++j) {
      if (qv::KindOf(buf + j * qv::kFrameSize) != qv::FrameKind::kEdge) continue;
      Stop(Kind::MemoryBudget, pos + j * qv::kFrameSize);
      break;
    }
  } else {
    RunBatch merged;
    try {
      std::vector<Item>& a = b.share[0].items;
      std::vector<Item>& c = b.share[1].items;
      merged.items.reserve(a.size() + c.size());
      const auto before = [](const Item& x, const Item& y) {
        return x.frame < y.frame || (x.frame == y.frame && x.order < y.order);
      };
      size_t x = 0, y = 0;
      while (x < a.size() || y < c.size()) {
        Item& item = y == c.size() || (x < a.size() && !before(c[y], a[x])) ? a[x++] : c[y++];
        if (item.frame >= end) continue;
        // The parsers decode without the capture origin, which the samples filed here may only now set.
        if (parser.captureOrigin != qv::kNone64 && item.run->absTime >= parser.captureOrigin)
          item.run->time = item.run->absTime - parser.captureOrigin;
        merged.items.push_back(std::move(item));
      }
      if (!merged.items.empty()) FileBatch(merged, buf, limit, pos);
    } catch (const std::bad_alloc&) {
      // No room to merge: the decode stops at the block's first run.
      const uint64_t first = std::min(b.share[0].items.empty() ? UINT64_MAX : b.share[0].items.front().frame,
                                      b.share[1].items.empty() ? UINT64_MAX : b.share[1].items.front().frame);
      if (first < end) Stop(Kind::OutOfMemory, pos + first * qv::kFrameSize);
    }
  }
  if (lineStop < limit) Stop(Kind::OutOfMemory, pos + lineStop * qv::kFrameSize, true);
  if (stopKind != Kind::None && stopOffset >= pos && stopOffset <= pos + frames * qv::kFrameSize) {
    // The lines as the loop on the calling thread leaves them at the stop: after the frame it stops at when
    // that frame was parsed, else after the one before (or as the block began).
    const uint64_t stopFrame = (stopOffset - pos) / qv::kFrameSize;
    const uint64_t from = stopFrame + (stopFrameParsed ? 1 : 0);
    LineAtCut c[2] = {splitAtCut[0], splitAtCut[1]};
    for (uint64_t j = from; j-- > 0;) {
      if (qv::KindOf(buf + j * qv::kFrameSize) != qv::FrameKind::kEdge) continue;
      for (int l = 0; l < 2; ++l) c[l] = b.share[l].atFrame[j];
      break;
    }
    uint64_t at[2];
    for (int l = 0; l < 2; ++l) at[l] = CutBound(c[l], l, buf, from, frames);
    if (stopFrameParsed) {
      for (const LineSplit::Share& share : b.share)
        if (share.lostFrom != UINT64_MAX) NoteUnfiled(share.lostFrom);
    }
    KeepLeadingPart(at);
  }
  for (int l = 0; l < 2; ++l) {
    splitBound[l] = b.share[l].bound;
    splitAtCut[l] = b.share[l].atEnd;
  }
  position = pos + frames * qv::kFrameSize;
  store.Settle();  // a view reads the list (and the packets' numbers) after each pass
  if (filedHook && !hookDeclined && !filedHook(FinalBefore())) hookDeclined = true;
  if (stopKind != Kind::None) position = stopOffset;
}

// Files a decoded batch in file order; false where the decode stops (the rest of the block is dropped).
bool CDecodePass::FileBatch(RunBatch& b, const uint8_t* buf, uint64_t limit, uint64_t pos) {
  using Kind = qv::OpenNotice::Kind;
  const uint64_t origin = parser.captureOrigin;
  for (size_t k = 0; k < b.items.size(); ++k) {
    std::unique_ptr<CCCPacket>& p = b.items[k].run;
    const uint64_t frame = b.items[k].frame;
    const uint64_t start = p->absTime;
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
      Stop(Kind::OutOfMemory, pos + frame * qv::kFrameSize, true);
      // This run and the rest of its frame's go unfiled, as in the loop on the calling thread.
      NoteUnfiled(start);
      for (size_t j = k + 1; j < b.items.size() && b.items[j].frame == frame; ++j)
        NoteUnfiled(b.items[j].run->absTime);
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
  for (int l = 0; l < 2; ++l)
    bound = std::min(bound, splitBounds ? splitBound[l] : LineBound(parser.line[l]));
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
