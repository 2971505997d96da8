// The libzip implementation of ZipArchive, built as a module of its own (quorvane-libzip) that the programs
// load only when they read a sigrok session: libzip, libcrypto and libbz2 stay out of every other command.
#include <zip.h>

#include "core/import/zip_archive.h"

namespace qv {

namespace {

class CLibzipReader final : public ZipEntryReader {
 public:
  explicit CLibzipReader(zip_file_t* f) : file(f) {}
  ~CLibzipReader() override { zip_fclose(file); }
  CLibzipReader(const CLibzipReader&) = delete;
  CLibzipReader& operator=(const CLibzipReader&) = delete;

  int64_t Read(uint8_t* buf, size_t n) override { return zip_fread(file, buf, n); }
  std::string Error() const override { return zip_file_strerror(file); }

 private:
  zip_file_t* file;
};

class CLibzipArchive final : public ZipArchive {
 public:
  explicit CLibzipArchive(zip_t* a) : archive(a) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      zip_stat_init(&st);
      ZipEntry& e = entries.emplace_back();
      if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
      if ((st.valid & ZIP_STAT_NAME) != 0 && st.name != nullptr) e.name = st.name;
      if ((st.valid & ZIP_STAT_SIZE) != 0) e.size = st.size;
    }
  }
  ~CLibzipArchive() override { zip_discard(archive); }
  CLibzipArchive(const CLibzipArchive&) = delete;
  CLibzipArchive& operator=(const CLibzipArchive&) = delete;

  const std::vector<ZipEntry>& Entries() const override { return entries; }

  std::unique_ptr<ZipEntryReader> Open(size_t index, std::string& error) override {
    zip_file_t* f = zip_fopen_index(archive, index, 0);
    if (f == nullptr) {
      error = zip_strerror(archive);
      return nullptr;
    }
    return std::make_unique<CLibzipReader>(f);
  }

 private:
  zip_t* archive;
  std::vector<ZipEntry> entries;
};

}  // namespace

}  // namespace qv

// The module's one entry point (see zip_archive.h): a new archive the caller owns, or null with *error set.
extern "C" __attribute__((visibility("default"))) qv::ZipArchive* QvOpenZipArchive(const char* path,
                                                                                   std::string* error) {
  int code = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &code);
  if (archive == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    *error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  return new qv::CLibzipArchive(archive);
}
