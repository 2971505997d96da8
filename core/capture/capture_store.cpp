#include "core/capture/capture_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_set>

#include "core/util/strfmt.h"

CCaptureStore::CCaptureStore(const qv::StoreLimits& l) : limits(l) {}

CCaptureStore::~CCaptureStore() = default;

void CCaptureStore::RefreshLimits(const qv::StoreLimits& l) { limits = l; }

void CCaptureStore::Clear(qv::StatusSink& sink) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  sink.SetWaitCursor(true);
  ++packetsRevision;
  late.clear();
  timeOrigin = 0;
  markerA = markerB = nullptr;
  packetsRemoved = false;
  samplesFull = packetsFull = false;
  statistics = PacketStatistics{};
  extremes = qv::SampleExtremes{};
  lastSampleTime = 0;
  packetBytes = 0;

  const size_t sampleCount = samples.size();
  for (size_t i = 0; i < sampleCount; i += 100)
    sink.SetStatusText(qv::Format("Deleting VBUS Info... %d%%", static_cast<int>(i * 100 / sampleCount)));
  samples.clear();
  samples.shrink_to_fit();
  const size_t packetCount = packets.size();
  for (size_t i = 0; i < packetCount; i += 100)
    sink.SetStatusText(qv::Format("Deleting PD Messages... %d%%", static_cast<int>(i * 100 / packetCount)));
  packets.clear();
  packets.shrink_to_fit();

  marks = qv::FileMarks{};
  sink.SetWaitCursor(false);
}

void CCaptureStore::InsertPacket(std::unique_ptr<CCCPacket> packet) {
  if (!packet) return;
  // Room first, so that an allocation failure leaves the store as it was (std::bad_alloc to the caller).
  if (qv::AllocationRefused(qv::AllocSite::kPacketList)) throw std::bad_alloc();
  const bool inOrder = late.empty() && (packets.empty() || packets.back()->time <= packet->time);
  if (!inOrder) {
    // Out of order: a line whose times lie far from the other's (or a flipped stamp bit) would otherwise
    // cost a shift of the list and a renumbering per message. The list keeps room for the late ones, so
    // that settling them never allocates.
    const size_t need = packets.size() + late.size() + 1;
    if (packets.capacity() < need) packets.reserve(std::max(need, packets.capacity() * 2));
  }
  std::vector<std::unique_ptr<CCCPacket>>& list = inOrder ? packets : late;
  if (list.size() == list.capacity()) list.reserve(std::max<size_t>(64, list.capacity() * 2));
  packet->store = this;
  qv::CountStatistics(*packet, statistics);
  packetBytes += PacketBytes(*packet);
  ++filingSteps;
  ++packetsRevision;
  if (inOrder) {
    packet->index = static_cast<int32_t>(packets.size());
    packets.push_back(std::move(packet));
  } else {
    late.push_back(std::move(packet));
  }
}

uint64_t CCaptureStore::PacketBytes(const CCCPacket& p) {
  uint64_t bytes = sizeof(CCCPacket) + p.data.HeapBytes();
  if (p.bits) bytes += qv::HeapBlockBytes(static_cast<uint64_t>(qv::BitArrayBytes(p.edgeCount)));
  if (p.symbols) bytes += qv::HeapBlockBytes(static_cast<uint64_t>(qv::MaxSymbols(p.bitCount)));
  if (p.ownsChunkBuffer && p.chunkShared) bytes += qv::HeapBlockBytes(p.chunkShared->size()) + 48;
  return bytes;
}

void CCaptureStore::Settle() const {
  if (late.empty()) return;
  // A stable sort of the late ones and a merge that takes the list's entry first on equal times give the
  // order of inserting them one by one after the last entry at or before each: time, then arrival.
  const auto byTime = [](const std::unique_ptr<CCCPacket>& x, const std::unique_ptr<CCCPacket>& y) {
    return x->time < y->time;
  };
  // InsertPacket kept room in the list; the sort and the merge fall back to working in place when they get
  // no buffer, so settling never fails.
  std::stable_sort(late.begin(), late.end(), byTime);
  const size_t old = packets.size();
  const size_t from = static_cast<size_t>(
      std::upper_bound(packets.begin(), packets.end(), late.front()->time,
                       [](uint64_t t, const std::unique_ptr<CCCPacket>& p) { return t < p->time; }) -
      packets.begin());
  for (auto& p : late) packets.push_back(std::move(p));
  late.clear();
  std::inplace_merge(packets.begin() + static_cast<ptrdiff_t>(from),
                     packets.begin() + static_cast<ptrdiff_t>(old), packets.end(), byTime);
  // One by one, the earliest late packet's insert would have renumbered from here to the end; entries
  // before it keep their numbers (which a trim may have left stale).
  for (size_t i = from; i < packets.size(); ++i) packets[i]->index = static_cast<int32_t>(i);
  filingSteps += packets.size() - from;
}

