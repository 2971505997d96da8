// Loads the libusb transport module on demand: beside the build tree's programs (build/lib/quorvane) or in
// the installed library folder (QV_USB_MODULE_DIR, relative to the program's folder).
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "usb/usb_transport.h"

namespace qv::usb {

namespace {
using EntryFn = UsbTransport* (*)();

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}
}  // namespace

std::unique_ptr<UsbTransport> MakeLibusbTransport(const std::string& folder, std::string& error) {
  const std::string path = (std::filesystem::path(folder) / kLibusbModuleName).string();
  // Never closed: the transports it makes live in its code.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : path + ": cannot be loaded";
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryFn>(::dlsym(module, kLibusbModuleEntry));
  if (entry == nullptr) {
    error = path + ": not a USB module of this program";
    return nullptr;
  }
  std::unique_ptr<UsbTransport> transport(entry());
  if (!transport) error = "libusb could not be started";
  return transport;
}

std::unique_ptr<UsbTransport> MakeLibusbTransport() {
  const std::filesystem::path program = ProgramFolder();
  std::string error;
  for (const char* relative : {"../lib/quorvane", QV_USB_MODULE_DIR}) {
    const std::filesystem::path folder = program / relative;
    std::error_code ec;
    if (!std::filesystem::exists(folder / kLibusbModuleName, ec)) continue;
    return MakeLibusbTransport(folder.string(), error);
  }
  return nullptr;
}

}  // namespace qv::usb
