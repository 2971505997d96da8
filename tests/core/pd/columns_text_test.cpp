// Column texts of the message list: one message rendered in every column, the gates, the names, the readings
// with and without a snapshot, the text search and the CSV cells.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"
#include "core/pd/pd_names.h"

namespace {

// Packs a message header: type in bits 0–4, data role bit 5, revision bits 6–7, power role bit 8,
// MessageID bits 9–11, NumDO bits 12–14 and extended bit 15. Only the type is masked, so every
// other argument must fit its field or it spills into the next one. Example: Hdr(1, 1, 1, 3, true,
// true) = 0x01 | 0x20 | 0x40 | 0x100 | 0x600 | 0x1000 = 0x1761, which is the "1761h" that
// GoldenMessage expects.
uint16_t Hdr(int type, int numDo, int rev, int id = 0, bool power = false, bool data = false,
             bool ext = false) {
  return static_cast<uint16_t>((type & 0x1F) | (data << 5) | (rev << 6) | (power << 8) | (id << 9) |
                               (numDo << 12) | (ext << 15));
}

// A decoded message: header, then data objects (or raw payload bytes after the header).
CCCPacket Msg(uint32_t os, uint16_t header, std::initializer_list<uint32_t> objects = {}) {
  // Sets every gate flag, so each column renders unless a test clears one. Objects are stored
  // little-endian after the two header bytes, so 0x0201912C becomes 2C 91 01 02. byteCount counts
  // only the header and the objects: 2 + 4 × objects.
  CCCPacket p;
  p.type = os;
  p.preambleFound = true;
  p.crcOk = true;
  p.hasCrc = true;
  p.eopFound = true;
  p.data[0] = static_cast<uint8_t>(header);
  p.data[1] = static_cast<uint8_t>(header >> 8);
  int n = 2;
  for (uint32_t o : objects) {
    for (int b = 0; b < 4; ++b) p.data[n++] = static_cast<uint8_t>(o >> (8 * b));
  }
  p.byteCount = n;
  return p;
}

// Overwrites bytes starting at index from and leaves byteCount alone, so a test that needs another
// length sets it itself.
void SetBytes(CCCPacket& p, int from, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) p.data[from++] = b;
}

// SOP Source_Capabilities, revision 2.0, MessageID 3, from a Source DFP, one Fixed 5 V / 3 A PDO with
// Dual-Role Data, on CC2, in a store that has a sample before it.
struct GoldenMessage : ::testing::Test {
  CCaptureStore store;
  CCCPacket p = Msg(qv::kTypeSop, Hdr(1, 1, 1, 3, true, true), {0x0201912C});

  void SetUp() override {
    // Times are in microseconds from this origin. The message at 2500000 is 2000000 after it,
    // which gives the "  2s   0ms   0us" timestamp, and the idle time of 1500 reads as 1ms 500us.
    store.SetTimeOrigin(500000, false);
    CVbusInfo s;
    s.time = 2400000;
    s.vbusMv = 5000;
    s.vbusMa = 1500;
    s.cc1Mv = 1100;
    s.cc2Mv = -20;
    s.cc1Ma = 12;
    s.cc2Ma = -250;
    // This is the latest sample at or before the message time 2500000, so the readings show 5.00 V
    // and 1.500 A, and the power shows 5.00 × 1.500 = 7.500.
    store.AppendSample(s, s.time);
    s.time = 2600000;  // after the message: not the one it reads
    s.vbusMv = 9000;
    store.AppendSample(s, s.time);
    p.store = &store;
    p.index = 7;
    p.time = 2500000;
    p.idleTime = 1500;
    p.ccLine = 1;
    // The packet length drops the fraction: 1850 × 20 / 48 = 770.8 is shown as 770.
    p.durationTicks = 1850;
    p.tickDivider = 20;
    p.edgeCount = 360;
    p.preambleLength = 64;
    p.unitInterval = 3.25f;
    p.receivedCrc = 0x12345678;
    // These symbol codes render as the payload text that EveryColumn expects.
    const uint8_t symbols[] = {17, 17, 17, 18, 1, 6, 7, 1, 48, 200};
    p.symbols = qv::NewSmallBytes(std::size(symbols), true);
    std::copy(std::begin(symbols), std::end(symbols), p.symbols.get());
    p.symbolCount = static_cast<int>(std::size(symbols));
    const uint8_t bits[] = {0, 1, 0, 1, 1};
    // These are the bits that the bits column prints as "01011 (5bits)".
    p.SetBits(bits, static_cast<int>(std::size(bits)));
  }
};

