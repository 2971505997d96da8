/*
 * Checks the protocol helpers that turn firmware and serial texts into numbers and bytes and that
 * build 64-byte command frames, then drives CProbeConnection over CFakeProbeLink. The connection
 * tests follow a probe through connect, identification, setup commands, unplug and re-plug. They
 * also show how CheckConnection deals, tick by tick, with old firmware and with busy probes.
 */
#include "core/device/probe_connection.h"

#include <gtest/gtest.h>

#include "core/device/probe_protocol.h"
#include "tests/core/device/fake_probe_link.h"

using namespace qv;

namespace {

// Firmware text packs its digits as hex nibbles, so "1.10" becomes 0x0110, and a malformed or
// empty text gives 0. The cases pin kMinFirmware between 0x0100, which is refused, and 0x0101,
// which is accepted.
TEST(ProbeProtocol, FirmwareTextPacksAndDecidesAcceptance) {
  struct Case {
    const char* text;
    uint16_t number;
    bool accepted;
  } cases[] = {
      {"1.00", 0x0100, false}, {"1.01", 0x0101, true}, {"1.10", 0x0110, true},
      {"2.00", 0x0200, true},  {"1.1", 0, false},      {"", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirmwareNumber(c.text), c.number) << c.text;
    EXPECT_EQ(FirmwareNumber(c.text) >= kMinFirmware, c.accepted) << c.text;
  }
}

// Pair p of the text, counted from its start, lands in byte 11 − p. The 24-digit serial ends in
// "67", which becomes byte 0, and "ab12" puts 0x12 in byte 10.
TEST(ProbeProtocol, SerialDigitsPairUpFromTheLastByte) {
  using B = std::array<uint8_t, 12>;
  EXPECT_EQ(SerialBytes("0123456789ABCDEF01234567"),
            (B{0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
  // Lower-case digits count as 0; a short text leaves the first bytes zero.
  EXPECT_EQ(SerialBytes("ab12"), (B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x00}));
  EXPECT_EQ(SerialBytes(""), B{});
}

TEST(ProbeProtocol, CommandFramesCarryMagicCodeAndParameters) {
  auto cc = CcTerminationCommand(1, kTermRp3A0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cc.data()), 4), "CCLP");
  EXPECT_EQ(ReadU32(&cc[4]), 1u);
  EXPECT_EQ(cc[8], 1);
  EXPECT_EQ(cc[9], 5);
  for (size_t i = 10; i < 64; ++i) EXPECT_EQ(cc[i], 0) << i;

  struct {
    uint32_t ms, sent;
  } intervals[] = {{10, 9}, {1, 0}, {1000, 999}, {0, 0}};
  for (auto c : intervals) {
    auto f = SampleIntervalCommand(c.ms);
    EXPECT_EQ(ReadU32(&f[4]), 6u);
    EXPECT_EQ(ReadU32(&f[8]), c.sent) << c.ms;
    EXPECT_EQ(f[12], 3);
  }
  uint32_t code = 0;
  auto fw = FirmwareUpdateCommand();
  ASSERT_TRUE(ParseCommandFrame(fw.data(), fw.size(), code));
  EXPECT_EQ(code, 7u);
  fw[0] = 'X';
  EXPECT_FALSE(ParseCommandFrame(fw.data(), fw.size(), code));
}

// Each logged frame carries its command code as the 32-bit word at byte 4.
std::vector<uint32_t> CommandCodes(CFakeProbeLink& link) {
  std::vector<uint32_t> codes;
  for (const auto& c : link.Commands()) codes.push_back(ReadU32(c.data() + 4));
  return codes;
}

TEST(ProbeConnection, ConnectsIdentifiesAndSetsUpTheProbe) {
  CFakeProbeLink link;
  CProbeConnection conn(link);
  conn.SetCcTermination(0, kTermRd);  // not connected: nothing is written, the state stays
  EXPECT_EQ(conn.CcTerminationState(0), 0);

  ASSERT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(conn.Identity().firmwareText, "1.10");
  EXPECT_EQ(conn.Identity().firmwareNumber, 0x0110);
  // Byte 11 holds the serial's first pair, "01".
  EXPECT_EQ(conn.Identity().serialBytes[11], 0x01);
  // Interval first, then both lines to None.
  auto cmds = link.Commands();
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(ReadU32(cmds[0].data() + 4), 6u);
  EXPECT_EQ(ReadU32(cmds[0].data() + 8), 9u);
  // The two termination frames both carry code 1, and byte 8 names the line, first 0 and then 1.
  EXPECT_EQ(ReadU32(cmds[1].data() + 4), 1u);
  EXPECT_EQ(cmds[1][8], 0);
  EXPECT_EQ(cmds[2][8], 1);

  EXPECT_TRUE(conn.SetCcTermination(1, kTermRp1A5));
  EXPECT_EQ(conn.CcTerminationState(1), kTermRp1A5);
  EXPECT_TRUE(conn.CheckConnection(10));  // still there: nothing more is sent
  // The count is three setup frames plus the one termination frame, because the repeated check
  // added none.
  EXPECT_EQ(link.Commands().size(), 4u);

  // Unplugged: the presence check fails, the link is closed, a write no longer goes out.
  link.SetPlugged(0, false);
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.IsConnected());
  // The connection itself closed the link, since unplugging alone leaves the open index set.
  EXPECT_EQ(link.OpenIndex(), -1);
  EXPECT_FALSE(conn.SetCcTermination(0, kTermRa));
  EXPECT_EQ(conn.CcTerminationState(0), 0);
}

