#pragma once
// CRecentFileList: the recently-used record files of the File menu, newest first, at most four, kept in the
// profile's section "Recent File List" as "File1".."File4".
#include <QString>
#include <QStringList>

class QSettings;

class CRecentFileList {
 public:
  static constexpr int kSize = 4;

  // Puts the file first; an entry naming the same file moves instead of repeating.
  void Add(const QString& path);
  void Remove(int index);
  const QStringList& Files() const { return files; }

  void Load(QSettings& profile);
  void Save(QSettings& profile) const;

  // The menu text of entry `index`: "&1 path".
  QString MenuText(int index) const;

 private:
  QStringList files;
};
