#pragma once
// CQtSettingsBackend: the settings in the user's profile through QSettings — organisation "Brevantis",
// application "Quorvane", every key in the group "PDPLCAPP" (the registry on Windows, an INI file under the
// user's configuration folder on Linux). Binary settings are stored as byte arrays with their own layouts.
//
// Threads: one thread at a time (the UI thread at start-up and exit).
#include <QString>
#include <memory>

#include "core/settings/settings_backend.h"

class QSettings;
class QVariant;

class CQtSettingsBackend : public qv::SettingsBackend {
 public:
  // The user's profile.
  CQtSettingsBackend();
  // An INI file at iniPath instead (tests, portable set-ups).
  explicit CQtSettingsBackend(const QString& iniPath);
  ~CQtSettingsBackend() override;
  CQtSettingsBackend(const CQtSettingsBackend&) = delete;
  CQtSettingsBackend& operator=(const CQtSettingsBackend&) = delete;

  std::optional<int32_t> ReadInt(std::string_view key) const override;
  std::optional<std::string> ReadString(std::string_view key) const override;
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view key) const override;
  void WriteInt(std::string_view key, int32_t value) override;
  void WriteString(std::string_view key, std::string_view value) override;
  void WriteBinary(std::string_view key, const std::vector<uint8_t>& value) override;
  bool Flush() override;
  std::string DocumentsFolder() const override;

  // Where the values are kept (a file path, or a registry path on Windows).
  QString Location() const;

 private:
  QVariant Value(std::string_view key) const;
  void SetValue(std::string_view key, const QVariant& value);

  std::unique_ptr<QSettings> settings;
};
