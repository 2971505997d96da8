/*
 * Writes the CSV export as one merged, time-ordered table of VBUS/CC samples and PD messages. Rows
 * are built into the CCsvFile's string buffer, which is written out in pieces of about kFlushAt
 * bytes. The store is read in batches under its lock. Sample values get their text through
 * per-column CValueTextCache tables, because the same readings repeat. Message fields and PD
 * columns are formatted each time. The path overload and the stream overload differ only in how
 * the CCsvFile is opened and closed; both hand it to WriteCsvTable.
 */
#include "core/tools/export_csv.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"
#include "core/util/new_file.h"

namespace qv {

namespace {

// Indexed by the kValue* constants. The header writes these titles in index order, and each row
// writes its value fields in the order of the field calls below, so the two orders must stay the
// same.
const char* const kValueTitles[kExportValueCount] = {
    "VBUS Voltage[V]", "VBUS Current[A]", "VBUS Wattage[W]", "CC1 Voltage[V]",
    "CC1 Current[A]",  "CC2 Voltage[V]",  "CC2 Current[A]",
};

// 1 MiB. The loop leaves its lock hold early once the buffer reaches this size, so one write never
// carries much more than a batch's overshoot.
constexpr size_t kFlushAt = 1 << 20;  // bytes collected before one write
constexpr int kRowsPerLock = 512;     // rows handled per hold of the store's lock

// Sample value texts repeat all the time (a capture holds few distinct readings), so each value column keeps
// the texts it has made, keyed by the raw reading(s). The texts themselves come from the store's sample text
// forms, so they are exactly what the graph read-outs show.
class CValueTextCache {
 public:
  using MakeFn = std::string (*)(const CVbusInfo&, bool negate);

  // `rows`: how many samples may be written; a short export gets a small table.
  CValueTextCache(MakeFn fn, bool neg, uint64_t rows)
      : make(fn),
        negate(neg),
        mask(std::bit_ceil(std::clamp<uint64_t>(rows, 16, kMaxSize)) - 1),
        entries(new Entry[mask + 1]()) {}

  // Direct-mapped: each key has one slot, and a different key landing there replaces the text
  // stored before. The key must cover every reading the text depends on. negate is fixed for a
  // cache's whole life, so it is left out of the key.
  void Append(std::string& out, uint32_t key, const CVbusInfo& s) {
    Entry& e = entries[Slot(key)];
    if (!e.valid || e.key != key) {
      std::string t = make(s, negate);
      e.valid = t.size() <= sizeof e.text;
      if (!e.valid) {  // too long to keep: never the case for these formats, but stay exact
        out += t;
        return;
      }
      e.key = key;
      e.len = static_cast<uint8_t>(t.size());
      std::memcpy(e.text, t.data(), t.size());
    }
    out.append(e.text, e.len);
  }

 private:
  // The constructor clamps the row count to 16..4096 and rounds it up to a power of two. For
  // example, 100 rows give 128 slots (mask 127), while 0 rows give 16 slots and a million give
  // 4096.
  static constexpr size_t kMaxSize = 1 << 12;
  struct Entry {
    uint32_t key;
    uint8_t valid;
    uint8_t len;
    char text[18];
  };
  // The multiplication binds before the XORs. Folding the upper 16 bits into the low ones matters
  // for wattage keys: those that share a current differ only above bit 16, and the mask alone
  // would put them all in one slot.
  size_t Slot(uint32_t key) const { return (key ^ (key >> 16) * 0x9E37u ^ (key >> 12)) & mask; }

  MakeFn make;
  bool negate;
  size_t mask;
  std::unique_ptr<Entry[]> entries;
};

// A negative reading such as -1 becomes 65535. Each key is then a distinct 16-bit value, which
// also keeps the current clear of the voltage packed above it in the wattage key.
uint32_t U16(int v) { return static_cast<uint16_t>(v); }

class CCsvFile {
 public:
  // errno is read right after the failed open, before any other call can change it.
  explicit CCsvFile(const std::string& path) : file(OpenOutputFile(path)) {
    if (file == nullptr) openError = errno;
  }
  // A stream someone else opened (standard output): flushed at the end, never closed.
  explicit CCsvFile(std::FILE* stream) : file(stream), owned(false) {}
  ~CCsvFile() {
    if (file != nullptr && owned) std::fclose(file);
  }
  bool IsOpen() const { return file != nullptr; }
  int OpenError() const { return openError; }
  std::string& Buffer() { return buffer; }
  bool FlushIfFull() { return buffer.size() < kFlushAt || Flush(); }
  // On a short write the buffer is kept and false is returned; the caller reports errno and stops.
  bool Flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) return false;
    buffer.clear();
    return true;
  }
  bool Close() {
    bool ok = Flush();
    // fclose or fflush runs even when the flush failed, because it is evaluated before ok.
    // Clearing file keeps the destructor from closing the stream a second time.
    ok = (owned ? std::fclose(file) : std::fflush(file)) == 0 && ok;
    file = nullptr;
    return ok;
  }

