/*
 * Shows the list columns' order, title, description, width and shown state as a read-only table.
 * Column settings pass through a CColumnOrderModel. The model is opened on the settings once, and
 * each button hands it the current table selection, lets it act, and redraws every row together
 * with the selection the model reports. Only OK writes the model back into the settings; reject is
 * not overridden, so Cancel, Escape and the close box write nothing.
 */
#include "app/dialogs/log_view_cfg_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "core/pd/pd_columns.h"

namespace {

// The heading and starting pixel width of one table column; the widths also set the dialog's
// minimum width.
struct ListColumn {
  const char* title;
  int width;
};
// "Desctiption" is the heading users know.
constexpr ListColumn kListColumns[] = {
    {"Order", 50}, {"Title", 100}, {"Desctiption", 200}, {"Width", 50}, {"Show/Hide", 300}};

}  // namespace

CLogViewCfgDlg::CLogViewCfgDlg(qv::ColumnTable& columnTable, QWidget* parent)
    : QDialog(parent), columns(columnTable) {
  setWindowTitle(QStringLiteral("PD Messages Column Settings"));

  list = new QTableWidget(0, static_cast<int>(std::size(kListColumns)), this);
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The cells cannot be edited; every change goes through the side buttons.
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setTabKeyNavigation(false);
  list->setWordWrap(false);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are a fixed four pixels taller than a text line; this row height also sets the table's
  // minimum height below.
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->horizontalHeader()->setHighlightSections(false);
  list->horizontalHeader()->setStretchLastSection(false);
  int listWidth = 0;
  for (int c = 0; c < static_cast<int>(std::size(kListColumns)); ++c) {
    list->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kListColumns[c].title)));
    list->setColumnWidth(c, kListColumns[c].width);
    listWidth += kListColumns[c].width;
  }
  // Wide enough for every column without horizontal scrolling: 50+100+200+50+300 = 750 pixels plus
  // the vertical scroll bar and both frame edges. High enough for 20 rows.
  list->setMinimumSize(listWidth + list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth(),
                       20 * list->verticalHeader()->defaultSectionSize());

  upButton = new QPushButton(QStringLiteral("Up"), this);
  downButton = new QPushButton(QStringLiteral("Down"), this);
  showButton = new QPushButton(QStringLiteral("Show"), this);
  hideButton = new QPushButton(QStringLiteral("Hide"), this);
  defaultsButton = new QPushButton(QStringLiteral("Load Defaults"), this);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b : {upButton, downButton, showButton, hideButton, defaultsButton, cancelButton})
    b->setAutoDefault(false);
  okButton->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(okButton);
  side->addWidget(cancelButton);
  side->addSpacing(16);
  side->addWidget(upButton);
  side->addWidget(downButton);
  side->addSpacing(16);
  side->addWidget(showButton);
  side->addWidget(hideButton);
  side->addStretch(1);
  side->addWidget(defaultsButton);
  auto* top = new QHBoxLayout(this);
  top->addWidget(list, 1);
  top->addLayout(side);

  // Each button goes through OnButton, so the model always acts on the selection as it is at the
  // click.
  connect(upButton, &QPushButton::clicked, this, [this] { OnButton([this] { model.Up(); }); });
  connect(downButton, &QPushButton::clicked, this, [this] { OnButton([this] { model.Down(); }); });
  connect(showButton, &QPushButton::clicked, this, [this] { OnButton([this] { model.Show(); }); });
  connect(hideButton, &QPushButton::clicked, this, [this] { OnButton([this] { model.Hide(); }); });
  connect(defaultsButton, &QPushButton::clicked, this,
          [this] { OnButton([this] { model.LoadDefaults(); }); });
  connect(okButton, &QPushButton::clicked, this, &CLogViewCfgDlg::accept);
  connect(cancelButton, &QPushButton::clicked, this, &CLogViewCfgDlg::reject);

  // The model reads the settings before the first Refill, which needs its rows.
  model.Open(columns);
  Refill();
}

template <typename Action>
void CLogViewCfgDlg::OnButton(Action&& action) {
  // Selected rows arrive in selection order, not sorted; the model receives them as they are.
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.push_back(index.row());
  model.SetSelectedRows(rows);
  // The action may move rows or change their states, so the table is redrawn afterwards and the
  // selection is taken from the model, not kept from before.
  action();
  Refill();
}

void CLogViewCfgDlg::Refill() {
  // Rows past the new count are dropped; cells of rows that remain are reused and get new text.
  list->setRowCount(model.RowCount());
  for (int row = 0; row < model.RowCount(); ++row) {
    const int id = model.ColumnAt(row);
    const qv::ColumnDescriptor& column = *qv::GetColumn(id);  // the catalogue's titles
    // A negative order leaves the Order cell empty.
    const int order = model.OrderOfRow(row);
    const QString texts[] = {order >= 0 ? QString::number(order) : QString(),
                             QString::fromUtf8(column.shortTitle), QString::fromUtf8(column.longTitle),
                             QString::number(model.Width(id)),
                             model.IsShown(id) ? QStringLiteral("Show") : QStringLiteral("Hide")};
    for (int c = 0; c < static_cast<int>(std::size(texts)); ++c) {
      QTableWidgetItem* item = list->item(row, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        // Selectable and enabled only, without the editable flag.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->setItem(row, c, item);
      }
      item->setText(texts[c]);
    }
  }
  SelectRows(model.SelectedRows());
  list->setFocus();
}

void CLogViewCfgDlg::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int row : rows)
    selection.select(list->model()->index(row, 0), list->model()->index(row, list->columnCount() - 1));
  // ClearAndSelect replaces any previous selection, so an empty `rows` clears it.
  list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.empty()) {
    // NoUpdate moves the current row to the first selected one without changing the selection just
    // made.
    list->selectionModel()->setCurrentIndex(list->model()->index(rows.front(), 0),
                                            QItemSelectionModel::NoUpdate);
    // Scrolling to the last row and then the first leaves the first selected row in view, and both
    // ends when they fit on one screen.
    list->scrollTo(list->model()->index(rows.back(), 0));
    list->scrollTo(list->model()->index(rows.front(), 0));
  }
}

void CLogViewCfgDlg::accept() {
  // The model's states and orders are stored before the dialog closes with Accepted.
  model.StoreTo(columns);
  QDialog::accept();
}
