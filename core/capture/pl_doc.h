#pragma once
// CPLDoc: the document — the capture store, the document path and the markers-changed flag — with the
// file-side operations: open (decode the whole record file), the incremental decode pass, clear, save.
//
// Threads: UI thread. A background open may run OpenDocument on a worker while no view reads the store.
// DecodeToEnd's own helper thread touches only the read-ahead block (handed over through the work queue)
// and the pages of the sample list's reserved storage (populated, never written).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/capture/capture_store.h"
#include "core/util/work_queue.h"
#include "core/util/status_sink.h"

class CPLDoc {
 public:
  explicit CPLDoc(const qv::StoreLimits& limits = {});

  // Clears the document and decodes the whole record file at `path`. False when it cannot be read (the
  // store then stays cleared).
  bool OpenDocument(const std::string& path);
  // One step of reading: at most one 1 MiB block from the decode position. Callers repeat while it returns
  // true and endReached stays false.
  bool DecodePass(bool& endReached);
  // Runs decode passes until the end of what the file holds now.
  void DecodeToEnd();
  void ClearDocument();
  // Points the store at a new record file (a capture has just created it) and decodes what it holds.
  void StartCaptureFile(const std::string& path);

  // Save side: copy to `target` when it is another file, then append the trailer when markers changed or a
  // copy was made. False (and "Save File Error" shown) when the copy fails.
  bool SaveDocument(const std::string& target);
  bool AppendTrailer(const std::string& target);

  // One block of whole frames read at file offset `pos`: tag blocks and samples first, then edge frames.
  void DecodeFrames(const uint8_t* frames, uint64_t count, uint64_t pos);
  // The tag reader of the decode pass: one 64-byte tag block.
  void ReadTagBlock(const uint8_t* block);
  // Sets marker A/B and bookmarks on the packets whose times the tags named.
  void ResolveMarkers();

  CCaptureStore store;
  std::string documentPath;
  bool markersChanged = false;
  bool captureRunning = false;  // no "Decoding..." progress while a capture feeds the file
  bool modified = false;

  std::string lastError;  // why the last open failed (the system's error text)

  qv::StatusSink* status = &qv::NullStatusSink();
  // Hooks to the views; each may be empty.
  std::function<void()> onCleared;                     // list cache reset and items deleted
  std::function<void()> onRedraw;                      // redraw all views
  std::function<bool(uint64_t&, uint64_t&)> graphMarkers;  // graph marker O and X (display times), if a graph exists

 private:
  void ReserveFor(const std::string& path);
  qv::CWorkQueue& Helper();
  void WaitForReadAhead();
  void PrefaultSamples();

  std::unique_ptr<uint8_t[]> readBuffer;  // one 1 MiB block, kept between passes
  // The next block, read on the helper while this one is decoded: within DecodeToEnd, and not while a
  // capture writes the file.
  bool readingAhead = false;
  struct ReadAhead {
    std::string path;
    uint64_t pos = UINT64_MAX;
    uint64_t got = 0;
    uint64_t ticket = 0;
    std::unique_ptr<uint8_t[]> buffer;
  } readAhead;
  // How far the sample list's reserved storage has been faulted in ahead of it, on the helper.
  const CVbusInfo* samplesBase = nullptr;
  size_t samplesReady = 0, samplesAtLastPass = 0;
  std::unique_ptr<qv::CWorkQueue> helper;  // started with the first read-ahead; stops first
};
