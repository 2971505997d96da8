#pragma once
// CRemoteDBusService: the window's requests from other programs on the user's session bus. One object,
// qv::kRemoteObjectPath with interface qv::kRemoteInterface, whose methods carry the requests of
// qv::RemoteTarget (each answers "accepted" and "reason"), and the signal ConnStateChanged with the VBUS,
// CC1 and CC2 voltages as named values. Each window has a connection of its own, so a unique name of its
// own; the first window also owns qv::kRemoteBusName, and a later one waits in line for it.
//
// Only the session bus is used: its policy admits the user's own programs, and nothing listens on the
// network.
//
// Threads: UI thread; the bus delivers the calls there.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace qv {
class RemoteTarget;
}

class CRemoteDBusService : public QObject {
  Q_OBJECT
  // qv::kRemoteInterface: the bus takes the interface of the signal from here.
  Q_CLASSINFO("D-Bus Interface", "org.quorvane.Quorvane.Remote")

 public:
  explicit CRemoteDBusService(qv::RemoteTarget& target, QObject* parent = nullptr);
  ~CRemoteDBusService() override;

  // Connects to the session bus, publishes the object and asks for the well-known name. False with the
  // reason when there is no session bus (the window works on without).
  bool Register(QString* error = nullptr);
  QString UniqueName() const;
  bool OwnsWellKnownName() const;

  // The broadcast on VBUS attach and detach.
  void AnnounceConnState(bool attached, int vbusMv, int cc1Mv, int cc2Mv);

 public slots:
  Q_SCRIPTABLE bool SetExternalRecordFileName(const QString& name, QString& reason);
  Q_SCRIPTABLE bool SetExternalRecordFolder(const QString& folder, QString& reason);
  Q_SCRIPTABLE bool Run(QString& reason);
  Q_SCRIPTABLE bool Stop(QString& reason);
  Q_SCRIPTABLE bool ExportAutomatic(QString& reason);

 signals:
  Q_SCRIPTABLE void ConnStateChanged(const QVariantMap& values);

 private:
  qv::RemoteTarget& target;
  QString connectionName;
  QDBusConnection bus;
  bool registered = false;
};