void CCaptureStore::AppendSample(const CVbusInfo& v, uint64_t deviceTime) {
  if (qv::AllocationRefused(qv::AllocSite::kSample)) throw std::bad_alloc();
  samples.push_back(v);
  lastSampleTime = deviceTime;

  // Extremes over the three channels, as the frame reports them.
  qv::SampleExtremes& ex = extremes;
  const int32_t mv[3] = {v.vbusMv, v.cc1Mv, v.cc2Mv};
  const int32_t ma[3] = {v.vbusMa, v.cc1Ma, v.cc2Ma};
  for (int c = 0; c < 3; ++c) {
    if (mv[c] > ex.highestVoltage) ex.highestVoltage = mv[c];
    if (ma[c] > ex.highestCurrent) ex.highestCurrent = ma[c];
    if (ma[c] < ex.lowestCurrent) ex.lowestCurrent = ma[c];
    int32_t pw = mv[c] * ma[c] / 1000;
    if (pw > ex.highestPower) ex.highestPower = pw;
    if (pw < ex.lowestPower) ex.lowestPower = pw;
  }
  int32_t vbusPower = mv[0] * ma[0] / 1000;
  if (vbusPower > ex.highestVbusPower) {
    ex.highestVbusPower = vbusPower;
    ex.highestVbusPowerMv = mv[0];
    ex.highestVbusPowerMa = ma[0];
  }
  if (vbusPower < ex.lowestVbusPower) {
    ex.lowestVbusPower = vbusPower;
    ex.lowestVbusPowerMv = mv[0];
    ex.lowestVbusPowerMa = ma[0];
  }
}

void CCaptureStore::ReserveSamples(size_t count) { samples.reserve(count); }

void CCaptureStore::ApplyFileMarks(const qv::FileMarks& m, uint64_t origin) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  Settle();
  marks = m;
  timeOrigin = origin;
  std::vector<uint64_t> sorted = marks.bookmarks;
  std::sort(sorted.begin(), sorted.end());
  for (auto& p : packets) {
    if (p->time == marks.markerA) markerA = p.get();
    if (p->time == marks.markerB) markerB = p.get();
    if (std::binary_search(sorted.begin(), sorted.end(), p->time)) p->marked = true;
  }
}

void CCaptureStore::ForgetRefsTo(size_t removedCount, const CCCPacket** outsideRef) {
  // Everything that points at a removed packet is pointed elsewhere before the packets go.
  std::unordered_set<const CCCPacket*> gone;
  gone.reserve(removedCount);
  for (size_t i = 0; i < removedCount; ++i) gone.insert(packets[i].get());
  if (gone.count(markerA)) markerA = nullptr;
  if (gone.count(markerB)) markerB = nullptr;
  if (outsideRef && gone.count(*outsideRef)) *outsideRef = nullptr;
  for (size_t i = removedCount; i < packets.size(); ++i) {
    CCCPacket& p = *packets[i];
    if (p.sourceCapsRef && gone.count(p.sourceCapsRef)) p.sourceCapsRef = nullptr;
  }
}

