/*
 * Tests the model behind the record settings dialog, which goes between AppSettings and the
 * dialog's fields. LoadFrom reads the settings, Accept and AcceptMemoryLimit check the typed texts
 * before the members change, and StoreTo writes the members back. The VBUS sampling interval is
 * stored as milliseconds but shown as one of 13 fixed entries, so a stored value is rounded up to
 * an entry on load. LoadDefault sets every member back to its default, including ones the dialog
 * does not show.
 */
#include "core/tools/record_settings_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/settings/app_settings.h"

namespace {

// The index is that of the first entry at or above the given milliseconds: 4 goes to 5ms (3), 7 to
// 10ms (4); anything at or below 1 gives 0 and anything above 1000 gives 12.
TEST(RecordSettingsModel, IntervalListAndIndexRule) {
  const char* texts[] = {"1ms",  "2ms",   "3ms",   "5ms",   "10ms",  "20ms",  "30ms",
                         "50ms", "100ms", "200ms", "300ms", "500ms", "1000ms"};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(qv::SamplingIntervalText(i), texts[i]);

  struct Case {
    int32_t ms;
    int index;
  } cases[] = {{INT_MIN, 0}, {-5, 0},   {0, 0},     {1, 0},     {2, 1},       {3, 2},    {4, 3},    {5, 3},
               {6, 4},       {7, 4},    {10, 4},    {11, 5},    {20, 5},      {21, 6},   {30, 6},   {31, 7},
               {50, 7},      {51, 8},   {100, 8},   {101, 9},   {200, 9},     {201, 10}, {300, 10}, {301, 11},
               {500, 11},    {501, 12}, {1000, 12}, {1001, 12}, {INT_MAX, 12}};
  for (const Case& c : cases) EXPECT_EQ(qv::SamplingIntervalIndex(c.ms), c.index) << c.ms << " ms";
  // Indices outside the list are clamped: -1 gives the first entry, 1 ms, and 99 gives the last,
  // 1000 ms.
  EXPECT_EQ(qv::SamplingIntervalMs(-1), 1);
  EXPECT_EQ(qv::SamplingIntervalMs(99), 1000);
}

// A stored interval goes through the list: what OK stores is the entry's value, not what was stored.
TEST(RecordSettingsModel, IntervalRoundTripThroughTheList) {
  // A stored 7 comes back as 10, 250 as 300, 5000 as 1000, and 0 or -3 as 1.
  struct Case {
    int32_t stored, written;
  } cases[] = {{7, 10}, {0, 1}, {-3, 1}, {10, 10}, {250, 300}, {5000, 1000}};
  for (const Case& c : cases) {
    qv::AppSettings s;
    s.recordVbusSamplingIntervalMS = c.stored;
    CRecordSettingsModel m;
    m.LoadFrom(s);
    m.StoreTo(s);
    EXPECT_EQ(s.recordVbusSamplingIntervalMS, c.written) << c.stored;
  }
}

// The packet count must be a whole number from 100 to 100000; the sample count goes from 0 up to
// 2147483647. Surrounding spaces and a leading '+' are accepted.
TEST(RecordSettingsModel, CountChecksOnOk) {
  using Field = CRecordSettingsModel::Field;
  struct Case {
    const char* packets;
    const char* samples;
    bool ok;
    Field bad;
  } cases[] = {
      {"100", "9999999", true, Field::kNone},
      {"100000", "0", true, Field::kNone},
      {" 5000 ", "+42", true, Field::kNone},
      {"99", "9999999", false, Field::kMaxPDPacketCount},
      {"100001", "9999999", false, Field::kMaxPDPacketCount},
      {"", "9999999", false, Field::kMaxPDPacketCount},
      {"12a", "9999999", false, Field::kMaxPDPacketCount},
      {"1e3", "9999999", false, Field::kMaxPDPacketCount},
      {"99999999999", "9999999", false, Field::kMaxPDPacketCount},
      {"500", "-1", false, Field::kMaxVbusInfoCount},
      {"500", "2147483648", false, Field::kMaxVbusInfoCount},
      {"500", "many", false, Field::kMaxVbusInfoCount},
  };
  for (const Case& c : cases) {
    CRecordSettingsModel m;
    // Values other than the defaults show whether a refused Accept left the members untouched.
    m.maxPDPacketCount = 1234;
    m.maxVbusInfoCount = 5678;
    std::string message;
    Field bad = Field::kNone;
    EXPECT_EQ(m.Accept(c.packets, c.samples, message, bad), c.ok) << c.packets << " / " << c.samples;
    EXPECT_EQ(bad, c.bad) << c.packets << " / " << c.samples;
    if (c.ok) {
      // On success each member holds what ParseDialogInt reads from the same text.
      EXPECT_EQ(m.maxPDPacketCount, *qv::ParseDialogInt(c.packets));
      EXPECT_EQ(m.maxVbusInfoCount, *qv::ParseDialogInt(c.samples));
    } else {
      EXPECT_FALSE(message.empty());
      EXPECT_EQ(m.maxPDPacketCount, 1234);
      EXPECT_EQ(m.maxVbusInfoCount, 5678);
    }
  }
  CRecordSettingsModel m;
  std::string message;
  Field bad;
  // The message states the allowed range of the refused field.
  m.Accept("99", "1", message, bad);
  EXPECT_EQ(message, "Enter an integer between 100 and 100000.");
}

// The three switches and both counts are carried from LoadFrom through StoreTo unchanged;
// LoadDefault turns the switches off and sets 99999 packets, 9999999 samples and a 10 ms interval.
TEST(RecordSettingsModel, HiddenSwitchesPassThroughAndLoadDefaultClearsThem) {
  qv::AppSettings s;
  s.recordCaptureFullStop = true;
  s.recordPDPacketAutoRemove = true;
  s.recordVbusInfoAutoRemove = true;
  s.recordMaxPDPacketCount = 500;
  s.recordMaxVbusInfoCount = 700;
  s.recordVbusSamplingIntervalMS = 1;

  CRecordSettingsModel m;
  m.LoadFrom(s);
  qv::AppSettings out;
  m.StoreTo(out);
  EXPECT_TRUE(out.recordCaptureFullStop);
  EXPECT_TRUE(out.recordPDPacketAutoRemove);
  EXPECT_TRUE(out.recordVbusInfoAutoRemove);
  EXPECT_EQ(out.recordMaxPDPacketCount, 500);
  EXPECT_EQ(out.recordMaxVbusInfoCount, 700);
  EXPECT_EQ(out.recordVbusSamplingIntervalMS, 1);

  m.LoadDefault();
  m.StoreTo(out);
  EXPECT_FALSE(out.recordCaptureFullStop);
  EXPECT_FALSE(out.recordPDPacketAutoRemove);
  EXPECT_FALSE(out.recordVbusInfoAutoRemove);
  EXPECT_EQ(out.recordMaxPDPacketCount, 99999);
  EXPECT_EQ(out.recordMaxVbusInfoCount, 9999999);
  EXPECT_EQ(out.recordVbusSamplingIntervalMS, 10);
}

}  // namespace

