#pragma once
// CMainFrame: the single top-level window, a view of one CSessionController (core/session). It lays out
// the views (control strip, message list, the tree and field panes, the Graph dock pane), the menus, the
// toolbar and the status line, runs the one-second timer, asks the session's questions with dialogs and
// shows what the session reports. The document, its life and the live capture belong to the session. Its
// commands are rows of the command table (command_table.h), routed by a CCommandRouter.
//
// Threads: UI thread. While the session decodes a large record file on its worker no view reads the store;
// the document's status texts come back to the status line through queued signals.
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/command_table.h"
#include "app/shell/recent_file_list.h"
#include "core/capture/pl_doc.h"
#include "core/device/probe_link.h"
#include "core/device/record_file_io.h"
#include "core/session/session_controller.h"
#include "core/session/session_listener.h"
#include "core/tools/find_criteria.h"

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class CPLCtrlView;
class CEmptyWindowHint;
class CPLLogView;
class CPDPacketTreeView;
class CPDPacketListView;
class CStatusLineSink;
class CCaptureControl;
class CCaptureFilenameDlg;
class CConfigDlg;
class CDockableGraph;
class CGraphView;
class CExportDlg;
class CVbusCurrentDirCfg;
class CAboutDlg;
class CLaunchDriverInstallerDlg;
class CStitchFileDlg;
class CCommandRouter;
class CLogViewCfgDlg;
class CPacketFindDlg;
namespace qv {
struct AppSettings;
class SettingsBackend;
}  // namespace qv

class CMainFrame : public QMainWindow, private qv::SessionListener {
  Q_OBJECT

 public:
  static constexpr int kTimerIntervalMs = 1000;

  // `profile` (may be null) holds the graph's appearance keys; the graph writes its area switches back there.
  // `firstFile` (may be empty) is the record file the window starts with: one that decodes on a worker (at
  // least backgroundOpenBytes) starts decoding before the views are built, and the window comes up loading
  // it (FirstFileLoading); a smaller one is left to OpenDocumentFile.
  CMainFrame(qv::AppSettings& settings, CRecentFileList& recentFiles, QWidget* parent = nullptr,
             qv::SettingsBackend* profile = nullptr, const QString& firstFile = {});
  ~CMainFrame() override;

  CSessionController& Session() { return *session; }
  CPLDoc& Document() { return session->Document(); }
  QAction* Action(int commandId) const;
  QString StatusText() const;
  CPLCtrlView* CtrlView() const { return ctrlView; }
  CPLLogView* LogView() const { return logView; }
  CPDPacketTreeView* TreeView() const { return treeView; }
  CPDPacketListView* FieldView() const { return fieldView; }
  QDockWidget* GraphPane() const { return graphPane; }
  CGraphView* GraphView() const;
  QSplitter* MainSplitter() const { return mainSplitter; }
  QSplitter* DetailSplitter() const { return detailSplitter; }
  QToolBar* StandardToolBar() const { return toolBar; }
  // The hint over the list while the document holds nothing.
  CEmptyWindowHint* EmptyHint() const { return emptyHint; }

  // File commands. Each asks to save a modified document first (cancel: nothing happens, false).
  bool NewDocument();
  // Opens and decodes a record file; a file of at least backgroundOpenBytes decodes on a worker thread and
  // the result follows later (documentOpened). False when cancelled or when the file could not be read.
  bool OpenDocumentFile(const QString& path);
  bool SaveDocument();                         // onto the document path
  bool SaveDocumentAs(const QString& target);  // the document path becomes target
  // The save prompt for a modified document; false when the user cancelled.
  bool SaveModified();
  bool IsLoading() const { return session->IsLoading(); }
  // The constructor's firstFile is decoding or has been opened (false: it is still to be opened).
  bool FirstFileTaken() const { return firstFileTaken; }
  QString DocumentTitle() const;
  // The title as shown: the "[*]" of windowTitle() becomes "*" while the document is modified.
  QString ShownTitle() const;

  // The timer step (also called by tests).
  void OnTimer();
  bool IsConnected() const { return session->IsConnected(); }
  // Connected, capture thread running, no exit requested, capturing, no stop requested.
  bool CaptureActive() const;
  bool DisplayFiltersOn() const { return displayFiltersOn; }
  void UpdateCommandStates();

  // The window's own commands; the session registers its own (CSessionController::CommandTable).
  static std::span<const qv::CommandRow<CMainFrame>> CommandTable();

