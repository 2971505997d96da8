// Makes the libusb transport from its module, loaded on demand (core/util/module_loader.h).
#include "core/util/module_loader.h"
#include "usb/usb_transport.h"

namespace qv::usb {

namespace {
using EntryFn = UsbTransport* (*)();

// Returns null without touching `error` when there is no entry, leaving whatever message
// ModuleEntry wrote; otherwise the entry's result is owned by the returned pointer, and a null
// result sets the generic message.
std::unique_ptr<UsbTransport> Make(void* entry, std::string& error) {
  if (entry == nullptr) return nullptr;
  std::unique_ptr<UsbTransport> transport(reinterpret_cast<EntryFn>(entry)());
  if (!transport) error = "libusb could not be started";
  return transport;
}
}  // namespace

std::unique_ptr<UsbTransport> MakeLibusbTransport(const std::string& folder, std::string& error) {
  return Make(ModuleEntry(folder, kLibusbModuleName, kLibusbModuleEntry, error), error);
}

// The error text is discarded here, so callers only see a null transport.
std::unique_ptr<UsbTransport> MakeLibusbTransport() {
  std::string error;
  return Make(ModuleEntry(kLibusbModuleName, kLibusbModuleEntry, error), error);
}

}  // namespace qv::usb
