// The libusb-1.0 implementation of UsbTransport, built as a module of its own (quorvane-libusb) that the
// programs load only when they look for a probe: libusb and libudev stay out of every other command.
#include <libusb.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "usb/usb_transport.h"

namespace qv::usb {

namespace {

// Builds "bus-port.port..." from libusb's port chain; for example, bus 3 with ports {1, 4} gives
// "3-1.4". When libusb reports no ports or an error, ":address" is appended instead, giving
// something like "3:1".
std::string PathOf(libusb_device* dev) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::string path = std::to_string(libusb_get_bus_number(dev));
  for (int i = 0; i < n; ++i) path += (i == 0 ? '-' : '.') + std::to_string(ports[i]);
  if (n <= 0) path += ':' + std::to_string(libusb_get_device_address(dev));
  return path;
}

// Owns the libusb context and every device handle it opens. Callers only see small integer handles
// mapped in `handles`, so a closed or unknown handle finds nothing and the call returns -1 or
// kFailed.
class CLibusbTransport final : public UsbTransport {
 public:
  explicit CLibusbTransport(libusb_context* c) : ctx(c) {}
  // Handles still open are closed before the context they belong to is exited.
  ~CLibusbTransport() override {
    for (auto& [h, dh] : handles) libusb_close(dh);
    libusb_exit(ctx);
  }

  std::vector<UsbDeviceInfo> ListDevices() override {
    std::vector<UsbDeviceInfo> out;
    libusb_device** list = nullptr;
    // A negative count from a failed list skips the loop and yields an empty result. Devices whose
    // descriptor cannot be read are left out, and freeing with 1 unreferences the listed devices.
    ssize_t n = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
      out.push_back({d.idVendor, d.idProduct, PathOf(list[i])});
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    return out;
  }

  // Looks the path up in a fresh device list because no device references are kept between calls;
  // only the first device with that path is tried.
  Handle Open(const std::string& path) override {
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    libusb_device_handle* dh = nullptr;
    // Stays NO_DEVICE when no path matches, so a missing device returns -1 rather than
    // kAccessDenied.
    int result = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < n; ++i) {
      if (PathOf(list[i]) != path) continue;
      result = libusb_open(list[i], &dh);
      if (result != 0) dh = nullptr;
      break;
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    if (dh == nullptr) return result == LIBUSB_ERROR_ACCESS ? kAccessDenied : -1;
    // Lets libusb detach a kernel driver when an interface is claimed and reattach it on release.
    libusb_set_auto_detach_kernel_driver(dh, 1);
    std::lock_guard<std::mutex> g(lock);
    // Handles count up from 1 and are not reused within one transport.
    Handle h = next++;
    handles[h] = dh;
    return h;
  }

  void Close(Handle h) override {
    std::lock_guard<std::mutex> g(lock);
    auto it = handles.find(h);
    if (it == handles.end()) return;
    libusb_close(it->second);
    handles.erase(it);
  }

  int ControlIn(Handle h, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* buf,
                int size, int timeoutMs) override {
    libusb_device_handle* dh = Find(h);
    // The bounds match the 16-bit wLength of a control transfer; libusb errors collapse to -1.
    if (dh == nullptr || size < 0 || size > 0xFFFF) return -1;
    int r = libusb_control_transfer(dh, requestType, request, value, index, buf, static_cast<uint16_t>(size),
                                    static_cast<unsigned>(timeoutMs));
    return r < 0 ? -1 : r;
  }

  ClaimResult Claim(Handle h, int interfaceNumber) override {
    libusb_device_handle* dh = Find(h);
    if (dh == nullptr) return ClaimResult::kFailed;
    int r = libusb_claim_interface(dh, interfaceNumber);
    if (r == 0) return ClaimResult::kClaimed;
    // Busy and access errors both map to kBusy, which the probe link reports as in use.
    return r == LIBUSB_ERROR_BUSY || r == LIBUSB_ERROR_ACCESS ? ClaimResult::kBusy : ClaimResult::kFailed;
  }

  void Release(Handle h, int interfaceNumber) override {
    if (libusb_device_handle* dh = Find(h); dh != nullptr && interfaceNumber >= 0)
      libusb_release_interface(dh, interfaceNumber);
  }

  int BulkIn(Handle h, uint8_t endpoint, uint8_t* buf, int size, int timeoutMs) override {
    return Bulk(h, endpoint, buf, size, timeoutMs);
  }

  int BulkOut(Handle h, uint8_t endpoint, const uint8_t* buf, int size, int timeoutMs) override {
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return Bulk(h, endpoint, const_cast<uint8_t*>(buf), size, timeoutMs);  // NOLINT: read-only for OUT
  }

 private:
  // The lock covers only the map lookup; the transfer then runs on the returned libusb handle
  // after the lock is released.
  libusb_device_handle* Find(Handle h) {
    std::lock_guard<std::mutex> g(lock);
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : it->second;
  }

  int Bulk(Handle h, uint8_t endpoint, uint8_t* buf, int size, int timeoutMs) {
    libusb_device_handle* dh = Find(h);
    if (dh == nullptr) return -1;
    int moved = 0;
    int r = libusb_bulk_transfer(dh, endpoint, buf, size, &moved, static_cast<unsigned>(timeoutMs));
    // A time-out is not a failure: the bytes moved before it are returned, or 0 when none moved.
    // Other errors still return any partial count, and -1 only when nothing moved.
    if (r == 0 || (r == LIBUSB_ERROR_TIMEOUT)) return moved;
    return moved > 0 ? moved : -1;
  }

  libusb_context* ctx;
  std::mutex lock;  // the handle table: the capture thread looks handles up while the UI thread opens others
  std::map<Handle, libusb_device_handle*> handles;
  Handle next = 1;
};

}  // namespace

}  // namespace qv::usb

// The module's one entry point (see usb_transport.h): a new transport the caller owns, or null.
extern "C" __attribute__((visibility("default"))) qv::usb::UsbTransport* QvMakeLibusbTransport() {
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) != 0) return nullptr;
  // If the allocation fails, the context just initialised is exited before returning null.
  auto* transport = new (std::nothrow) qv::usb::CLibusbTransport(ctx);
  if (transport == nullptr) libusb_exit(ctx);
  return transport;
}
