#pragma once
// CDecodePass: the decode pipeline of one document — record file block -> frames -> edge runs -> decoded
// packets -> the store. It owns everything that runs between two passes: the record file's path, the
// decode position, the frame parser's and the decoder's state, the tags met so far and the read-ahead.
// The store only files what it is given.
//
// Threads: UI thread (or the worker of a background open, while no view reads the store). RunToEnd's own
// helper thread touches only the blocks it reads (handed over through the work queue) and the pages of the
// sample list's reserved storage (populated, never written). On a large file RunToEnd also runs one parser
// per CC line (the lines are independent until their runs are filed): each parses its line's edge frames of
// the blocks ahead and decodes the runs it closes as far as they go alone (DecodeRunAlone), on a parser state
// of its own. Everything else, samples, tags and the filing in file order included, stays on the calling
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/capture/frame_parser.h"
#include "core/capture/open_notice.h"
#include "core/capture/packet_decoder.h"
#include "core/util/status_sink.h"
#include "core/util/work_queue.h"

class CDecodePass {
 public:
  explicit CDecodePass(CCaptureStore& store);
  ~CDecodePass();
  CDecodePass(const CDecodePass&) = delete;
  CDecodePass& operator=(const CDecodePass&) = delete;

  // The record file the passes read (empty = none). Setting it does not reset anything.
  const std::string& RecordFile() const { return recordFile; }
  void SetRecordFile(const std::string& path) { recordFile = path; }
  // Back to the start of the stream: position 0, parser, decoder and tags as new; open runs are dropped.
  void Reset();

  // One step of reading: at most one 1 MiB block from the decode position. Callers repeat while it returns
  // true and endReached stays false. `live` (a capture feeds the file) keeps the progress text away.
  bool Step(bool& endReached, bool live, qv::StatusSink& status);
  // Steps until the end of what the file holds now; reads ahead on the helper unless `live`.
  void RunToEnd(bool live, qv::StatusSink& status);
  // Threads of RunToEnd (not while a capture feeds the file): 0 chooses by the file's size and the machine's
  // idle cores, 1 decodes on the calling thread alone, more parses each CC line on a thread of its own
  // whatever the file's size.
  void SetDecodeThreads(int threads) { decodeThreads = threads; }
  // With 0 above, at most this many threads (the calling one included): files decoded side by side share
  // the cores. 0: no cap.
  void SetDecodeThreadCap(int threads) { decodeThreadCap = threads; }
  // Reserves the sample list for the record file's size (an upper bound, only address space until used).
  void ReserveFor(const std::string& path);
  // The record file's first `count` bytes, just read by the open's check: the first step decodes them if
  // the file still has that length up to a block, rather than reading them again. Before any step.
  void AdoptFileHead(std::unique_ptr<uint8_t[]> bytes, uint64_t count);

  // One block of whole frames read at file offset `pos`: tag blocks and samples first, then edge frames.
  void DecodeFrames(const uint8_t* frames, uint64_t count, uint64_t pos);
  // The tag reader: one 64-byte tag block.
  void ReadTagBlock(const uint8_t* block);
  // Hands what the tags named to the store (time origin, markers, bookmarks).
  void ApplyMarks();

  // Streaming readers: every message with a time (µs from the capture origin) before FinalBefore() is
  // filed, settled and final: no later run can be filed before it, nor change what it shows (an extended
  // message waits for the chunks that complete its block). 0 while nothing is. The bound assumes each
  // line's stamps and tick divider run on as they do in every probe's files; a file that breaks that is
  // caught by the reader (the list then moved under it).
  uint64_t FinalBefore() const;
  // Whether `p` is final at `finalBefore`: its own time and that of the offer it refers to are before it (a
  // file whose stamps jump back can make a request refer to an offer filed later in the list).
  static bool IsFinal(const CCCPacket& p, uint64_t finalBefore) {
    return p.time < finalBefore && (p.sourceCapsRef == nullptr || p.sourceCapsRef->time < finalBefore);
  }
  // Called after each step with FinalBefore() (the store settled, under its lock); returning false ends
  // RunToEnd early (a reader that has all it wants). Empty: no calls.
  void SetFiledHook(std::function<bool(uint64_t finalBefore)> hook) { filedHook = std::move(hook); }
  bool HasFiledHook() const { return static_cast<bool>(filedHook); }
  // The time origin a trailer at the end of the record file names (the last one in the file wins, so that
  // one is final); false when the file does not end in one that names it.
  bool TrailerTimeOrigin(uint64_t& origin) const;

