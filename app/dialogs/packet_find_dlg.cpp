/*
 * Edits one CFindCriteria record as a find or a display filter, on a copy named `edited`. Each
 * criteria flag has a check box described by a table entry, and the boxes are kept in a map keyed
 * by their label, so every label must be unique. ShowRecord copies `edited` into the controls and
 * TakeOverControls copies the controls back. Buttons run Edit, which takes over the controls,
 * changes the copy and shows it again. The copy also decides which boxes are enabled and whether
 * the direction group shows. Only accept copies `edited` into the caller's record.
 */
#include "app/dialogs/packet_find_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

using qv::FindControlStates;

// One check box of the criteria: its label, the flag it edits and the enable state that applies to it.
struct FlagBox {
  const char* label;
  // Pointers to members: one routine reads or writes any flag and its enable state through these
  // two fields, whichever box it is.
  int32_t CFindCriteria::*flag;
  bool FindControlStates::*enabled;
};

constexpr FlagBox kChannelBoxes[] = {
    {"CC1", &CFindCriteria::cc1, &FindControlStates::cc1},
    {"CC2", &CFindCriteria::cc2, &FindControlStates::cc2},
};
constexpr FlagBox kOrderedSetBoxes[] = {
    {"SOP", &CFindCriteria::sop, &FindControlStates::sop},
    {"SOP'", &CFindCriteria::sopPrime, &FindControlStates::sopPrime},
    {"SOP''", &CFindCriteria::sopDoublePrime, &FindControlStates::sopDoublePrime},
    {"SOP' Debug", &CFindCriteria::sopPrimeDebug, &FindControlStates::sopPrimeDebug},
    {"SOP'' Debug", &CFindCriteria::sopDoublePrimeDebug, &FindControlStates::sopDoublePrimeDebug},
    {"Hard Reset", &CFindCriteria::hardReset, &FindControlStates::hardReset},
    {"Cable Reset", &CFindCriteria::cableReset, &FindControlStates::cableReset},
};
constexpr FlagBox kPowerRoleBoxes[] = {
    {"Source", &CFindCriteria::source, &FindControlStates::source},
    {"Sink", &CFindCriteria::sink, &FindControlStates::sink},
};
constexpr FlagBox kDataRoleBoxes[] = {
    {"DFP", &CFindCriteria::dfp, &FindControlStates::dfp},
    {"UFP", &CFindCriteria::ufp, &FindControlStates::ufp},
};
constexpr FlagBox kErrorBoxes[] = {
    {"No Errors", &CFindCriteria::noErrors, &FindControlStates::noErrors},
    {"Invalid Packet", &CFindCriteria::invalidPacket, &FindControlStates::invalidPacket},
    {"CRC Error", &CFindCriteria::crcError, &FindControlStates::crcError},
};

// Visits the flag boxes in a fixed group order; ShowRecord, TakeOverControls and
// UpdateControlStates all use it, so a box added to a table is handled by all three.
template <typename Fn>
void ForEachFlagBox(Fn&& fn) {
  for (const FlagBox& b : kChannelBoxes) fn(b);
  for (const FlagBox& b : kOrderedSetBoxes) fn(b);
  for (const FlagBox& b : kPowerRoleBoxes) fn(b);
  for (const FlagBox& b : kDataRoleBoxes) fn(b);
  for (const FlagBox& b : kErrorBoxes) fn(b);
}

// Type boxes fill the grid column by column: box k goes to row k % 14 and column k / 14, so box 15
// lands in row 1 of the second column.
constexpr int kTypeRows = 14;  // four columns of fourteen

}  // namespace

