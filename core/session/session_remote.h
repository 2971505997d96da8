#pragma once
// CSessionRemote: a session as the target of other programs' requests (core/remote/remote_target.h). The
// transport (the session bus on Linux) hands each request here and passes the answer back.
//
// Threads: the controller's thread only.
#include <string>

#include "core/remote/remote_target.h"

class CSessionController;
namespace qv {
struct AppSettings;
}

class CSessionRemote final : public qv::RemoteTarget {
 public:
  CSessionRemote(CSessionController& session, qv::AppSettings& settings);

  qv::RemoteReply SetExternalRecordName(const std::string& name) override;
  qv::RemoteReply SetExternalRecordFolder(const std::string& folder) override;
  qv::RemoteReply RunExternal() override;
  qv::RemoteReply StopExternal() override;
  qv::RemoteReply ExportAutomatic() override;

  // How long a stop request waits for the capture thread to finish the record file, so that the caller
  // may use the file as soon as it has its answer.
  int stopWaitMs = 3000;

 private:
  CSessionController& session;
  qv::AppSettings& settings;
};
