// quorvane-cli capture: a live capture without a window. The connection check, Run, the once-a-second
// tick and Stop are the session controller the window drives; the status line goes to stderr each second.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "core/capture/record_names.h"
#include "core/device/capture_control.h"
#include "core/device/sim_probe_link.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"
#ifdef QV_HAVE_USB
#include "usb/usb_probe_link.h"
#include "usb/usb_transport.h"
#endif

namespace qv::cli {

namespace {

// Set only by the signal handler and read by Rest and the capture loop; volatile sig_atomic_t is
// the type a handler may write.
volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

constexpr char kUsage[] =
    "capture -o FILE.plc [--simulate [SCENARIO]] [--seconds N] [--max-mb N] [--multi] [--usb-ids "
    "VID:PID,...] [--force]";

void Say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

struct Options {
  std::string output;
  bool simulate = false;
  std::string scenario = "live";
  long long seconds = 0;  // 0: until interrupted
  long long maxMb = 100;
  bool multi = false;
  std::string usbIds;
  bool force = false;
};

// Returns 0 when `o` is filled, -1 after --help, or otherwise the exit code after an error line.
int ParseOptions(const Args& args, Options& o) {
  CCommandOptions c("capture", kUsage,
                    "A live capture without a window, into FILE.plc, until interrupted or the time is up.");
  c.Add()("o", "the record file (its folder must exist)", Text(), "FILE.plc")(
      "simulate", "capture from the simulated probe; a scenario may follow (default live)")(
      "seconds", "stop after N seconds", Text(), "N")("max-mb", "the largest record file in MB (default 100)",
                                                      Text(), "N")(
      "multi", "go on in the next record file when one is full")(
      "usb-ids", "the probes to look for besides the usual one", Text(), "VID:PID,...")(
      "force", "replace record files of the same names");
  // The same wording is reused below for values that are present but bad, so a missing value and a
  // bad value give the same line. --usb-ids is the only remaining option that takes a value.
  c.missingValue = [](const std::string& option) {
    if (option == "-o") return std::string("-o needs a file name");
    if (option == "--seconds") return std::string("--seconds needs a count of 1 or more");
    if (option == "--max-mb") return std::string("--max-mb needs a size from 1 to 9999");
    return option + " needs a VID:PID list";
  };
  c.unknownOption = [](const std::string& arg) { return "capture: unknown argument '" + arg + "'"; };
  // Parse reports help as 0; that is turned into -1 so that the caller can tell it apart from a
  // successful parse.
  if (int rc = 1; !c.Parse(args, rc)) return rc == 0 ? -1 : rc;
  if (c.Has("o")) o.output = c.Value("o");
  o.simulate = c.Has("simulate");
  if (c.Has("seconds") && (!ParseInt64(c.Value("seconds"), o.seconds) || o.seconds < 1))
    return UsageError(c.missingValue("--seconds"));
  // The accepted size is kept within AppSettings' bounds, the same bounds the window's setting
  // uses.
  if (c.Has("max-mb") && (!ParseInt64(c.Value("max-mb"), o.maxMb) || o.maxMb < AppSettings::kMinFileSizeMB ||
                          o.maxMb > AppSettings::kMaxFileSizeMB))
    return UsageError(c.missingValue("--max-mb"));
  o.multi = c.Has("multi");
  if (c.Has("usb-ids")) o.usbIds = c.Value("usb-ids");
  o.force = c.Has("force");
  // The scenario is the one argument that is not an option, and only after --simulate.
  const std::vector<std::string>& rest = c.Positional();
  // For example, `--simulate a b` reports "b", and `x` without --simulate reports "x".
  if (!rest.empty() && (!o.simulate || rest.size() > 1))
    return UsageError("capture: unknown argument '" + rest[o.simulate ? 1 : 0] + "'");
  if (!rest.empty()) o.scenario = rest[0];
  // Checked last, so argument errors are reported before the missing -o.
  if (o.output.empty()) return UsageError(std::string("usage: quorvane-cli ") + kUsage);
  return 0;
}

// The session's view here is the command's own output, written from the tick's report; the session opens
// no file, so nothing is ever posted.
class CCaptureView final : public SessionListener {
 public:
  // Runs each task at once on the calling thread.
  void Post(std::function<void()> task) override { task(); }
};

// Sleeps up to `ms`, returning early when the capture has ended or the user interrupted.
void Rest(const CCaptureControl& ctl, int ms) {
  // Polls every 20 ms, so an interrupt or the end of the capture is noticed within about 20 ms
  // instead of after the full wait.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end && !interrupted) {
    if (ctl.thread.stoppedNotice.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int RunCapture(const Args& args) {
  Options o;
  if (int rc = ParseOptions(args, o); rc != 0) return rc < 0 ? 0 : rc;  // -1: the help was asked for

  std::filesystem::path out(o.output);
  // A bare name such as "cap.plc" has no parent path, so the current folder is used.
  std::string folder = out.has_parent_path() ? out.parent_path().string() : ".";
  std::string base = out.filename().string();
  // The extension in any case, kept as given: NAME.PLC stays NAME.PLC (and NAME_0002.PLC follows it).
  std::string extension = kRecordExtension;
  // For example, "run.PLC" gives base "run" and extension ".PLC". A name of four characters or
  // fewer is never stripped, so the base cannot become empty.
  if (base.size() > 4 && HasRecordExtension(base)) {
    extension = base.substr(base.size() - 4);
    base.resize(base.size() - 4);
  }
  std::error_code ec;
  // The error_code form does not throw; a folder that cannot be checked counts as missing.
  if (!std::filesystem::is_directory(folder, ec))
    return IoError("the folder '" + folder + "' does not exist");

  std::unique_ptr<ProbeLink> link;
  if (o.simulate) {
    SimProbeOptions so;
    so.scenario = o.scenario;
    auto sim = std::make_unique<CSimProbeLink>(so);
    if (!sim->Valid()) {
      std::string names;
      // The known scenario names are joined with ", " for the error line.
      for (const auto& n : sim::ScenarioNames()) names += (names.empty() ? "" : ", ") + n;
      return UsageError("unknown scenario '" + o.scenario + "' (scenarios: " + names + ")");
    }
    link = std::move(sim);
  } else {
#ifdef QV_HAVE_USB
    auto transport = usb::MakeLibusbTransport();
    if (!transport) return IoError("the USB library could not be started; no probe can be found");
    link = std::make_unique<CUsbProbeLink>(std::move(transport), o.usbIds);
#else
    return IoError("this build has no USB support; use --simulate");
#endif
  }

  AppSettings settings;
  settings.recordFileFolder = folder;
  settings.recordMaxFileSizeMB = static_cast<int32_t>(o.maxMb);
  settings.recordMultiCaptureFile = o.multi;
  CaptureConfig config = CaptureConfigFromSettings(settings, base);
  config.record.extension = extension;
  config.record.replaceExisting = o.force;  // and without --force a file that appears meanwhile stays too
  // Before the probe is looked for: every file this capture may write, the numbered ones with --multi.
  CRecordWriter names;
  std::string note = names.Configure(config.record);
  if (!note.empty()) Say("quorvane-cli: " + note);
  for (const ExistingRecordFile& file : names.ExistingRecordFiles()) {
    if (file.index < 1) continue;  // the numbering starts at 1: "name_0000" is never written
    const std::string& path = file.path;
    // Without --force, the first existing numbered file stops the command before any probe is
    // looked for. With --force, each existing file must be a regular file.
    if (!o.force) return IoError("'" + path + "' exists; --force replaces it");
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, ec)))
      return IoError("'" + path + "' is not a regular file; it cannot be replaced");
  }
  CCaptureView view;
  CSessionController session(settings, view);
  session.backgroundOpenBytes = -1;
  session.AttachProbe(std::move(link));
  CCaptureControl& ctl = *session.Capture();
  ctl.SetConfig(config);