// Renders each column with the current direction as captured. Any id outside 0..kColumnCount − 1
// gives an empty text rather than failing. The ASCII column maps each hex byte to its character
// and prints "." for bytes that are not printable, so 61 17 2C 91 01 02 becomes "a.,...".
TEST_F(GoldenMessage, EveryColumn) {
  const char* expected[qv::kColumnCount] = {
      "7",                    // #
      "  0s   1ms 500us",     // idle time
      "  2s   0ms   0us",     // time since the origin
      "770",                  // 1850 ticks × 20 / 48
      "5.00",                 //
      "1.500",                //
      "CC2",                  //
      "SOP",                  //
      "Source",               //
      "DFP",                  //
      "",                     // cable plug: SOP' and SOP'' only
      "Source_Capabilities",  //
      "3",                    //
      "2.0",                  //
      "1",                    //
      "",                     // extended bit: revision 3.0 only
      "",
      "",
      "",
      "",
      "",  // extended header fields
      "[1]<Fixed> 5000[mV]/3000[mA] (Data-Role Data)(Peak Current=0) ",
      "6",               //
      "1761h",           //
      "[1]:0201912Ch ",  //
      "[SYNC-1][SYNC-1][SYNC-1][SYNC-2]1671[EOP]",
      "12345678h",          //
      "360",                //
      "1.10",               //
      "0.012",              //
      "-0.02",              //
      "-0.250",             //
      "01011 (5bits)",      //
      "64",                 //
      "3.250",              //
      "61 17 2C 91 01 02",  //
      "a.,...",             //
      "7.500",              //
      "",                   // recovered: only a message the tolerant path found
  };
  for (int id = 0; id < qv::kColumnCount; ++id) {
    EXPECT_EQ(qv::GetColumnText(p, id, false), expected[id]) << "column " << id;
  }
  EXPECT_EQ(qv::GetColumnText(p, qv::kColumnCount, false), "");
  EXPECT_EQ(qv::GetColumnText(p, -1, false), "");
}

// With the reverse flag set, only the three currents and the power change sign: 1.500 becomes
// -1.500 and the CC2 current of -0.250 becomes 0.250. Voltages and every other text must stay
// unchanged.
TEST_F(GoldenMessage, ReverseCurrentFlipsOnlyCurrentsAndPower) {
  for (int id = 0; id < qv::kColumnCount; ++id) {
    const std::string forward = qv::GetColumnText(p, id, false);
    const std::string reversed = qv::GetColumnText(p, id, true);
    switch (id) {
      case qv::kColVbusCurrent:
        EXPECT_EQ(reversed, "-1.500");
        break;
      case qv::kColCc1Current:
        EXPECT_EQ(reversed, "-0.012");
        break;
      case qv::kColCc2Current:
        EXPECT_EQ(reversed, "0.250");
        break;
      case qv::kColVbusPower:
        EXPECT_EQ(reversed, "-7.500");
        break;
      default:
        EXPECT_EQ(reversed, forward) << "column " << id;
    }
  }
}

// The timestamp is computed against the origin in force when it is rendered. Moving the origin one
// microsecond past the message makes it negative, and it is printed with a leading "- ". A
// negative idle time of 61000000 us adds a minutes field: 1min 1s.
TEST_F(GoldenMessage, TimestampIsSignedAgainstTheOrigin) {
  store.SetTimeOrigin(2500001, false);
  EXPECT_EQ(qv::GetColumnText(p, qv::kColTimestamp, false), "- 0s   0ms   1us");
  p.idleTime = static_cast<uint64_t>(int64_t{-61000000});
  EXPECT_EQ(qv::GetColumnText(p, qv::kColIdleTime, false), "- 1min  1s 000ms 000us");
}

