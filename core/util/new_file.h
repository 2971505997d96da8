#pragma once
// Files this program writes for the user (record files, exports, stitched files) are created, never opened
// over what is there: create-only (O_CREAT|O_EXCL) and never through a symlink, so a link planted under the
// name cannot send the bytes to another file.
#include <cstdio>
#include <string>

namespace qv {

// `path` as a new file, unbuffered-ready for "wb" writing; null with errno set (EEXIST when the name is
// taken, a symlink included). With `replace` (the user's word), whatever entry has the name is removed
// first: a symlink itself, never the file it points at.
std::FILE* CreateNewFile(const std::string& path, bool replace = false);

// `path` for writing from its start, created when missing, but never through a symlink (ELOOP): for
// writers handed a name their caller chose free (an export's ".part").
std::FILE* OpenOutputFile(const std::string& path);

// Publishes a finished file under its final name without replacing anything that is there (a file that
// appeared meanwhile stays): false with errno set (EEXIST when the name is taken).
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace qv
