/*
 * Opens a shared sample capture and shows three dialogs in turn: the find dialog in find mode, the
 * find dialog in filter mode with every criterion on, and the column dialog with rows 3 and 4
 * selected. Each dialog's size is logged and a grab of it is saved as a picture. In filter mode
 * the focus chain is also walked from the focused widget, logging each widget's class and text.
 * Each dialog lives in its own block, so it is destroyed before the next one opens.
 */
#include <QTest>
#include <QTableWidget>
#include <QHeaderView>
#include "app/dialogs/packet_find_dlg.h"
#include "app/dialogs/log_view_cfg_dlg.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
class Shots : public QObject {
  Q_OBJECT
 private slots:
  void shots() {
    CPLDoc doc;
    QVERIFY(doc.OpenDocument(QV_SHARED_DIR "/captures/apple_power_brick.plc"));
    CFindCriteria c;
    c.statistics = &doc.store.statistics;
    {
      CPacketFindDlg dlg(c);
      dlg.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dlg));
      qInfo() << "find" << dlg.size();
      dlg.grab().save("/tmp/x/find.png");
    }
    CFindCriteria f;
    f.mode = 1; f.SetAll(true);
    f.statistics = &doc.store.statistics;
    {
      CPacketFindDlg dlg(f);
      dlg.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dlg));
      qInfo() << "filter" << dlg.size();
      dlg.grab().save("/tmp/x/filter.png");
      QWidget* w = &dlg; QStringList order;
      QWidget* start = dlg.focusWidget() ? dlg.focusWidget() : dlg.nextInFocusChain();
      // Stops when the chain returns to its start, or after 90 widgets.
      w = start; for (int i=0;i<90;++i){ order << (w->metaObject()->className()+QString(":")+w->property("text").toString()); w = w->nextInFocusChain(); if (w==start) break;}
      qInfo() << order.join(" | ");
    }
    qv::ColumnTable t = qv::GetDefaultColumnTable();
    {
      CLogViewCfgDlg dlg(t);
      dlg.show();
      dlg.SelectRows({3,4});
      QVERIFY(QTest::qWaitForWindowExposed(&dlg));
      qInfo() << "cols" << dlg.size();
      dlg.grab().save("/tmp/x/cols.png");
    }
  }
};
QTEST_MAIN(Shots)
#include "zz_shots_test.moc"