TEST(ProbeConnection, ZeroIntervalIsNotSent) {
  CFakeProbeLink link;
  CProbeConnection conn(link);
  ASSERT_TRUE(conn.CheckConnection(0));
  // With an interval of 0, code 6 is skipped and only the two termination frames remain.
  EXPECT_EQ(CommandCodes(link), (std::vector<uint32_t>{1, 1}));
}

TEST(ProbeConnection, OldFirmwareIsRefusedUntilUnplugged) {
  CFakeProbeLink::Probe old;
  old.firmware = "1.00";
  CFakeProbeLink link({old});
  CProbeConnection conn(link);

  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_TRUE(conn.FirmwareRefused());
  // The refused probe's firmware is read once, and the connection then closes it without sending
  // any setup frame.
  EXPECT_EQ(link.IdentityReads(), 1);
  EXPECT_EQ(link.OpenIndex(), -1);
  EXPECT_TRUE(link.Commands().empty());
  // Later ticks open it but read nothing again.
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_EQ(link.IdentityReads(), 1);

  // Swapping in a good probe without an empty tick in between is still refused...
  link.SetProbe(0, CFakeProbeLink::Probe{});
  EXPECT_FALSE(conn.CheckConnection(10));
  // ...an unplugged tick clears the refusal, and the next tick connects.
  link.SetPlugged(0, false);
  // With nothing plugged the check finds no probe, and only such a tick clears the refusal and the
  // stored identity.
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.FirmwareRefused());
  EXPECT_TRUE(conn.Identity().firmwareText.empty());
  link.SetPlugged(0, true);
  EXPECT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(conn.Identity().firmwareNumber, 0x0110);
}

TEST(ProbeConnection, SkipsAProbeHeldByAnotherProgram) {
  CFakeProbeLink::Probe busy, free;
  busy.busy = true;
  free.serial = "FEDCBA9876543210FEDCBA98";
  CFakeProbeLink link({busy, free});
  CProbeConnection conn(link);
  // Position 0 answers kInUse, so the connection goes on and opens position 1.
  ASSERT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(link.OpenIndex(), 1);
  EXPECT_EQ(conn.Identity().serialText, free.serial);

  CFakeProbeLink allBusy({busy, busy});
  CProbeConnection none(allBusy);
  // With every plugged probe busy there is nothing to connect to.
  EXPECT_FALSE(none.CheckConnection(10));
}

}  // namespace
