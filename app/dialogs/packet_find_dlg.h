#pragma once
// CPacketFindDlg: "Find PD Messages" and "Display Filter Settings" — one dialog over a CFindCriteria record,
// in the record's mode. It works on a copy: the buttons change the copy, "OK" writes it back, "Cancel" and
// Escape leave the record as it was. Which boxes are enabled comes from the record's statistics.
#include <QDialog>
#include <QMap>
#include <QString>

#include "core/tools/find_criteria.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPacketFindDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPacketFindDlg(CFindCriteria& criteria, QWidget* parent = nullptr);

  // The copy being edited, as of the last time the controls were taken over.
  const CFindCriteria& Edited() const { return edited; }

  // A check box by its label ("CC1", "SOP''", "Hard Reset", "Source", "No Errors", "FR_Swap", "Enable Text",
  // "Allow to change all settings", ...); null when there is none.
  QCheckBox* CheckBox(const QString& label) const { return boxes.value(label, nullptr); }
  QCheckBox* MessageTypeBox(int flagIndex) const;
  QGroupBox* DirectionGroup() const { return directionGroup; }
  QGroupBox* MessageTypeGroup() const { return typeGroup; }
  QRadioButton* ForwardButton() const { return forwardButton; }
  QRadioButton* BackwardButton() const { return backwardButton; }
  QLineEdit* TextEdit() const { return textEdit; }
  QPushButton* CheckAllTypesButton() const { return checkAllTypesButton; }
  QPushButton* ClearAllTypesButton() const { return clearAllTypesButton; }
  QPushButton* CheckAllButton() const { return checkAllButton; }
  QPushButton* ClearAllButton() const { return clearAllButton; }
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }

 public slots:
  void accept() override;

 private:
  void TakeOverControls();
  void ShowRecord();
  void UpdateControlStates();
  // Takes over every control, changes the copy, shows it again: boxes outside the change keep what the user
  // set.
  template <typename Change>
  void Edit(Change&& change);

  CFindCriteria& criteria;
  CFindCriteria edited;
  QMap<QString, QCheckBox*> boxes;
  QCheckBox* typeBoxes[qv::kMessageTypeFlagCount] = {};
  QGroupBox* directionGroup = nullptr;
  QGroupBox* typeGroup = nullptr;
  QRadioButton* forwardButton = nullptr;
  QRadioButton* backwardButton = nullptr;
  QLineEdit* textEdit = nullptr;
  QCheckBox* enableTextBox = nullptr;
  QCheckBox* allowAllBox = nullptr;
  QPushButton* checkAllTypesButton = nullptr;
  QPushButton* clearAllTypesButton = nullptr;
  QPushButton* checkAllButton = nullptr;
  QPushButton* clearAllButton = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};
