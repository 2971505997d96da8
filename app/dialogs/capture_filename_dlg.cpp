/*
 * Edits the record-file naming settings through a CCaptureFilenameModel and mirrors that model in
 * the widgets. The dialog holds two copies of the model. model is changed directly by every
 * handler, and ShowModel and ShowName copy it into the widgets. shown is a snapshot taken at each
 * programmatic show, and reject restores it. Handlers change the model first and then refresh only
 * what depends on the change, mostly the example file name. accept lets the model check the
 * max-size text and stores the settings only on kAccepted. Otherwise it shows the model's message
 * and focuses the field at fault. Folder browsing, the default folder and messages go through
 * std::function hooks, so they can be replaced.
 */
#include "app/dialogs/capture_filename_dlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings/app_settings.h"

namespace {

// A static text for a file name or a folder: text() keeps the whole text (and the tool tip shows it), the
// label draws it shortened in the middle when it does not fit, so a long path does not widen the dialog.
class CPathLabel : public QLabel {
 public:
  // Expanding lets the label take spare width; Fixed keeps it one line high.
  explicit CPathLabel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The tool tip carries the full path, because the painted text may be shortened.
  void SetFullText(const QString& text) {
    setText(text);
    setToolTip(text);
  }
  // Caps the preferred width at 360 pixels; a path measuring 700 pixels still asks for only 360,
  // so the dialog does not grow.
  QSize sizeHint() const override {
    QSize s = QLabel::sizeHint();
    s.setWidth(std::min(s.width(), 360));
    return s;
  }
  // An 80-pixel floor lets the layout squeeze the label hard; paintEvent elides whatever no longer
  // fits.
  QSize minimumSizeHint() const override {
    QSize s = QLabel::minimumSizeHint();
    s.setWidth(std::min(s.width(), 80));
    return s;
  }

 protected:
  // Paints the frame and then the text itself, instead of through QLabel. The text is elided in
  // the middle to the contents width less 4 pixels on each side, while text() keeps the whole
  // string.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect().adjusted(4, 0, -4, 0);
    const QString visible = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
    style()->drawItemText(&painter, r, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), visible,
                          foregroundRole());
  }
};

// The static_cast is valid only for labels created as CPathLabel, which exampleLabel and
// folderLabel are.
CPathLabel* PathLabel(QLabel* label) { return static_cast<CPathLabel*>(label); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CCaptureFilenameDlg::CCaptureFilenameDlg(qv::AppSettings& appSettings, QWidget* parent)
    : QDialog(parent), settings(appSettings) {
  setWindowTitle(QStringLiteral("Record File Settings"));

  captionEdit = new QLineEdit(this);
  timestampBox = new QCheckBox(QStringLiteral("Append Timestamp to Filename"), this);
  multiFileBox = new QCheckBox(QStringLiteral("Multiple Record File  (for long time recording)"), this);
  maxSizeEdit = new QLineEdit(this);
  // The field is wide enough for eight digits.
  maxSizeEdit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("99999999")));
  exampleLabel = new CPathLabel(this);
  folderLabel = new CPathLabel(this);
  selectFolderButton = new QPushButton(QStringLiteral("Select Record File Folder"), this);
  selectFolderButton->setAutoDefault(false);
  doNotAskBox = new QCheckBox(QStringLiteral("Do not ask again"), this);
  loadDefaultsButton = new QPushButton(QStringLiteral("Load Defaults"), this);
  loadDefaultsButton->setAutoDefault(false);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setAutoDefault(false);

  connect(captionEdit, &QLineEdit::textEdited, this, &CCaptureFilenameDlg::OnCaptionEdited);
  connect(timestampBox, &QCheckBox::clicked, this, &CCaptureFilenameDlg::OnAppendTimestamp);
  connect(multiFileBox, &QCheckBox::clicked, this, &CCaptureFilenameDlg::OnMultiCaptureFile);
  connect(selectFolderButton, &QPushButton::clicked, this, &CCaptureFilenameDlg::OnSelectFolder);
  connect(loadDefaultsButton, &QPushButton::clicked, this, &CCaptureFilenameDlg::OnLoadDefaults);
  connect(ok, &QPushButton::clicked, this, &CCaptureFilenameDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CCaptureFilenameDlg::reject);

  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(multiFileBox);
  sizeRow->addStretch(1);
  sizeRow->addWidget(new QLabel(QStringLiteral("Max File Size (MB)"), this));
  sizeRow->addWidget(maxSizeEdit);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderLabel, 1);
  folderRow->addWidget(selectFolderButton);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loadDefaultsButton);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("Filename Caption (max 64 chars)"), this));
  top->addWidget(captionEdit);
  top->addWidget(timestampBox);
  top->addLayout(sizeRow);
  top->addSpacing(6);
  top->addWidget(new QLabel(QStringLiteral("Record Filename"), this));
  top->addWidget(exampleLabel);
  top->addSpacing(6);
  top->addWidget(new QLabel(QStringLiteral("Record File Folder"), this));
  top->addLayout(folderRow);
  top->addSpacing(6);
  top->addWidget(doNotAskBox);
  top->addSpacing(6);
  top->addLayout(buttons);
  setMinimumWidth(460);

  // These are the default hooks; a caller may overwrite them after construction.
  browseFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
  };
  defaultRecordFolder = [] {
    return qv::DefaultRecordFolder(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  };

  // The settings are read only here. shown starts equal to model, so a Cancel before any showing
  // returns to the loaded values.
  model.LoadFrom(settings);
  shown = model;
  ShowModel();
}

