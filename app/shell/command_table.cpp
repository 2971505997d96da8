// The main window's command table, its enabling and check rules, and the menus and toolbar laid out from it.
#include "app/shell/command_table.h"

#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/settings/app_settings.h"

using namespace qv::cmd;

namespace qv {

namespace {

// Enabling rules. The document is only read while no worker decodes into it, and a running capture owns it.
bool Idle(const CommandFacts& f, int) { return !f.loading; }
bool IdleNotCapturing(const CommandFacts& f, int) { return !f.loading && !f.captureActive; }
bool HasRecordFile(const CommandFacts& f, int id) { return IdleNotCapturing(f, id) && f.hasPath; }
bool CanRun(const CommandFacts& f, int id) { return IdleNotCapturing(f, id) && f.connected; }
bool Capturing(const CommandFacts& f, int) { return f.captureActive; }
bool NotCapturing(const CommandFacts& f, int) { return !f.captureActive; }
bool HasSamples(const CommandFacts& f, int) { return f.hasSamples; }
bool GraphShown(const CommandFacts& f, int) { return f.graphVisible; }
bool Disconnected(const CommandFacts& f, int) { return !f.connected; }
bool CcSettable(const CommandFacts& f, int) { return f.ccSettable; }
bool Never(const CommandFacts&, int) { return false; }
bool RecentEntry(const CommandFacts& f, int id) {
  return IdleNotCapturing(f, id) && id - kRecentFile1 < f.recentCount;
}

// Check rules.
bool ToolBarShown(const CommandFacts& f, int) { return f.toolBarVisible; }
bool StatusBarShown(const CommandFacts& f, int) { return f.statusBarVisible; }
bool MessageAutoScrollOn(const CommandFacts& f, int) { return f.messageAutoScroll; }
bool DecodeTolerantOn(const CommandFacts& f, int) { return f.decodeTolerant; }
bool DisplayFiltersOff(const CommandFacts& f, int) { return !f.displayFiltersOn; }
bool PlotsShown(const CommandFacts& f, int) { return f.graphShowPlots; }
bool PacketsShown(const CommandFacts& f, int) { return f.graphShowPDPackets; }
bool GraphAutoScrollOn(const CommandFacts& f, int) { return f.graphAutoScroll; }
// A CC termination command's line (0 or 1) and its place in the line's six.
int CcLine(int id) { return id >= kCc2None ? 1 : 0; }
int CcIndex(int id) { return id - (CcLine(id) == 0 ? kCc1None : kCc2None); }
bool CcTerminationIs(const CommandFacts& f, int id) {
  return f.ccTermination[CcLine(id)] == kCcTerminationCode[CcIndex(id)];
}

constexpr int kFileMenu[] = {
    kFileNew,         kFileOpen,        kFileSave,        kFileSaveAs,      0, kExport, kStitchRecordFiles, 0,
    kRecentFile1 + 0, kRecentFile1 + 1, kRecentFile1 + 2, kRecentFile1 + 3, 0, kAppExit};
static_assert(CRecentFileList::kSize == 4, "the File menu lists every recently-used entry");
constexpr int kViewMenu[] = {kViewToolbar, kViewStatusBar};
constexpr int kRecordMenu[] = {
    kRun, kStop, kClear, 0, kRecordSettings, kRecordFileSettings, 0, kVbusCurrentDirection, kCalibration};
constexpr int kMessageMenu[] = {kFind,
                                kFindPrev,
                                kFindNext,
                                0,
                                kMessageAutoScroll,
                                kDecodeTolerant,
                                0,
                                kDisplayFilterSettings,
                                kDisableDisplayFilters,
                                0,
                                kColumnSettings,
                                kListFontSettings};
constexpr int kGraphMenu[] = {kShowGraph, kShowMeasuringPoints, kShowPDPackets, kGraphAutoScroll,
                              0,          kGraphFontSettings};
constexpr int kCcMenu[] = {kCc1None, kCc1None + 1, kCc1None + 2, kCc1None + 3, kCc1None + 4, kCc1None + 5, 0,
                           kCc2None, kCc2None + 1, kCc2None + 2, kCc2None + 3, kCc2None + 4, kCc2None + 5};
constexpr int kHelpMenu[] = {kInstallDriver, 0, kAppAbout};

constexpr MenuSpec kMenus[] = {{"&File", kFileMenu},     {"&View", kViewMenu},
                               {"&Record", kRecordMenu}, {"&PD Message", kMessageMenu},
                               {"&Graph", kGraphMenu},   {"&CC Termination", kCcMenu},
                               {"&Help", kHelpMenu}};

constexpr int kToolBar[] = {kFileNew,
                            kFileOpen,
                            kFileSaveAs,
                            kExport,
                            0,
                            kRun,
                            kStop,
                            kClear,
                            0,
                            kFind,
                            kFindPrev,
                            kFindNext,
                            0,
                            kDisplayFilterSettings,
                            kDisableDisplayFilters,
                            0,
                            kMessageAutoScroll,
                            0,
                            kShowGraph,
                            kShowMeasuringPoints,
                            kShowPDPackets,
                            kGraphAutoScroll,
                            0,
                            kRecordSettings,
                            kRecordFileSettings,
                            0,
                            kAppAbout};

}  // namespace

// Handlers written here reach the window's private commands: this function is its friend, and the
// handlers are lambdas inside it.
std::span<const CommandSpec> CommandTable() {
  using F = CMainFrame;
  constexpr CommandHandler kRecentFile = [](F& f, int id) { f.OnRecentFile(id - kRecentFile1); };
  constexpr CommandHandler kCcTermination = [](F& f, int id) { f.OnCcTermination(CcLine(id), CcIndex(id)); };
  static const CommandSpec kTable[] = {
      {kFileNew, "&New\tCtrl+N", "Ctrl+N", "Create a new document", "New", [](F& f, int) { f.NewDocument(); },
       IdleNotCapturing, nullptr},
      {kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", "Open a record file", "Open", [](F& f, int) { f.OnOpen(); },
       IdleNotCapturing, nullptr},
      {kFileSave, "&Save\tCtrl+S", "Ctrl+S", "Save the active document", "Save",
       [](F& f, int) { f.SaveDocument(); }, HasRecordFile, nullptr},
      {kFileSaveAs, "Save &As...", nullptr, "Save the record file with a new name", "Save As",
       [](F& f, int) { f.OnSaveAs(); }, HasRecordFile, nullptr},
      {kExport, "&Export...", nullptr, "Export the record file", "Export", nullptr, HasRecordFile, nullptr},
      {kStitchRecordFiles, "Stitch Record Files", nullptr, nullptr, nullptr,
       [](F& f, int) { f.OnStitchRecordFiles(); }, HasRecordFile, nullptr},
      {kRecentFile1 + 0, "", nullptr, "Open this document", nullptr, kRecentFile, RecentEntry, nullptr},
      {kRecentFile1 + 1, "", nullptr, "Open this document", nullptr, kRecentFile, RecentEntry, nullptr},
      {kRecentFile1 + 2, "", nullptr, "Open this document", nullptr, kRecentFile, RecentEntry, nullptr},
      {kRecentFile1 + 3, "", nullptr, "Open this document", nullptr, kRecentFile, RecentEntry, nullptr},
      {kAppExit, "E&xit", nullptr, "Quit the application; prompts to save documents", "Exit",
       [](F& f, int) { f.close(); }, nullptr, nullptr},
      {kViewToolbar, "&Toolbar", nullptr, "Show or hide the toolbar", "Toggle ToolBar",
       [](F& f, int) { f.toolBar->setVisible(!f.toolBar->isVisibleTo(&f)); }, nullptr, ToolBarShown},
      {kViewStatusBar, "&Status Bar", nullptr, "Show or hide the status bar", "Toggle Status Bar",
       [](F& f, int) { f.statusBar()->setVisible(!f.statusBar()->isVisibleTo(&f)); }, nullptr,
       StatusBarShown},
      {kRun, "&Run\tCtrl+R", "Ctrl+R", "Start Recording", "Start", nullptr, CanRun, nullptr},
      {kStop, "&Stop\tCtrl+P", "Ctrl+P", "Stop Recording", "Stop", nullptr, Capturing, nullptr},
      {kClear, "&Clear\tCtrl+D", "Ctrl+D", "Clear Recorded Data", "Clear", nullptr, HasSamples, nullptr},
      {kRecordSettings, "Record Settings", nullptr, "Record Settings", "Record Settings", nullptr,
       NotCapturing, nullptr},
      {kRecordFileSettings, "Record File Settings", nullptr, "Record File Settings", "Record File Settings",
       nullptr, NotCapturing, nullptr},
      {kVbusCurrentDirection, "VBUS Current Direction Setting", nullptr, "VBUS Current Direction Setting",
       "Select VBUS Current Positive Direction", nullptr, Idle, nullptr},
      {kCalibration, "Voltage/Current Calibration Setting", nullptr, nullptr, nullptr, nullptr, Never,
       nullptr},
      {kFind, "&Find\tCtrl+F", "Ctrl+F", "Find PD Message", "Find", [](F& f, int) { f.OnFind(); }, Idle,
       nullptr},
      {kFindPrev, "Find &Prev\tShift+F3", "Shift+F3", "Find Previous PD Message", "Find Prev",
       [](F& f, int) { f.OnFindPrev(); }, Idle, nullptr},
      {kFindNext, "Find &Next\tF3", "F3", "Find Next PD Message", "Find Next",
       [](F& f, int) { f.OnFindNext(); }, Idle, nullptr},
      {kMessageAutoScroll, "&Auto Scroll", nullptr, "Enable PD Messages Auto Scroll", "Message Auto Scroll",
       [](F& f, int) { f.settings.pdMessageAutoScroll = !f.settings.pdMessageAutoScroll; }, nullptr,
       MessageAutoScrollOn},
      {kDecodeTolerant, "&Tolerant Decoding", nullptr,
       "Also decode the messages the strict decoding rules reject (marked Recovered)", "Tolerant Decoding",
       [](F& f, int) { f.OnDecodeTolerant(); }, Idle, DecodeTolerantOn},
      {kDisplayFilterSettings, "Display Filter Settings", nullptr, "Conigure Display Filter Settings",
       "Display Filter Settings", [](F& f, int) { f.OnDisplayFilterSettings(); }, Idle, nullptr},
      {kDisableDisplayFilters, "Disable Display Filters", nullptr, "Disable Display Filters",
       "Disable Filters", [](F& f, int) { f.OnToggleDisplayFilters(); }, Idle, DisplayFiltersOff},
      {kColumnSettings, "Column Settings", nullptr, nullptr, nullptr, [](F& f, int) { f.OnColumnSettings(); },
       Idle, nullptr},
      {kListFontSettings, "Font Settings", nullptr, nullptr, nullptr,
       [](F& f, int) { f.OnListFontSettings(); }, nullptr, nullptr},
      {kShowGraph, "&Show Graph\tF7", "F7", "Enable Graph View", "Graph", [](F& f, int) { f.OnShowGraph(); },
       nullptr, GraphShown},
      {kShowMeasuringPoints, "Show Measuring &Points", nullptr, "Display Measuring Plots on Graph",
       "Display Plots",
       [](F& f, int) {
         f.settings.graphShowPlots = !f.settings.graphShowPlots;
         f.RedrawViews();
       },
       GraphShown, PlotsShown},
      {kShowPDPackets, "Show PD Packets", nullptr, "Display PD Packets on Graph", "Display PD",
       [](F& f, int) {
         f.settings.graphShowPDPackets = !f.settings.graphShowPDPackets;
         f.RedrawViews();
       },
       GraphShown, PacketsShown},
      {kGraphAutoScroll, "&Auto Scroll", nullptr, "Enable Graph Auto Scroll", "Graph Auto Scroll",
       [](F& f, int) { f.settings.graphAutoScroll = !f.settings.graphAutoScroll; }, GraphShown,
       GraphAutoScrollOn},
      {kGraphFontSettings, "Font Settings", nullptr, nullptr, nullptr,
       [](F& f, int) { f.OnGraphFontSettings(); }, nullptr, nullptr},
      {kCc1None + 0, "CC1 None", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kCc1None + 1, "CC1 Rp (Default USB Power)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc1None + 2, "CC1 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc1None + 3, "CC1 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc1None + 4, "CC1 Rd", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kCc1None + 5, "CC1 Ra", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kCc2None + 0, "CC2 None", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kCc2None + 1, "CC2 Rp (Default USB Power)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc2None + 2, "CC2 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc2None + 3, "CC2 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, kCcTermination, CcSettable,
       CcTerminationIs},
      {kCc2None + 4, "CC2 Rd", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kCc2None + 5, "CC2 Ra", nullptr, nullptr, nullptr, kCcTermination, CcSettable, CcTerminationIs},
      {kInstallDriver, "Install Quorvane Driver", nullptr, nullptr, nullptr,
       [](F& f, int) { f.OnInstallDriver(); }, Disconnected, nullptr},
      {kAppAbout, "&About Quorvane App...", nullptr,
       "Display program information, version number and copyright", "About", nullptr, nullptr, nullptr},
      {kFirmwareUpdateMode, "Enter FW Update Mode", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return kTable;
}

const CommandSpec* FindCommand(int id) {
  const auto table = CommandTable();
  const auto it = std::find_if(table.begin(), table.end(), [id](const CommandSpec& c) { return c.id == id; });
  return it == table.end() ? nullptr : &*it;
}

bool CommandEnabled(const CommandSpec& command, const CommandFacts& facts, bool hasHandler) {
  return hasHandler && (command.enabled == nullptr || command.enabled(facts, command.id));
}

bool CommandChecked(const CommandSpec& command, const CommandFacts& facts) {
  return command.checked != nullptr && command.checked(facts, command.id);
}

std::span<const MenuSpec> MenuLayout() { return kMenus; }

std::span<const int> ToolBarLayout() { return kToolBar; }

}  // namespace qv
