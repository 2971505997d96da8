// Opens zip archives with the libzip module, loaded on the first call (core/util/module_loader.h).
#include "core/import/zip_archive.h"
#include "core/util/module_loader.h"

namespace qv {

namespace {
using EntryFn = ZipArchive* (*)(const char*, std::string*);

struct Module {
  EntryFn open = nullptr;
  std::string error;
};

// The module is looked up once, in a function-local static whose initialization the language makes
// thread-safe; a failed lookup is kept as well, so later calls neither retry the load nor repeat
// the lookup.
const Module& Loaded() {
  static const Module module = [] {
    Module m;
    m.open = reinterpret_cast<EntryFn>(ModuleEntry(kZipModuleName, kZipModuleEntry, m.error));
    // The prefix gives ZipModuleError() and OpenZipArchive one message that says what cannot be
    // done and why.
    if (m.open == nullptr) m.error = "cannot read sigrok sessions: " + m.error;
    return m;
  }();
  return module;
}
}  // namespace

const std::string& ZipModuleError() { return Loaded().error; }

std::unique_ptr<ZipArchive> OpenZipArchive(const std::string& path, std::string& error) {
  const Module& module = Loaded();
  if (module.open == nullptr) {
    error = module.error;
    return nullptr;
  }
  // The entry point sets `error` itself when the file is no zip archive; the archive it returns is
  // owned by the caller from here on.
  return std::unique_ptr<ZipArchive>(module.open(path.c_str(), &error));
}

}  // namespace qv