// The search compares without regard to case, as "source_cap" and "(DATA-ROLE" show, and matches
// part of a column text. The empty string matches the very first column, and text found in no
// column gives -1.
TEST_F(GoldenMessage, FindIgnoresCaseAndReturnsTheFirstColumn) {
  struct Case {
    const char* text;
    int column;
  } cases[] = {
      {"source_cap", qv::kColMessageType},
      {"cc2", qv::kColChannel},
      {"dfp", qv::kColDataRole},
      {"0201912c", qv::kColDataObjects},
      {"(DATA-ROLE", qv::kColDescription},
      {"5.00", qv::kColVbusVoltage},
      {"", qv::kColNumber},
      {"no such text", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::FindColumnText(p, c.text, false), c.column) << c.text;
  // The current direction applies to the search as to the list.
  EXPECT_EQ(qv::FindColumnText(p, "-1.5", false), -1);
  EXPECT_EQ(qv::FindColumnText(p, "-1.5", true), qv::kColVbusCurrent);
}

// Each shown column becomes a comma followed by its text in double quotes, in display order. An
// empty text still gives a pair of quotes, as the cable plug cell shows.
TEST_F(GoldenMessage, CsvCellsInDisplayOrderWithoutReadings) {
  const qv::ColumnTable table = qv::GetDefaultColumnTable();
  EXPECT_EQ(
      qv::GetCsvCells(p, table, true, false),
      ",\"7\",\"  2s   0ms   0us\",\"CC2\",\"SOP\",\"Source\",\"DFP\",\"\",\"Source_Capabilities\",\"3\","
      "\"[1]<Fixed> 5000[mV]/3000[mA] (Data-Role Data)(Peak Current=0) \"");
  // All columns: every non-reading column once, in the default order.
  const std::vector<int> ids = qv::GetCsvColumnIds(table, false);
  // This is 32 of the 39 columns: the seven reading columns listed by IsReadingColumn are left
  // out.
  EXPECT_EQ(ids.size(), 32u);
  EXPECT_EQ(ids.front(), qv::kColNumber);
  EXPECT_EQ(ids[4], qv::kColChannel);  // after #, idle time, timestamp, packet length (readings left out)
  EXPECT_EQ(ids.back(), qv::kColRecovered);
  for (int id : ids) EXPECT_FALSE(qv::IsReadingColumn(id)) << id;

  qv::ColumnTable hidden = table;
  for (qv::ColumnInfo& c : hidden) c.shown = 0;
  // With nothing shown there are no cells at all, not even a leading comma.
  EXPECT_EQ(qv::GetCsvCells(p, hidden, true, false), "");
  // A reading column alone emits nothing either.
  hidden[qv::kColVbusVoltage].shown = 1;
  EXPECT_EQ(qv::GetCsvCells(p, hidden, true, false), "");
}

// The ASCII column reads the header bytes 0x41 and 0x10 as "A." and then the four bytes set here.
// Each quote inside the text is doubled, so A."a"" becomes A.""a"""" inside the outer quotes. The
// channel cell comes first because of the display order.
TEST(CsvCells, QuotesInsideATextAreDoubled) {
  CCCPacket p = Msg(qv::kTypeSop, Hdr(1, 1, 1), {0});
  SetBytes(p, 2, {'"', 'a', '"', '"'});
  qv::ColumnTable table = qv::GetDefaultColumnTable();
  for (qv::ColumnInfo& c : table) c.shown = 0;
  table[qv::kColAsciiBytes].shown = 1;
  table[qv::kColChannel].shown = 1;
  EXPECT_EQ(qv::GetCsvCells(p, table, true, false), ",\"CC1\",\"A.\"\"a\"\"\"\"\"");
  std::string quoted;
  qv::AppendCsvQuoted(quoted, "say \"hi\"");
  EXPECT_EQ(quoted, "\"say \"\"hi\"\"\"");
}

// Reset ordered sets have no header or CRC. The CRC shows "-", the payload lists the reset
// symbols, the size is 0, and every column derived from the header stays empty. The same naming
// serves Cable Reset, which also names the OS column.
TEST(ColumnGates, HardResetShowsOnlyWhatItHas) {
  CCCPacket p;
  p.type = qv::kTypeHardReset;
  p.preambleFound = true;
  p.crcOk = false;
  p.symbolCount = 4;
  p.symbols = qv::NewSmallBytes(4, true);
  const uint8_t rst[] = {33, 33, 33, 34};
  std::copy(std::begin(rst), std::end(rst), p.symbols.get());
  EXPECT_EQ(qv::GetColumnText(p, qv::kColOrderedSet, false), "Hard Reset");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColCrc, false), "-");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColPayload, false), "[RST-1][RST-1][RST-1][RST-2]");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColMessageSize, false), "0");
  for (int id : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 35, 36}) {
    EXPECT_EQ(qv::GetColumnText(p, id, false), "") << "column " << id;
  }
  EXPECT_EQ(qv::GetMessageTypeName(p), "Hard Reset");
  p.type = qv::kTypeCableReset;
  EXPECT_EQ(qv::GetMessageTypeName(p), "Cable Reset");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColOrderedSet, false), "Cable Reset");
}