  // Seams: the prompts and dialogs the window shows (tests replace them).
  std::function<void(const QString&)> showMessage;
  std::function<QMessageBox::StandardButton(const QString&)> askSave;  // Yes, No or Cancel
  std::function<QString(bool forSave, const QString& suggested)> chooseFile;
  std::function<bool(QFont&)> chooseFont;
  // The live-capture hooks: the connection check (the new connected state) and the driver-install prompt
  // (true when "Do Not Ask Again" was ticked); each may be empty.
  std::function<bool()> checkConnection;
  std::function<bool()> driverInstallPrompt;

  static constexpr qint64 kBackgroundOpenBytes = qint64{8} << 20;
  qint64 backgroundOpenBytes = kBackgroundOpenBytes;

  // Live capture (main_frame_capture.cpp). AttachProbe hands the frame the probe it captures from and
  // starts the capture thread; `io` replaces the record file under the writer (tests). Without a probe the
  // capture commands stay disabled and the hooks above decide the connection.
  void AttachProbe(std::unique_ptr<qv::ProbeLink> link, std::unique_ptr<qv::RecordFileIo> io = nullptr);
  CCaptureControl* Capture() const { return session->Capture(); }
  CCaptureFilenameDlg& RecordFileSettingsDialog() { return *filenameDlg; }
  // Run: new document, record base name, first record file, capturing. False when nothing started.
  bool Run();
  // Run for another program: it never waits on a prompt. False with the reason when nothing started (a
  // record file that cannot be created is also shown in the window, after the caller has its answer).
  bool RunUnattended(std::string& failure);
  // The record file name another program set, without ".plc" (empty: none). While it is set, Run takes it
  // for every record file without asking for a name.
  void SetExternalRecordName(const std::string& name) { session->SetExternalRecordName(name); }
  const std::string& ExternalRecordName() const { return session->ExternalRecordName(); }
  void Stop();
  void Clear();
  // The window captures from the built-in simulated probe from now on (the probe attached so far goes),
  // and a Run starts once it is found. Nothing happens while a capture records or a file decodes.
  void UseSimulatedProbe();
  // Seams: the two record dialogs run modally (tests fill and confirm them); true when confirmed.
  std::function<bool(CCaptureFilenameDlg&)> execRecordFileSettings;
  std::function<bool(CConfigDlg&)> execRecordSettings;
  // Seam: the question shown when Run would write over an earlier record file (Replace, the next free
  // name, Cancel); tests click one of its buttons instead of exec.
  std::function<void(QMessageBox&)> execReplaceRecordPrompt;
  // Seam: closing the window while a capture records; true stops the capture and closes.
  std::function<bool(const QString&)> askCloseDuringCapture;
  // Seams: the find / display filter dialog and the column settings dialog run modally (tests fill and
  // confirm them); true when confirmed.
  std::function<bool(CPacketFindDlg&)> execFindDialog;
  // Asks for a message number (Go to Message); nullopt when the user cancels.
  std::function<std::optional<int64_t>(int64_t current)> askMessageNumber;
  std::function<bool(CLogViewCfgDlg&)> execColumnSettings;

  // The criteria of the search and of the display filter, as the dialogs left them.
  const CFindCriteria& FindCriteria() const { return findCriteria; }
  const CFindCriteria& FilterCriteria() const { return filterCriteria; }
  std::function<void(CStitchFileDlg&)> execStitchRecordFiles;
  // Starts another program without waiting (program, arguments, working folder); QProcess when not set.
  std::function<bool(const QString&, const QStringList&, const QString&)> startProgram;

  // Dialogs of main_frame_dialogs.cpp: export, current direction, About, the driver-install prompt.
  //
  // Another program's export request: opens the export dialog modelessly in automatic mode for the current
  // document; the export starts at once with the dialog's defaults and the dialog closes itself when it
  // ends. Returns true when the export started; otherwise false, with `reason` (when not null) saying why
  // (no record file, a capture or a decode running, an export already running, nothing to export).
  //   bool CMainFrame::StartAutomaticExport(QString* reason = nullptr);
  bool StartAutomaticExport(QString* reason = nullptr);
  // The dialog of a running automatic export, or null.
  CExportDlg* AutomaticExportDialog() const;
  // The driver-install prompt as the first tick shows it (modal, without blocking the event loop);
  // "Install Driver" sends the install command.
  void ShowDriverInstallPrompt();
  // Seams: the modal dialogs run here (tests drive them); each gets the dialog filled and shown by exec.
  std::function<void(CExportDlg&)> execExport;
  std::function<bool(CVbusCurrentDirCfg&)> execCurrentDirection;
  std::function<void(CAboutDlg&)> execAbout;
  // Whether the probe's driver (on Linux its device rules) is installed already; no prompt then.
  std::function<bool()> driverInstalled;
  // Graph views refreshed after the current direction changed (the graph sets it when it exists).
  std::function<void()> refreshGraphs;