size_t CCaptureStore::RemovePacketsAfter(uint64_t time, const CCCPacket** outsideRef) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  Settle();
  const size_t from = static_cast<size_t>(
      std::upper_bound(packets.begin(), packets.end(), time,
                       [](uint64_t t, const std::unique_ptr<CCCPacket>& p) { return t < p->time; }) -
      packets.begin());
  if (from == packets.size()) return 0;
  // Memory may be short here (a decode that ran out stops this way): the packets that go are told apart by
  // their store, not by a set.
  for (size_t i = from; i < packets.size(); ++i) {
    CCCPacket& p = *packets[i];
    packetBytes -= PacketBytes(p);
    qv::CountStatistics(p, statistics, -1);
    p.store = nullptr;
  }
  const auto goes = [](const CCCPacket* p) { return p != nullptr && p->store == nullptr; };
  if (goes(markerA)) markerA = nullptr;
  if (goes(markerB)) markerB = nullptr;
  if (outsideRef && goes(*outsideRef)) *outsideRef = nullptr;
  for (size_t i = 0; i < from; ++i)
    if (goes(packets[i]->sourceCapsRef)) packets[i]->sourceCapsRef = nullptr;
  const size_t n = packets.size() - from;
  packets.erase(packets.begin() + static_cast<ptrdiff_t>(from), packets.end());
  // A view holding rows of them empties and reads the list again, as after a trim.
  packetsRemoved = true;
  ++packetsRevision;
  return n;
}

void CCaptureStore::Trim(const CCCPacket** outsideRef) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  Settle();
  // Each auto-remove flag governs its own list.
  const size_t maxPackets = static_cast<size_t>(std::max(limits.maxPackets, 0));
  if (limits.autoRemovePackets) {
    if (static_cast<double>(packets.size()) > limits.maxPackets * 1.1) {
      size_t n = packets.size() - maxPackets;
      ForgetRefsTo(n, outsideRef);
      for (size_t i = 0; i < n; ++i) packetBytes -= PacketBytes(*packets[i]);
      packets.erase(packets.begin(), packets.begin() + static_cast<ptrdiff_t>(n));
      packetsRemoved = true;
      ++packetsRevision;
    }
  } else if (packets.size() > maxPackets) {
    packetsFull = true;
  }
  const size_t maxSamples = static_cast<size_t>(std::max(limits.maxSamples, 0));
  if (limits.autoRemoveSamples) {
    if (static_cast<double>(samples.size()) > limits.maxSamples * 1.1) {
      size_t n = samples.size() - maxSamples;
      samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(n));
    }
  } else if (samples.size() > maxSamples) {
    samplesFull = true;
  }
}

CCCPacket* CCaptureStore::PacketAt(int64_t index) const {
  if (index < 0 || index >= PacketCount()) return nullptr;
  Settle();
  return packets[static_cast<size_t>(index)].get();
}

const CVbusInfo* CCaptureStore::SampleAt(int64_t index) const {
  if (index < 0 || index >= SampleCount()) return nullptr;
  return &samples[static_cast<size_t>(index)];
}

CCCPacket* CCaptureStore::PacketAtTime(int64_t t, int64_t* outIndex) const {
  Settle();
  auto it = std::upper_bound(
      packets.begin(), packets.end(), t,
      [this](int64_t v, const std::unique_ptr<CCCPacket>& p) { return v < DisplayTime(p->time); });
  if (it == packets.begin()) return nullptr;
  --it;
  if (outIndex) *outIndex = it - packets.begin();
  return it->get();
}

const CVbusInfo* CCaptureStore::SampleAtTime(int64_t t, int64_t* outIndex) const {
  auto it = std::upper_bound(samples.begin(), samples.end(), t,
                             [this](int64_t v, const CVbusInfo& s) { return v < DisplayTime(s.time); });
  if (it == samples.begin()) return nullptr;
  --it;
  if (outIndex) *outIndex = it - samples.begin();
  return &*it;
}

const CVbusInfo* CCaptureStore::SampleAtOrBefore(uint64_t t) const {
  auto it = std::upper_bound(samples.begin(), samples.end(), t,
                             [](uint64_t v, const CVbusInfo& s) { return v < s.time; });
  return it == samples.begin() ? nullptr : &*(it - 1);
}

namespace {

int64_t Lerp(int64_t a, int64_t b, int64_t t0, int64_t t1, int64_t t) {
  if (t1 == t0) return a;
  float frac = static_cast<float>(t - t0) / static_cast<float>(t1 - t0);
  return a + static_cast<int64_t>(static_cast<float>(b - a) * frac);
}

}  // namespace

