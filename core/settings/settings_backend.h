#pragma once
// SettingsBackend: where the settings live between runs. The model (AppSettings, GraphAppearance) reads and
// writes typed values by key through it; a backend keeps them in one section of the user's profile. A read
// returns nothing when the key is missing or its value cannot be taken as the asked type, and the model
// then keeps its default.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;

  virtual std::optional<int32_t> ReadInt(std::string_view key) const = 0;
  virtual std::optional<std::string> ReadString(std::string_view key) const = 0;
  virtual std::optional<std::vector<uint8_t>> ReadBinary(std::string_view key) const = 0;

  virtual void WriteInt(std::string_view key, int32_t value) = 0;
  virtual void WriteString(std::string_view key, std::string_view value) = 0;
  virtual void WriteBinary(std::string_view key, const std::vector<uint8_t>& value) = 0;

  // Puts what was written into permanent storage. False when it could not be stored.
  virtual bool Flush() = 0;

  // The user's documents folder (UTF-8), or "" when it cannot be obtained.
  virtual std::string DocumentsFolder() const { return {}; }
};

}  // namespace qv