 signals:
  // A decode that ran on the worker has ended (a decode in place has ended by the time Open returns).
  void documentOpened(bool ok);
  void statusChanged(const QString& text);
  // VBUS appeared (attached) or went away, with the calibrated voltages of that moment in mV.
  void connStateChanged(bool attached, int vbusMv, int cc1Mv, int cc2Mv);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Creation.
  void CreateViews();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  QSize InitialWindowSize() const;
  void ApplyInitialSizes();
  void CreateEmptyHint();
  void UpdateEmptyHint();
  void PlaceEmptyHint();
  void FocusListAfterDialog();
  void SaveLayout();

  // What the command rules read.
  qv::CommandFacts CurrentCommandFacts() const;

  // Command handlers.
  void OnOpen();
  void OnSaveAs();
  void OnFindPrev();
  void OnFindNext();
  void OnGoToMessage();
  void OnToggleDisplayFilters();
  void OnDecodeTolerant();
  // Find, display filters and columns (main_frame_find.cpp).
  void OnFind();
  void OnDisplayFilterSettings();
  void OnColumnSettings();
  void OnListFontSettings();
  void OnGraphFontSettings();
  void OnShowGraph();
  void OnInstallDriver();
  void OnStitchRecordFiles();
  void OnRecentFile(int index);

  // Live capture (main_frame_capture.cpp).
  void CreateCapture();
  void RefreshCtrlView();
  void OnRecordSettings();
  bool OnRecordFileSettings();

  // Dialogs (main_frame_dialogs.cpp).
  void OnExport();
  void OnCurrentDirection();
  void OnAbout();
  void OnFirmwareUpdateMode();

  // What the status line says when no progress is shown: the capture's line, or the connection's.
  QString IdleStatusText() const;

  // The session's reports and questions (qv::SessionListener).
  void Changed(unsigned changes) override;
  void ShowStatus(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void Opened(const std::string& path, bool ok) override;
  void OpenRefused(const std::string& path) override;
  qv::SessionAnswer Ask(const qv::SessionQuestion& question) override;
  std::string ChooseSavePath(const std::string& suggested) override;
  bool EditRecordFileSettings() override;
  std::string TakeRecordName(bool refresh) override;
  int64_t DisplayedMessages() const override;
  bool DialogOpen() const override;
  void DriverPromptDue() override;
  bool StartAutomaticExport(std::string& reason) override;
  void EndAutomaticExport() override;
  void Post(std::function<void()> task) override;
  void ConnStateChanged(const qv::ConnStateChange& change) override;
  void CloseDue() override;
  qv::SessionAnswer AskReplaceRecord(const qv::SessionQuestion& question);

  // Document views.
  void StandInForList();  // an empty pane holds the list's place while a worker decodes
  void RestoreList();     // the list back in its place after a background open
  void OnDocumentCleared();
  void RedrawViews();
  void UpdateTitle();
  void UpdateRecentMenu();
  void AddToRecent(const QString& path);
  void ForgetRecent(const QString& path);   // a file that can no longer be opened leaves the list
  void SetStatusText(const QString& text);  // a text of the window's own
  void ShowStatusLine(const QString& text);
  void Message(const QString& text);
  void MarkModified();
  void InstallDocumentHooks();
  void SetOriginFromGraph(bool relative, int64_t t);

  qv::AppSettings& settings;
  CRecentFileList& recentFiles;
  // The session, before every view: the views read its document.
  std::unique_ptr<CSessionController> session;
  std::unique_ptr<CStatusLineSink> statusSink;
  CFindCriteria findCriteria;
  CFindCriteria filterCriteria;
  bool displayFiltersOn = false;

  QSplitter* mainSplitter = nullptr;
  QSplitter* detailSplitter = nullptr;
  CPLCtrlView* ctrlView = nullptr;
  CPLLogView* logView = nullptr;
  CPDPacketTreeView* treeView = nullptr;
  CPDPacketListView* fieldView = nullptr;
  QDockWidget* graphPane = nullptr;
  CGraphView* graphView = nullptr;
  qv::SettingsBackend* graphProfile = nullptr;
  QToolBar* toolBar = nullptr;
  QLabel* statusLabel = nullptr;
  QTimer* timer = nullptr;
  QFrame* listStandIn = nullptr;  // holds the list's place while a worker decodes
  CEmptyWindowHint* emptyHint = nullptr;

  std::unique_ptr<CCommandRouter> commands;

  QPointer<CExportDlg> autoExportDlg;
  bool firstFileTaken = false;
  bool sizesApplied = false;
  bool layoutSaved = false;

  CCaptureFilenameDlg* filenameDlg = nullptr;  // one for the life of the window
};
