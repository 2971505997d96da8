// The detail panes on real widgets, wired as the window wires them: selecting a message in the list fills
// the parts tree, and the selected part fills the field rows.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/capture/pl_doc.h"
#include "core/pd/packet_parts.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"
#include "core/util/strfmt.h"
#include "sim_capture.h"

namespace {

// The tree as indented lines, as `quorvane-cli fields` prints it.
QStringList TreeLines(const QTreeWidget& tree) {
  QStringList lines;
  // Walks depth first, each parent before its children, indenting two spaces per level. The lambda
  // is a std::function because it calls itself.
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    lines << QString(depth * 2, ' ') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
  return lines;
}

// The field row whose "Field name" is `name`, as its seven texts; empty when none.
QStringList FieldRow(const QTreeWidget& list, const QString& name) {
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list.topLevelItem(i);
    // Column 2 holds the field name. The first matching row wins, so a name that appears twice
    // returns only its earliest row.
    if (item->text(2) != name) continue;
    QStringList texts;
    // All seven texts come in header order, so callers can compare a whole row or index by column:
    // 3 is the value and 4 the description.
    for (int c = 0; c < 7; ++c) texts << item->text(c);
    return texts;
  }
  return {};
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class ViewsPanesTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  // Opened once in initTestCase; the list view reads its rows from it.
  CPLDoc doc;
  qv::AppSettings settings;
  // The three panes are built after the document opens and are shared by every test slot, so each
  // slot starts from whatever selection the one before left.
  std::unique_ptr<CPLLogView> list;
  std::unique_ptr<CPDPacketTreeView> tree;
  std::unique_ptr<CPDPacketListView> fields;

  const CCCPacket* FirstOfType(const QString& type, const QString& chunk = {}) const {
    // Scans the list's rows top to bottom. A null chunk accepts any chunk number; otherwise the
    // chunk-number column text must equal it.
    for (int r = 0; r < list->RowCount(); ++r)
      if (list->CellText(r, qv::kColMessageType) == type &&
          (chunk.isNull() ||
           Q(qv::GetColumnText(*list->PacketAtRow(r), qv::kColExChunkNumber, false)) == chunk))
        return list->PacketAtRow(r);
    return nullptr;
  }

 private slots:
  void initTestCase() {
    // Registers the pointer type that packetSelected carries with the meta-type system.
    qRegisterMetaType<const CCCPacket*>();
    QVERIFY(dir.isValid());
    const std::string path = qv::test::WriteLiveCapture(dir.path());
    QVERIFY(!path.empty());
    QVERIFY(doc.OpenDocument(path));
    settings.columns = qv::GetDefaultColumnTable();
    list = std::make_unique<CPLLogView>(doc, settings);
    tree = std::make_unique<CPDPacketTreeView>();
    fields = std::make_unique<CPDPacketListView>();
    // The chain the window uses: a selected row sets the tree's packet, and the tree's chosen part
    // sets the field list. Every later SelectPacket therefore reaches both panes.
    connect(list.get(), &CPLLogView::packetSelected, tree.get(), &CPDPacketTreeView::SetPacket);
    connect(tree.get(), &CPDPacketTreeView::partSelected, fields.get(), &CPDPacketListView::SetPart);
    QCOMPARE(fields->columnCount(), 7);
    const QStringList titles = {"Offset [bits]", "Length [bits]", "Field name", "Value",
                                "Description",   "HEX",           "ASCII"};
    // The catalogue's widths, or the title's width where the title would be clipped.
    const int widths[] = {50, 50, 200, 200, 300, 100, 100};
    for (int c = 0; c < 7; ++c) {
      QCOMPARE(fields->headerItem()->text(c), titles[c]);
      // Each width is the larger of the catalogue width and the header's size hint. For example,
      // column 0 asks for 50, but its title "Offset [bits]" needs more, so the hint wins.
      QCOMPARE(fields->columnWidth(c), std::max(widths[c], fields->header()->sectionSizeHint(c)));
    }
    QVERIFY(fields->columnWidth(0) > 50);  // "Offset [bits]" does not fit in 50 pixels
  }

