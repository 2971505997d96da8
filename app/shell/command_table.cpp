// The window's own commands, the whole command list with the session's, and the menus and toolbar laid out
// from it.
#include "app/shell/command_table.h"

#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/session/command_ids.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"

using namespace qv::cmd;
using namespace qv::rules;

namespace qv {

namespace {

// Enabling rules.
bool GraphShown(const CommandFacts& f, int) { return f.graphVisible; }
// Enables the driver install only while the facts report no connection.
bool Disconnected(const CommandFacts& f, int) { return !f.connected; }
// Always disabled. Calibration pairs this rule with a null handler, so CanRun is false as well.
bool Never(const CommandFacts&, int) { return false; }
// The offset from kRecentFile1 is the slot index. With recentCount 2, slots 0 and 1 are enabled
// and slots 2 and 3 are not, and all four are disabled unless IdleNotCapturing also holds.
bool RecentEntry(const CommandFacts& f, int id) {
  return IdleNotCapturing(f, id) && id - kRecentFile1 < f.recentCount;
}

// Check rules.
bool ToolBarShown(const CommandFacts& f, int) { return f.toolBarVisible; }
// Each check rule returns one fact. The router applies a check rule only to actions made checkable
// because the row has one.
bool StatusBarShown(const CommandFacts& f, int) { return f.statusBarVisible; }
bool MessageAutoScrollOn(const CommandFacts& f, int) { return f.messageAutoScroll; }
bool FindWrapAroundOn(const CommandFacts& f, int) { return f.findWrapAround; }
bool DecodeTolerantOn(const CommandFacts& f, int) { return f.decodeTolerant; }
// Inverted on purpose: "Disable Display Filters" shows checked while the filters are off.
bool DisplayFiltersOff(const CommandFacts& f, int) { return !f.displayFiltersOn; }
bool PlotsShown(const CommandFacts& f, int) { return f.graphShowPlots; }
bool PacketsShown(const CommandFacts& f, int) { return f.graphShowPDPackets; }
bool GraphAutoScrollOn(const CommandFacts& f, int) { return f.graphAutoScroll; }

// Zero entries sit between command groups. The four recent-file ids run consecutively from
// kRecentFile1.
constexpr int kFileMenu[] = {
    kFileNew,         kFileOpen,        kFileSave,        kFileSaveAs,      0, kExport, kStitchRecordFiles, 0,
    kRecentFile1 + 0, kRecentFile1 + 1, kRecentFile1 + 2, kRecentFile1 + 3, 0, kAppExit};
// Ties the four slots listed above, and the four recent rows in CMainFrame::CommandTable, to the
// list's size. Changing kSize stops the build until both places are updated.
static_assert(CRecentFileList::kSize == 4, "the File menu lists every recently-used entry");
constexpr int kViewMenu[] = {kViewToolbar, kViewStatusBar};
constexpr int kRecordMenu[] = {
    kRun, kStop, kClear, 0, kRecordSettings, kRecordFileSettings, 0, kVbusCurrentDirection, kCalibration};
constexpr int kMessageMenu[] = {kFind,
                                kFindPrev,
                                kFindNext,
                                kFindWrapAround,
                                kGoToMessage,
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
// Each CC line's six ids are taken as consecutive from its None id, with a group break between CC1
// and CC2.
constexpr int kCcMenu[] = {kCc1None, kCc1None + 1, kCc1None + 2, kCc1None + 3, kCc1None + 4, kCc1None + 5, 0,
                           kCc2None, kCc2None + 1, kCc2None + 2, kCc2None + 3, kCc2None + 4, kCc2None + 5};
constexpr int kHelpMenu[] = {kInstallDriver, 0, kAppAbout};

// Each entry pairs a menu title, where & marks the mnemonic letter, with one of the id arrays
// above.
constexpr MenuSpec kMenus[] = {{"&File", kFileMenu},     {"&View", kViewMenu},
                               {"&Record", kRecordMenu}, {"&PD Message", kMessageMenu},
                               {"&Graph", kGraphMenu},   {"&CC Termination", kCcMenu},
                               {"&Help", kHelpMenu}};

// The toolbar uses the same ids and the same zero group breaks as the menus, and shows only a
// subset of the commands.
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

// The session's specs come first and the window's after them, in each table's own order.
std::vector<CommandSpec> CommandTable() {
  std::vector<CommandSpec> specs;
  for (const auto& row : CSessionController::CommandTable()) specs.push_back(row.spec);
  for (const auto& row : CMainFrame::CommandTable()) specs.push_back(row.spec);
  return specs;
}

// A linear search through the session's rows and then the window's, so the session's spec wins if
// an id appears in both. An unknown id gives nullptr.
const CommandSpec* FindCommand(int id) {
  for (const auto& row : CSessionController::CommandTable())
    if (row.spec.id == id) return &row.spec;
  for (const auto& row : CMainFrame::CommandTable())
    if (row.spec.id == id) return &row.spec;
  return nullptr;
}

// The span views a static constexpr array, so it stays valid for the whole program; the same holds
// for ToolBarLayout.
std::span<const MenuSpec> MenuLayout() { return kMenus; }

std::span<const int> ToolBarLayout() { return kToolBar; }

}  // namespace qv

// The window's rows: a static member, so its handlers reach the window's private commands.
std::span<const qv::CommandRow<CMainFrame>> CMainFrame::CommandTable() {
  using namespace qv;
  using F = CMainFrame;
  using Row = CommandRow<F>;
  // Maps a recent-file id to its zero-based slot, so kRecentFile1 + 2 opens slot 2. All four
  // recent rows share this handler.
  constexpr auto kRecentFile = [](F& f, int id) { f.OnRecentFile(id - kRecentFile1); };
  // Built once, on the first call. Each row lists the id, the menu text (after a tab, the key
  // shown beside the item), the shortcut, the status prompt, the tooltip, the enable rule and the
  // check rule, then the handler. The recent rows' empty texts and calibration's null handler are
  // given as they stand. The toggles flip a setting or the bar's visibility (isVisibleTo asks
  // whether the bar would show within the frame, even if the frame itself is hidden), and the
  // router sets the check mark in the next refresh.
  static const Row kTable[] = {
      {{kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", "Open a record file", "Open", IdleNotCapturing, nullptr},
       [](F& f, int) { f.OnOpen(); }},
      {{kExport, "&Export...", nullptr, "Export the record file", "Export", HasRecordFile, nullptr},
       [](F& f, int) { f.OnExport(); }},
      {{kStitchRecordFiles, "Stitch Record Files", nullptr, nullptr, nullptr, HasRecordFile, nullptr},
       [](F& f, int) { f.OnStitchRecordFiles(); }},
      {{kRecentFile1 + 0, "", nullptr, "Open this document", nullptr, RecentEntry, nullptr}, kRecentFile},
      {{kRecentFile1 + 1, "", nullptr, "Open this document", nullptr, RecentEntry, nullptr}, kRecentFile},
      {{kRecentFile1 + 2, "", nullptr, "Open this document", nullptr, RecentEntry, nullptr}, kRecentFile},
      {{kRecentFile1 + 3, "", nullptr, "Open this document", nullptr, RecentEntry, nullptr}, kRecentFile},
      {{kAppExit, "E&xit", nullptr, "Quit the application; prompts to save documents", "Exit", nullptr,
        nullptr},
       [](F& f, int) { f.close(); }},
      {{kViewToolbar, "&Toolbar", nullptr, "Show or hide the toolbar", "Toggle ToolBar", nullptr,
        ToolBarShown},
       [](F& f, int) { f.toolBar->setVisible(!f.toolBar->isVisibleTo(&f)); }},
      {{kViewStatusBar, "&Status Bar", nullptr, "Show or hide the status bar", "Toggle Status Bar", nullptr,
        StatusBarShown},
       [](F& f, int) { f.statusBar()->setVisible(!f.statusBar()->isVisibleTo(&f)); }},
      {{kRecordSettings, "Record Settings", nullptr, "Record Settings", "Record Settings", NotCapturing,
        nullptr},
       [](F& f, int) { f.OnRecordSettings(); }},
      {{kRecordFileSettings, "Record File Settings", nullptr, "Record File Settings", "Record File Settings",
        NotCapturing, nullptr},
       [](F& f, int) { f.OnRecordFileSettings(); }},
      {{kVbusCurrentDirection, "VBUS Current Direction Setting", nullptr, "VBUS Current Direction Setting",
        "Select VBUS Current Positive Direction", Idle, nullptr},
       [](F& f, int) { f.OnCurrentDirection(); }},
      {{kCalibration, "Voltage/Current Calibration Setting", nullptr, nullptr, nullptr, Never, nullptr},
       nullptr},
      {{kFind, "&Find\tCtrl+F", "Ctrl+F", "Find PD Message", "Find", Idle, nullptr},
       [](F& f, int) { f.OnFind(); }},
      {{kFindPrev, "Find &Prev\tShift+F3", "Shift+F3", "Find Previous PD Message", "Find Prev", Idle,
        nullptr},
       [](F& f, int) { f.OnFindPrev(); }},
      {{kFindNext, "Find &Next\tF3", "F3", "Find Next PD Message", "Find Next", Idle, nullptr},
       [](F& f, int) { f.OnFindNext(); }},
      {{kFindWrapAround, "Find &Wraps Around", nullptr, "Find Next and Find Prev go on from the other end",
        "Find Wraps Around", nullptr, FindWrapAroundOn},
       [](F& f, int) { f.settings.findWrapAround = !f.settings.findWrapAround; }},
      {{kGoToMessage, "&Go to Message...\tCtrl+G", "Ctrl+G", "Go to the PD message of a number",
        "Go to Message", Idle, nullptr},
       [](F& f, int) { f.OnGoToMessage(); }},
      {{kMessageAutoScroll, "&Auto Scroll", nullptr, "Enable PD Messages Auto Scroll", "Message Auto Scroll",
        nullptr, MessageAutoScrollOn},
       [](F& f, int) { f.settings.pdMessageAutoScroll = !f.settings.pdMessageAutoScroll; }},
      {{kDecodeTolerant, "&Tolerant Decoding", nullptr,
        "Also decode the messages the strict decoding rules reject (marked Recovered)", "Tolerant Decoding",
        Idle, DecodeTolerantOn},
       [](F& f, int) { f.OnDecodeTolerant(); }},
      {{kDisplayFilterSettings, "Display Filter Settings", nullptr, "Conigure Display Filter Settings",
        "Display Filter Settings", Idle, nullptr},
       [](F& f, int) { f.OnDisplayFilterSettings(); }},
      {{kDisableDisplayFilters, "Disable Display Filters", nullptr, "Disable Display Filters",
        "Disable Filters", Idle, DisplayFiltersOff},
       [](F& f, int) { f.OnToggleDisplayFilters(); }},
      {{kColumnSettings, "Column Settings", nullptr, nullptr, nullptr, Idle, nullptr},
       [](F& f, int) { f.OnColumnSettings(); }},
      {{kListFontSettings, "Font Settings", nullptr, nullptr, nullptr, nullptr, nullptr},
       [](F& f, int) { f.OnListFontSettings(); }},
      {{kShowGraph, "&Show Graph\tF7", "F7", "Enable Graph View", "Graph", nullptr, GraphShown},
       [](F& f, int) { f.OnShowGraph(); }},
      {{kShowMeasuringPoints, "Show Measuring &Points", nullptr, "Display Measuring Plots on Graph",
        "Display Plots", GraphShown, PlotsShown},
       [](F& f, int) {
         // Plots and packets are drawn on the graph, so these two toggles redraw the views; the
         // auto-scroll and wrap-around toggles only change the setting.
         f.settings.graphShowPlots = !f.settings.graphShowPlots;
         f.RedrawViews();
       }},
      {{kShowPDPackets, "Show PD Packets", nullptr, "Display PD Packets on Graph", "Display PD", GraphShown,
        PacketsShown},
       [](F& f, int) {
         f.settings.graphShowPDPackets = !f.settings.graphShowPDPackets;
         f.RedrawViews();
       }},
      {{kGraphAutoScroll, "&Auto Scroll", nullptr, "Enable Graph Auto Scroll", "Graph Auto Scroll",
        GraphShown, GraphAutoScrollOn},
       [](F& f, int) { f.settings.graphAutoScroll = !f.settings.graphAutoScroll; }},
      {{kGraphFontSettings, "Font Settings", nullptr, nullptr, nullptr, nullptr, nullptr},
       [](F& f, int) { f.OnGraphFontSettings(); }},
      {{kInstallDriver, "Install Quorvane Driver", nullptr, nullptr, nullptr, Disconnected, nullptr},
       [](F& f, int) { f.OnInstallDriver(); }},
      {{kAppAbout, "&About Quorvane App...", nullptr,
        "Display program information, version number and copyright", "About", nullptr, nullptr},
       [](F& f, int) { f.OnAbout(); }},
  };
  // The static array converts to a span that stays valid after return.
  return kTable;
}