// Hdr(3, 0, 1, 2) = 0x0443, so the hex bytes read "43 04" even while the bad CRC blanks the
// header-derived columns. The CRC text itself gains "(Bad)".
TEST(ColumnGates, PreambleAndCrcGates) {
  CCCPacket p = Msg(qv::kTypeSop, Hdr(3, 0, 1, 2));  // Accept
  p.receivedCrc = 0xCAFEF00D;
  p.crcOk = false;
  // P columns render, PC columns do not.
  EXPECT_EQ(qv::GetColumnText(p, qv::kColOrderedSet, false), "SOP");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColMessageSize, false), "2");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColCrc, false), "CAFEF00Dh(Bad)");
  for (int id : {8, 9, 11, 12, 13, 14, 21, 23, 24}) EXPECT_EQ(qv::GetColumnText(p, id, false), "") << id;
  EXPECT_EQ(qv::GetColumnText(p, qv::kColHexBytes, false), "43 04");  // ungated
  // Without a preamble the OS, size, payload and CRC columns go blank as well.
  p.preambleFound = false;
  for (int id : {7, 22, 25, 26}) EXPECT_EQ(qv::GetColumnText(p, id, false), "") << id;
  // Unknown ordered sets: no name, "Invalid" in the OS column.
  CCCPacket other;
  // An unknown ordered set has no name, and its CRC shows "-" just as a reset's does.
  other.type = qv::kTypeUnknownOrderedSet;
  other.preambleFound = true;
  EXPECT_EQ(qv::GetMessageTypeName(other), "(Unknown OS)");
  EXPECT_EQ(qv::GetColumnText(other, qv::kColOrderedSet, false), "Invalid");
  EXPECT_EQ(qv::GetColumnText(other, qv::kColCrc, false), "-");
}

// A debug ordered set is marked Invalid in the OS column, yet its header and object still decode.
// Type 15 with one object is Vendor_Defined, and because bit 15 of the object is clear it is
// unstructured, with its upper 16 bits as the VID 1234h. The cable plug and power role columns
// stay empty for it.
TEST(ColumnGates, DebugOrderedSetIsInvalidButDecoded) {
  CCCPacket p = Msg(qv::kTypeSopPrimeDebug, Hdr(15, 1, 1, 0, true), {0x12340005});
  EXPECT_EQ(qv::GetColumnText(p, qv::kColOrderedSet, false), "Invalid");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColMessageType, false), "Vendor_Defined");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColDescription, false),
            "<Unstructured VDM> VID=1234h VendorData=0005h(5)");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColCablePlug, false), "");
  EXPECT_EQ(qv::GetColumnText(p, qv::kColPowerRole, false), "");
  // For SOP'' bit 8 is the cable plug bit, not a power role. When it is set the text is "Cable
  // Plug"; zeroing data[1] clears it and gives "UFP or DFP".
  CCCPacket plug = Msg(qv::kTypeSopDoublePrime, Hdr(1, 0, 1, 0, true));
  EXPECT_EQ(qv::GetColumnText(plug, qv::kColCablePlug, false), "Cable Plug");
  EXPECT_EQ(qv::GetColumnText(plug, qv::kColPowerRole, false), "");
  plug.data[1] = 0;
  EXPECT_EQ(qv::GetColumnText(plug, qv::kColCablePlug, false), "UFP or DFP");
}

