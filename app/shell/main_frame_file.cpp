// The main window's file side: New, Open (in place or on a worker), Save, Save As, the save prompt, the
// title and the recently-used list.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QTimer>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/graph_view.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/capture/record_names.h"
#include "core/session/command_ids.h"

namespace {

// Shown after " - " in every window title and used as the caption of the save question.
constexpr char kAppTitle[] = "Quorvane App";
constexpr char kUntitled[] = "Untitled";
// Saving offers only the app's own record files, while opening also accepts sigrok sessions.
constexpr char kFileFilter[] = "Quorvane Files (*.plc);;All Files (*)";
constexpr char kOpenFilter[] =
    "Captures (*.plc *.sr);;Quorvane Files (*.plc);;sigrok Sessions (*.sr);;All Files (*)";

}  // namespace

QString CMainFrame::DocumentTitle() const { return QString::fromStdString(session->DocumentTitle()); }

// Resolves Qt's "[*]" placeholder as the title bar would show it. For example, "a.plc[*] -
// Quorvane App" becomes "a.plc* - Quorvane App" while modified and "a.plc - Quorvane App"
// otherwise.
QString CMainFrame::ShownTitle() const {
  QString title = windowTitle();
  title.replace(QStringLiteral("[*]"), isWindowModified() ? QStringLiteral("*") : QString());
  return title;
}

void CMainFrame::UpdateTitle() {
  // "[*]" shows the modified mark while the document has unsaved markers or origin changes.
  setWindowTitle(DocumentTitle() + QStringLiteral("[*] - ") + QString::fromLatin1(kAppTitle));
  setWindowModified(session->Document().Modified());
}

// The document pulls the graph's two marker times through this callback: the first argument gets
// MarkerTime(false), the second MarkerTime(true), and it always reports success.
void CMainFrame::InstallDocumentHooks() {
  session->Document().graphMarkers = [this](uint64_t& o, uint64_t& x) {
    o = static_cast<uint64_t>(graphView->Model().MarkerTime(false));
    x = static_cast<uint64_t>(graphView->Model().MarkerTime(true));
    return true;
  };
}

void CMainFrame::OnDocumentCleared() {
  // Rows and panes let go of their packets before the store frees them.
  logView->ResetRows();
  treeView->SetPacket(nullptr);
  fieldView->SetPart(nullptr, 0);
  graphView->Attach(&session->Document());
}

void CMainFrame::MarkModified() {
  // The document has recorded the change already; the title's mark and the commands follow it.
  UpdateCommandStates();
}

