/*
 * Manages the document's lifecycle: opening a record file or a converted sigrok session, clearing
 * it, following a new capture file, and the marker and origin commands. An open clears everything,
 * points the pass at the record file, resets store and pass, checks the file, decodes to the end
 * and records in openNotice why the document may show less than the file. A converted session is
 * read through /proc/self/fd of the descriptor importFd keeps open until DropImport. Changes to
 * pass and store happen under the store's recursive lock, which callers may already hold.
 */
#include "core/capture/pl_doc.h"

#include <unistd.h>

#include <utility>

#include "core/import/sigrok_session.h"
#include "core/util/strfmt.h"

CPLDoc::CPLDoc(const qv::StoreLimits& limits) : store(limits) {}

CPLDoc::~CPLDoc() { DropImport(); }

void CPLDoc::DropImport() {
  // importFd is -1 when no session was converted, so a plain record file has nothing to close.
  if (importFd < 0) return;
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  // The pass must not keep a /proc path whose number a later open could reuse.
  if (pass.RecordFile() == qv::Format("/proc/self/fd/%d", importFd)) pass.SetRecordFile({});
  ::close(importFd);
  // Resetting to -1 keeps the destructor and later clears from closing the descriptor twice.
  importFd = -1;
  importedFrom.clear();
}

bool CPLDoc::OpenImported(const std::string& path) {
  status->SetStatusText("Converting the sigrok session...");
  importFd = qv::ImportSigrokSessionToTemporary(path, importOptions, importReport);
  // The failure is laid out like a refused record file: openCheck says Unreadable and gives the
  // importer's error as its reason.
  if (importFd < 0) {
    lastError = importReport.error;
    openCheck = {};
    openCheck.verdict = qv::RecordFileCheck::Verdict::Unreadable;
    openCheck.reason = lastError;
    return false;
  }
  importedFrom = path;
  return true;
}

void CPLDoc::ResetStoreAndPass() {
  // The mutex is recursive because OpenDocument and StartCaptureFile call this while already
  // holding the lock.
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  pass.Reset();
  store.Clear(*status);
}

void CPLDoc::ClearDocument() {
  markersChanged = false;
  ResetStoreAndPass();
  DropImport();
  if (onCleared) onCleared();
  if (onRedraw) onRedraw();
  documentPath.clear();
  modified = false;
}

void CPLDoc::ForgetRecordFile() {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  pass.SetRecordFile({});
}

qv::RecordFileCheck CPLDoc::CheckBeforeOpen(const std::string& path) {
  return qv::LooksLikeSigrokSession(path) ? qv::CheckRecordPath(path) : qv::CheckRecordFile(path);
}