// The name depends on NumDO, the extended bit and the revision field. With no objects the control
// names apply, with objects the data names, and with the extended bit at revision 3.0 the extended
// names. Ping and GotoMin gain "(Deprecated)" from revision 3.0 on. A type without a name gives
// "Unknown(n)", so 13 is Soft_Reset only when there are no objects.
TEST(MessageNames, TablesAndRevisionRule) {
  struct Case {
    uint16_t header;
    const char* name;
  } cases[] = {
      {Hdr(5, 0, 1), "Ping"},
      {Hdr(5, 0, 2), "Ping (Deprecated)"},
      {Hdr(5, 0, 3), "Ping (Deprecated)"},
      {Hdr(2, 0, 0), "GotoMin"},
      {Hdr(2, 0, 2), "GotoMin (Deprecated)"},
      {Hdr(24, 0, 2), "Get_Revision"},
      {Hdr(25, 0, 2), "Unknown(25)"},
      {Hdr(0, 0, 1), "Unknown(0)"},
      {Hdr(13, 0, 1), "Soft_Reset"},
      {Hdr(15, 1, 1), "Vendor_Defined"},
      {Hdr(13, 1, 1), "Unknown(13)"},
      {Hdr(16, 1, 2), "Unknown(16)"},
      {Hdr(12, 1, 2), "Revision"},
      {Hdr(30, 1, 2, 0, false, false, true), "Vendor_Defined_Extended"},
      {Hdr(18, 1, 2, 0, false, false, true), "EPR_Sink_Capabilities"},
      {Hdr(19, 1, 2, 0, false, false, true), "Unknown(19)"},
      // Revision 2.0: bit 15 does not make an extended message, and the type has 4 bits.
      {Hdr(1, 1, 1, 0, false, false, true), "Source_Capabilities"},
      {Hdr(0x11, 1, 1), "Source_Capabilities"},
      {Hdr(3, 0, 1, 0, false, false, true), "Accept"},
  };
  for (const Case& c : cases) {
    const CCCPacket p = Msg(qv::kTypeSop, c.header);
    EXPECT_EQ(qv::GetMessageTypeName(p), c.name) << std::hex << c.header;
  }
  // Revision field 3 is reserved and shows as "Rsv(3)". A reset has no header, so its revision
  // text is empty whatever the data bytes hold.
  const char* revisions[] = {"1.0", "2.0", "3.0", "Rsv(3)"};
  for (int rev = 0; rev < 4; ++rev)
    EXPECT_EQ(qv::GetRevisionText(Msg(qv::kTypeSop, Hdr(3, 0, rev))), revisions[rev]);
  EXPECT_EQ(qv::GetRevisionText(Msg(qv::kTypeHardReset, Hdr(3, 0, 1))), "");
}

TEST(ColumnGates, ExtendedFieldsOnlyFromRevision3) {
  // Revision 2.0 with bit 15: no extended columns at all.
  CCCPacket old = Msg(qv::kTypeSop, Hdr(1, 1, 1, 0, false, false, true), {0x00008005});
  // At revision 2.0 a message with bit 15 set is still a plain data message, so its object appears
  // in the data objects column.
  for (int id = qv::kColExtended; id <= qv::kColExDataSize; ++id)
    EXPECT_EQ(qv::GetColumnText(old, id, false), "");
  EXPECT_EQ(qv::GetColumnText(old, qv::kColDataObjects, false), "[1]:00008005h ");
  // Revision 3.0 extended: chunked, chunk 2, request chunk, data size 0x1A.
  CCCPacket ext = Msg(qv::kTypeSop, Hdr(17, 1, 2, 0, false, false, true));
  SetBytes(ext, 2, {0x1A, 0x94, 1, 2});
  ext.byteCount = 6;
  // The extended header 0x941A decodes as: chunked (bit 15) = 1, chunk number (bits 11–14) = 2,
  // request chunk (bit 10) = 1, and data size (bits 0–8) = 0x1A = 26. The first two expected texts
  // are the extended flag and the raw header.
  const char* expected[] = {"1", "941Ah", "1", "2", "1", "26"};
  for (int id = qv::kColExtended; id <= qv::kColExDataSize; ++id) {
    EXPECT_EQ(qv::GetColumnText(ext, id, false), expected[id - qv::kColExtended]) << id;
  }
  EXPECT_EQ(qv::GetDataObjectText(ext, 0), "");
  // Revision 3.0 without bit 15.
  EXPECT_EQ(qv::GetColumnText(Msg(qv::kTypeSop, Hdr(3, 0, 2)), qv::kColExtended, false), "0");
}

