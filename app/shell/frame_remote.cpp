#include "app/shell/frame_remote.h"

#include <QString>
#include <chrono>
#include <thread>

#include "app/shell/main_frame.h"
#include "core/device/capture_control.h"
#include "core/settings/app_settings.h"

using qv::RemoteReply;

CFrameRemote::CFrameRemote(CMainFrame& f, qv::AppSettings& s) : frame(f), settings(s) {}

RemoteReply CFrameRemote::SetExternalRecordName(const std::string& name) {
  std::string plain;
  RemoteReply reply = qv::CheckExternalRecordName(name, plain);
  if (reply.accepted) frame.SetExternalRecordName(plain);
  return reply;
}

RemoteReply CFrameRemote::SetExternalRecordFolder(const std::string& folder) {
  std::string usable;
  RemoteReply reply = qv::CheckExternalRecordFolder(folder, usable);
  // A running capture keeps its folder: the writer takes the folder at Run.
  if (reply.accepted) settings.externalRecordFolder = usable;
  return reply;
}

RemoteReply CFrameRemote::RunExternal() {
  if (frame.ExternalRecordName().empty())
    return RemoteReply::Refused("No external record file name is set; nothing was started.");
  std::string failure;
  if (!frame.RunUnattended(failure)) return RemoteReply::Refused(failure);
  return qv::RunAcceptedReply(frame.Capture()->writer.RecordFilePath(1));
}

RemoteReply CFrameRemote::StopExternal() {
  frame.SetExternalRecordName({});
  settings.externalRecordFolder.clear();
  CCaptureControl* capture = frame.Capture();
  if (capture == nullptr || !capture->thread.capturing.load()) return RemoteReply::Accepted();
  frame.Stop();
  // The thread finishes the file within one read; the window's final decode follows on its timer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stopWaitMs);
  while (capture->thread.capturing.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return RemoteReply::Accepted();
}

RemoteReply CFrameRemote::ExportAutomatic() {
  // Right after a stop the window's last decode pass may still be due (it runs on the timer): run it now,
  // so that the export holds the whole capture.
  CCaptureControl* capture = frame.Capture();
  if (capture != nullptr && !capture->thread.capturing.load() && capture->thread.stoppedWithData.load())
    frame.OnTimer();
  QString why;
  if (frame.StartAutomaticExport(&why)) return RemoteReply::Accepted();
  std::string reason = "The automatic export did not start: " + why.toStdString() + ".";
  return RemoteReply::Refused(reason);
}
