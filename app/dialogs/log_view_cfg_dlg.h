#pragma once
// CLogViewCfgDlg: "PD Messages Column Settings" — which list columns show and in which order. A thin view
// over CColumnOrderModel: every button hands the list selection to the model, lets it act and draws its rows
// again. "OK" writes the shown states and orders into the column settings; widths are left as they are.
#include <QDialog>
#include <vector>

#include "core/settings/column_info.h"
#include "core/tools/column_order_model.h"

class QPushButton;
class QTableWidget;

class CLogViewCfgDlg : public QDialog {
  Q_OBJECT

 public:
  // `columns` are the stored column settings; the list has written its current widths into them already.
  explicit CLogViewCfgDlg(qv::ColumnTable& columns, QWidget* parent = nullptr);

  const CColumnOrderModel& Model() const { return model; }
  QTableWidget* List() const { return list; }
  QPushButton* UpButton() const { return upButton; }
  QPushButton* DownButton() const { return downButton; }
  QPushButton* ShowButton() const { return showButton; }
  QPushButton* HideButton() const { return hideButton; }
  QPushButton* LoadDefaultsButton() const { return defaultsButton; }
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }

  // Selects these list rows (as the user would) and nothing else.
  void SelectRows(const std::vector<int>& rows);

 public slots:
  void accept() override;

 private:
  template <typename Action>
  void OnButton(Action&& action);
  void Refill();

  qv::ColumnTable& columns;
  CColumnOrderModel model;
  QTableWidget* list = nullptr;
  QPushButton* upButton = nullptr;
  QPushButton* downButton = nullptr;
  QPushButton* showButton = nullptr;
  QPushButton* hideButton = nullptr;
  QPushButton* defaultsButton = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};
