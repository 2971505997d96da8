/*
 * Tests the capture thread and its control against a fake probe link. ComputeReadouts must turn
 * sample frames into uncalibrated and calibrated readouts and a 64-bit clock, report VBUS presence
 * changes, and take its calibration from the settings. Whole runs go through CCaptureControl in a
 * temp folder for each test: the test pushes 16 KiB chunks of frames to the link, then polls until
 * the thread reports its stop and checks the record file header. The runs cover a stop with no
 * data, the size limit, a close, an unplug and a full disk.
 */
#include "core/device/capture_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/capture/pl_doc.h"
#include "core/device/capture_control.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"
#include "tests/core/device/fake_probe_link.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// Polls pred every 2 ms and returns false once ms milliseconds have passed, so a thread that never
// gets there fails the assertion instead of hanging the test.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The whole file as bytes, or none when it cannot be opened.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CaptureReadouts, SampleFramesGiveCalibratedReadoutsAndAClock) {
  CFakeProbeLink link;
  CProbeConnection conn(link);
  CRecordWriter writer;
  CCaptureThread t(conn, writer);
  CalibrationRatios cal;
  // Ratios are per million: 500000 halves VBUS volts, so 5004 reads 2502.
  cal.ratio[kVbusMv] = 500000;
  cal.ratio[kCc1Ma] = 2000000;
  t.SetCalibration(cal);

  // A count field of 15 still yields three samples; the last one is what the readouts show.
  auto f = SampleFrame({{0xFFFFFF00u, 5000, 0, 1700, 1598},
                        {0xFFFFFFF0u, 5002, 3, 1700, -1598},
                        {0x00000100u, 5004, 1598, 1650, 2, 120, -3}},
                       15);
  std::vector<uint8_t> bytes(64, 0);
  // A 64-byte block led by the word 0xFFF0 comes first; the readouts must skip it and read the
  // sample frame behind it.
  WriteU16(bytes.data(), 0xFFF0);  // a tag block is no sample frame
  bytes[2] = 1;
  bytes.insert(bytes.end(), f.begin(), f.end());
  t.ComputeReadouts(bytes.data(), bytes.size());

  EXPECT_EQ(t.uncalibrated[kVbusMv], 5004);
  EXPECT_EQ(t.uncalibrated[kVbusMa], 1500);
  EXPECT_EQ(t.uncalibrated[kCc1Mv], 1650);
  EXPECT_EQ(t.uncalibrated[kCc1Ma], 0);  // dead band
  EXPECT_EQ(t.uncalibrated[kCc2Mv], 120);
  EXPECT_EQ(t.uncalibrated[kCc2Ma], -2);
  EXPECT_EQ(t.calibrated[kVbusMv], 2502);
  EXPECT_EQ(t.calibrated[kVbusMa], 1500);
  EXPECT_EQ(t.firstSampleTime, 0xFFFFFF00u);
  // The times run 0xFFFFFF00, 0xFFFFFFF0, 0x100, and the drop to 0x100 counts as one wrap, adding
  // 2^32.
  EXPECT_EQ(t.currentTime, 0x100000100ull);  // the 32-bit time wrapped once
  // Only the clock's start is reset and the wrap count stays, so the first sample 0xFFFFFF00 after
  // 0x100000100 reads as 0x1FFFFFF00.
  t.ResetLiveClock();
  t.ComputeReadouts(f.data(), f.size());
  EXPECT_EQ(t.firstSampleTime, 0x1FFFFFF00ull);  // a new file starts its clock at its first sample

  // A ratio of 1000000 leaves a value unchanged, negative ones included, and 1500000 scales 1000
  // to 1500.
  EXPECT_EQ(Calibrate(65535, 1000000), 65535);
  EXPECT_EQ(Calibrate(-1500, 1000000), -1500);
  EXPECT_EQ(Calibrate(1000, 1500000), 1500);
}

