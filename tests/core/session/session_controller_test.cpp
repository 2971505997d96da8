// The session controller without a window: opening (in place, on the worker, refused), the save prompt,
// closing, the live capture from the simulated probe with the record-name choice, the tick's status line,
// and the requests of other programs.
#include "core/session/session_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/device/capture_control.h"
#include "core/device/capture_status_text.h"
#include "core/device/sim_probe_link.h"
#include "core/session/session_remote.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"

namespace fs = std::filesystem;
using qv::SessionAnswer;
using qv::SessionListener;
using qv::SessionQuestion;

namespace {

// A view of plain values: it keeps what it was told and answers from its fields.
class CRecordingListener : public SessionListener {
 public:
  // Flags are ORed together, so tests set changes to 0 before the step they watch and then test
  // single bits.
  void Changed(unsigned c) override { changes |= c; }
  void ShowStatus(const std::string& text) override { status = text; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void Opened(const std::string& path, bool ok) override { opened.emplace_back(path, ok); }
  void OpenRefused(const std::string& path) override { refused.push_back(path); }
  // Every question is kept, and the preset answer is returned. The answer starts as kCancel, so a
  // test that sets no answer declines any prompt.
  SessionAnswer Ask(const SessionQuestion& q) override {
    questions.push_back(q);
    return answer;
  }
  // The suggested path is ignored. An empty savePath stands for a cancelled dialog, which
  // SaveAsTakesTheChosenPath relies on.
  std::string ChooseSavePath(const std::string&) override { return savePath; }
  bool EditRecordFileSettings() override {
    ++recordDialogs;
    return recordDialogAnswer;
  }
  // The argument is ignored. The default "PDCapture" is why the run tests expect PDCapture.plc in
  // the record folder.
  std::string TakeRecordName(bool) override { return recordName; }
  void DriverPromptDue() override { ++driverPrompts; }
  bool DialogOpen() const override { return dialogOpen; }
  // Always succeeds with an empty reason; exports counts the calls.
  bool StartAutomaticExport(std::string& reason) override {
    reason.clear();
    ++exports;
    return true;
  }
  void EndAutomaticExport() override { ++exportEnds; }
  // Post may be called from the worker thread, so it appends under postMutex. Tasks run only when
  // the test calls RunPosted, which plays the controller thread's loop.
  void Post(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(postMutex);
    posted.push_back(std::move(task));
  }
  void ConnStateChanged(const qv::ConnStateChange&) override {}
  void CloseDue() override { ++closeDue; }

  // Runs the posted tasks once one has come (the worker's end), or gives up after a few seconds.
  bool RunPosted() {
    // The deadline is twenty seconds from the call, polled every 5 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> lock(postMutex);
        // Tasks are swapped out under the lock and run after it is released. A task that posts
        // again therefore does not block on the non-recursive postMutex, and its new task waits
        // for the next call.
        tasks.swap(posted);
      }
      if (!tasks.empty()) {
        for (auto& t : tasks) t();
        // The call returns after the first non-empty batch, so anything posted later stays queued.
        return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  unsigned changes = 0;
  std::string status;
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, bool>> opened;
  std::vector<std::string> refused;
  std::vector<SessionQuestion> questions;
  // kCancel by default: prompts are declined unless a test sets another answer.
  SessionAnswer answer = SessionAnswer::kCancel;
  std::string savePath;
  int recordDialogs = 0;
  bool recordDialogAnswer = true;
  std::string recordName = "PDCapture";
  int driverPrompts = 0;
  // Returned by DialogOpen; true holds the driver prompt back while another box is shown.
  bool dialogOpen = false;
  int exports = 0;
  int exportEnds = 0;
  int closeDue = 0;

 private:
  std::mutex postMutex;
  std::deque<std::function<void()>> posted;
};

class SessionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the path of the folder it
    // created.
    char pattern[] = "/tmp/qv-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    capture = dir + "/negotiate.plc";
    // Every test opens this capture, recorded from the simulated "negotiate" scenario; its file
    // name gives the title "negotiate.plc" that the tests expect.
    qv::sim::CSimSession sim(qv::sim::MakeScenario("negotiate", 7));
    qv::sim::RecordResult result;
    std::string error;
    ASSERT_TRUE(qv::sim::WriteScenarioRecord(capture, sim, {}, result, error)) << error;
    // The controller works on this settings object. Tests change it before Make, and the driver
    // test reads launchDriverInstaller back after the controller has changed it.
    settings.recordFileFolder = dir;
    settings.recordDoNotAskAgain = true;
    settings.recordVbusSamplingIntervalMS = 10;
    settings.launchDriverInstaller = false;
  }
  void TearDown() override {
    // The controller is destroyed before its folder is removed.
    session.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Each call replaces any earlier controller, while view and its recorded lists carry over. Tests
  // that call Make in a loop therefore clear the lists they check.
  CSessionController& Make() {
    session = std::make_unique<CSessionController>(settings, view);
    return *session;
  }

  // Attaches the simulated probe and ticks until it answers.
  bool AttachSimulatedProbe() {
    qv::SimProbeOptions options;
    options.timeScale = 8.0;
    session->AttachProbe(std::make_unique<CSimProbeLink>(options));
    // Up to 200 ticks, 10 ms apart: about two seconds plus the ticks' own time.
    for (int i = 0; i < 200 && !session->IsConnected(); ++i) {
      session->Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return session->IsConnected();
  }

  // Ticks until `done` holds (or a few seconds have passed).
  template <typename Done>
  bool TickUntil(Done done) {
    // At most 400 passes of 25 ms, about ten seconds of sleep.
    for (int i = 0; i < 400; ++i) {
      session->Tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // Makes the document modified the way a user does: a marker moved.
  void Modify() {
    CPLDoc& doc = session->Document();
    // At least two packets are needed so marker A can be put on packet 1.
    ASSERT_GT(doc.store.PacketCount(), 1u);
    doc.SetMarkerA(doc.store.PacketAt(1));
    ASSERT_TRUE(doc.Modified());
  }

  std::string dir;
  std::string capture;
  qv::AppSettings settings;
  CRecordingListener view;
  std::unique_ptr<CSessionController> session;
};

TEST_F(SessionControllerTest, OpensInPlaceAndReportsTheFile) {
  CSessionController& s = Make();
  EXPECT_EQ(s.DocumentTitle(), "Untitled");
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  EXPECT_FALSE(s.IsLoading());
  EXPECT_GT(s.Document().store.PacketCount(), 0u);
  ASSERT_EQ(view.opened.size(), 1u);
  EXPECT_EQ(view.opened[0], std::make_pair(capture, true));
  EXPECT_EQ(s.DocumentTitle(), "negotiate.plc");
  EXPECT_TRUE(view.messages.empty());
}

// A refused file is turned away before anything is closed: the open capture stays, in place or on the
// worker, and a modified document is not even offered for saving.
TEST_F(SessionControllerTest, RefusedOpenSaysWhyAndKeepsTheDocument) {
  const std::string junk = dir + "/junk.plc";
  // 4096 bytes of 'x': a file that the open refuses as "Not a record file".
  std::ofstream(junk) << std::string(4096, 'x');
  CSessionController& s = Make();
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  const size_t packets = s.Document().store.PacketCount();
  ASSERT_GT(packets, 0u);
  // This marks the document modified. The empty questions list below then shows that the refusal
  // comes before any save prompt.
  s.Document().NoteMarkersChanged();
  // 8 << 20 is 8 MiB, above the 4 KiB junk file, so it opens in place. A value of 0 sends every
  // file to the worker. Both paths must refuse at once, with IsLoading false.
  for (const int64_t background : {int64_t{8} << 20, int64_t{0}}) {
    view.messages.clear();
    view.refused.clear();
    s.backgroundOpenBytes = background;
    EXPECT_FALSE(s.OpenDocumentFile(junk));
    EXPECT_FALSE(s.IsLoading());
    EXPECT_TRUE(view.questions.empty());
    // opened still holds only the first open: a refused file is reported through OpenRefused, not
    // Opened.
    EXPECT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.refused, std::vector<std::string>{junk});
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind("Cannot open the record file \"" + junk + "\".\nNot a record file", 0),
              0u)
        << view.messages[0];
    EXPECT_EQ(s.Document().documentPath, capture);
    EXPECT_EQ(s.Document().RecordFilePath(), capture);
    EXPECT_EQ(s.Document().store.PacketCount(), packets);
    EXPECT_TRUE(s.Document().Modified());
  }
}

TEST_F(SessionControllerTest, BackgroundOpenEndsOnTheControllersThread) {
  CSessionController& s = Make();
  // A value of 0 sends even this small capture to the worker. The open returns true at once, with
  // IsLoading set and kOpenStarted raised.
  s.backgroundOpenBytes = 0;
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  EXPECT_TRUE(s.IsLoading());
  EXPECT_NE(view.changes & SessionListener::kOpenStarted, 0u);
  // A close asked meanwhile waits for the end of the decode.
  EXPECT_FALSE(s.RequestClose());
  EXPECT_TRUE(view.opened.empty());
  ASSERT_TRUE(view.RunPosted());
  EXPECT_FALSE(s.IsLoading());
  ASSERT_EQ(view.opened.size(), 1u);
  EXPECT_TRUE(view.opened[0].second);
  EXPECT_GT(s.Document().store.PacketCount(), 0u);
  // closeDue of 1 shows the close refused during the decode was raised once the worker's end had
  // run.
  EXPECT_EQ(view.closeDue, 1);
}

// A window's first file starts decoding before its views exist: nothing is reported until the worker's end
// is run on the controller's thread, and then it ends as any background open does, a refused file with the
// message an open from the menu gives. Only a file large enough for the worker starts so, and only in a
// session that holds nothing yet.
TEST_F(SessionControllerTest, FirstFileDecodesBeforeTheViewsExist) {
  const std::string junk = dir + "/junk.plc";
  std::ofstream(junk) << std::string(4096, 'x');
  struct Case {
    const char* name;
    std::string path;
    bool ok;
  };
  for (const Case& c : {Case{"record file", capture, true}, Case{"refused file", junk, false}}) {
    SCOPED_TRACE(c.name);
    CSessionController& s = Make();
    // view is shared by both cases, so its lists are cleared for each fresh controller.
    view.changes = 0;
    view.opened.clear();
    view.messages.clear();
    s.backgroundOpenBytes = 0;
    ASSERT_TRUE(s.StartOpenBeforeViews(c.path));
    EXPECT_TRUE(s.IsLoading());
    // No flag at all: this start reports nothing until the worker's end runs.
    EXPECT_EQ(view.changes, 0u);
    EXPECT_TRUE(view.opened.empty());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(s.OpenDocumentFile(c.path));  // one open at a time
    ASSERT_TRUE(view.RunPosted());
    EXPECT_FALSE(s.IsLoading());
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0], std::make_pair(c.path, c.ok));
    EXPECT_EQ(s.Document().store.PacketCount() > 0, c.ok);
    EXPECT_EQ(s.DocumentTitle(), c.ok ? "negotiate.plc" : "Untitled");
    if (c.ok) {
      EXPECT_TRUE(view.messages.empty());
      continue;
    }
    ASSERT_EQ(view.messages.size(), 1u);
    const std::string shown = view.messages[0];
    view.messages.clear();
    // The refusal through the menu's open must give the very same text.
    EXPECT_FALSE(s.OpenDocumentFile(junk));
    EXPECT_EQ(view.messages, std::vector<std::string>{shown});
  }
  // Left to the ordinary open: below the worker's size, or a session that holds a document already.
  CSessionController& s = Make();
  // backgroundOpenBytes is at its default here, so the small capture stays below the worker's size
  // and nothing loads.
  EXPECT_FALSE(s.StartOpenBeforeViews(capture));
  EXPECT_FALSE(s.IsLoading());
  EXPECT_EQ(s.Document().store.PacketCount(), 0u);
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  s.backgroundOpenBytes = 0;
  // Even with a threshold of 0, a session already holding a document is left to the ordinary open.
  EXPECT_FALSE(s.StartOpenBeforeViews(capture));
  EXPECT_FALSE(s.IsLoading());
}

TEST_F(SessionControllerTest, SavePromptDecidesNewOpenAndClose) {
  struct Case {
    SessionAnswer answer;
    bool proceeds;
  };
  // kCancel keeps the document and its path; kNo and kYes both go on to the new, empty document.
  for (const Case c : {Case{SessionAnswer::kCancel, false}, Case{SessionAnswer::kNo, true},
                       Case{SessionAnswer::kYes, true}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    CSessionController& s = Make();
    ASSERT_TRUE(s.OpenDocumentFile(capture));
    Modify();
    view.questions.clear();
    view.answer = c.answer;
    EXPECT_EQ(s.NewDocument(), c.proceeds);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text, "Save changes to " + capture + "?");
    EXPECT_EQ(s.Document().documentPath.empty(), c.proceeds);
    // A saved document opens again with its marker; a discarded one without.
    if (c.answer != SessionAnswer::kCancel) {
      view.questions.clear();
      ASSERT_TRUE(s.OpenDocumentFile(capture));
      EXPECT_TRUE(view.questions.empty());
      // For both kNo and kYes the reopened file comes up unmodified, and no question is asked.
      EXPECT_FALSE(s.Document().Modified());
    }
  }
  // Closing asks the same question.
  CSessionController& s = Make();
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  Modify();
  view.answer = SessionAnswer::kCancel;
  // kCancel keeps the window open; kNo lets it close without saving.
  EXPECT_FALSE(s.RequestClose());
  view.answer = SessionAnswer::kNo;
  EXPECT_TRUE(s.RequestClose());
}

TEST_F(SessionControllerTest, SaveAsTakesTheChosenPath) {
  CSessionController& s = Make();
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  view.savePath = dir + "/copy.plc";
  view.changes = 0;
  ASSERT_TRUE(s.SaveDocumentAsChosen());
  EXPECT_EQ(s.Document().documentPath, dir + "/copy.plc");
  EXPECT_TRUE(fs::exists(dir + "/copy.plc"));
  // kNamed tells the views that the document's name changed.
  EXPECT_NE(view.changes & SessionListener::kNamed, 0u);
  view.savePath.clear();
  EXPECT_FALSE(s.SaveDocumentAsChosen());  // cancelled
}

TEST_F(SessionControllerTest, TickTellsTheConnectionWithoutAProbe) {
  CSessionController& s = Make();
  bool probe = false;
  // The hook stands in for probe detection, so the status line follows whatever the lambda
  // returns. The second tick turns connected and raises kViews.
  s.checkConnection = [&probe] { return probe; };
  s.Tick();
  EXPECT_EQ(view.status, qv::ConnectionStatusText(false));
  probe = true;
  view.changes = 0;
  s.Tick();
  EXPECT_TRUE(s.IsConnected());
  EXPECT_EQ(view.status, qv::ConnectionStatusText(true));
  EXPECT_NE(view.changes & SessionListener::kViews, 0u);
}

// The prompt comes for a probe that is there but closed to this user, once, and never over another box.
TEST_F(SessionControllerTest, AsksForTheDriverOnlyForAProbeItCannotOpen) {
  settings.launchDriverInstaller = true;
  CSessionController& s = Make();
  s.Tick();  // no probe at all
  EXPECT_EQ(view.driverPrompts, 0);
  auto owned = std::make_unique<CSimProbeLink>();
  CSimProbeLink* link = owned.get();
  // The probe is present, but the controller cannot open it.
  link->SetNoAccess(true);
  s.AttachProbe(std::move(owned));
  view.dialogOpen = true;
  s.Tick();
  EXPECT_EQ(view.driverPrompts, 0);  // waits for the box
  view.dialogOpen = false;
  s.Tick();
  // Two ticks with no box open, yet a single prompt: it comes once.
  s.Tick();
  EXPECT_EQ(view.driverPrompts, 1);
  EXPECT_FALSE(s.IsConnected());
  // Closing the prompt with false leaves the setting on.
  s.DriverPromptClosed(false);
  EXPECT_TRUE(settings.launchDriverInstaller);
  // Granted: it connects, and the setting goes off for good.
  link->SetNoAccess(false);
  // These ticks run without sleeps, up to 200 of them.
  for (int i = 0; i < 200 && !s.IsConnected(); ++i) s.Tick();
  EXPECT_TRUE(s.IsConnected());
  EXPECT_FALSE(settings.launchDriverInstaller);
  EXPECT_EQ(view.driverPrompts, 1);
}

TEST_F(SessionControllerTest, RunRecordsAndStopFinishes) {
  CSessionController& s = Make();
  ASSERT_TRUE(AttachSimulatedProbe());
  EXPECT_EQ(view.status, qv::ConnectionStatusText(true));
  ASSERT_TRUE(s.Run());
  EXPECT_TRUE(s.Recording());
  // The name comes from TakeRecordName, and the folder from settings.recordFileFolder.
  EXPECT_EQ(s.Document().RecordFilePath(), dir + "/PDCapture.plc");
  ASSERT_TRUE(TickUntil([&s] { return s.Document().store.PacketCount() > 0; }));
  EXPECT_EQ(view.status.rfind("Capturing... ", 0), 0u) << view.status;
  s.Stop();
  ASSERT_TRUE(TickUntil([&s] { return !s.Recording(); }));
  s.Tick();  // the last decode pass
  EXPECT_GT(s.Document().store.PacketCount(), 0u);
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SessionControllerTest, RunNeverWritesOverAnEarlierRecordFileUnasked) {
  // A single word, so the >> read below gets it whole.
  std::ofstream(dir + "/PDCapture.plc") << "earlier";
  struct Case {
    bool doNotAsk;
    SessionAnswer answer;
    std::string recordsInto;  // empty: nothing started
    size_t questions;
  };
  // Asked and cancelled: nothing starts. Asked and kUseNext: recording goes into the next free
  // name. Not asked: it goes there without a question.
  for (const Case& c : {Case{false, SessionAnswer::kCancel, "", 1},
                        Case{false, SessionAnswer::kUseNext, "PDCapture-2.plc", 1},
                        Case{true, SessionAnswer::kCancel, "PDCapture-2.plc", 0}}) {
    SCOPED_TRACE(c.recordsInto + (c.doNotAsk ? " do not ask" : " ask"));
    settings.recordDoNotAskAgain = c.doNotAsk;
    view.questions.clear();
    view.answer = c.answer;
    CSessionController& s = Make();
    ASSERT_TRUE(AttachSimulatedProbe());
    EXPECT_EQ(s.Run(), !c.recordsInto.empty());
    ASSERT_EQ(view.questions.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(view.questions[0].kind, SessionQuestion::Kind::kReplaceRecord);
      EXPECT_NE(view.questions[0].text.find("PDCapture.plc"), std::string::npos) << view.questions[0].text;
      // The offered next name has no extension.
      EXPECT_EQ(view.questions[0].next, "PDCapture-2");
    }
    if (!c.recordsInto.empty()) {
      EXPECT_EQ(s.Document().RecordFilePath(), dir + "/" + c.recordsInto);
      s.Stop();
      ASSERT_TRUE(TickUntil([&s] { return !s.Recording(); }));
      fs::remove(dir + "/" + c.recordsInto);
    }
    std::ifstream earlier(dir + "/PDCapture.plc");
    std::string text;
    earlier >> text;
    EXPECT_EQ(text, "earlier");
    // Ends this pass's controller before the next pass changes the settings it works on.
    session.reset();
  }
}

TEST_F(SessionControllerTest, UnattendedRunSaysWhyItRefuses) {
  CSessionController& s = Make();
  std::string why;
  EXPECT_FALSE(s.RunUnattended(why));
  // With no probe attached, the unattended run is refused for that reason before anything else is
  // checked.
  EXPECT_EQ(why, "No probe is attached to this window.");
  ASSERT_TRUE(AttachSimulatedProbe());
  ASSERT_TRUE(s.OpenDocumentFile(capture));
  Modify();
  EXPECT_FALSE(s.RunUnattended(why));
  EXPECT_EQ(why, "The document in the window has unsaved changes; save or discard them there first.");
  EXPECT_TRUE(view.questions.empty());  // nobody was asked
}

TEST_F(SessionControllerTest, RemoteRequestsDriveTheSession) {
  CSessionController& s = Make();
  CSessionRemote remote(s, settings);
  // Without an external name set, nothing is started.
  qv::RemoteReply r = remote.RunExternal();
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.reason, "No external record file name is set; nothing was started.");
  r = remote.ExportAutomatic();
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.reason, "The automatic export did not start: the document has no record file.");

  ASSERT_TRUE(AttachSimulatedProbe());
  ASSERT_TRUE(remote.SetExternalRecordName("bench.plc").accepted);
  // The extension is removed from the stored name, as in CheckExternalRecordName.
  EXPECT_EQ(s.ExternalRecordName(), "bench");
  r = remote.RunExternal();
  ASSERT_TRUE(r.accepted) << r.reason;
  EXPECT_TRUE(s.Recording());
  EXPECT_EQ(s.Document().RecordFilePath(), dir + "/bench.plc");
  r = remote.ExportAutomatic();
  EXPECT_FALSE(r.accepted);
  // Export is refused while the capture runs.
  EXPECT_EQ(r.reason, "The automatic export did not start: a capture is running.");
  ASSERT_TRUE(TickUntil([&s] { return s.Document().store.PacketCount() > 0; }));
  ASSERT_TRUE(remote.StopExternal().accepted);
  EXPECT_FALSE(s.Recording());
  // Stopping clears the external name, so another RunExternal needs a new one.
  EXPECT_TRUE(s.ExternalRecordName().empty());
  ASSERT_TRUE(remote.ExportAutomatic().accepted);
  // The listener's export ran exactly once.
  EXPECT_EQ(view.exports, 1);
  EXPECT_GT(s.Document().store.PacketCount(), 0u);
}

}  // namespace