bool CPLDoc::OpenDocument(const std::string& path, bool force, const qv::RecordFileCheck* checked) {
  // Clearing first closes the previous open's converted file before a new one is made.
  ClearDocument();
  documentPath = path;
  lastError.clear();
  openNotice = {};
  importReport = {};
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  status->SetWaitCursor(true);
  // A failed conversion leaves no record file and an empty store.
  if (qv::LooksLikeSigrokSession(path) && !OpenImported(path)) {
    pass.SetRecordFile({});
    ResetStoreAndPass();
    status->SetWaitCursor(false);
    return false;
  }
  // For example, importFd 7 gives the record path "/proc/self/fd/7".
  const std::string record = importFd >= 0 ? qv::Format("/proc/self/fd/%d", importFd) : path;
  pass.SetRecordFile(record);
  ResetStoreAndPass();

  qv::RecordFileHead head;
  // The caller's check of the very file stands: reading its first MiB again would only cost time.
  const bool ownCheck = checked == nullptr || importFd >= 0;
  // A converted file is always checked here, because a check from the caller could only have
  // covered the session path.
  openCheck = ownCheck ? qv::CheckRecordFile(record, &head) : *checked;
  // force admits only a content refusal; every other failed verdict stays unreadable.
  const bool readable = openCheck.Ok() || (force && openCheck.ContentRefused());
  if (!readable) lastError = openCheck.reason;
  if (readable) {
    // A file the check read whole is decoded from those bytes.
    if (ownCheck && head.count == openCheck.size) pass.AdoptFileHead(std::move(head.bytes), head.count);
    // A streaming reader shows times from the origin as it goes: the trailer's origin is final (the last
    // in the file), so it holds from the start.
    if (uint64_t origin = 0; pass.HasFiledHook() && pass.TrailerTimeOrigin(origin))
      store.ApplyFileMarks({}, origin);
    pass.ReserveFor(record);
    DecodeToEnd();
    NoteStop();
    // A decode that stopped early has said so already; that says more than a torn last frame.
    if (openCheck.tailBytes != 0 && !openNotice.Any()) {
      openNotice.kind = qv::OpenNotice::Kind::CutShort;
      openNotice.messages = static_cast<uint64_t>(store.PacketCount());
      openNotice.offset = pass.Position();
      openNotice.text = qv::Format(
          "The file was cut short: it ends %llu bytes into a frame at offset %llu; the %llu messages before "
          "that are shown",
          static_cast<unsigned long long>(openCheck.tailBytes),
          static_cast<unsigned long long>(openNotice.offset),
          static_cast<unsigned long long>(openNotice.messages));
    }
  }
  // Runs whether or not the file was readable.
  pass.ApplyMarks();
  status->SetWaitCursor(false);
  status->SetStatusText("Decode completed.");
  if (onRedraw) onRedraw();
  // On failure the store stays cleared and lastError holds the check's reason.
  return readable;
}

bool CPLDoc::NoteStop() {
  using Kind = qv::OpenNotice::Kind;
  const Kind kind = pass.StopKind();
  // Returns with openNotice left as it was when the pass did not stop early.
  if (kind == Kind::None) return false;
  openNotice.kind = kind;
  openNotice.messages = static_cast<uint64_t>(store.PacketCount());
  openNotice.offset = pass.StopOffset();
  const unsigned long long count = openNotice.messages, offset = openNotice.offset;
  // Shifting the budget right by 20 turns bytes into MB: 536870912 is shown as 512.
  if (kind == Kind::MemoryBudget)
    openNotice.text = qv::Format(
        "Decoding stopped at the memory limit of %llu MB: %llu messages up to file offset %llu are shown, "
        "the rest of the file is not",
        static_cast<unsigned long long>(store.Limits().memoryBudget >> 20), count, offset);
  else
    openNotice.text = qv::Format(
        "Out of memory: decoding stopped after %llu messages at file offset %llu; the rest of the file is "
        "not shown",
        count, offset);
  return true;
}

void CPLDoc::DecodeToEnd() { pass.RunToEnd(captureRunning, *status); }

bool CPLDoc::DecodePass(bool& endReached) { return pass.Step(endReached, captureRunning, *status); }

void CPLDoc::StartCaptureFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  // Unlike OpenDocument, runs no record-file check and sets documentPath only after decoding.
  DropImport();
  pass.SetRecordFile(path);
  ResetStoreAndPass();
  markersChanged = false;
  if (onCleared) onCleared();
  DecodeToEnd();
  documentPath = path;
  if (onRedraw) onRedraw();
}

void CPLDoc::NoteMarkersChanged() {
  // Every marker and origin command marks the document modified, so the trailer is appended on
  // save.
  markersChanged = true;
  modified = true;
}

void CPLDoc::SetMarkerA(CCCPacket* p) {
  store.SetMarkerA(p);
  NoteMarkersChanged();
}

void CPLDoc::SetMarkerB(CCCPacket* p) {
  store.SetMarkerB(p);
  NoteMarkersChanged();
}

int64_t CPLDoc::SetTimeOrigin(int64_t t, bool relative) {
  const int64_t shift = store.SetTimeOrigin(t, relative);
  NoteMarkersChanged();
  return shift;
}