// The data bytes start at data[4] and hold 0, 1, 2, and so on. The text lists the bytes joined by
// "-" and ends with "h". A chunked message takes at most NumDO × 4 − 2 bytes (2 × 4 − 2 = 6 in the
// first case), and any message takes at most byteCount − 4 bytes (14 − 4 = 10 in the second), so
// the smaller limit applies.
TEST(ColumnTexts, ExtendedDataBytes) {
  struct Case {
    uint16_t extHeader;
    int numDo;
    int byteCount;
    const char* text;
  } cases[] = {
      {0x8000 | 40, 2, 14, "00-01-02-03-04-05h"},              // chunked: only NumDO × 4 - 2 bytes
      {0x8000 | 40, 7, 14, "00-01-02-03-04-05-06-07-08-09h"},  // fewer bytes than the chunk could hold
      {0x0000, 2, 14, ""},                                     // data size 0
      {0x0005, 1, 4, "h"},                                     // size but no bytes
      {0x0003, 2, 10, "00-01-02h"},                            // unchunked: the data size
      {0x8000 | 5, 0, 14, "h"},   // chunked without data objects: nothing belongs to it
      {0x01FF, 7, 600, nullptr},  // claims more than the packet holds
  };
  for (const Case& c : cases) {
    CCCPacket p = Msg(qv::kTypeSop, Hdr(5, c.numDo, 2, 0, false, false, true));
    p.data[2] = static_cast<uint8_t>(c.extHeader);
    p.data[3] = static_cast<uint8_t>(c.extHeader >> 8);
    for (int i = 4; i < qv::kPacketDataSize; ++i) p.data[i] = static_cast<uint8_t>(i - 4);
    p.byteCount = c.byteCount;
    const std::string text = qv::GetExtendedDataText(p);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << std::hex << c.extHeader;
    } else {
      // Each of the 264 bytes is two hex digits and a dash; dropping the last dash and adding "h"
      // gives 3 × 264 − 1 + 1 = 792 characters.
      EXPECT_EQ(text.size(), 3u * 264 - 1 + 1);  // every byte of the array after the headers, no further
    }
  }
  // A revision 2.0 message is never extended, so it has no extended data text.
  EXPECT_EQ(qv::GetExtendedDataText(Msg(qv::kTypeSop, Hdr(1, 1, 1))), "");
}

// The unit interval is good from 3.03 to 3.70 inclusive. Any value outside that range, 0 included,
// gains "(Bad)", and every value prints with three decimals.
TEST(ColumnTexts, UnitIntervalBounds) {
  struct Case {
    float ui;
    const char* text;
  } cases[] = {
      {3.02f, "3.020(Bad)"}, {3.03f, "3.030"}, {3.7f, "3.700"}, {3.71f, "3.710(Bad)"}, {0.0f, "0.000(Bad)"}};
  for (const Case& c : cases) {
    CCCPacket p;
    p.unitInterval = c.ui;
    EXPECT_EQ(qv::GetColumnText(p, qv::kColUnitInterval, false), c.text);
  }
}

// Readings are looked up on the first text request and copied into the packet, which sets hasVbus.
// The lookup takes the latest sample at or before the message time, and it finds nothing when
// there is no store or every sample is later.
TEST(Readings, SnapshotFromTheStoreOnce) {
  CCaptureStore store;
  CCCPacket p = Msg(qv::kTypeSop, Hdr(3, 0, 1));
  p.time = 1000;
  // No store: no readings.
  EXPECT_EQ(qv::FormatVbusVoltage(p), "");
  p.store = &store;
  CVbusInfo later;
  later.time = 1001;
  later.vbusMv = 20000;
  store.AppendSample(later, later.time);
  // Every sample is later: still none, and nothing is filled.
  EXPECT_EQ(qv::GetColumnText(p, qv::kColVbusVoltage, false), "");
  EXPECT_FALSE(p.hasVbus);
  CVbusInfo at;
  at.time = 1000;
  at.vbusMv = 5005;
  at.vbusMa = 0;
  CCaptureStore withEarlier;  // the same samples and one at the message's time
  withEarlier.AppendSample(at, at.time);
  withEarlier.AppendSample(later, later.time);
  p.store = &withEarlier;
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColVbusVoltage), 0);  // keys never look samples up
  EXPECT_EQ(qv::FormatVbusVoltage(p), "5.01");                 // single precision, as the sample texts
  EXPECT_TRUE(p.hasVbus);
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColVbusVoltage), 5005);
  // A zero current stays "0.000" in either direction.
  EXPECT_EQ(qv::FormatVbusCurrent(p, true), "0.000");
  EXPECT_EQ(qv::FormatVbusPower(p, true), "0.000");
  // Filled once: a changed store does not change the message.
  CCaptureStore changed;
  at.vbusMv = 9000;
  changed.AppendSample(at, at.time);
  p.store = &changed;
  EXPECT_EQ(qv::FormatVbusVoltage(p), "5.01");
}