CPacketFindDlg::CPacketFindDlg(CFindCriteria& record, QWidget* parent)
    : QDialog(parent), criteria(record), edited(record) {
  const bool findMode = record.mode == CFindCriteria::kModeFind;
  setWindowTitle(findMode ? QStringLiteral("Find PD Messages") : QStringLiteral("Display Filter Settings"));

  auto group = [this](const char* title, const auto& flagBoxes, Qt::Orientation orientation) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    for (const FlagBox& b : flagBoxes) {
      auto* check = new QCheckBox(QString::fromUtf8(b.label), box);
      // Keyed by the box's text; a second box with the same label would replace the first in the
      // map.
      boxes.insert(check->text(), check);
      layout->addWidget(check);
    }
    // Only horizontal groups get a stretch, which keeps their boxes packed to the left.
    if (orientation == Qt::Horizontal) layout->addStretch(1);
    return box;
  };

  QGroupBox* channelGroup = group("CH", kChannelBoxes, Qt::Horizontal);
  QGroupBox* orderedSetGroup = group("Ordered Set", kOrderedSetBoxes, Qt::Vertical);
  QGroupBox* powerGroup = group("Power Role", kPowerRoleBoxes, Qt::Horizontal);
  QGroupBox* dataGroup = group("Data Role", kDataRoleBoxes, Qt::Horizontal);
  QGroupBox* errorGroup = group("Error Packet", kErrorBoxes, Qt::Horizontal);

  directionGroup = new QGroupBox(QStringLiteral("Find Direction"), this);
  forwardButton = new QRadioButton(QStringLiteral("Forward"), directionGroup);
  backwardButton = new QRadioButton(QStringLiteral("Backward"), directionGroup);
  auto* directionLayout = new QHBoxLayout(directionGroup);
  directionLayout->addWidget(forwardButton);
  directionLayout->addWidget(backwardButton);
  directionLayout->addStretch(1);

  typeGroup = new QGroupBox(QStringLiteral("Message Type"), this);
  auto* typeGrid = new QGridLayout;
  typeGrid->setHorizontalSpacing(16);
  typeGrid->setVerticalSpacing(2);
  const auto order = qv::MessageTypeBoxOrder();
  for (int k = 0; k < qv::kMessageTypeFlagCount; ++k) {
    // Boxes are laid out in the display order, but each is stored at its flag index so
    // `typeBoxes[i]` always matches `messageTypes[i]`.
    const int flag = order[static_cast<size_t>(k)];
    auto* check =
        new QCheckBox(QString::fromUtf8(qv::kMessageTypeFlags[static_cast<size_t>(flag)].name), typeGroup);
    typeBoxes[flag] = check;
    boxes.insert(check->text(), check);
    typeGrid->addWidget(check, k % kTypeRows, k / kTypeRows);
  }
  checkAllTypesButton = new QPushButton(QStringLiteral("Check All Message Types"), typeGroup);
  clearAllTypesButton = new QPushButton(QStringLiteral("Clear All Message Types"), typeGroup);
  auto* typeButtons = new QHBoxLayout;
  typeButtons->addStretch(1);
  typeButtons->addWidget(checkAllTypesButton);
  typeButtons->addWidget(clearAllTypesButton);
  auto* typeLayout = new QVBoxLayout(typeGroup);
  typeLayout->addLayout(typeGrid);
  typeLayout->addLayout(typeButtons);

  auto* textGroup = new QGroupBox(QStringLiteral("Containing Text"), this);
  textEdit = new QLineEdit(textGroup);
  enableTextBox = new QCheckBox(QStringLiteral("Enable Text"), textGroup);
  boxes.insert(enableTextBox->text(), enableTextBox);
  auto* textLayout = new QHBoxLayout(textGroup);
  textLayout->addWidget(textEdit, 1);
  textLayout->addWidget(enableTextBox);

  allowAllBox = new QCheckBox(QStringLiteral("Allow to change all settings"), this);
  boxes.insert(allowAllBox->text(), allowAllBox);
  checkAllButton = new QPushButton(QStringLiteral("Check All"), this);
  clearAllButton = new QPushButton(QStringLiteral("Clear All"), this);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b :
       {checkAllTypesButton, clearAllTypesButton, checkAllButton, clearAllButton, cancelButton})
    b->setAutoDefault(false);
  okButton->setDefault(true);

  // Left: the channel, ordered-set and role groups; right: the message types; below them the error, direction
  // and text groups; last the buttons. Tab order follows the same reading order.
  auto* left = new QVBoxLayout;
  left->addWidget(channelGroup);
  left->addWidget(orderedSetGroup);
  left->addWidget(powerGroup);
  left->addWidget(dataGroup);
  left->addStretch(1);
  typeLayout->addStretch(1);
  auto* upper = new QHBoxLayout;
  upper->addLayout(left);
  upper->addWidget(typeGroup, 1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(errorGroup);
  middle->addWidget(directionGroup);
  middle->addWidget(textGroup, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(allowAllBox);
  buttons->addStretch(1);
  buttons->addWidget(checkAllButton);
  buttons->addWidget(clearAllButton);
  buttons->addSpacing(16);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* top = new QVBoxLayout(this);
  top->addLayout(upper);
  top->addLayout(middle);
  top->addLayout(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);
  // The error group was created before the message types, so its boxes would come before them in
  // the default tab order; this chain puts the error boxes, the direction buttons and the text
  // controls after "Clear All Message Types".
  QWidget* previous = clearAllTypesButton;
  for (QWidget* next : std::initializer_list<QWidget*>{
           boxes.value(QStringLiteral("No Errors")), boxes.value(QStringLiteral("Invalid Packet")),
           boxes.value(QStringLiteral("CRC Error")), forwardButton, backwardButton, textEdit,
           enableTextBox}) {
    setTabOrder(previous, next);
    previous = next;
  }

  connect(checkAllTypesButton, &QPushButton::clicked, this,
          [this] { Edit([](CFindCriteria& c) { c.SetAllMessageTypes(true); }); });
  connect(clearAllTypesButton, &QPushButton::clicked, this,
          [this] { Edit([](CFindCriteria& c) { c.SetAllMessageTypes(false); }); });
  connect(checkAllButton, &QPushButton::clicked, this,
          [this] { Edit([](CFindCriteria& c) { c.SetAll(true); }); });
  connect(clearAllButton, &QPushButton::clicked, this,
          [this] { Edit([](CFindCriteria& c) { c.SetAll(false); }); });
  for (QCheckBox* rereading : {allowAllBox, enableTextBox}) {
    // These two boxes change which controls are enabled, so the copy is refreshed from every
    // control and the states are computed again; the other boxes' checks stay as the user left
    // them.
    connect(rereading, &QCheckBox::clicked, this, [this] {
      TakeOverControls();
      UpdateControlStates();
    });
  }
  connect(textEdit, &QLineEdit::textEdited, this, [this](const QString& typed) {
    // textEdited fires only for the user's typing, not for setText in ShowRecord. TypeText may
    // change enableText, and the box is set to match.
    TakeOverControls();
    edited.TypeText(typed.toStdString());
    enableTextBox->setChecked(edited.enableText != 0);
  });
  connect(okButton, &QPushButton::clicked, this, &CPacketFindDlg::accept);
  connect(cancelButton, &QPushButton::clicked, this, &CPacketFindDlg::reject);

  ShowRecord();
  UpdateControlStates();
}

QCheckBox* CPacketFindDlg::MessageTypeBox(int flagIndex) const {
  // Out-of-range indexes give null rather than reading past the array.
  return flagIndex >= 0 && flagIndex < qv::kMessageTypeFlagCount ? typeBoxes[flagIndex] : nullptr;
}

void CPacketFindDlg::ShowRecord() {
  ForEachFlagBox(
      [this](const FlagBox& b) { boxes.value(QString::fromUtf8(b.label))->setChecked(edited.*b.flag != 0); });
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i)
    typeBoxes[i]->setChecked(edited.messageTypes[static_cast<size_t>(i)] != 0);
  (edited.direction == CFindCriteria::kBackward ? backwardButton : forwardButton)->setChecked(true);
  allowAllBox->setChecked(edited.allowChangeAll != 0);
  enableTextBox->setChecked(edited.enableText != 0);
  textEdit->setText(QString::fromStdString(edited.text));
}

