#pragma once
// The offscreen platform's screen is 800 x 800; the window clamps its size to the screen, so tests of
// larger windows give the platform a larger screen. Call before the application object exists; on any
// other platform (a real or virtual display) nothing changes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace qv::test {

inline void UseOffscreenScreen(int width, int height) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform != "offscreen") return;
  const QString path =
      QDir::temp().filePath(QStringLiteral("quorvane-offscreen-%1x%2.json").arg(width).arg(height));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(QStringLiteral(R"({"screens":[{"name":"Test","x":0,"y":0,"width":%1,"height":%2,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
              .arg(width)
              .arg(height)
              .toUtf8());
  f.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toUtf8());
}

}  // namespace qv::test