// Two threads render the same packets at once and must agree, so the one-time fill has to give
// each packet a single snapshot. Sample i sits at time 100i with 5000 + i mV and i mA, and packet
// i sits at 5i + 50. Packet 0, at 50, reads sample 0, and AppendColumnText joins the three texts
// with no separator: "5.00", "0.000", "0.000".
TEST(Readings, ConcurrentFillGivesOneSnapshot) {
  CCaptureStore store;
  for (int i = 0; i < 100; ++i) {
    CVbusInfo s;
    s.time = static_cast<uint64_t>(i) * 100;
    s.vbusMv = static_cast<uint16_t>(5000 + i);
    s.vbusMa = static_cast<int16_t>(i);
    store.AppendSample(s, s.time);
  }
  std::vector<std::unique_ptr<CCCPacket>> packets;
  for (int i = 0; i < 2000; ++i) {
    packets.push_back(std::make_unique<CCCPacket>());
    packets.back()->store = &store;
    packets.back()->time = static_cast<uint64_t>(i) * 5 + 50;
  }
  auto render = [&](std::vector<std::string>& out) {
    for (const auto& p : packets) {
      std::string s;
      for (int id : {qv::kColVbusVoltage, qv::kColVbusCurrent, qv::kColVbusPower})
        qv::AppendColumnText(s, *p, id, false);
      out.push_back(s);
    }
  };
  std::vector<std::string> a, b;
  std::thread t1(render, std::ref(a));
  std::thread t2(render, std::ref(b));
  t1.join();
  t2.join();
  ASSERT_EQ(a, b);
  EXPECT_EQ(a[0], "5.000.0000.000");
  // Packet 1999 reads sample 99: 5099 mV shows as 5.10, 99 mA as 0.099, and 5.099 × 0.099 rounds
  // to 0.505.
  EXPECT_EQ(a[1999], "5.100.0990.505");  // time 10045: the sample at 9900
}

// Titles are indexed by column id and are empty outside 0..38. GetColumnDefaults fails for an
// invalid id without writing to its output. Column 16 defaults to hidden, with 60 and order 27.
TEST(ColumnTable, TitlesAndDefaults) {
  EXPECT_STREQ(qv::GetColumnShortTitle(0), "#");
  EXPECT_STREQ(qv::GetColumnShortTitle(31), "CC2 Cur[A]");
  EXPECT_STREQ(qv::GetColumnLongTitle(24), "Data Objects (Extended=0) or Extended Data Bytes (Extended=1)");
  EXPECT_STREQ(qv::GetColumnShortTitle(38), "Recovered");
  EXPECT_STREQ(qv::GetColumnShortTitle(39), "");
  EXPECT_STREQ(qv::GetColumnShortTitle(-1), "");
  qv::ColumnInfo info{7, 8, 9};
  EXPECT_FALSE(qv::GetColumnDefaults(39, info));
  EXPECT_EQ(info, (qv::ColumnInfo{7, 8, 9}));
  ASSERT_TRUE(qv::GetColumnDefaults(16, info));
  EXPECT_EQ(info, (qv::ColumnInfo{0, 60, 27}));
  // The default orders are a permutation of the positions; ten columns are shown.
  const qv::ColumnTable table = qv::GetDefaultColumnTable();
  std::vector<int> seen(qv::kColumnCount, 0);
  int shown = 0;
  for (const qv::ColumnInfo& c : table) {
    ASSERT_GE(c.order, 0);
    ASSERT_LT(c.order, qv::kColumnCount);
    ++seen[c.order];
    shown += c.shown;
  }
  EXPECT_EQ(seen, std::vector<int>(qv::kColumnCount, 1));
  EXPECT_EQ(shown, 10);
}

}  // namespace

