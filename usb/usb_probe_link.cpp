/*
 * Implements the probe link over a UsbTransport: it decides which attached devices are probes,
 * lists them in path order, opens one by index by claiming the interface found for it, and moves
 * frames and commands over fixed bulk pipes. Classification results are cached per path in
 * `known`, so a device's descriptors are read once, and Open relies on Probes having just filled
 * that cache for the chosen path. At most one device is open: Open sets handle, claimed and
 * openPath together, and Close clears them together.
 */
#include "usb/usb_probe_link.h"

#include <algorithm>

#include "usb/usb_matching.h"

using namespace qv;
using namespace qv::usb;

namespace {
constexpr int kControlTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 1000;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kDescriptorBos = 0x0F;
constexpr uint16_t kMsOs20DescriptorIndex = 7;
}  // namespace

CUsbProbeLink::CUsbProbeLink(std::unique_ptr<UsbTransport> t, const std::string& usbIds)
    : transport(std::move(t)), ids(ParseUsbIds(usbIds)) {}

CUsbProbeLink::~CUsbProbeLink() { Close(); }

CUsbProbeLink::Match CUsbProbeLink::Classify(const UsbDeviceInfo& d) {
  // A cached result is used only while the ids still match, so a different device in the same port
  // is classified afresh.
  auto it = known.find(d.path);
  if (it != known.end() && it->second.vendorId == d.vendorId && it->second.productId == d.productId)
    return it->second;
  Match m{d.vendorId, d.productId, -1};
  // Devices in the id list count as probes on interface 0 without being opened.
  if (std::find(ids.begin(), ids.end(), std::make_pair(d.vendorId, d.productId)) != ids.end()) {
    m.interfaceNumber = 0;
  } else if (UsbTransport::Handle h = transport->Open(d.path); h >= 0) {
    // Reads only the 5-byte BOS header first to learn wTotalLength from bytes 2-3, then the whole
    // descriptor. Taking the max with 5 keeps the buffer at least header-sized when the reported
    // total is smaller.
    uint8_t head[5];
    MsOs20Location loc;
    if (transport->ControlIn(h, 0x80, kGetDescriptor, kDescriptorBos << 8, 0, head, 5, kControlTimeoutMs) ==
        5) {
      int total = head[2] | (head[3] << 8);
      std::vector<uint8_t> bos(static_cast<size_t>(std::max(total, 5)));
      int got = transport->ControlIn(h, 0x80, kGetDescriptor, kDescriptorBos << 8, 0, bos.data(),
                                     static_cast<int>(bos.size()), kControlTimeoutMs);
      if (got > 0 && FindMsOs20Location(bos.data(), static_cast<size_t>(got), loc)) {
        std::vector<uint8_t> set(loc.totalLength);
        // A vendor IN request using the vendor code from the BOS, with wIndex 7 selecting the
        // descriptor set. The buffer is loc.totalLength bytes, which FindMsOs20Location guarantees
        // is at least 10.
        got = transport->ControlIn(h, 0xC0, loc.vendorCode, 0, kMsOs20DescriptorIndex, set.data(),
                                   static_cast<int>(set.size()), kControlTimeoutMs);
        if (got > 0)
          m.interfaceNumber = InterfaceForGuid(set.data(), static_cast<size_t>(got), kProbeInterfaceGuid);
      }
    }
    transport->Close(h);
  } else {
    // Nothing is cached here, so the next Probes call tries this device again.
    return m;  // not readable now (no permission, or busy): ask again next time
  }
  // A device that opened but named no probe interface is cached as -1 and is not asked again.
  known[d.path] = m;
  return m;
}

std::vector<UsbDeviceInfo> CUsbProbeLink::Probes() {
  std::vector<UsbDeviceInfo> probes;
  for (const auto& d : transport->ListDevices()) {
    if (Classify(d).interfaceNumber >= 0) probes.push_back(d);
  }
  // Sorting compares path strings character by character; for example, "1-10" sorts before "1-2".
  // This order is what Open's index refers to.
  std::sort(probes.begin(), probes.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return probes;
}

ProbeOpenResult CUsbProbeLink::Open(int index) {
  // Any open probe is closed first, even when the index then turns out to be invalid.
  Close();
  std::vector<UsbDeviceInfo> probes = Probes();
  if (index < 0 || static_cast<size_t>(index) >= probes.size()) return ProbeOpenResult::kNoDevice;
  const UsbDeviceInfo& d = probes[static_cast<size_t>(index)];
  UsbTransport::Handle h = transport->Open(d.path);
  // kAccessDenied must be checked before the general negative case, because every other open
  // failure is reported as in use.
  if (h == UsbTransport::kAccessDenied) return ProbeOpenResult::kNoAccess;
  if (h < 0) return ProbeOpenResult::kInUse;
  // Probes has just classified this path, so the cache holds its interface.
  int iface = known[d.path].interfaceNumber;
  switch (transport->Claim(h, iface)) {
    case ClaimResult::kClaimed:
      break;
    case ClaimResult::kBusy:
      transport->Close(h);
      return ProbeOpenResult::kInUse;
    case ClaimResult::kFailed:
      transport->Close(h);
      return ProbeOpenResult::kFailed;
  }
  handle = h;
  claimed = iface;
  openPath = d.path;
  return ProbeOpenResult::kOpened;
}

int CUsbProbeLink::GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buf, int size) {
  if (handle < 0) return -1;
  return transport->ControlIn(handle, 0x80, kGetDescriptor, static_cast<uint16_t>((type << 8) | index),
                              language, buf, size, kControlTimeoutMs);
}

int CUsbProbeLink::Read(uint8_t* buf, int size, int timeoutMs) {
  if (handle < 0) return -1;
  return transport->BulkIn(handle, kProbeInPipe, buf, size, timeoutMs);
}

bool CUsbProbeLink::Write(const uint8_t* buf, int size) {
  if (handle < 0) return false;
  // A short write counts as a failure.
  return transport->BulkOut(handle, kProbeOutPipe, buf, size, kWriteTimeoutMs) == size;
}

void CUsbProbeLink::Close() {
  if (handle < 0) return;
  // The interface is released before the handle is closed. Close does nothing when no device is
  // open, so the destructor can always call it.
  transport->Release(handle, claimed);
  transport->Close(handle);
  handle = -1;
  claimed = -1;
  openPath.clear();
}
