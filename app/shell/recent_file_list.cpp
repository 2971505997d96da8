/*
 * Keeps the recently used files as absolute, cleaned paths, newest first and capped at kSize, and
 * reads and writes them as numbered keys in one QSettings group.
 */
#include "app/shell/recent_file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr char kSection[] = "Recent File List";

// Relative and absolute spellings of one path turn into the same string, so duplicates can be
// found by plain comparison.
QString Normalised(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

void CRecentFileList::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QString entry = Normalised(path);
  // Trace: with [A,B,C,D], Add(C) gives [C,A,B,D]; Add(E) gives [E,A,B,C,D], which is trimmed to
  // [E,A,B,C].
  files.removeAll(entry);
  files.prepend(entry);
  while (files.size() > kSize) files.removeLast();
}

void CRecentFileList::Remove(int index) {
  // An out-of-range index is ignored.
  if (index >= 0 && index < files.size()) files.removeAt(index);
}

void CRecentFileList::Load(QSettings& profile) {
  files.clear();
  profile.beginGroup(QLatin1String(kSection));
  for (int i = 0; i < kSize; ++i) {
    const QVariant v = profile.value(QStringLiteral("File%1").arg(i + 1));
    // Stored values are taken as written, without normalising; non-strings, empty strings and
    // repeats are skipped.
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty() && !files.contains(v.toString()))
      files.append(v.toString());
  }
  profile.endGroup();
}

void CRecentFileList::Save(QSettings& profile) const {
  profile.beginGroup(QLatin1String(kSection));
  for (int i = 0; i < kSize; ++i) {
    const QString key = QStringLiteral("File%1").arg(i + 1);
    if (i < files.size())
      profile.setValue(key, files[i]);
    else
      profile.remove(key);
  }
  profile.endGroup();
}

QString CRecentFileList::MenuText(int index) const {
  if (index < 0 || index >= files.size()) return {};
  QString path = QDir::toNativeSeparators(files[index]);
  // Doubling each '&' keeps path characters from becoming mnemonics; only the leading "&1" etc.
  // stays an accelerator.
  path.replace(QLatin1Char('&'), QLatin1String("&&"));
  return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}
