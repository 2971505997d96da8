// The main window's find, display filter and column commands: each shows its dialog over the window's own
// criteria or column settings and, on OK, has the list take them.
#include <QDialog>
#include <QInputDialog>
#include <climits>

#include "app/dialogs/log_view_cfg_dlg.h"
#include "app/dialogs/packet_find_dlg.h"
#include "app/shell/main_frame.h"
#include "app/views/pl_log_view.h"
#include "core/settings/app_settings.h"

void CMainFrame::OnFind() {
  if (IsLoading()) return;
  findCriteria.statistics = &Document().store.Statistics();
  CPacketFindDlg dlg(findCriteria, this);
  const bool ok = execFindDialog ? execFindDialog(dlg) : dlg.exec() == QDialog::Accepted;
  if (!ok) return;
  logView->SetFindCriteria(findCriteria);
  if (findCriteria.direction == CFindCriteria::kBackward)
    logView->FindPrev();
  else
    logView->FindNext();
}

void CMainFrame::OnGoToMessage() {
  if (IsLoading()) return;
  const CCCPacket* selected = logView->SelectedPacket();
  const int64_t current = selected != nullptr ? selected->index : 0;
  std::optional<int64_t> number;
  if (askMessageNumber) {
    number = askMessageNumber(current);
  } else {
    bool ok = false;
    const int n =
        QInputDialog::getInt(this, QStringLiteral("Go to Message"), QStringLiteral("Message number (#):"),
                             static_cast<int>(current), 0, INT_MAX, 1, &ok);
    if (ok) number = n;
  }
  if (number) logView->GoToMessage(*number);
}

void CMainFrame::OnDisplayFilterSettings() {
  if (IsLoading()) return;
  filterCriteria.statistics = &Document().store.Statistics();
  CPacketFindDlg dlg(filterCriteria, this);
  const bool ok = execFindDialog ? execFindDialog(dlg) : dlg.exec() == QDialog::Accepted;
  if (!ok) return;
  displayFiltersOn = true;
  logView->SetDisplayFilter(&filterCriteria);
  SetStatusText(IdleStatusText());  // the count of messages shown changed
}

void CMainFrame::OnColumnSettings() {
  if (IsLoading()) return;
  // The dialog starts from the list as it is now: widths, and columns the user dragged elsewhere.
  logView->SaveColumnLayout();
  CLogViewCfgDlg dlg(settings.columns, this);
  const bool ok = execColumnSettings ? execColumnSettings(dlg) : dlg.exec() == QDialog::Accepted;
  if (ok) logView->RebuildColumns();
}
