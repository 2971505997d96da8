// quorvane-cli remote: drives a running window over the user's session bus — the external record file
// name and folder, Run, Stop and the automatic export — and watches VBUS attach and detach. Only this
// command starts Qt; the others never touch it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/cli_command.h"
#include "core/remote/remote_target.h"

namespace qv::cli {

namespace {

constexpr char kUsage[] = "remote [--window BUSNAME] name FILE | folder DIR | run | stop | export | watch";
constexpr int kRefused = 3;  // the window answered and said no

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

int RunRemote(const Args& args) {
  ArgCursor c{args};
  QString service = Q(kRemoteBusName);
  if (!c.Done() && c.Peek() == "--window") {
    c.Next();
    std::string name;
    if (!c.Value(name)) return UsageError("--window needs a bus name");
    service = QString::fromStdString(name);
  }
  if (c.Done()) return UsageError(std::string("usage: quorvane-cli ") + kUsage);
  const std::string what = c.Next();
  const char* method = nullptr;
  QVariantList callArgs;
  if (what == "name" || what == "folder") {
    std::string value;
    if (!c.Value(value))
      return UsageError("remote " + what + " needs a " + (what == "name" ? "file name" : "folder"));
    if (what == "folder") {
      // The window did not start where this shell stands: a relative folder means this shell's.
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(value, ec);
      if (!ec) value = absolute.lexically_normal().string();
    }
    method = what == "name" ? kRemoteSetName : kRemoteSetFolder;
    callArgs << QString::fromStdString(value);
  } else if (what == "run") {
    method = kRemoteRun;
  } else if (what == "stop") {
    method = kRemoteStop;
  } else if (what == "export") {
    method = kRemoteExport;
  } else if (what != "watch") {
    return UsageError("remote: unknown request '" + what + "' (usage: quorvane-cli " + kUsage + ")");
  }
  if (!c.Done()) return UsageError("remote " + what + ": unexpected argument '" + c.Peek() + "'");

  int argc = 1;
  char program[] = "quorvane-cli";
  char* argv[] = {program, nullptr};
  QCoreApplication app(argc, argv);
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
  return 0;
}

const Registration kRemote{"remote", kUsage, &RunRemote};

}  // namespace

}  // namespace qv::cli

#include "cmd_remote.moc"
