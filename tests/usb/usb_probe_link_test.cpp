/*
 * Tests the USB probe link against a fake transport that answers descriptor requests from
 * in-memory byte vectors. Bos and MsOsSet build the descriptors a device returns. CFakeTransport
 * hands them out per opened handle, counts control transfers, and records the interface and
 * endpoints that were used. The tests cover id-list parsing, GUID lookup in descriptor sets
 * (including cut-short ones), finding probes by id or descriptor, skipping a busy probe, and
 * telling a denied probe from an absent one. A test keeps a raw pointer to the transport after the
 * link takes ownership, so it can unplug or grant devices during the test.
 */
#include "usb/usb_probe_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/device/probe_connection.h"
#include "usb/usb_matching.h"

using namespace qv;
using namespace qv::usb;

namespace {

// Appends x little-endian, low byte first. For example, 0x0A00 becomes 00 0A.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Widens each char to one 16-bit unit with a zero high byte. For the ASCII strings used here this
// gives UTF-16LE, so "1.10" takes 8 bytes.
void PutUtf16(std::vector<uint8_t>& v, const std::string& s) {
  for (char c : s) Put16(v, static_cast<uint8_t>(c));
}

// A BOS descriptor with an MS OS 2.0 platform capability pointing at a set of `setLength` bytes.
std::vector<uint8_t> Bos(uint8_t vendorCode, uint16_t setLength) {
  // The 24 listed bytes, plus the 2-byte set length, the vendor code and a trailing zero, make 28
  // bytes, the length the first byte states.
  std::vector<uint8_t> cap = {28,   0x10, 0x05, 0,    0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C,
                              0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F, 0x00, 0x00, 0x03, 0x06};
  Put16(cap, setLength);
  cap.push_back(vendorCode);
  cap.push_back(0);
  // A USB 2.0 extension capability first, so the walk has to step over it.
  std::vector<uint8_t> bos = {5, 0x0F, 0, 0, 2, 7, 0x10, 0x02, 0x02, 0, 0, 0};
  // The 12 leading bytes plus the 28-byte capability make 40. Byte 2 of the header gets that
  // total, which fits in one byte here.
  bos.insert(bos.end(), cap.begin(), cap.end());
  bos[2] = static_cast<uint8_t>(bos.size());
  return bos;
}

// An MS OS 2.0 set: header, configuration subset, a function subset for `iface` (when >= 0) with a
// DeviceInterfaceGUIDs property holding `guid`.
std::vector<uint8_t> MsOsSet(const std::string& guid, int iface) {
  // For kGuid the property length is 10 + 2*21 + 2*40 = 132. The name is "DeviceInterfaceGUIDs"
  // plus one NUL, and the data is the 38-character GUID plus two NULs.
  std::vector<uint8_t> prop;
  std::string name = std::string("DeviceInterfaceGUIDs") + '\0';
  std::string data = guid + '\0' + '\0';
  Put16(prop, static_cast<uint16_t>(10 + 2 * name.size() + 2 * data.size()));
  Put16(prop, 0x04);
  Put16(prop, 7);
  Put16(prop, static_cast<uint16_t>(2 * name.size()));
  PutUtf16(prop, name);
  Put16(prop, static_cast<uint16_t>(2 * data.size()));
  PutUtf16(prop, data);
  std::vector<uint8_t> fn;
  // With a negative iface no function subset header is written, and the property sits directly in
  // the configuration subset.
  if (iface >= 0) {
    Put16(fn, 8);
    Put16(fn, 0x02);
    fn.push_back(static_cast<uint8_t>(iface));
    fn.push_back(0);
    Put16(fn, static_cast<uint16_t>(8 + prop.size()));
  }
  fn.insert(fn.end(), prop.begin(), prop.end());
  // For kGuid on an interface, the function subset is 8 + 132 = 140 bytes. The configuration
  // subset is then 148 and the whole set 158.
  std::vector<uint8_t> set;
  Put16(set, 10);
  Put16(set, 0x00);
  Put16(set, 0);
  Put16(set, 0x0A00);
  Put16(set, static_cast<uint16_t>(10 + 8 + fn.size()));
  Put16(set, 8);
  Put16(set, 0x01);
  set.push_back(0);
  set.push_back(0);
  Put16(set, static_cast<uint16_t>(8 + fn.size()));
  set.insert(set.end(), fn.begin(), fn.end());
  return set;
}

// busy makes Claim report kBusy. firmware is returned as a string descriptor, and denied makes
// Open fail before a handle is given.
struct FakeDevice {
  UsbDeviceInfo info;
  std::vector<uint8_t> bos;
  std::vector<uint8_t> msos;
  bool busy = false;
  std::string firmware = "1.10";
  bool denied = false;  // the device node is not open to this user
};

class CFakeTransport final : public UsbTransport {
 public:
  explicit CFakeTransport(std::vector<FakeDevice> d) : devices(std::move(d)) {}
  std::vector<UsbDeviceInfo> ListDevices() override {
    std::vector<UsbDeviceInfo> out;
    for (const auto& d : devices) out.push_back(d.info);
    return out;
  }
  // Handles count up from 1 and are never reused. A denied device returns kAccessDenied and an
  // unknown path returns -1, neither of which records a handle.
  Handle Open(const std::string& path) override {
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i].info.path == path) {
        if (devices[i].denied) return kAccessDenied;
        open[next] = i;
        return next++;
      }
    return -1;
  }
  void Close(Handle h) override { open.erase(h); }
  // Counts every call, even failing ones, before checking the handle. The answer is chosen by
  // request type, request and value (or index), and an unmatched request returns -1. Only the
  // first size bytes are copied, so a short read gets just the start of a descriptor.
  int ControlIn(Handle h, uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* buf,
                int size, int) override {
    ++controlTransfers;
    if (!open.count(h)) return -1;
    FakeDevice& d = devices[open[h]];
    std::vector<uint8_t> answer;
    if (type == 0x80 && request == 6 && value == 0x0F00) answer = d.bos;
    // A zeroed 18-byte device descriptor that sets only its length and type bytes.
    if (type == 0x80 && request == 6 && value == 0x0100) answer.assign(18, 0), answer[0] = 18, answer[1] = 1;
    if (type == 0x80 && request == 6 && value == 0x0303) {
      answer = {static_cast<uint8_t>(2 + 2 * d.firmware.size()), 3};
      PutUtf16(answer, d.firmware);
    }
    if (type == 0xC0 && request == 0x21 && index == 7) answer = d.msos;
    if (answer.empty()) return -1;
    int n = std::min(size, static_cast<int>(answer.size()));
    std::memcpy(buf, answer.data(), static_cast<size_t>(n));
    return n;
  }
  // Records the interface before looking up the device. h must be one that Open returned.
  ClaimResult Claim(Handle h, int iface) override {
    claimedInterface = iface;
    return devices[open[h]].busy ? ClaimResult::kBusy : ClaimResult::kClaimed;
  }
  void Release(Handle, int) override {}
  // Fills the whole buffer with 0xAB and reports it as read, whatever the endpoint.
  int BulkIn(Handle h, uint8_t ep, uint8_t* buf, int size, int) override {
    lastInEndpoint = ep;
    if (!open.count(h)) return -1;
    std::memset(buf, 0xAB, static_cast<size_t>(size));
    return size;
  }
  int BulkOut(Handle h, uint8_t ep, const uint8_t*, int size, int) override {
    lastOutEndpoint = ep;
    return open.count(h) ? size : -1;
  }

  std::vector<FakeDevice> devices;
  // Maps each handle to an index into devices. Erasing a device shifts these indices, so the tests
  // clear this map after unplugging.
  std::map<Handle, size_t> open;
  Handle next = 1;
  int claimedInterface = -1;
  int controlTransfers = 0;
  uint8_t lastInEndpoint = 0, lastOutEndpoint = 0;
};