  void sourceCapabilities() {
    const CCCPacket* p = FirstOfType("Source_Capabilities");
    QVERIFY(p != nullptr);
    QVERIFY(list->SelectPacket(p));
    QStringList expected = {QString("Packet #%1").arg(p->index),
                            Q(qv::Format("  Message Header=%04Xh", p->Header()))};
    for (int i = 0; i < p->NumDataObjects(); ++i) {
      // Data objects are four little-endian bytes after the two header bytes. Object 0 is
      // data[2..5], with data[5] as its top byte.
      const uint32_t object = static_cast<uint32_t>(p->data[2 + 4 * i]) | (p->data[3 + 4 * i] << 8) |
                              (p->data[4 + 4 * i] << 16) | (static_cast<uint32_t>(p->data[5 + 4 * i]) << 24);
      expected << Q(qv::Format("  Data Object [%d] = %08Xh", i + 1, object));
    }
    // A second object must exist for the packet-level list to show "Data Object #2".
    QVERIFY(p->NumDataObjects() >= 2);
    QCOMPARE(TreeLines(*tree), expected);
    // The header is chosen first and its fields are listed.
    QCOMPARE(tree->PartSelector(), qv::kPartHeader);
    QCOMPARE(tree->currentItem()->text(0), expected[1].trimmed());
    // Message Type spans bits 0..4, five bits. Value 1 is shown in hex and decimal, with the HEX
    // and ASCII columns showing the byte that holds it.
    QCOMPARE(FieldRow(*fields, "Message Type"),
             (QStringList{"0..4", "5", "Message Type", "01h (1)", "Source_Capabilities", "01 ", "."}));
    QCOMPARE(FieldRow(*fields, "Number of Data Objects")[3], QString("%1h (%1)").arg(p->NumDataObjects()));
    // Object fields stay out of the list while the header is the chosen part.
    QVERIFY(FieldRow(*fields, "Voltage in 50mV units").isEmpty());
    // Choosing the first data object lists its fields.
    tree->setCurrentItem(tree->FindPart(qv::PartDataObject(0)));
    QCOMPARE(
        FieldRow(*fields, "Voltage in 50mV units"),
        (QStringList{"10..19", "10", "Voltage in 50mV units", "064h (100)", "5000 [mV]", "64 00 ", "d."}));
    QCOMPARE(FieldRow(*fields, "Maximum Current in 10mA units")[4], QString("3000 [mA]"));
    // The packet item lists the whole message: header and objects.
    tree->setCurrentItem(tree->FindPart(qv::kPartPacket));
    QVERIFY(!FieldRow(*fields, "Message Type").isEmpty());
    QVERIFY(!FieldRow(*fields, "Data Object #2").isEmpty());
  }

  void extendedChunkedMessage() {
    const CCCPacket* p = FirstOfType("EPR_Source_Capabilities", "0");
    QVERIFY(p != nullptr);
    QVERIFY(p->chunkTotal == 36 && p->chunkBuffer != nullptr);
    QVERIFY(list->SelectPacket(p));
    const QStringList lines = TreeLines(*tree);
    // Packet, header, extended header, 26 bytes of chunk 0 in rows of 16, then the 36-byte block as objects.
    QCOMPARE(lines.size(), 1 + 2 + 1 + 2 + 1 + 9);
    QCOMPARE(lines[0], QString("Packet #%1").arg(p->index));
    QCOMPARE(lines[1], Q(qv::Format("  Message Header=%04Xh", p->Header())));
    QCOMPARE(lines[2], Q(qv::Format("  Extended Message Header=%04Xh", p->ExtHeader())));
    QCOMPARE(lines[3], QString("  Extended Data (26bytes)"));
    // A full row of 16 bytes shows 32 hex digits; the second row's 10 bytes show 20.
    QVERIFY(QRegularExpression("^    \\+000h : [0-9A-F]{32}h$").match(lines[4]).hasMatch());
    QVERIFY(QRegularExpression("^    \\+010h : [0-9A-F]{20}h$").match(lines[5]).hasMatch());
    // No indent: the reassembled block is a top-level item beside the packet, not under it.
    QCOMPARE(lines[6], QString("Total Extended Data Block (36bytes)"));
    for (int i = 0; i < 9; ++i) QVERIFY(lines[7 + i].startsWith(QString("  Data Object [%1] = ").arg(i + 1)));
    QVERIFY(tree->FindPart(qv::kPartExtData)->isExpanded());
    QVERIFY(tree->FindPart(qv::kPartBlock)->isExpanded());

    const struct {
      uint32_t selector;
      const char* name;
      QString description;
    } parts[] = {
        {qv::kPartExtHeader, "Data Size", ""},
        {qv::kPartExtHeader, "Chunked", ""},
        {qv::PartBlockDataObject(0), "Voltage in 50mV units", "5000 [mV]"},
        {qv::PartBlockDataObject(0), "Maximum Current in 10mA units", "3000 [mA]"},
    };
    for (const auto& part : parts) {
      tree->setCurrentItem(tree->FindPart(part.selector));
      QCOMPARE(tree->PartSelector(), part.selector);
      const QStringList row = FieldRow(*fields, part.name);
      QVERIFY2(!row.isEmpty(), part.name);
      QCOMPARE(row[4], part.description);
    }
    tree->setCurrentItem(tree->FindPart(qv::kPartExtHeader));
    // Data Size counts the whole block, 024h = 36 bytes, not the 26 bytes carried in this chunk.
    QCOMPARE(FieldRow(*fields, "Data Size")[3], QString("024h (36)"));
  }

