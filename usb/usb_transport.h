#pragma once
// UsbTransport: the few USB calls the probe backend makes, as a thin interface so that its logic (which
// device is a probe, skipping a busy one, descriptors, pipes) is tested without a USB stack. The libusb
// implementation is the only real one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::usb {

struct UsbDeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string path;  // stable while the device stays plugged: "bus-port.port..."
};

enum class ClaimResult { kClaimed, kBusy, kFailed };

class UsbTransport {
 public:
  using Handle = int;                          // < 0: none
  static constexpr Handle kAccessDenied = -2;  // Open: the device is there, but this user may not open it
  virtual ~UsbTransport() = default;

  virtual std::vector<UsbDeviceInfo> ListDevices() = 0;
  virtual Handle Open(const std::string& path) = 0;
  virtual void Close(Handle h) = 0;
  // A control transfer towards the host: bytes returned, or -1.
  virtual int ControlIn(Handle h, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* buf, int size, int timeoutMs) = 0;
  virtual ClaimResult Claim(Handle h, int interfaceNumber) = 0;
  virtual void Release(Handle h, int interfaceNumber) = 0;
  // Bulk transfers: bytes moved (0 on a time-out with nothing moved), or -1 on failure.
  virtual int BulkIn(Handle h, uint8_t endpoint, uint8_t* buf, int size, int timeoutMs) = 0;
  virtual int BulkOut(Handle h, uint8_t endpoint, const uint8_t* buf, int size, int timeoutMs) = 0;
};

// The libusb-1.0 transport, from the module quorvane-libusb loaded on first use (so that only a program
// that looks for a probe loads libusb and libudev); null when the module or libusb cannot be started.
std::unique_ptr<UsbTransport> MakeLibusbTransport();
// The same from the module in `folder`; `error` says why not when it returns null.
std::unique_ptr<UsbTransport> MakeLibusbTransport(const std::string& folder, std::string& error);
// The module's file name and its entry point, `UsbTransport* QvMakeLibusbTransport()`.
inline constexpr char kLibusbModuleName[] = "libquorvane-libusb.so";
inline constexpr char kLibusbModuleEntry[] = "QvMakeLibusbTransport";

}  // namespace qv::usb