  // The first tick runs the connection check; the connection state is read right after it.
  session.Tick();
  TickReport r = session.LastTickReport();
  if (!ctl.IsConnected()) {
    if (ctl.connection.FirmwareRefused())
      return IoError("the probe's firmware " + ctl.connection.Identity().firmwareText +
                     " is too old (1.01 or later is needed)");
    return IoError(o.simulate ? "the simulated probe did not connect"
                              : "no Quorvane probe found (is it plugged in, and may this user open it?)");
  }
  Say(r.statusText);
  Say("Probe " + ctl.connection.DevicePath() + ", firmware " + ctl.connection.Identity().firmwareText +
      ", serial " + ctl.connection.Identity().serialText);

  std::string error;
  if (!session.RunAsConfigured(error)) {
    std::string why = ctl.writer.LastError();
    return IoError(error + (why.empty() ? "" : " (" + why + ")"));
  }
  // Handlers are installed only once the capture runs, and the previous ones are restored after
  // the loop. Before this point, an interrupt acts as it normally would.
  auto oldInt = std::signal(SIGINT, OnInterrupt);
  auto oldTerm = std::signal(SIGTERM, OnInterrupt);
  auto start = std::chrono::steady_clock::now();
  // Starts at the first file number; any change of fileIndex announces the new file, which happens
  // with --multi.
  int32_t lastIndex = 1;
  std::string failure;
  for (;;) {
    Rest(ctl, 1000);
    bool timeUp =
        o.seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(o.seconds);
    // Stop is requested only while capturing. The loop then waits until capturing drops, so the
    // tick below already sees the capture as stopped.
    if ((timeUp || interrupted) && ctl.thread.capturing.load()) {
      session.Stop();
      while (ctl.thread.capturing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Sampled before the tick. The loop ends only when the capture was already off before this
    // tick, is still off after it, and no stoppedWithData is pending, so at least one tick after
    // the stop reports the final status and messages.
    bool wasCapturing = ctl.thread.capturing.load();
    session.Tick();
    r = session.LastTickReport();
    if (!r.statusText.empty()) Say(r.statusText);
    if (!r.message.empty()) Say(r.message);
    // Keeps the last failure reported by any tick.
    if (!r.failure.empty()) failure = r.failure;
    int32_t index = ctl.writer.fileIndex.load();
    if (index != lastIndex) {
      Say("Recording into " + ctl.writer.RecordFilePath(index));
      lastIndex = index;
    }
    if (!wasCapturing && !ctl.thread.capturing.load() && !ctl.thread.stoppedWithData.load()) break;
  }
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  // The capture is closed before the files are checked, so their sizes are read after the writer
  // has finished.
  session.CloseCapture();

  bool wrote = false;
  // Every number up to the last one seen is checked; a file that does not exist, such as an empty
  // one that was removed, is skipped.
  for (int32_t i = 1; i <= lastIndex; ++i) {
    std::string path = ctl.writer.RecordFilePath(i);
    if (std::filesystem::exists(path, ec)) {
      Say("Wrote " + path + " (" + std::to_string(std::filesystem::file_size(path, ec)) + " bytes)");
      wrote = true;
    }
  }
  // A capture that ended before its first frame removes its empty file.
  if (!wrote && failure.empty()) Say("quorvane-cli: no frame arrived, so no record file was kept");
  // A failure gives an error exit even when files were written and listed above.
  if (!failure.empty()) return IoError("the capture stopped: " + failure);
  return 0;
}

// A namespace-scope object, built during static initialisation, that registers the command under
// its name.
const Registration kCapture{"capture", kUsage, &RunCapture};

}  // namespace

}  // namespace qv::cli