void CCaptureFilenameDlg::BuildRecordName() {
  model.BuildRecordName();
  ShowName();
}

// The label is refreshed after the call because, with refresh, the model rebuilds the name.
std::string CCaptureFilenameDlg::TakeRecordName(bool refresh) {
  std::string name = model.TakeRecordName(refresh);
  ShowName();
  return name;
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Only a programmatic show takes the snapshot and a fresh name time, so restoring a
// window leaves edits in place. The snapshot is copied before TakeNameTime, so Cancel also undoes
// that change.
void CCaptureFilenameDlg::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    shown = model;
    model.TakeNameTime();
    model.BuildRecordName();
    ShowModel();
    captionEdit->setFocus();
  }
  QDialog::showEvent(event);
}

// setText and setChecked do not emit textEdited or clicked, so filling the widgets never re-enters
// the handlers.
void CCaptureFilenameDlg::ShowModel() {
  captionEdit->setText(Q(model.caption));
  timestampBox->setChecked(model.appendTimestamp);
  multiFileBox->setChecked(model.multiCaptureFile);
  maxSizeEdit->setText(QString::number(model.maxFileSizeMB));
  doNotAskBox->setChecked(model.doNotAskAgain);
  PathLabel(folderLabel)->SetFullText(Q(model.folder));
  ShowName();
}

void CCaptureFilenameDlg::ShowName() { PathLabel(exampleLabel)->SetFullText(Q(model.exampleFileName)); }

// The model may refuse a caption, for example one over 64 characters. On refusal the cursor is
// moved back by the length difference. For example, pasting "XYZ" at position 3 into "abcdef"
// gives "abcXYZdef" with the cursor at 6. If refused, the cursor becomes 6 − (9 − 6) = 3, clamped
// to 0..6.
void CCaptureFilenameDlg::OnCaptionEdited(const QString& text) {
  if (model.ChangeCaption(text.toStdString())) {
    ShowName();
    return;
  }
  // Refused: the edit goes back to the caption it had, the cursor to where the change began.
  const QString previous = Q(model.caption);
  const int cursor = captionEdit->cursorPosition() - static_cast<int>(text.size() - previous.size());
  captionEdit->setText(previous);
  captionEdit->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(previous.size())));
}

// Switching the timestamp on or off also takes a new name time, so the example shows the current
// time.
void CCaptureFilenameDlg::OnAppendTimestamp(bool on) {
  model.appendTimestamp = on;
  model.TakeNameTime();
  BuildRecordName();
}

void CCaptureFilenameDlg::OnMultiCaptureFile(bool on) {
  model.multiCaptureFile = on;
  BuildRecordName();
}

// An empty result means the browser was cancelled, and the model stays as it was.
void CCaptureFilenameDlg::OnSelectFolder() {
  const QString chosen = browseFolder(QStringLiteral("Select Record Folder"), Q(model.folder));
  if (chosen.isEmpty()) return;
  model.folder = chosen.toStdString();
  PathLabel(folderLabel)->SetFullText(chosen);
}

void CCaptureFilenameDlg::OnLoadDefaults() {
  model.LoadDefaults(defaultRecordFolder());
  ShowModel();
}

// The do-not-ask box is read only here. The other check boxes reach the model as they are clicked,
// and the max-size text is parsed by Accept. Each refusal leaves the dialog open, with focus on
// the field to correct.
void CCaptureFilenameDlg::accept() {
  model.doNotAskAgain = doNotAskBox->isChecked();
  std::string message;
  switch (model.Accept(maxSizeEdit->text().toStdString(), message)) {
    case CCaptureFilenameModel::Verdict::kAccepted:
      model.StoreTo(settings);
      QDialog::accept();
      return;
    case CCaptureFilenameModel::Verdict::kMaxFileSizeRange:
      Message(Q(message));
      maxSizeEdit->setFocus();
      maxSizeEdit->selectAll();
      return;
    case CCaptureFilenameModel::Verdict::kEnterFilename:
      Message(Q(message));
      captionEdit->setFocus();
      return;
    case CCaptureFilenameModel::Verdict::kFolderNotWritable:
      Message(Q(message));
      selectFolderButton->setFocus();
      return;
  }
}

// The live model's clock is held aside during the restore, so the snapshot's clock does not
// replace it. ShowModel then redisplays the restored values.
void CCaptureFilenameDlg::reject() {
  auto clock = std::move(model.clock);
  model = shown;
  model.clock = std::move(clock);
  ShowModel();
  QDialog::reject();
}

// Uses the showMessage hook when set; otherwise shows a warning box owned by this dialog.
void CCaptureFilenameDlg::Message(const QString& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  QMessageBox::warning(this, QStringLiteral("Quorvane"), text);
}
