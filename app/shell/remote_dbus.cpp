/*
 * Publishes a RemoteTarget on the session bus. The constructor only picks a connection name unique
 * within the process. Register opens that connection, exports the scriptable slots and signal, and
 * queues for the well-known name. Each slot forwards to the target and splits its reply into a
 * return value and a reason out-parameter. The destructor unregisters the object and closes the
 * named connection.
 */
#include "app/shell/remote_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <atomic>

#include "core/remote/remote_target.h"

namespace {

QString Q(const char* s) { return QString::fromLatin1(s); }

// Copies the reply's reason into the out-parameter and returns whether it was accepted.
bool Answer(const qv::RemoteReply& reply, QString& reason) {
  reason = QString::fromStdString(reply.reason);
  return reply.accepted;
}

}  // namespace

CRemoteDBusService::CRemoteDBusService(qv::RemoteTarget& t, QObject* parent)
    : QObject(parent), target(t), bus(QString()) {
  // A counter shared across instances gives each object its own suffix (1, 2, ...), because
  // connectToBus with a name already in use returns that existing connection.
  static std::atomic<int> serial{0};
  connectionName = QStringLiteral("quorvane-remote-%1").arg(++serial);
}

CRemoteDBusService::~CRemoteDBusService() {
  // Nothing to undo when Register never connected.
  if (!bus.isConnected()) return;
  if (registered) bus.unregisterObject(Q(qv::kRemoteObjectPath));
  QDBusConnection::disconnectFromBus(connectionName);
}

bool CRemoteDBusService::Register(QString* error) {
  // Opens a private connection under the chosen name, not the shared default session connection.
  bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
  if (!bus.isConnected()) {
    if (error) *error = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
    return false;
  }
  if (!bus.registerObject(
          Q(qv::kRemoteObjectPath), Q(qv::kRemoteInterface), this,
          QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
    if (error) *error = QStringLiteral("cannot publish the remote object on the session bus");
    return false;
  }
  // Set before the name request, so the destructor still unregisters the object when that request
  // fails.
  registered = true;
  // The first window takes the well-known name; another waits in line and takes it when the first ends.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      bus.interface()->registerService(Q(qv::kRemoteBusName), QDBusConnectionInterface::QueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  // Being queued is a valid reply, so a window waiting in line still returns true.
  if (!reply.isValid()) {
    if (error)
      *error = QStringLiteral("cannot ask for %1: %2").arg(Q(qv::kRemoteBusName), reply.error().message());
    return false;
  }
  return true;
}

QString CRemoteDBusService::UniqueName() const { return bus.isConnected() ? bus.baseService() : QString(); }

bool CRemoteDBusService::OwnsWellKnownName() const {
  if (!bus.isConnected()) return false;
  const QDBusReply<QString> owner = bus.interface()->serviceOwner(Q(qv::kRemoteBusName));
  // An unowned name gives an invalid reply, hence false.
  return owner.isValid() && owner.value() == bus.baseService();
}

void CRemoteDBusService::AnnounceConnState(bool attached, int vbusMv, int cc1Mv, int cc2Mv) {
  // The keys come from shared constants; the voltages are sent as integer millivolts.
  QVariantMap values;
  values.insert(Q(qv::kConnStateAttached), attached);
  values.insert(Q(qv::kConnStateVbusMv), vbusMv);
  values.insert(Q(qv::kConnStateCc1Mv), cc1Mv);
  values.insert(Q(qv::kConnStateCc2Mv), cc2Mv);
  emit ConnStateChanged(values);
}

bool CRemoteDBusService::SetExternalRecordFileName(const QString& name, QString& reason) {
  // The name is passed to the target as a UTF-8 std::string.
  return Answer(target.SetExternalRecordName(name.toStdString()), reason);
}

bool CRemoteDBusService::SetExternalRecordFolder(const QString& folder, QString& reason) {
  return Answer(target.SetExternalRecordFolder(folder.toStdString()), reason);
}

bool CRemoteDBusService::Run(QString& reason) { return Answer(target.RunExternal(), reason); }

bool CRemoteDBusService::Stop(QString& reason) { return Answer(target.StopExternal(), reason); }

bool CRemoteDBusService::ExportAutomatic(QString& reason) { return Answer(target.ExportAutomatic(), reason); }