TEST(CaptureReadouts, SettingsFillTheCaptureConfig) {
  AppSettings s;
  // Distinct ratios show where each setting lands; a negative sampling interval comes out as 0,
  // and the size limit as 100 MB.
  s.calVbusVolRatio = 1;
  s.calCC1VolRatio = 2;
  s.calCC2VolRatio = 3;
  s.calVbusCurrRatio = 4;
  s.calCC1CurrRatio = 5;
  s.calCC2CurrRatio = 6;
  s.recordVbusSamplingIntervalMS = -5;
  s.externalRecordFolder = "/ext";
  CaptureConfig c = CaptureConfigFromSettings(s, "Base", "Name");
  EXPECT_EQ(c.calibration.ratio, (std::array<int32_t, 6>{1, 4, 2, 3, 5, 6}));  // in readout order
  EXPECT_EQ(c.sampleIntervalMs, 0u);
  EXPECT_EQ(c.record.baseName, "Base");
  EXPECT_EQ(c.record.externalName, "Name");
  EXPECT_EQ(c.record.externalFolder, "/ext");
  EXPECT_EQ(c.record.maxFileSizeMB, 100);
}

TEST(CaptureReadouts, VbusPresenceChangesAreReportedOnce) {
  CFakeProbeLink link;
  CProbeConnection conn(link);
  CRecordWriter writer;
  CCaptureThread t(conn, writer);
  std::vector<std::pair<bool, int>> events;
  t.onVbusChanged = [&](bool present, int32_t vbus, int32_t, int32_t) { events.emplace_back(present, vbus); };
  uint32_t time = 0;
  // 900 mV gives no event, since the first event is a present one. 5000 reports present once and
  // its repeats nothing, 999 reports absent, and 1000 reports present again.
  for (uint16_t mv : {900, 5000, 5000, 5000, 999, 999, 1000}) {
    auto f = SampleFrame({{time += 10000, mv}});
    t.ComputeReadouts(f.data(), f.size());
  }
  EXPECT_EQ(events, (std::vector<std::pair<bool, int>>{{true, 5000}, {false, 999}, {true, 1000}}));
}

// A record file that takes `budget` bytes and then refuses, as a full disk does.
class CFullDiskIo final : public RecordFileIo {
 public:
  // Passes every call to the stdio record file, but Append writes at most budget bytes in total; a
  // short write sets the full-disk error, and later appends write nothing.
  explicit CFullDiskIo(uint64_t budget) : inner(MakeStdioRecordFileIo()), budget(budget) {}
  bool Create(const std::string& path, std::string& error) override { return inner->Create(path, error); }
  size_t Append(const void* data, size_t size, std::string& error) override {
    size_t take = static_cast<size_t>(std::min<uint64_t>(size, budget - used));
    size_t n = inner->Append(data, take, error);
    used += n;
    if (n < size) error = "No space left on device";
    return n;
  }
  bool Finish(const uint8_t* header, uint64_t length, std::string& error) override {
    return inner->Finish(header, length, error);
  }
  bool IsOpen() const override { return inner->IsOpen(); }

 private:
  std::unique_ptr<RecordFileIo> inner;
  uint64_t budget;
  uint64_t used = 0;
};

