// quorvane-cli-remote: the session-bus side of `quorvane-cli remote`, which checks the arguments and runs
// this program in its place:
//   quorvane-cli-remote [--window BUSNAME] name FILE | folder DIR | run | stop | export | watch
// Errors are one line starting "quorvane-cli: " (the user ran quorvane-cli); exit 0 when the window
// accepted, 1 on a usage error, 2 when no window is running or the bus failed, 3 when the window refused.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/remote/remote_target.h"

namespace qv::cli {

namespace {

constexpr int kRefused = 3;  // the window answered and said no

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "quorvane-cli: %s\n", message.c_str());
  return code;
}
int UsageError(const std::string& message) { return Fail(1, message); }
int IoError(const std::string& message) { return Fail(2, message); }

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

QString Q(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// Prints one line per ConnStateChanged signal.
class CConnStateWatcher : public QObject {
  Q_OBJECT

 public slots:
  void OnConnState(const QVariantMap& values) {
    std::printf("%s vbus_mv=%d cc1_mv=%d cc2_mv=%d\n",
                values.value(Q(kConnStateAttached)).toBool() ? "attached" : "detached",
                values.value(Q(kConnStateVbusMv)).toInt(), values.value(Q(kConnStateCc1Mv)).toInt(),
                values.value(Q(kConnStateCc2Mv)).toInt());
    std::fflush(stdout);  // a script reading a pipe sees each line as it happens
  }
};

namespace {

int Watch(QCoreApplication& app, QDBusConnection& bus, const QString& service) {
  CConnStateWatcher watcher;
  if (!bus.connect(service, Q(kRemoteObjectPath), Q(kRemoteInterface), Q(kRemoteConnStateChanged), &watcher,
                   SLOT(OnConnState(QVariantMap))))
    return IoError("cannot listen to the window: " + bus.lastError().message().toStdString());
  auto oldInt = std::signal(SIGINT, OnInterrupt);
  auto oldTerm = std::signal(SIGTERM, OnInterrupt);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&app] {
    if (interrupted) app.quit();
  });
  poll.start(100);
  QCoreApplication::exec();
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  return 0;
}

int RunRemote(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t at = 0;
  QString service = Q(kRemoteBusName);
  if (at + 1 < args.size() && args[at] == "--window") {
    service = QString::fromStdString(args[at + 1]);
    at += 2;
  }
  if (at >= args.size()) return UsageError("remote: no request");
  const std::string what = args[at++];
  const char* method = nullptr;
  QVariantList callArgs;
  if (what == "name" || what == "folder") {
    if (at >= args.size()) return UsageError("remote " + what + " needs a value");
    method = what == "name" ? kRemoteSetName : kRemoteSetFolder;
    callArgs << QString::fromStdString(args[at++]);
  } else if (what == "run") {
    method = kRemoteRun;
  } else if (what == "stop") {
    method = kRemoteStop;
  } else if (what == "export") {
    method = kRemoteExport;
  } else if (what != "watch") {
    return UsageError("remote: unknown request '" + what + "'");
  }
  if (at != args.size()) return UsageError("remote " + what + ": unexpected argument '" + args[at] + "'");

  int appArgc = 1;
  char program[] = "quorvane-cli";
  char* appArgv[] = {program, nullptr};
  QCoreApplication app(appArgc, appArgv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return IoError("no session bus to reach a Quorvane window (" + bus.lastError().message().toStdString() +
                   ")");
  const std::string target = service.toStdString();
  if (!bus.interface()->isServiceRegistered(service).value())
    return IoError("no Quorvane window is running (nothing owns " + target + " on the session bus)");
  if (what == "watch") return Watch(app, bus, service);

  QDBusMessage call =
      QDBusMessage::createMethodCall(service, Q(kRemoteObjectPath), Q(kRemoteInterface), Q(method));
  call.setArguments(callArgs);
  const QDBusMessage reply = bus.call(call, QDBus::Block);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
      return IoError("no Quorvane window is running (nothing owns " + target + " on the session bus)");
    return IoError("the window did not answer: " + reply.errorMessage().toStdString());
  }
  const QVariantList out = reply.arguments();
  if (out.size() != 2) return IoError("the window gave an answer this program does not understand");
  if (!out[0].toBool()) return Fail(kRefused, "the window refused: " + out[1].toString().toStdString());
  // An accepted Run says which record file it writes.
  if (!out[1].toString().isEmpty()) std::printf("%s\n", out[1].toString().toStdString().c_str());
  return 0;
}

}  // namespace

}  // namespace qv::cli

int main(int argc, char** argv) { return qv::cli::RunRemote(argc, argv); }

#include "remote_main.moc"
