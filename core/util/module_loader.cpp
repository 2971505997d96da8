/*
 * Finds an entry point in a module file, either in a given folder or in the first of the program's
 * module folders that holds it; each failure returns null with a reason in error.
 */
#include "core/util/module_loader.h"

#include <dlfcn.h>

#include <filesystem>

namespace qv {

void* ModuleEntry(const std::string& folder, const char* module, const char* entry, std::string& error) {
  const std::string path = (std::filesystem::path(folder) / module).string();
  // Never closed: what the module makes lives in its code until the program ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : path + ": cannot be loaded";
    return nullptr;
  }
  void* address = ::dlsym(handle, entry);
  // The handle stays open here too.
  if (address == nullptr) error = path + ": not a module of this program";
  return address;
}

void* ModuleEntry(const char* module, const char* entry, std::string& error) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  // The build-tree folder is tried first, so a program run from the build tree takes its own
  // modules.
  for (const char* relative : {"../lib/quorvane", QV_MODULE_DIR}) {
    const std::filesystem::path folder = program / relative;
    if (std::filesystem::exists(folder / module, ec))
      return ModuleEntry(folder.string(), module, entry, error);
  }
  error = std::string(module) + " is not installed";
  return nullptr;
}

}  // namespace qv
