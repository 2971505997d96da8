#pragma once
// CFrameRemote: the main window as the target of other programs' requests (core/remote/remote_target.h).
// The transport (the session bus on Linux) hands each request here and passes the answer back.
//
// Threads: UI thread only.
#include <functional>
#include <string>

#include "core/remote/remote_target.h"

class CMainFrame;
namespace qv {
struct AppSettings;
}

class CFrameRemote final : public qv::RemoteTarget {
 public:
  CFrameRemote(CMainFrame& frame, qv::AppSettings& settings);

  qv::RemoteReply SetExternalRecordName(const std::string& name) override;
  qv::RemoteReply SetExternalRecordFolder(const std::string& folder) override;
  qv::RemoteReply RunExternal() override;
  qv::RemoteReply StopExternal() override;
  qv::RemoteReply ExportAutomatic() override;

  // How long a stop request waits for the capture thread to finish the record file, so that the caller
  // may use the file as soon as it has its answer.
  int stopWaitMs = 3000;

 private:
  CMainFrame& frame;
  qv::AppSettings& settings;
};
