#pragma once
// CPLDoc: the document — the capture store, the decode pass that fills it, the document path and the
// markers-changed and modified flags — with the file-side operations: open (decode the whole record file),
// the incremental decode pass, clear, save.
//
// Threads: UI thread. A background open may run OpenDocument on a worker while no view reads the store.
#include <cstdint>
#include <functional>
#include <string>

#include "core/capture/capture_store.h"
#include "core/capture/decode_pass.h"
#include "core/capture/open_notice.h"
#include "core/capture/record_file_check.h"
#include "core/import/session_import.h"
#include "core/util/status_sink.h"

class CPLDoc {
 public:
  explicit CPLDoc(const qv::StoreLimits& limits = {});
  ~CPLDoc();
  CPLDoc(const CPLDoc&) = delete;
  CPLDoc& operator=(const CPLDoc&) = delete;

  // Clears the document and decodes the whole record file at `path`. False when it cannot be read or is
  // refused by the record-file check (lastError says why, openCheck holds the verdict; the store then stays
  // cleared). `force` decodes a file refused for its content anyway. A sigrok session (.sr) is converted
  // into a private temporary record file first (importedFrom, importReport), which lives until the document
  // is cleared; its channels are chosen by `importOptions`. `checked`, when given, is CheckBeforeOpen of this
  // record file run just before by the caller: the file is not checked again (a sigrok session's converted
  // file is always checked here).
  bool OpenDocument(const std::string& path, bool force = false,
                    const qv::RecordFileCheck* checked = nullptr);
  // The check an open runs, without touching the document: a refused file can be turned away while the
  // open document stays. A sigrok session is only checked as a path here (its content is known once it is
  // converted).
  static qv::RecordFileCheck CheckBeforeOpen(const std::string& path);
  // One step of reading: at most one 1 MiB block from the decode position. Callers repeat while it returns
  // true and endReached stays false.
  bool DecodePass(bool& endReached);
  // Runs decode passes until the end of what the file holds now.
  void DecodeToEnd();
  void ClearDocument();
  // Points the decode pass at a new record file (a capture has just created it) and decodes what it holds.
  void StartCaptureFile(const std::string& path);
  // The record file the decode pass reads (empty = none); forgetting it leaves the document empty.
  const std::string& RecordFilePath() const { return pass.RecordFile(); }
  void ForgetRecordFile();

  // Save side: copy to `target` when it is another file, then append the trailer when markers changed or a
  // copy was made. False (and "Save File Error" shown) when the copy fails.
  bool SaveDocument(const std::string& target);
  bool AppendTrailer(const std::string& target);

  // The user's marker and origin commands: each records the markers as changed (and the document modified).
  void SetMarkerA(CCCPacket* p);
  void SetMarkerB(CCCPacket* p);
  int64_t SetTimeOrigin(int64_t t, bool relative);  // the change of the origin, as the store returns it
  void NoteMarkersChanged();                        // after bookmarks changed on the packets themselves
  bool MarkersChanged() const { return markersChanged; }
  bool Modified() const { return modified; }

  CCaptureStore store;
  CDecodePass pass{store};
  std::string documentPath;
  bool captureRunning = false;  // no "Decoding..." progress while a capture feeds the file

  std::string importedFrom;  // the sigrok session this document was converted from (empty: a record file)
  qv::SessionImportReport importReport;
  qv::SessionImportOptions importOptions;

  std::string lastError;          // why the last open failed (the system's error text or the check's reason)
  qv::RecordFileCheck openCheck;  // the record-file check of the last open
  qv::OpenNotice openNotice;      // what the last open that succeeded still has to say
  // Fills openNotice when the decode ended before the end of the file (memory limit, allocation failure);
  // true when it did.
  bool NoteStop();

  qv::StatusSink* status = &qv::NullStatusSink();
  // Hooks to the views; each may be empty.
  std::function<void()> onCleared;  // list cache reset and items deleted
  std::function<void()> onRedraw;   // redraw all views
  std::function<bool(uint64_t&, uint64_t&)>
      graphMarkers;  // graph marker O and X (display times), if a graph exists

 private:
  void ResetStoreAndPass();
  void DropImport();  // closes the converted record file of an imported session
  bool OpenImported(const std::string& path);

  int importFd = -1;

  bool markersChanged = false;
  bool modified = false;
};