const std::string kGuid = "{7f7efd4b-8d48-4d18-9731-71b28a594441}";  // case does not matter

// Entries may be separated by commas, spaces or semicolons. An entry with a number over four hex
// digits, a non-hex number, an empty half or a '-' instead of ':' is skipped, which leaves only
// 1:2 in the mixed list.
TEST(UsbMatching, ParsesTheIdList) {
  using Ids = std::vector<std::pair<uint16_t, uint16_t>>;
  EXPECT_EQ(ParseUsbIds("1209:5AF0"), (Ids{{0x1209, 0x5AF0}}));
  EXPECT_EQ(ParseUsbIds("1209:5af0, 1d6b:0002;abcd:ef01"),
            (Ids{{0x1209, 0x5AF0}, {0x1D6B, 2}, {0xABCD, 0xEF01}}));
  EXPECT_EQ(ParseUsbIds("12345:1, x:1, 1:, :1, 1209-5AF0, 1:2"), (Ids{{1, 2}}));
  EXPECT_TRUE(ParseUsbIds("").empty());
}

TEST(UsbMatching, FindsTheGuidInAnMsOsDescriptorSet) {
  auto bos = Bos(0x21, 100);
  MsOs20Location loc;
  ASSERT_TRUE(FindMsOs20Location(bos.data(), bos.size(), loc));
  EXPECT_EQ(loc.vendorCode, 0x21);
  EXPECT_EQ(loc.totalLength, 100);

  // kGuid is lower case, and it still matches kProbeInterfaceGuid. A set without a function subset
  // reports interface 0, and a different GUID reports -1.
  auto forInterface2 = MsOsSet(kGuid, 2);
  EXPECT_EQ(InterfaceForGuid(forInterface2.data(), forInterface2.size(), kProbeInterfaceGuid), 2);
  auto wholeDevice = MsOsSet(kGuid, -1);
  EXPECT_EQ(InterfaceForGuid(wholeDevice.data(), wholeDevice.size(), kProbeInterfaceGuid), 0);
  auto other = MsOsSet("{00000000-1111-2222-3333-444444444444}", 0);
  EXPECT_EQ(InterfaceForGuid(other.data(), other.size(), kProbeInterfaceGuid), -1);
  // Cut short anywhere, a set or a BOS is read as far as it holds together and never beyond.
  for (size_t n = 0; n < forInterface2.size(); ++n)
    EXPECT_EQ(InterfaceForGuid(forInterface2.data(), n, kProbeInterfaceGuid), -1) << n;
  for (size_t n = 0; n < bos.size(); ++n) EXPECT_FALSE(FindMsOs20Location(bos.data(), n, loc)) << n;
}