class CaptureRun : public ::testing::Test {
 protected:
  void SetUp() override { Init(nullptr); }
  // Can run a second time with another file io: the old control is destroyed before the new one is
  // made on the same link and document. The short idle wait and read timeout keep stops quick, and
  // the 1 MB limit is small enough for a test to reach.
  void Init(std::unique_ptr<RecordFileIo> io) {
    dir = fs::temp_directory_path() / ("qv-capture-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ctl.reset();
    ctl = std::make_unique<CCaptureControl>(link, doc, std::move(io));
    ctl->thread.idleWaitMs = 20;
    ctl->connection.readTimeoutMs = 5;
    CaptureConfig cfg;
    cfg.record.folder = dir.string();
    cfg.record.baseName = "PDCapture";
    cfg.record.maxFileSizeMB = 1;
    ctl->SetConfig(cfg);
    ctl->Start();
    ASSERT_TRUE(ctl->Tick().connectionChanged);
    ASSERT_TRUE(ctl->IsConnected());
  }
  void TearDown() override {
    ctl.reset();
    fs::remove_all(dir);
  }
  // `count` 16 KiB chunks of sample frames (three samples each), times running on.
  void PushChunks(int count) {
    // Each chunk is 256 frames of 64 bytes, 16384 bytes in all, with sample times 10 apart that
    // carry on across chunks in time.
    for (int c = 0; c < count; ++c) {
      std::vector<uint8_t> chunk;
      for (int i = 0; i < 256; ++i) {
        auto f = SampleFrame({{time += 10, 5000}, {time += 10, 5000}, {time += 10, 5000}});
        chunk.insert(chunk.end(), f.begin(), f.end());
      }
      link.Push(std::move(chunk));
    }
  }
  // Stopped and told: the thread clears `capturing` a moment before it posts the stop notice.
  bool Stopped() {
    return WaitFor([&] { return !ctl->thread.capturing.load() && ctl->thread.stoppedNotice.load(); });
  }
  uint64_t HeaderByteCount(const fs::path& p) {
    auto b = ReadAll(p);
    // All ones means the header is not finished: the file is shorter than 64 bytes, or bytes 2 and
    // 24 are not 1 and 4. Otherwise the count is the word at 26 plus the word at 30 shifted up 32
    // bits.
    if (b.size() < 64 || b[2] != 1 || b[24] != 4) return ~uint64_t{0};  // not finished
    return ReadU32(&b[26]) | (uint64_t{ReadU32(&b[30])} << 32);
  }

  fs::path dir;
  CFakeProbeLink link;
  CPLDoc doc;
  std::unique_ptr<CCaptureControl> ctl;
  uint32_t time = 0;
};

TEST_F(CaptureRun, StopRightAfterRunLeavesNoData) {
  std::string error;
  ASSERT_TRUE(ctl->Run(error)) << error;
  ctl->Stop();
  ASSERT_TRUE(Stopped());
  EXPECT_FALSE(ctl->thread.stoppedWithData);
  // Not one frame: the file is removed rather than left holding only its header block.
  EXPECT_FALSE(fs::exists(dir / "PDCapture.plc"));
  TickReport r = ctl->Tick();
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.failure.empty());
  EXPECT_EQ(r.statusText, "Connected.  (Push \"Run\" button to start capturing.)");

  // Clear during a capture stops it and asks for the next Run, even when nothing was recorded.
  ASSERT_TRUE(ctl->Run(error)) << error;
  ctl->Clear();
  ASSERT_TRUE(Stopped());
  // The run request is reported once, so the second tick returns false.
  EXPECT_TRUE(ctl->Tick().runRequested);
  EXPECT_FALSE(ctl->Tick().runRequested);
}

TEST_F(CaptureRun, SizeLimitStopsAfterTheFirstWriteBeyondIt) {
  std::string error;
  ASSERT_TRUE(ctl->Run(error)) << error;
  // 70 chunks are more than the limit needs, so the stop comes from the limit and not from the
  // data running out.
  PushChunks(70);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(ctl->thread.LastStopCause(), StopCause::kFileLimit);
  EXPECT_TRUE(ctl->thread.stoppedWithData);
  // 61 chunks end at 999,488 bytes; the 62nd takes the file beyond 1,000,000.
  EXPECT_EQ(fs::file_size(dir / "PDCapture.plc"), 64u + 62 * 16384);
  EXPECT_EQ(HeaderByteCount(dir / "PDCapture.plc"), 62u * 16384);
  ctl->Tick();  // final decode
  // 62 chunks of 256 frames with 3 samples each make 47,616 samples.
  EXPECT_EQ(doc.store.SampleCount(), 62 * 256 * 3);
}

