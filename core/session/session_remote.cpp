#include "core/session/session_remote.h"

#include <chrono>
#include <thread>

#include "core/device/capture_control.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"

using qv::RemoteReply;

CSessionRemote::CSessionRemote(CSessionController& c, qv::AppSettings& s) : session(c), settings(s) {}

RemoteReply CSessionRemote::SetExternalRecordName(const std::string& name) {
  std::string plain;
  RemoteReply reply = qv::CheckExternalRecordName(name, plain);
  if (reply.accepted) session.SetExternalRecordName(plain);
  return reply;
}

RemoteReply CSessionRemote::SetExternalRecordFolder(const std::string& folder) {
  std::string usable;
  RemoteReply reply = qv::CheckExternalRecordFolder(folder, usable);
  // A running capture keeps its folder: the writer takes the folder at Run.
  if (reply.accepted) settings.externalRecordFolder = usable;
  return reply;
}

RemoteReply CSessionRemote::RunExternal() {
  if (session.ExternalRecordName().empty())
    return RemoteReply::Refused("No external record file name is set; nothing was started.");
  std::string failure;
  if (!session.RunUnattended(failure)) return RemoteReply::Refused(failure);
  return qv::RunAcceptedReply(session.Capture()->writer.RecordFilePath(1));
}

RemoteReply CSessionRemote::StopExternal() {
  session.SetExternalRecordName({});
  settings.externalRecordFolder.clear();
  CCaptureControl* capture = session.Capture();
  if (capture == nullptr || !capture->thread.capturing.load()) return RemoteReply::Accepted();
  session.Stop();
  // The thread finishes the file within one read; the session's final decode follows on its tick.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stopWaitMs);
  while (capture->thread.capturing.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return RemoteReply::Accepted();
}

RemoteReply CSessionRemote::ExportAutomatic() {
  // Right after a stop the last decode pass may still be due (it runs on the tick): run it now, so that the
  // export holds the whole capture.
  CCaptureControl* capture = session.Capture();
  if (capture != nullptr && !capture->thread.capturing.load() && capture->thread.stoppedWithData.load())
    session.Tick();
  std::string why;
  if (session.StartAutomaticExport(why)) return RemoteReply::Accepted();
  return RemoteReply::Refused("The automatic export did not start: " + why + ".");
}
