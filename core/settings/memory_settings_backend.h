#pragma once
// CMemorySettingsBackend: settings held in memory only — for front ends without a profile (the command-line
// program) and for tests. Values keep the type they were written with; reading a key as another type finds
// nothing, as a malformed profile value would.
#include <map>
#include <string>
#include <variant>

#include "core/settings/settings_backend.h"

class CMemorySettingsBackend : public qv::SettingsBackend {
 public:
  using Value = std::variant<int32_t, std::string, std::vector<uint8_t>>;

  std::optional<int32_t> ReadInt(std::string_view key) const override;
  std::optional<std::string> ReadString(std::string_view key) const override;
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view key) const override;
  void WriteInt(std::string_view key, int32_t value) override;
  void WriteString(std::string_view key, std::string_view value) override;
  void WriteBinary(std::string_view key, const std::vector<uint8_t>& value) override;
  bool Flush() override { return true; }
  std::string DocumentsFolder() const override { return documentsFolder; }

  std::map<std::string, Value, std::less<>> values;
  std::string documentsFolder;
};