bool CCaptureStore::Energy(int64_t t1, int64_t t2, float& forwardMj, float& reverseMj) const {
  int64_t idx = 0;
  const CVbusInfo* start = SampleAtTime(t1, &idx);
  forwardMj = reverseMj = 0.0f;
  if (!start) return false;
  int64_t i0 = start->vbusMa;
  int64_t p0 = static_cast<int64_t>(start->vbusMa) * start->vbusMv;
  int64_t pt = DisplayTime(start->time);
  if (const CVbusInfo* next = SampleAt(idx + 1)) {
    int64_t nt = DisplayTime(next->time);
    i0 = Lerp(i0, next->vbusMa, pt, nt, t1);
    p0 = Lerp(p0, static_cast<int64_t>(next->vbusMa) * next->vbusMv, pt, nt, t1);
    pt = t1;
  }
  int64_t fwdCharge = 0, fwdEnergy = 0, revCharge = 0, revEnergy = 0;
  for (int64_t k = idx + 1; k < SampleCount(); ++k) {
    const CVbusInfo& s = samples[static_cast<size_t>(k)];
    int64_t i = s.vbusMa;
    int64_t p = static_cast<int64_t>(s.vbusMa) * s.vbusMv;
    int64_t st = DisplayTime(s.time);
    if (st > t2) {
      i = Lerp(i0, i, pt, st, t2);
      p = Lerp(p0, p, pt, st, t2);
      st = t2;
    }
    const int64_t dt = st - pt;
    if (i0 >= 0 && i >= 0) {
      fwdCharge += (i0 + i) * dt / 2;
      fwdEnergy += (p0 + p) * dt / 2;
    } else if (i0 <= 0 && i <= 0) {
      revCharge += (std::llabs(i0) + std::llabs(i)) * dt / 2;
      revEnergy += (std::llabs(p0) + std::llabs(p)) * dt / 2;
    } else {
      // The current changes sign: a triangle on each side of the zero crossing.
      const int64_t span = std::llabs(i0 - i);
      const int64_t dt0 = dt * std::llabs(i0) / span;
      const int64_t dt1 = dt * std::llabs(i) / span;
      const bool startPositive = i0 > 0;
      const int64_t posI = startPositive ? i0 : i, posP = startPositive ? p0 : p,
                    posDt = startPositive ? dt0 : dt1;
      const int64_t negI = startPositive ? i : i0, negP = startPositive ? p : p0,
                    negDt = startPositive ? dt1 : dt0;
      fwdCharge += posI * posDt / 2;
      fwdEnergy += posP * posDt / 2;
      revCharge += std::llabs(negI) * negDt / 2;
      revEnergy += std::llabs(negP) * negDt / 2;
    }
    i0 = i;
    p0 = p;
    pt = st;
    if (st >= t2) break;
  }
  (void)fwdCharge;
  (void)revCharge;
  forwardMj = static_cast<float>(fwdEnergy) / 1e9f;
  reverseMj = static_cast<float>(revEnergy) / 1e9f;
  return true;
}

int64_t CCaptureStore::SetTimeOrigin(int64_t t, bool relative) {
  const uint64_t old = timeOrigin;
  timeOrigin = relative ? old + static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
  return static_cast<int64_t>(timeOrigin - old);
}

namespace qv {

std::string VbusVoltageText(const CVbusInfo& s) {
  return Format("%2.2f", static_cast<float>(s.vbusMv) / 1000.0f);
}

// Currents are negated as integers, so a zero current reads "0.000" either way, as in the message list.
std::string VbusCurrentText(const CVbusInfo& s, bool negate) {
  const int ma = negate ? -s.vbusMa : s.vbusMa;
  return Format("%1.3f", static_cast<float>(ma) / 1000.0f);
}

std::string VbusPowerText(const CVbusInfo& s, bool negate) {
  const int ma = negate ? -s.vbusMa : s.vbusMa;
  return Format("%.3f", static_cast<float>(ma) * static_cast<float>(s.vbusMv) / 1000.0f / 1000.0f);
}

std::string CcVoltageText(const CVbusInfo& s, int line) {
  return Format("%1.2f", static_cast<float>(line == 0 ? s.cc1Mv : s.cc2Mv) / 1000.0f);
}

std::string CcCurrentText(const CVbusInfo& s, int line, bool negate) {
  int ma = line == 0 ? s.cc1Ma : s.cc2Ma;
  if (negate) ma = -ma;
  return Format("%1.3f", static_cast<float>(ma) / 1000.0f);
}

}  // namespace qv