  uint64_t Position() const { return position; }
  const qv::ParserState& Parser() const { return parser; }
  const qv::DecoderState& Decoder() const { return decoder; }
  // How runs are read (the tolerant path); kept through Reset, so it applies from the next run decoded.
  const qv::DecodeOptions& Options() const { return options; }
  void SetOptions(const qv::DecodeOptions& o) { options = o; }
  uint64_t PendingTimeOrigin() const { return pendingTimeOrigin; }
  const qv::FileMarks& Marks() const { return marks; }
  // Set when a decoded run could not get its memory (the text a record shows for it).
  const char* OutOfMemory() const { return outOfMemory; }
  // Why decoding stopped before the end of the file (the store's memory budget, an allocation that failed)
  // and the record-file offset of the first frame not decoded; None while it goes on. Further passes
  // decode nothing until Reset.
  qv::OpenNotice::Kind StopKind() const { return stopKind; }
  uint64_t StopOffset() const { return stopOffset; }

 private:
  void DecodeClosedRuns();
  // Closed runs, each with the index of the frame that closed it (in its block), in file order.
  struct RunBatch {
    struct Item {
      std::unique_ptr<CCCPacket> run;
      uint64_t frame = 0;
      qv::RunOutcome outcome;
      // Within its frame: 0 or 1, closed by a sequence break on that line; 2, by the frame's own edges.
      uint8_t order = 2;
    };
    std::vector<Item> items;
  };
  struct LineSplit;
  // Tag blocks and samples of a block; returns the frames whose edges are decoded (fewer where the
  // memory budget or an allocation stops the decode).
  uint64_t ReadTagsAndSamples(const uint8_t* frames, uint64_t count, uint64_t pos);
  void DecodeEdgeFrames(const uint8_t* frames, uint64_t count, uint64_t pos);
  bool FileBatch(RunBatch& batch, const uint8_t* frames, uint64_t count, uint64_t pos);
  bool SplitWanted(uint64_t fileLength) const;
  // RunToEnd's blocks with each CC line parsed on a thread of its own; false when it did not run.
  bool RunSplit(bool& endReached, qv::StatusSink& status);
  void FileSplitBlock(LineSplit& split, size_t slot);
  bool OverBudget() const { return store.MemoryUsed() >= store.Limits().memoryBudget; }
  void Stop(qv::OpenNotice::Kind kind, uint64_t offset);
  qv::CWorkQueue& Helper();
  void WaitForReadAhead();
  void PrefaultSamples(size_t blocksAhead, std::span<qv::CWorkQueue* const> queues);

  CCaptureStore& store;
  std::string recordFile;
  uint64_t position = 0;
  qv::ParserState parser;
  qv::DecoderState decoder;
  qv::DecodeOptions options;
  uint64_t pendingTimeOrigin = 0;
  qv::FileMarks marks;
  const char* outOfMemory = nullptr;  // the text of a decoded run that could not get its bits or symbols
  qv::OpenNotice::Kind stopKind = qv::OpenNotice::Kind::None;
  uint64_t stopOffset = 0;

  std::function<bool(uint64_t)> filedHook;
  bool hookDeclined = false;  // the hook has all it wants: RunToEnd stops

  std::unique_ptr<uint8_t[]> readBuffer;  // up to one 1 MiB block, kept between passes
  uint64_t readBufferSize = 0;
  // The next block, read on the helper while this one is decoded: within RunToEnd, and not while a
  // capture writes the file.
  bool readingAhead = false;
  struct ReadAhead {
    std::string path;
    uint64_t pos = UINT64_MAX;
    uint64_t got = 0;
    uint64_t ticket = 0;
    std::unique_ptr<uint8_t[]> buffer;
    uint64_t size = 0;  // of buffer
  } readAhead;
  // How far the sample list's reserved storage has been faulted in ahead of it, on the helper.
  const CVbusInfo* samplesBase = nullptr;
  size_t samplesReady = 0, samplesAtLastPass = 0;
  size_t packetsAtLastPass = 0;  // the store's packet count when the packets' pool was last faulted ahead
  size_t prefaultTurn = 0;       // which queue faults in the packets' pool next
  int decodeThreads = 0;
  int decodeThreadCap = 0;
  // The split parsers ran past where the pass ended (a hook that declined): the parser state no longer
  // matches the position, so further passes decode nothing until Reset.
  bool parsedAhead = false;
  // While the lines are parsed on their threads: where each line's next run can start (see FinalBefore), as
  // of the block last filed.
  bool splitBounds = false;
  uint64_t splitBound[2] = {0, 0};
  std::unique_ptr<qv::CWorkQueue> helper;  // started with the first read-ahead; stops first
};
