/*
 * Reads and writes typed settings through one owned QSettings, with every key placed under the
 * settings section by FullKey. Value and SetValue are the only paths to QSettings, and each typed
 * read or write goes through them. A read returns nullopt when the key is absent or its stored
 * type cannot stand for the type asked for, so the caller keeps its own default. Flush forces a
 * sync and reports the QSettings status.
 */
#include "qtsettings/qt_settings_backend.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "core/settings/settings_keys.h"

namespace {

// Builds "section/key". The key is decoded as UTF-8 using its size, so the string_view need not
// end in a null.
QString FullKey(std::string_view key) {
  return QString::fromLatin1(qv::keys::kSettingsSection) + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

// Uses the platform's native store, named by the organisation and application constants.
CQtSettingsBackend::CQtSettingsBackend()
    : settings(std::make_unique<QSettings>(QString::fromLatin1(qv::keys::kSettingsOrganisation),
                                           QString::fromLatin1(qv::keys::kSettingsApplication))) {}

// Uses an INI file at iniPath, as the tests do with a temporary profile.
CQtSettingsBackend::CQtSettingsBackend(const QString& iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

CQtSettingsBackend::~CQtSettingsBackend() = default;

QVariant CQtSettingsBackend::Value(std::string_view key) const { return settings->value(FullKey(key)); }

void CQtSettingsBackend::SetValue(std::string_view key, const QVariant& value) {
  settings->setValue(FullKey(key), value);
}

// A boolean counts as 1 or 0. Anything else must convert to an integer in the range INT32_MIN to
// UINT32_MAX. For example, 4294967040 reads back as -256, the same 32 bits.
std::optional<int32_t> CQtSettingsBackend::ReadInt(std::string_view key) const {
  const QVariant v = Value(key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  // Lists and byte arrays are refused so that text lists and binary settings are never taken for
  // numbers.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QByteArray) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  // A 32-bit value written unsigned (a colour reference, a registry word) reads back as the same bits.
  if (!ok || n < INT32_MIN || n > qlonglong{UINT32_MAX}) return std::nullopt;
  // The cast through uint32_t wraps values above INT32_MAX into the negative range instead of
  // rejecting them.
  return static_cast<int32_t>(static_cast<uint32_t>(n));
}

std::optional<std::string> CQtSettingsBackend::ReadString(std::string_view key) const {
  const QVariant v = Value(key);
  // Byte arrays are refused so that a binary setting never reads as text.
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return std::nullopt;
  // An INI value with unquoted commas (typed in by hand) reads as a list: it was one string.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(',')).toStdString();
  if (!v.canConvert<QString>()) return std::nullopt;
  return v.toString().toStdString();
}

// Only a value stored as a byte array qualifies; text is not reinterpreted as bytes.
std::optional<std::vector<uint8_t>> CQtSettingsBackend::ReadBinary(std::string_view key) const {
  const QVariant v = Value(key);
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
  const QByteArray bytes = v.toByteArray();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void CQtSettingsBackend::WriteInt(std::string_view key, int32_t value) { SetValue(key, QVariant(value)); }

// Decoded as UTF-8 here; ReadString encodes back with toStdString, so the text round-trips.
void CQtSettingsBackend::WriteString(std::string_view key, std::string_view value) {
  SetValue(key, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void CQtSettingsBackend::WriteBinary(std::string_view key, const std::vector<uint8_t>& value) {
  SetValue(key,
           QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
}

// A false result means the values may not have reached the file or registry.
bool CQtSettingsBackend::Flush() {
  settings->sync();
  return settings->status() == QSettings::NoError;
}

std::string CQtSettingsBackend::DocumentsFolder() const {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

// Returns the QSettings file name, which is also where an INI-backed instance writes.
QString CQtSettingsBackend::Location() const { return settings->fileName(); }