// The window's decode memory limit: 0 (half of the machine's memory) or at least the smallest limit; a
// refused text leaves the member as it was. It goes to RecordMemoryLimitMB and back.
TEST(RecordSettingsModel, MemoryLimitChecksOnOk) {
  // Accepted: 0, or a whole number of at least 64 with surrounding spaces allowed; 63, 1,
  // negative, empty, fractional and non-numeric texts are refused. The message is empty exactly
  // when the text is accepted.
  const struct {
    const char* text;
    bool ok;
    int32_t mb;
  } cases[] = {{"0", true, 0},   {"64", true, 64}, {" 2048 ", true, 2048}, {"63", false, 0},  {"1", false, 0},
               {"-5", false, 0}, {"", false, 0},   {"1.5", false, 0},      {"lots", false, 0}};
  for (const auto& c : cases) {
    CRecordSettingsModel m;
    m.memoryLimitMB = 777;
    std::string message;
    EXPECT_EQ(m.AcceptMemoryLimit(c.text, message), c.ok) << c.text;
    EXPECT_EQ(m.memoryLimitMB, c.ok ? c.mb : 777) << c.text;
    EXPECT_EQ(message.empty(), c.ok) << c.text;
  }
  // The limit is read from recordMemoryLimitMB and written back to it; LoadDefault returns it to
  // 0.
  qv::AppSettings s;
  s.recordMemoryLimitMB = 512;
  CRecordSettingsModel m;
  m.LoadFrom(s);
  EXPECT_EQ(m.memoryLimitMB, 512);
  m.memoryLimitMB = 128;
  m.StoreTo(s);
  EXPECT_EQ(s.recordMemoryLimitMB, 128);
  m.LoadDefault();
  EXPECT_EQ(m.memoryLimitMB, 0);
}
