// The main window's file side: New, Open (in place or on a worker), Save, Save As, the save prompt, the
// title and the recently-used list.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <mutex>

#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/graph_view.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"

namespace {

constexpr char kAppTitle[] = "Quorvane App";
constexpr char kUntitled[] = "Untitled";
constexpr char kFileFilter[] = "Quorvane Files (*.plc);;All Files (*)";
constexpr char kOpenFilter[] =
    "Captures (*.plc *.sr);;Quorvane Files (*.plc);;sigrok Sessions (*.sr);;All Files (*)";
constexpr char kExtension[] = ".plc";

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

QString CMainFrame::DocumentTitle() const {
  if (doc.documentPath.empty()) return QString::fromLatin1(kUntitled);
  return QFileInfo(QString::fromStdString(doc.documentPath)).fileName();
}

QString CMainFrame::ShownTitle() const {
  QString title = windowTitle();
  title.replace(QStringLiteral("[*]"), isWindowModified() ? QStringLiteral("*") : QString());
  return title;
}

void CMainFrame::UpdateTitle() {
  // "[*]" shows the modified mark while the document has unsaved markers or origin changes.
  setWindowTitle(DocumentTitle() + QStringLiteral("[*] - ") + QString::fromLatin1(kAppTitle));
  setWindowModified(doc.Modified());
}

void CMainFrame::InstallDocumentHooks() {
  doc.onCleared = [this] { OnDocumentCleared(); };
  doc.onRedraw = [this] { RedrawViews(); };
  doc.graphMarkers = [this](uint64_t& o, uint64_t& x) {
    o = static_cast<uint64_t>(graphView->Model().markerO);
    x = static_cast<uint64_t>(graphView->Model().markerX);
    return true;
  };
}

void CMainFrame::OnDocumentCleared() {
  // Rows and panes let go of their packets before the store frees them.
  logView->ResetRows();
  treeView->SetPacket(nullptr);
  fieldView->SetPart(nullptr, 0);
  graphView->Attach(&doc);
  // Nothing of the old document stays on screen: the clearing's progress and its peak readouts.
  SetStatusText(IdleStatusText());
  RefreshCtrlView();
}

void CMainFrame::MarkModified() {
  // The document has recorded the change already; the title's mark and the commands follow it.
  UpdateCommandStates();
}

bool CMainFrame::SaveModified() {
  if (!doc.Modified()) return true;
  const QString name =
      doc.documentPath.empty() ? DocumentTitle() : Native(QString::fromStdString(doc.documentPath));
  const QString question = QStringLiteral("Save changes to %1?").arg(name);
  const QMessageBox::StandardButton answer =
      askSave
          ? askSave(question)
          : QMessageBox::question(this, QString::fromLatin1(kAppTitle), question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::No) return true;
  if (doc.documentPath.empty()) {
    OnSaveAs();
    return !doc.Modified();
  }
  return SaveDocument();
}

bool CMainFrame::NewDocument() {
  if (loading || !SaveModified()) return false;
  EndAutomaticExport();
  doc.ClearDocument();
  UpdateTitle();
  UpdateCommandStates();
  return true;
}

bool CMainFrame::OpenDocumentFile(const QString& path) {
  if (loading || path.isEmpty() || !SaveModified()) return false;
  EndAutomaticExport();
  const QFileInfo info(path);
  const QString absolute = info.absoluteFilePath();
  if (backgroundOpenBytes >= 0 && info.isFile() && info.size() >= backgroundOpenBytes) {
    StartBackgroundOpen(absolute);
    return true;
  }
  OpenNow(absolute);
  return !doc.documentPath.empty();
}

void CMainFrame::OpenNow(const QString& path) {
  const bool ok = doc.OpenDocument(path.toStdString());
  FinishOpen(path, ok);
}

void CMainFrame::StartBackgroundOpen(const QString& path) {
  doc.ClearDocument();
  // Nothing on this thread may read the store until the worker is done: an empty stand-in takes the list's
  // place (a hidden list neither paints nor takes input), the timer only checks the connection, and the
  // store-bound commands are disabled.
  listStandIn = new QFrame;
  listStandIn->setFrameShape(QFrame::StyledPanel);
  listStandIn->setBackgroundRole(QPalette::Base);
  listStandIn->setAutoFillBackground(true);
  mainSplitter->replaceWidget(mainSplitter->indexOf(logView), listStandIn);
  doc.onCleared = nullptr;
  doc.onRedraw = nullptr;
  doc.graphMarkers = nullptr;
  graphView->Attach(nullptr);
  loading = true;
  UpdateCommandStates();
  openWorker = std::thread([this, path] {
    const bool ok = doc.OpenDocument(path.toStdString());
    QMetaObject::invokeMethod(
        this, [this, path, ok] { FinishOpen(path, ok); }, Qt::QueuedConnection);
  });
}

void CMainFrame::RestoreList() {
  if (listStandIn == nullptr) return;
  mainSplitter->replaceWidget(mainSplitter->indexOf(listStandIn), logView);
  delete listStandIn;
  listStandIn = nullptr;
}

void CMainFrame::FinishOpen(const QString& path, bool ok) {
  if (openWorker.joinable()) openWorker.join();
  if (loading) {
    loading = false;
    InstallDocumentHooks();
    RestoreList();
  }
  if (ok) {
    AddToRecent(path);
  } else {
    const QString why = QString::fromStdString(doc.lastError);
    doc.ClearDocument();
    {
      std::lock_guard<std::recursive_mutex> guard(doc.store.Lock());
      doc.ForgetRecordFile();
    }
    const int stale = recentFiles.Files().indexOf(QFileInfo(path).absoluteFilePath());
    if (stale >= 0) {
      recentFiles.Remove(stale);
      UpdateRecentMenu();
    }
    Message(QStringLiteral("Cannot open the record file \"%1\".%2")
                .arg(Native(path), why.isEmpty() ? QString() : QStringLiteral("\n") + why));
  }
  logView->AppendNewRows();
  graphView->Attach(&doc);
  // The detail panes show the first message at once.
  if (ok && logView->RowCount() > 0) logView->SelectPacket(logView->PacketAtRow(0));
  UpdateTitle();
  RedrawViews();
  RefreshCtrlView();
  UpdateCommandStates();
  if (ok && doc.openNotice.Any())
    Message(QStringLiteral("\"%1\": %2").arg(Native(path), QString::fromStdString(doc.openNotice.text)));
  emit documentOpened(ok);
  if (closeAfterLoad) {
    closeAfterLoad = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

bool CMainFrame::SaveDocument() {
  if (loading) return false;
  // An imported sigrok session is saved as a new record file, never over the session.
  if (doc.documentPath.empty() || doc.documentPath == doc.importedFrom) {
    OnSaveAs();
    return !doc.Modified();
  }
  const bool ok = doc.SaveDocument(doc.documentPath);
  UpdateCommandStates();
  return ok;
}

bool CMainFrame::SaveDocumentAs(const QString& target) {
  if (loading || target.isEmpty()) return false;
  const QString absolute = QFileInfo(target).absoluteFilePath();
  if (!doc.SaveDocument(absolute.toStdString())) return false;
  doc.documentPath = absolute.toStdString();
  AddToRecent(absolute);
  UpdateTitle();
  UpdateCommandStates();
  return true;
}

void CMainFrame::OnOpen() {
  const QString folder = doc.documentPath.empty()
                             ? QString()
                             : QFileInfo(QString::fromStdString(doc.documentPath)).absolutePath();
  const QString path = chooseFile ? chooseFile(false, folder)
                                  : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), folder,
                                                                 QString::fromLatin1(kOpenFilter));
  if (!path.isEmpty()) OpenDocumentFile(path);
}

void CMainFrame::OnSaveAs() {
  QString suggested = QString::fromStdString(doc.documentPath);
  if (!doc.importedFrom.empty() && doc.documentPath == doc.importedFrom) {
    const QFileInfo session(suggested);
    suggested = session.dir().filePath(session.completeBaseName() + QString::fromLatin1(kExtension));
  }
  QString path = chooseFile ? chooseFile(true, suggested)
                            : QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), suggested,
                                                           QString::fromLatin1(kFileFilter));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(kExtension);
  SaveDocumentAs(path);
}

void CMainFrame::AddToRecent(const QString& path) {
  recentFiles.Add(path);
  UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
  const int count = static_cast<int>(recentFiles.Files().size());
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
  UpdateCommandStates();
}

void CMainFrame::OnRecentFile(int index) {
  if (index < 0 || index >= static_cast<int>(recentFiles.Files().size())) return;
  OpenDocumentFile(recentFiles.Files()[index]);
}