 private:
  std::FILE* file;
  bool owned = true;
  int openError = 0;
  std::string buffer;
};

}  // namespace

std::vector<int> CsvPdColumns(const ColumnTable& columns, bool visibleOnly) {
  return ColumnsInDisplayOrder(columns, visibleOnly, false, OrderTies::kAll);
}

std::string CsvHeaderLine(const CsvExportOptions& o) {
  std::string line;
  AppendCsvQuoted(line, kCsvTimeTitle);
  for (int v = 0; v < kExportValueCount; ++v) {
    if (!o.values[static_cast<size_t>(v)]) continue;
    line += ',';
    AppendCsvQuoted(line, kValueTitles[v]);
  }
  // PD column titles appear only when messages are exported, matching messageRow, which is the
  // only row kind that writes PD cells.
  if (o.items != kItemsVoltageCurrent) {
    for (int id : CsvPdColumns(o.columns, o.visibleOnly)) {
      line += ',';
      AppendCsvQuoted(line, GetColumnShortTitle(id));
    }
  }
  return line;
}

namespace {
bool WriteCsvTable(const CCaptureStore& store, CCsvFile& out, const std::string& outPath,
                   const CsvExportOptions& o, ExportSignals& signals, std::string& error);
}  // namespace

bool WriteCsvExport(const CCaptureStore& store, const std::string& outPath, const CsvExportOptions& o,
                    ExportSignals& signals, std::string& error) {
  CCsvFile out(outPath);
  if (!out.IsOpen()) {
    error = "cannot create " + outPath + ": " + std::strerror(out.OpenError());
    return false;
  }
  return WriteCsvTable(store, out, outPath, o, signals, error);
}

bool WriteCsvExport(const CCaptureStore& store, std::FILE* stream, const CsvExportOptions& o,
                    ExportSignals& signals, std::string& error) {
  CCsvFile out(stream);
  return WriteCsvTable(store, out, "the standard output", o, signals, error);
}