void CPacketFindDlg::TakeOverControls() {
  ForEachFlagBox([this](const FlagBox& b) {
    // Checked boxes become 1 and cleared ones 0.
    edited.*b.flag = boxes.value(QString::fromUtf8(b.label))->isChecked() ? 1 : 0;
  });
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i)
    edited.messageTypes[static_cast<size_t>(i)] = typeBoxes[i]->isChecked() ? 1 : 0;
  edited.direction = backwardButton->isChecked() ? CFindCriteria::kBackward : CFindCriteria::kForward;
  edited.allowChangeAll = allowAllBox->isChecked() ? 1 : 0;
  edited.enableText = enableTextBox->isChecked() ? 1 : 0;
  edited.text = textEdit->text().toStdString();
}

template <typename Change>
void CPacketFindDlg::Edit(Change&& change) {
  // Taking over first keeps clicks that have not yet reached the copy; otherwise ShowRecord would
  // put those boxes back.
  TakeOverControls();
  change(edited);
  ShowRecord();
}

void CPacketFindDlg::UpdateControlStates() {
  const FindControlStates s = edited.UpdateControlStates();
  // The direction group's visibility is applied even when the enable states are not known.
  directionGroup->setVisible(s.directionVisible);
  // Without known states every box keeps the enabled state it already has.
  if (!s.enableStatesKnown) return;
  ForEachFlagBox(
      [this, &s](const FlagBox& b) { boxes.value(QString::fromUtf8(b.label))->setEnabled(s.*b.enabled); });
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i)
    typeBoxes[i]->setEnabled(s.messageTypes[static_cast<size_t>(i)]);
}

void CPacketFindDlg::accept() {
  // Plain flag-box clicks only change the widgets, so the copy is refreshed from them once more
  // before it overwrites the caller's record.
  TakeOverControls();
  criteria = edited;
  QDialog::accept();
}