namespace {

// A text longer than 260 characters keeps its first and last 120 characters around "...", counting
// UTF-8 characters rather than bytes. For 261 letters the tail starts at index 141 (261 − 120),
// and for 600 at 480. In the mixed case the three-byte character plus 119 letters form the head,
// and 119 letters from index 181 plus that character form the tail.
TEST(ListText, LongTextsKeepTheirEnds) {
  auto letters = [](int n, const char* unit = nullptr) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (unit != nullptr) {
        s += unit;
      } else {
        s += static_cast<char>('a' + i % 26);
      }
    }
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"empty", "", ""},
      {"260 characters stay whole", letters(260), letters(260)},
      {"261 characters", letters(261), letters(261).substr(0, 120) + "..." + letters(261).substr(141)},
      {"600 characters", letters(600), letters(600).substr(0, 120) + "..." + letters(600).substr(480)},
      // Characters, not bytes: 200 two-byte characters are 400 bytes and stay whole.
      {"200 two-byte characters", letters(200, "\xC2\xB5"), letters(200, "\xC2\xB5")},
      {"260 two-byte characters", letters(260, "\xC2\xB5"), letters(260, "\xC2\xB5")},
      {"261 two-byte characters", letters(261, "\xC2\xB5"),
       letters(120, "\xC2\xB5") + "..." + letters(120, "\xC2\xB5")},
      {"mixed ends", "\xE2\x82\xAC" + letters(300) + "\xE2\x82\xAC",
       "\xE2\x82\xAC" + letters(119) + "..." + letters(300).substr(181) + "\xE2\x82\xAC"},
  };
  for (Case& c : cases) {
    std::string s = c.text;
    qv::ShortenListText(s);
    EXPECT_EQ(s, c.shown) << c.what;
  }
}

// The orders run reversed, so display order is descending id. The second argument keeps only shown
// columns, the third includes the reading columns, and the default tie rule keeps one id per order
// value.
TEST(ColumnTable, DisplayOrderAndTies) {
  qv::ColumnTable t{};
  for (int id = 0; id < qv::kColumnCount; ++id) t[id] = {0, 10, qv::kColumnCount - 1 - id};  // reversed
  t[qv::kColCrc].shown = t[qv::kColNumber].shown = t[qv::kColVbusPower].shown = 1;
  // Every order once: each id in reverse, with or without the readings, shown ones only on request.
  std::vector<int> all = qv::ColumnsInDisplayOrder(t, false);
  ASSERT_EQ(all.size(), 39u);
  EXPECT_EQ(all.front(), qv::kColRecovered);
  EXPECT_EQ(all.back(), qv::kColNumber);
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, true),
            (std::vector<int>{qv::kColVbusPower, qv::kColCrc, qv::kColNumber}));
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, true, false), (std::vector<int>{qv::kColCrc, qv::kColNumber}));
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, false, false).size(), 32u);
  // Columns sharing an order value: the list takes the first id, the export every one of them; a reading
  // left out makes room for the next id at that position.
  t[qv::kColNumber].order = t[qv::kColVbusPower].order = t[qv::kColCrc].order;
  // Number, Power and Crc now share Crc's order value. The default rule keeps only the lowest id,
  // 0, while kAll lists all three in id order.
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, true), (std::vector<int>{qv::kColNumber}));
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, true, true, qv::OrderTies::kAll),
            (std::vector<int>{qv::kColNumber, qv::kColCrc, qv::kColVbusPower}));
  t[qv::kColNumber].shown = 0;
  // With Number hidden the tie falls to Power, a reading column that is left out here, so Crc
  // takes the position.
  EXPECT_EQ(qv::ColumnsInDisplayOrder(t, true, false), (std::vector<int>{qv::kColCrc}));
  EXPECT_EQ(qv::GetCsvColumnIds(t, true), (std::vector<int>{qv::kColCrc}));
}

// Every id in range must have a descriptor with both titles and a text function, and ids outside
// the range give null.
TEST(ColumnTable, EveryDescriptorComplete) {
  for (int id = 0; id < qv::kColumnCount; ++id) {
    const qv::ColumnDescriptor* d = qv::GetColumn(id);
    ASSERT_NE(d, nullptr) << id;
    EXPECT_NE(std::string(d->shortTitle), "") << id;
    EXPECT_NE(std::string(d->longTitle), "") << id;
    EXPECT_NE(d->appendText, nullptr) << id;
    // A column the list sorts by key has a key.
    if (d->sort == qv::ColumnSort::kByKey) {
      EXPECT_NE(d->sortKey, nullptr) << id;
    }
  }
  EXPECT_EQ(qv::GetColumn(-1), nullptr);
  EXPECT_EQ(qv::GetColumn(qv::kColumnCount), nullptr);
}

}  // namespace