namespace {
bool WriteCsvTable(const CCaptureStore& store, CCsvFile& out, const std::string& outPath,
                   const CsvExportOptions& o, ExportSignals& signals, std::string& error) {
  const bool withSamples = o.items != kItemsPdMessages;
  const bool withMessages = o.items != kItemsVoltageCurrent;
  const std::vector<int> pdColumns =
      withMessages ? CsvPdColumns(o.columns, o.visibleOnly) : std::vector<int>{};
  const bool rev = o.reverseCurrent;
  const auto& v = o.values;

  // The caches are sized by how many samples may be written. A messages-only export writes no
  // samples, so it gets the 16-slot minimum.
  const uint64_t sampleRows = withSamples ? static_cast<uint64_t>(store.SampleCount()) : 0;
  CValueTextCache vbusV([](const CVbusInfo& s, bool) { return VbusVoltageText(s); }, rev, sampleRows);
  CValueTextCache vbusI([](const CVbusInfo& s, bool n) { return VbusCurrentText(s, n); }, rev, sampleRows);
  CValueTextCache vbusW([](const CVbusInfo& s, bool n) { return VbusPowerText(s, n); }, rev, sampleRows);
  CValueTextCache cc1V([](const CVbusInfo& s, bool) { return CcVoltageText(s, 0); }, rev, sampleRows);
  CValueTextCache cc1I([](const CVbusInfo& s, bool n) { return CcCurrentText(s, 0, n); }, rev, sampleRows);
  CValueTextCache cc2V([](const CVbusInfo& s, bool) { return CcVoltageText(s, 1); }, rev, sampleRows);
  CValueTextCache cc2I([](const CVbusInfo& s, bool n) { return CcCurrentText(s, 1, n); }, rev, sampleRows);

  std::string& buf = out.Buffer();
  // Room for a flush's worth of rows, or for every row of a small store (a generous line each).
  const uint64_t rows = static_cast<uint64_t>(store.PacketCount() + store.SampleCount());
  // Example: 100 stored items reserve 4096 + 51200 = 55296 bytes. Large stores are capped at
  // kFlushAt + 64 KiB = 1114112 bytes.
  buf.reserve(static_cast<size_t>(std::min<uint64_t>(kFlushAt + 64 * 1024, 4096 + rows * 512)));
  buf += CsvHeaderLine(o);
  buf += "\r\n";

  auto sampleRow = [&](const CVbusInfo& s, int64_t t) {
    buf += '"';
    AppendDec(buf, t);
    buf += '"';
    auto field = [&](bool on, CValueTextCache& cache, uint32_t key) {
      if (!on) return;
      buf += ",\"";
      cache.Append(buf, key, s);
      buf += '"';
    };
    field(v[kValueVbusVoltage], vbusV, s.vbusMv);
    field(v[kValueVbusCurrent], vbusI, U16(s.vbusMa));
    // The voltage sits above bit 16 and the current below it, so the cached wattage text is keyed
    // by both readings it depends on.
    field(v[kValueVbusWattage], vbusW, (uint32_t{s.vbusMv} << 16) | U16(s.vbusMa));
    field(v[kValueCc1Voltage], cc1V, U16(s.cc1Mv));
    field(v[kValueCc1Current], cc1I, U16(s.cc1Ma));
    field(v[kValueCc2Voltage], cc2V, U16(s.cc2Mv));
    field(v[kValueCc2Current], cc2I, U16(s.cc2Ma));
    buf += "\r\n";
  };
  // Reused for every PD cell so its storage is not allocated again per cell. AppendCsvQuoted then
  // copies it into the row.
  std::string cell;
  auto messageRow = [&](const CCCPacket& p, int64_t t) {
    buf += '"';
    AppendDec(buf, t);
    buf += '"';
    auto field = [&](bool on, auto&& append) {
      if (!on) return;
      buf += ",\"";
      append();
      buf += '"';
    };
    field(v[kValueVbusVoltage], [&] { AppendVbusVoltage(buf, p); });
    field(v[kValueVbusCurrent], [&] { AppendVbusCurrent(buf, p, rev); });
    field(v[kValueVbusWattage], [&] { AppendVbusPower(buf, p, rev); });
    field(v[kValueCc1Voltage], [&] { AppendCcVoltage(buf, p, 0); });
    field(v[kValueCc1Current], [&] { AppendCcCurrent(buf, p, 0, rev); });
    field(v[kValueCc2Voltage], [&] { AppendCcVoltage(buf, p, 1); });
    field(v[kValueCc2Current], [&] { AppendCcCurrent(buf, p, 1, rev); });
    for (int id : pdColumns) {
      cell.clear();
      AppendColumnText(cell, p, id, rev);
      buf += ',';
      AppendCsvQuoted(buf, cell);
    }
    buf += "\r\n";
  };

  // Two cursors walk the samples and the messages in stored order; the earlier item goes first, a message
  // before a sample of the same time. Pending items are kept as positions and looked up again under the
  // lock, so nothing read from the store is held while the lock is released.
  size_t si = 0, mi = 0;
  bool samplePending = false, messagePending = false;
  for (;;) {
    {
      // Sample and message counts are read again at each hold, so rows the store gained between
      // batches are also walked.
      std::lock_guard<std::recursive_mutex> guard(store.Lock());
      const size_t sampleCount = store.Samples().size();
      const size_t messageCount = store.Packets().size();
      for (int step = 0; step < kRowsPerLock; ++step) {
        if (signals.abortRequested.load(std::memory_order_relaxed)) {
          error = "aborted";
          return false;
        }
        // Progress counts samples only. For example, si = 250 of 1000 samples gives 25, and a
        // store without samples reports 0 throughout.
        signals.progress.store(
            sampleCount ? static_cast<int32_t>(static_cast<uint64_t>(si) * 100 / sampleCount) : 0,
            std::memory_order_relaxed);
        if (!samplePending && withSamples && si < sampleCount) samplePending = true;
        if (!messagePending && withMessages) {
          while (mi < messageCount && store.Packets()[mi] == nullptr) ++mi;
          messagePending = mi < messageCount;
        }
        // Both cursors are exhausted, so the file is closed while the lock is still held and the
        // outcome is returned.
        if (!samplePending && !messagePending) {
          if (!out.Close()) {
            error = "cannot write " + outPath + ": " + std::strerror(errno);
            return false;
          }
          return true;
        }
        const CVbusInfo* s = samplePending ? &store.Samples()[si] : nullptr;
        const CCCPacket* m = messagePending ? store.Packets()[mi].get() : nullptr;
        // A sample goes first only when it is strictly earlier; at equal times the message is
        // written first.
        if (s != nullptr && (m == nullptr || s->time < m->time)) {
          ++si;
          samplePending = false;
          int64_t t = store.DisplayTime(s->time);
          // Items outside the inclusive range still advance their cursor. A range near the end
          // therefore still walks every earlier item.
          if (t >= o.rangeStart && t <= o.rangeEnd) sampleRow(*s, t);
        } else {
          ++mi;
          messagePending = false;
          int64_t t = store.DisplayTime(m->time);
          // o.messages->Take is asked only about messages inside the time range.
          if (t >= o.rangeStart && t <= o.rangeEnd && (!o.messages || o.messages->Take(*m)))
            messageRow(*m, t);
        }
        // Leaving the batch early releases the lock before the large write.
        if (buf.size() >= kFlushAt) break;
      }
    }
    // After a full batch that left the buffer below kFlushAt, nothing is written. The lock has
    // still been released, so other threads can use the store.
    if (!out.FlushIfFull()) {
      error = "cannot write " + outPath + ": " + std::strerror(errno);
      return false;
    }
  }
}

}  // namespace

}  // namespace qv