TEST_F(CaptureRun, ClosingDuringACaptureFinishesTheFile) {
  std::string error;
  ASSERT_TRUE(ctl->Run(error)) << error;
  PushChunks(3);
  // Waiting until all three chunks are written makes the header's count exact when Close finishes
  // the file.
  ASSERT_TRUE(WaitFor([&] { return ctl->writer.captureBytes.load() == 3 * 16384; }));
  ctl->Close();
  EXPECT_FALSE(ctl->thread.threadRunning);
  EXPECT_EQ(HeaderByteCount(dir / "PDCapture.plc"), 3u * 16384);
}

TEST_F(CaptureRun, UnplugStopsWithinTwoChecksAndLeavesAFinishedFile) {
  std::string error;
  ASSERT_TRUE(ctl->Run(error)) << error;
  PushChunks(2);
  // The unplug comes only after the link is drained and both chunks are on disk, so the file's
  // count is known.
  ASSERT_TRUE(WaitFor([&] { return link.Pending() == 0 && ctl->writer.captureBytes.load() == 2 * 16384; }));
  link.SetPlugged(0, false);
  int ticks = 0;
  // At most two ticks, 100 ms apart, may pass before the unplug is noticed.
  while (ctl->thread.capturing && ticks < 2) {
    ctl->Tick();
    ++ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(ctl->thread.capturing);
  EXPECT_FALSE(ctl->IsConnected());
  EXPECT_EQ(HeaderByteCount(dir / "PDCapture.plc"), 2u * 16384);
  ctl->Tick();
  EXPECT_EQ(doc.store.SampleCount(), 2 * 256 * 3);
}

TEST_F(CaptureRun, WriteFailureStopsTheCaptureWithItsReason) {
  // The budget is 64 bytes plus two chunks plus 1000 bytes.
  Init(std::make_unique<CFullDiskIo>(64 + 2 * 16384 + 1000));
  std::string error;
  ASSERT_TRUE(ctl->Run(error)) << error;
  PushChunks(4);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(ctl->thread.LastStopCause(), StopCause::kWriteFailed);
  TickReport r = ctl->Tick();
  EXPECT_NE(r.failure.find("No space left on device"), std::string::npos) << r.failure;
  EXPECT_EQ(r.statusText.find("Capturing"), std::string::npos);

  // What reached the disk is a finished record file of whole frames.
  fs::path file = dir / "PDCapture.plc";
  // Of the 1000 bytes past two chunks, only whole 64-byte frames stay: 15 of them, 960 bytes.
  uint64_t kept = 2 * 16384 + 960;
  EXPECT_EQ(HeaderByteCount(file), kept);
  EXPECT_EQ(fs::file_size(file), 64 + kept);
  CPLDoc reread;
  ASSERT_TRUE(reread.OpenDocument(file.string()));
  // 527 kept frames of three samples each give 1581 samples.
  EXPECT_EQ(reread.store.SampleCount(), static_cast<int64_t>(kept / 64 * 3));
}

TEST_F(CaptureRun, ADecodeStopOutsideACaptureIsNotToldAsARecordingOne) {
  // A file opened while the probe is connected but idle stops at the memory limit: the open tells it, the
  // capture's tick must not say that recording goes on.
  const std::string path = (dir / "dense.plc").string();
  // A 1 MiB stress record opened under a 256 KiB memory budget stops decoding early, and the
  // open's notice reports that stop.
  qv::sim::RecordLimits recordLimits;
  recordLimits.maxBytes = 1 << 20;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, "stress", 5, recordLimits, result, error)) << error;
  qv::StoreLimits limits = doc.store.Limits();
  limits.memoryBudget = 256 << 10;
  doc.store.RefreshLimits(limits);
  ASSERT_TRUE(doc.OpenDocument(path));
  ASSERT_TRUE(doc.openNotice.Stopped());
  // Neither of two ticks may report the open's stop as the capture's.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ctl->Tick().decodeStop, "");
}

}  // namespace