// Chooses the box by question kind, and each box can be replaced by its hook when set. Closing to
// stop a capture defaults to No. Any other kind is the save prompt, which defaults to Yes. An
// answer other than Yes or No, such as Escape, becomes Cancel.
qv::SessionAnswer CMainFrame::Ask(const qv::SessionQuestion& q) {
  using Kind = qv::SessionQuestion::Kind;
  const QString text = QString::fromStdString(q.text);
  if (q.kind == Kind::kReplaceRecord) return AskReplaceRecord(q);
  if (q.kind == Kind::kStopCaptureToClose) {
    const bool stop = askCloseDuringCapture ? askCloseDuringCapture(text)
                                            : QMessageBox::question(this, QStringLiteral("Quorvane"), text,
                                                                    QMessageBox::Yes | QMessageBox::No,
                                                                    QMessageBox::No) == QMessageBox::Yes;
    return stop ? qv::SessionAnswer::kYes : qv::SessionAnswer::kNo;
  }
  const QMessageBox::StandardButton answer =
      askSave
          ? askSave(text)
          : QMessageBox::question(this, QString::fromLatin1(kAppTitle), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return qv::SessionAnswer::kYes;
  if (answer == QMessageBox::No) return qv::SessionAnswer::kNo;
  return qv::SessionAnswer::kCancel;
}

bool CMainFrame::SaveModified() { return session->SaveModified(); }

bool CMainFrame::NewDocument() { return session->NewDocument(); }

// An empty path never reaches the session. The path is made absolute so it matches the absolute
// entries that ForgetRecent and the recent list compare against.
bool CMainFrame::OpenDocumentFile(const QString& path) {
  if (path.isEmpty()) return false;
  // Copied before every open, so the session reads the window's current value.
  session->backgroundOpenBytes = backgroundOpenBytes;
  return session->OpenDocumentFile(QFileInfo(path).absoluteFilePath().toStdString());
}

void CMainFrame::StandInForList() {
  // A hidden list neither paints nor takes input: an empty stand-in takes its place while the worker decodes.
  listStandIn = new QFrame;
  listStandIn->setFrameShape(QFrame::StyledPanel);
  listStandIn->setBackgroundRole(QPalette::Base);
  listStandIn->setAutoFillBackground(true);
  mainSplitter->replaceWidget(mainSplitter->indexOf(logView), listStandIn);
  // The graph lets go of the document while the worker decodes into it; Opened attaches it again.
  graphView->Attach(nullptr);
}

void CMainFrame::RestoreList() {
  if (listStandIn == nullptr) return;
  mainSplitter->replaceWidget(mainSplitter->indexOf(listStandIn), logView);
  delete listStandIn;
  listStandIn = nullptr;
}

void CMainFrame::ForgetRecent(const QString& path) {
  // Compared in absolute form. The menu is rebuilt only when an entry was actually removed.
  const int stale = recentFiles.Files().indexOf(QFileInfo(path).absoluteFilePath());
  if (stale >= 0) {
    recentFiles.Remove(stale);
    UpdateRecentMenu();
  }
}

void CMainFrame::OpenRefused(const std::string& file) { ForgetRecent(QString::fromStdString(file)); }

// The list is put back before its rows are appended. Success moves the file into the recent list,
// and failure drops it from the list.
void CMainFrame::Opened(const std::string& file, bool ok) {
  RestoreList();
  const QString path = QString::fromStdString(file);
  if (ok)
    AddToRecent(path);
  else
    ForgetRecent(path);
  logView->AppendNewRows();
  graphView->Attach(&session->Document());
  // The detail panes show the first message at once.
  if (ok && logView->RowCount() > 0) logView->SelectPacket(logView->PacketAtRow(0));
  UpdateTitle();
  RedrawViews();
  RefreshCtrlView();
  UpdateCommandStates();
  emit documentOpened(ok);
}

// Deferred through a zero-length timer, so the window closes from the event loop after the current
// call has returned.
void CMainFrame::CloseDue() { QTimer::singleShot(0, this, &QWidget::close); }

bool CMainFrame::SaveDocument() { return session->SaveDocument(); }

bool CMainFrame::SaveDocumentAs(const QString& target) {
  if (target.isEmpty()) return false;
  return session->SaveDocumentAs(QFileInfo(target).absoluteFilePath().toStdString());
}

std::string CMainFrame::ChooseSavePath(const std::string& suggested) {
  QString path = chooseFile ? chooseFile(true, QString::fromStdString(suggested))
                            : QFileDialog::getSaveFileName(this, QStringLiteral("Save As"),
                                                           QString::fromStdString(suggested),
                                                           QString::fromLatin1(kFileFilter));
  // A cancelled dialog yields an empty string.
  if (path.isEmpty()) return {};
  // Only a name without a suffix gets the record extension: "trace" gains it, while "trace.txt" is
  // kept as typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(qv::kRecordExtension);
  return QFileInfo(path).absoluteFilePath().toStdString();
}

void CMainFrame::OnOpen() {
  const std::string& current = session->Document().documentPath;
  // With no document path the folder stays empty and the dialog picks its own start.
  const QString folder =
      current.empty() ? QString() : QFileInfo(QString::fromStdString(current)).absolutePath();
  const QString path = chooseFile ? chooseFile(false, folder)
                                  : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), folder,
                                                                 QString::fromLatin1(kOpenFilter));
  if (!path.isEmpty()) OpenDocumentFile(path);
}

void CMainFrame::OnSaveAs() { session->SaveDocumentAsChosen(); }

void CMainFrame::AddToRecent(const QString& path) {
  recentFiles.Add(path);
  UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
  const int count = static_cast<int>(recentFiles.Files().size());
  // Walks all kSize recent actions: entries below count get their menu text and are shown, and the
  // rest are hidden. With an empty list, slot 0 stays visible as a placeholder.
  for (int i = 0; i < CRecentFileList::kSize; ++i) {
    QAction* action = Action(qv::cmd::kRecentFile1 + i);
    if (i < count) {
      action->setText(recentFiles.MenuText(i));
      action->setVisible(true);
    } else {
      // An empty list still shows where it will be, greyed.
      action->setText(QStringLiteral("Recent File"));
      action->setVisible(i == 0);
    }
  }
  // The command facts carry the recent count, so enabling is refreshed after each change.
  UpdateCommandStates();
}

void CMainFrame::OnRecentFile(int index) {
  // An index outside the current list is ignored.
  if (index < 0 || index >= static_cast<int>(recentFiles.Files().size())) return;
  OpenDocumentFile(recentFiles.Files()[index]);
}