// The hub has no BOS, and 1-5 carries another GUID, so neither is a probe. 1-2 and 1-3 match by
// descriptor and 1-4 by the id list, giving three probes in device order.
TEST(UsbProbeLink, FindsProbesByIdOrDescriptorAndSkipsABusyOne) {
  auto set = MsOsSet(kGuid, 1);
  std::vector<FakeDevice> devs = {
      {{0x1D6B, 0x0002, "1"}, {}, {}},                                                     // a hub
      {{0x1234, 0x0001, "1-2"}, Bos(0x21, static_cast<uint16_t>(set.size())), set, true},  // busy probe
      {{0x1234, 0x0001, "1-3"}, Bos(0x21, static_cast<uint16_t>(set.size())), set},        // free probe
      {{0x1209, 0x5AF0, "1-4"}, {}, {}},                                                   // listed by id
      {{0x9999, 0x0001, "1-5"}, Bos(0x21, 60), MsOsSet("{00000000-1111-2222-3333-444444444444}", 0)},
  };
  auto transport = std::make_unique<CFakeTransport>(devs);
  CFakeTransport* t = transport.get();
  CUsbProbeLink link(std::move(transport), "1209:5AF0");

  auto probes = link.Probes();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].path, "1-2");
  EXPECT_EQ(probes[2].path, "1-4");
  // A second listing must not send any control transfer, so the descriptors read the first time
  // are reused.
  int transfers = t->controlTransfers;
  link.Probes();
  EXPECT_EQ(t->controlTransfers, transfers) << "descriptors are read once per device";

  // The busy 1-2 is passed over for 1-3, which is claimed on interface 1, the one its MS OS set
  // names.
  CProbeConnection conn(link);
  ASSERT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(conn.DevicePath(), "1-3");
  EXPECT_EQ(t->claimedInterface, 1);
  // The firmware string "1.10" is read as the number 0x0110.
  EXPECT_EQ(conn.Identity().firmwareNumber, 0x0110);
  EXPECT_EQ(t->lastOutEndpoint, 0x01);
  uint8_t buf[kProbeReadSize];
  EXPECT_EQ(conn.Read(buf, sizeof buf), kProbeReadSize);
  EXPECT_EQ(t->lastInEndpoint, 0x81);

  // Unplugged: gone from the list, the presence check fails.
  t->devices.erase(t->devices.begin() + 2);
  t->open.clear();
  EXPECT_FALSE(conn.CheckConnection(10));
  // Open takes a probe index. Index 0 is the busy 1-2, index 1 is now 1-4, and index 2 no longer
  // exists.
  EXPECT_EQ(link.Open(0), ProbeOpenResult::kInUse);
  EXPECT_EQ(link.Open(1), ProbeOpenResult::kOpened);
  EXPECT_EQ(link.DevicePath(), "1-4");
  EXPECT_EQ(link.Open(2), ProbeOpenResult::kNoDevice);
}

// A probe with our ids that this user may not open is present but not accessible: what the driver prompt
// asks about. A device we cannot read and do not know by its ids is nobody's business.
TEST(UsbProbeLink, APresentProbeWithoutAccessIsToldApart) {
  // Both devices refuse to open. Only the one whose ids are in the list counts as a probe.
  std::vector<FakeDevice> devs = {
      {{0x9999, 0x0001, "1-1"}, {}, {}},  // unknown, not readable
      {{0x1209, 0x5AF0, "1-4"}, {}, {}},  // ours, not readable
  };
  devs[0].denied = devs[1].denied = true;
  auto transport = std::make_unique<CFakeTransport>(devs);
  CFakeTransport* t = transport.get();
  CUsbProbeLink link(std::move(transport), "1209:5AF0");
  // Probe index 0 is the id-listed 1-4, since the unknown device is not a probe. Its denied open
  // is reported as kNoAccess rather than as no device.
  EXPECT_EQ(link.Open(0), ProbeOpenResult::kNoAccess);
  CProbeConnection conn(link);
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_TRUE(conn.AccessDenied());

  // Granted (the device rule arrived): it opens, and nothing is denied any more.
  t->devices[1].denied = false;
  EXPECT_TRUE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.AccessDenied());

  t->devices.erase(t->devices.begin() + 1);  // unplugged: absent is not denied
  t->open.clear();
  EXPECT_FALSE(conn.CheckConnection(10));
  // A second failed check in a row still reports absence and not denial.
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.AccessDenied());
}

}  // namespace
