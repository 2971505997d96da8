#include "cli/cli_document.h"

#include <cstdio>

#include "cli/cli_command.h"

namespace qv::cli {

namespace {
class CTerminalProgress final : public qv::StatusSink {
 public:
  void SetStatusText(const std::string& text) override {
    if (StderrIsTerminal()) std::fprintf(stderr, "\r%s\033[K", text.c_str());
  }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "quorvane-cli: %s\n", text.c_str()); }
  ~CTerminalProgress() override {
    if (StderrIsTerminal()) std::fprintf(stderr, "\r\033[K");
  }
};
bool decodeStopped = false;
}  // namespace

bool DecodeStopped() { return decodeStopped; }

bool OpenRecordFile(CPLDoc& doc, const std::string& path) {
  static CTerminalProgress progress;
  doc.status = &progress;
  if (!doc.OpenDocument(path)) {
    Fail(2, "cannot open '" + path + "': " + doc.lastError);
    return false;
  }
  progress.SetStatusText("");
  if (doc.openNotice.Stopped()) decodeStopped = true;
  if (doc.openNotice.Any()) std::fprintf(stderr, "quorvane-cli: %s: %s\n", path.c_str(), doc.openNotice.text.c_str());
  return true;
}

}  // namespace qv::cli
