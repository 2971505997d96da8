/*
 * Builds the stitch dialog's widgets and keeps them in step with the CStitchModel it owns. Each
 * user action calls one model method and then one of the Show functions, which copy the model's
 * folder, lists, selections, output path, enabled states and status text back into the widgets.
 * ShowLists ends by calling ShowStitchSelection, which ends by calling ShowStates, so a caller
 * picks the level its change reaches. While widgets are being set from the model, the updating
 * flag is raised so that their selection signals are not fed back into it. Once a stitch starts, a
 * one-second timer polls the model until the run ends; reject and the destructor abort the run and
 * wait for the worker first.
 */
#include "app/dialogs/stitch_file_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns a model path into display text with the platform's separators, so "C:/rec" shows as
// "C:\rec" on Windows.
QString Native(const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); }

}  // namespace

CStitchFileDlg::CStitchFileDlg(const std::string& folder, const std::string& documentPath, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Stitch Record Files"));
  model.folder = folder;
  model.currentDocumentPath = documentPath;

  folderLabel = new QLabel(this);
  folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  folderButton = new QPushButton(QStringLiteral("Select Record File Folder"), this);
  baseList = new QListWidget(this);
  baseList->setSelectionMode(QAbstractItemView::SingleSelection);
  stitchList = new QListWidget(this);
  stitchList->setSelectionMode(QAbstractItemView::MultiSelection);
  // The lift of the name filter is kept, hidden and off, as the model has it.
  showAllBase = new QCheckBox(QStringLiteral("Show all files"), this);
  showAllStitch = new QCheckBox(QStringLiteral("Show all files"), this);
  showAllBase->hide();
  showAllStitch->hide();
  outputLabel = new QLabel(this);
  outputLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusLabel = new QLabel(this);
  startButton = new QPushButton(QStringLiteral("Start Stitching"), this);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  startButton->setDefault(true);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("Record File Folder"), this));
  folderRow->addWidget(folderLabel, 1);
  folderRow->addWidget(folderButton);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Select a base record file"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Select record files to stitch"), this), 0, 1);
  lists->addWidget(baseList, 1, 0);
  lists->addWidget(stitchList, 1, 1);
  lists->addWidget(showAllBase, 2, 0);
  lists->addWidget(showAllStitch, 2, 1);
  auto* outputRow = new QHBoxLayout;
  outputRow->addWidget(new QLabel(QStringLiteral("Output File Name"), this));
  outputRow->addWidget(outputLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(statusLabel, 1);
  buttons->addWidget(startButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addLayout(lists, 1);
  layout->addLayout(outputRow);
  layout->addLayout(buttons);

  connect(folderButton, &QPushButton::clicked, this, &CStitchFileDlg::OnSelectFolder);
  connect(startButton, &QPushButton::clicked, this, &CStitchFileDlg::OnStartStitching);
  connect(cancelButton, &QPushButton::clicked, this, &CStitchFileDlg::reject);
  connect(baseList, &QListWidget::itemSelectionChanged, this, &CStitchFileDlg::OnBaseSelectionChanged);
  connect(stitchList, &QListWidget::itemSelectionChanged, this, &CStitchFileDlg::OnStitchSelectionChanged);
  // The timer is only set up here; OnStartStitching starts it and OnTimer or reject stops it.
  timer.setInterval(1000);
  connect(&timer, &QTimer::timeout, this, &CStitchFileDlg::OnTimer);

  resize(700, 380);
  // Open runs after both paths are in the model and every widget exists, because ShowLists reads
  // the model's lists into the widgets straight away.
  model.Open();
  ShowLists();
}

CStitchFileDlg::~CStitchFileDlg() {
  model.RequestAbort();
  model.WaitForWorker();
  EndWaitCursor();
}

void CStitchFileDlg::ShowLists() {
  updating = true;
  folderLabel->setText(Native(model.folder));
  folderLabel->setToolTip(folderLabel->text());
  baseList->clear();
  for (const qv::StitchItem& item : model.baseItems) baseList->addItem(QString::fromStdString(item.name));
  // The row is set while updating is raised, so the model's own choice is not sent back through
  // SelectBase. A negative baseSelection leaves no row current.
  if (model.baseSelection >= 0) baseList->setCurrentRow(model.baseSelection);
  updating = false;
  ShowStitchSelection();
}

void CStitchFileDlg::ShowStitchSelection() {
  updating = true;
  // The list is rebuilt only when its length differs from the model's. Otherwise items are renamed
  // in place, which keeps the current row. Callers that clear the list first force a rebuild
  // whenever the model has items.
  if (stitchList->count() != static_cast<int>(model.stitchItems.size())) {
    stitchList->clear();
    for (const qv::StitchItem& item : model.stitchItems)
      stitchList->addItem(QString::fromStdString(item.name));
  } else {
    for (int i = 0; i < stitchList->count(); ++i)
      stitchList->item(i)->setText(QString::fromStdString(model.stitchItems[static_cast<size_t>(i)].name));
  }
  // Every row's selection is overwritten from model.stitchSelected, so the model needs one entry
  // for each stitch item. A click the model did not keep is undone here.
  for (int i = 0; i < stitchList->count(); ++i)
    stitchList->item(i)->setSelected(model.stitchSelected[static_cast<size_t>(i)]);
  updating = false;
  outputLabel->setText(Native(model.outputPath));
  outputLabel->setToolTip(outputLabel->text());  // a long path is cut at the window's edge
  ShowStates();
}

void CStitchFileDlg::ShowStates() {
  const qv::StitchControlStates s = model.ControlStates();
  startButton->setEnabled(s.startButton);
  folderButton->setEnabled(s.folderButton);
  baseList->setEnabled(s.lists);
  stitchList->setEnabled(s.lists);
  statusLabel->setText(QString::fromStdString(model.statusText));
}

void CStitchFileDlg::OnBaseSelectionChanged() {
  if (updating) return;
  // A new base changes which files can follow it, so the stitch list is cleared to force a full
  // rebuild from the model's new items.
  model.SelectBase(baseList->currentRow());
  stitchList->clear();
  ShowStitchSelection();
}

void CStitchFileDlg::OnStitchSelectionChanged() {
  if (updating) return;
  // The item under the caret decides; the model keeps the selection the first k files.
  const int row = stitchList->currentRow();
  // No current row (-1) gives the model nothing to act on.
  if (row < 0) return;
  model.SetStitchSelected(row, stitchList->item(row)->isSelected());
  ShowStitchSelection();
}

void CStitchFileDlg::OnSelectFolder() {
  const QString title = QStringLiteral("Select Record Folder");
  const QString start = QString::fromStdString(model.folder);
  // When browseFolder is set it replaces the native folder dialog; an empty result means the user
  // cancelled, and nothing changes.
  const QString chosen =
      browseFolder ? browseFolder(title, start) : QFileDialog::getExistingDirectory(this, title, start);
  if (chosen.isEmpty()) return;
  // The choice goes back to forward slashes before the model stores it, the opposite of Native.
  model.SetFolder(QDir::fromNativeSeparators(chosen).toStdString());
  // Clearing first makes ShowStitchSelection rebuild the list rather than rename the old folder's
  // items.
  stitchList->clear();
  ShowLists();
}

void CStitchFileDlg::OnStartStitching() {
  // If the model refuses to start, the controls stay as they are and no polling begins.
  if (!model.StartStitching()) return;
  ShowStates();
  timer.start();
}

void CStitchFileDlg::OnTimer() {
  const qv::StitchTimerReport r = model.OnTimer();
  // Qt stacks override cursors, so the flag keeps this to one push, matched by a single restore in
  // EndWaitCursor.
  if (r.waitCursor && !waitCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor = true;
  }
  statusLabel->setText(QString::fromStdString(r.statusText));
  // Each tick shows the report's status; everything below runs only on the tick that reports the
  // end.
  if (!r.finished) return;
  timer.stop();
  ShowStates();
  EndWaitCursor();
  // The message box is modal here, so the status text and the possible accept wait until the user
  // dismisses it.
  Message(QString::fromStdString(r.messageBox));
  // The model's final status replaces the last progress text from the report.
  statusLabel->setText(QString::fromStdString(model.statusText));
  if (r.closeDialog) accept();
}

void CStitchFileDlg::EndWaitCursor() {
  if (!waitCursor) return;
  QApplication::restoreOverrideCursor();
  waitCursor = false;
}

void CStitchFileDlg::Message(const QString& text) {
  if (showMessage)
    showMessage(text);
  else
    QMessageBox::information(this, windowTitle(), text);
}

void CStitchFileDlg::reject() {
  // A running stitch is aborted, and the dialog goes only once its worker has ended.
  model.RequestAbort();
  model.WaitForWorker();
  timer.stop();
  EndWaitCursor();
  // The base reject runs last, after the timer is stopped and the cursor is restored, so no tick
  // reaches a closed dialog.
  QDialog::reject();
}
