#pragma once
// Modules: the shared libraries of this program in lib/quorvane (libusb's and libzip's calls), loaded on
// first use so that a command that does not need a heavy library never loads or relocates it. Every program
// finds them the same way: beside the build tree's programs (build/lib/quorvane) or in the installed library
// folder, both relative to the program's own folder.
#include <string>

namespace qv {

// The address of `entry` in the module file `module` of `folder`; null with `error` saying why (the
// loader's own words name the file).
void* ModuleEntry(const std::string& folder, const char* module, const char* entry, std::string& error);
// The same from the first of the program's module folders that holds `module`; null with `error` saying
// "MODULE is not installed" when none does.
void* ModuleEntry(const char* module, const char* entry, std::string& error);

}  // namespace qv
