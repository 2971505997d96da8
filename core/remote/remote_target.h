#pragma once
// What other programs may ask of a running window, whatever carries the request: on Linux the session-bus
// service (app/shell/remote_dbus.h), on Windows the window messages to class "MorvexApp". Each request
// answers whether it was accepted and, when not, why, so that a test bench script can say what went wrong.
//
// The requests and their checks live here so that every transport applies the same rules; the main window
// implements the target.
#include <cstdint>
#include <string>

namespace qv {

struct RemoteReply {
  bool accepted = false;
  std::string reason;  // why not, when refused; when accepted, empty, or for Run the record file it writes

  static RemoteReply Accepted() { return {true, {}}; }
  static RemoteReply Refused(std::string why) { return {false, std::move(why)}; }
};

class RemoteTarget {
 public:
  virtual ~RemoteTarget() = default;
  // The record file name every file of the next captures takes (without ".plc"); a plain file name only.
  virtual RemoteReply SetExternalRecordName(const std::string& name) = 0;
  // The folder the next captures write into; an existing writable folder given as an absolute path.
  virtual RemoteReply SetExternalRecordFolder(const std::string& folder) = 0;
  // Run, only when an external record file name is set. Never over an existing file: a name in use moves
  // to the next free one ("NAME-2"), and the accepted reply holds the path of the first record file.
  virtual RemoteReply RunExternal() = 0;
  // Clears the external name and folder; a recording capture stops (without a restart).
  virtual RemoteReply StopExternal() = 0;
  // Opens the export dialog in automatic mode for the current document: it exports with its defaults at
  // once and closes itself when done.
  virtual RemoteReply ExportAutomatic() = 0;
};

// The broadcast on VBUS attach and detach, with the calibrated voltages of the moment.
inline constexpr char kConnStateChangedMessage[] = "Morvex Conn State Changed";
struct ConnStateChange {
  bool attached = false;
  int32_t vbusMv = 0;
  int32_t cc1Mv = 0;
  int32_t cc2Mv = 0;
};

// The checks of the two names. A name may end in ".plc" (any case), which is dropped; on acceptance
// `plainName` / `usableFolder` hold what to use.
RemoteReply CheckExternalRecordName(const std::string& name, std::string& plainName);
RemoteReply CheckExternalRecordFolder(const std::string& folder, std::string& usableFolder);
// The answer to an accepted Run: the record file's path as the reply's text.
inline RemoteReply RunAcceptedReply(const std::string& recordPath) { return {true, recordPath}; }

// The session-bus mapping (Linux): one object at kRemoteObjectPath with interface kRemoteInterface; every
// window's connection has its own unique name, and the first window also owns kRemoteBusName (the next
// one takes it over when the first goes away).
inline constexpr char kRemoteBusName[] = "org.quorvane.Quorvane";
inline constexpr char kRemoteObjectPath[] = "/org/quorvane/Quorvane";
inline constexpr char kRemoteInterface[] = "org.quorvane.Quorvane.Remote";
// Methods (each answers a boolean "accepted" and a string "reason") and the signal.
inline constexpr char kRemoteSetName[] = "SetExternalRecordFileName";  // (s name)
inline constexpr char kRemoteSetFolder[] = "SetExternalRecordFolder";  // (s folder)
inline constexpr char kRemoteRun[] = "Run";
inline constexpr char kRemoteStop[] = "Stop";
inline constexpr char kRemoteExport[] = "ExportAutomatic";
inline constexpr char kRemoteConnStateChanged[] = "ConnStateChanged";  // (a{sv} values)
// The signal's values, each an int32 in mV but "attached", a boolean.
inline constexpr char kConnStateAttached[] = "attached";
inline constexpr char kConnStateVbusMv[] = "vbus_mv";
inline constexpr char kConnStateCc1Mv[] = "cc1_mv";
inline constexpr char kConnStateCc2Mv[] = "cc2_mv";

}  // namespace qv