  void resetsAndDebugShowTheRootOnly_data() {
    QTest::addColumn<uint32_t>("type");
    // Whether the field list should have rows even though the tree shows only the root.
    QTest::addColumn<bool>("rows");
    QTest::newRow("Hard Reset") << static_cast<uint32_t>(qv::kTypeHardReset) << false;
    QTest::newRow("Cable Reset") << static_cast<uint32_t>(qv::kTypeCableReset) << false;
    QTest::newRow("SOP'_Debug") << static_cast<uint32_t>(qv::kTypeSopPrimeDebug) << true;
  }
  void resetsAndDebugShowTheRootOnly() {
    QFETCH(uint32_t, type);
    QFETCH(bool, rows);
    // A local packet: the tree keeps its pointer until SetPacket(nullptr) below, which must run
    // before p goes out of scope.
    CCCPacket p;
    p.index = 81;
    p.type = type;
    if (type == qv::kTypeSopPrimeDebug) {
      // One data object behind a header.
      p.data[0] = 0x41;
      p.data[1] = 0x10;
      p.data[2] = 0x78;
      p.byteCount = 6;
    }
    tree->SetPacket(&p);
    QCOMPARE(TreeLines(*tree), QStringList{"Packet #81"});
    // Selector 0: with only the root, no part is chosen.
    QCOMPARE(tree->PartSelector(), 0u);
    QCOMPARE(fields->topLevelItemCount() > 0, rows);
    // Dropping the packet empties both the tree and the field list.
    tree->SetPacket(nullptr);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(fields->topLevelItemCount(), 0);
  }

  void sameMessageKeepsTheTreeAndRefillsTheList() {
    const CCCPacket* p = FirstOfType("Source_Capabilities");
    QVERIFY(list->SelectPacket(p));
    tree->setCurrentItem(tree->FindPart(qv::PartDataObject(1)));
    QTreeWidgetItem* chosen = tree->currentItem();
    // Emptying the field list first means only the refill below can put rows back.
    fields->clear();
    QSignalSpy parts(tree.get(), &CPDPacketTreeView::partSelected);
    // Setting the packet already shown keeps the tree's items and current item. It still emits
    // partSelected exactly once, so the field list refills.
    tree->SetPacket(p);
    QCOMPARE(tree->currentItem(), chosen);
    QCOMPARE(parts.size(), 1);
    QVERIFY(fields->topLevelItemCount() > 0);
    // The list emptied: the panes let go of the message.
    list->ResetRows();
    QCOMPARE(tree->Packet(), nullptr);
    QCOMPARE(fields->topLevelItemCount(), 0);
  }
};

QTEST_MAIN(ViewsPanesTest)
#include "views_panes_test.moc"
