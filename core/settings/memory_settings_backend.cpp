/*
 * Holds settings in a map from key to a variant of int, string or bytes, and each read takes its
 * type from the alternative that is stored. A write replaces whatever was under the key, its type
 * included, so writing a string over an int makes a later ReadInt find nothing.
 */
#include "core/settings/memory_settings_backend.h"

namespace {

template <class T>
std::optional<T> Find(const std::map<std::string, CMemorySettingsBackend::Value, std::less<>>& values,
                      std::string_view key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  // get_if gives null when another alternative is stored, so an int32_t read as a string yields
  // nullopt rather than a converted value.
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> CMemorySettingsBackend::ReadInt(std::string_view key) const {
  return Find<int32_t>(values, key);
}

std::optional<std::string> CMemorySettingsBackend::ReadString(std::string_view key) const {
  return Find<std::string>(values, key);
}

std::optional<std::vector<uint8_t>> CMemorySettingsBackend::ReadBinary(std::string_view key) const {
  return Find<std::vector<uint8_t>>(values, key);
}

void CMemorySettingsBackend::WriteInt(std::string_view key, int32_t value) {
  values.insert_or_assign(std::string(key), value);
}

void CMemorySettingsBackend::WriteString(std::string_view key, std::string_view value) {
  values.insert_or_assign(std::string(key), std::string(value));
}

void CMemorySettingsBackend::WriteBinary(std::string_view key, const std::vector<uint8_t>& value) {
  values.insert_or_assign(std::string(key), value);
}
