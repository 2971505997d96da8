#pragma once
// JSON text written straight into a string, for output scripts read at the rate messages decode: no tree is
// built. Keys are the caller's own ASCII literals; numbers, literals and texts come out byte for byte as the
// JSON library's dump prints them (texts through its escaping, invalid UTF-8 replaced).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

class CJsonWriter {
 public:
  // kCompact: the library's one-line form (',' and ':'); kSpaced: ", " and ": ", the form of the decoder's
  // bit-level keys.
  enum class Spacing : uint8_t { kCompact, kSpaced };

  // Writes at the end of `out`, which holds all of it once the writer is gone. A writer made on an object
  // the caller opened (and separated) continues it: the first key needs no comma; EndObject closes it.
  explicit CJsonWriter(std::string& out, Spacing spacing = Spacing::kCompact)
      : out_(out), spacing_(spacing) {}
  ~CJsonWriter() { Flush(); }
  CJsonWriter(const CJsonWriter&) = delete;
  CJsonWriter& operator=(const CJsonWriter&) = delete;

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // `key` is printable ASCII without '"' or '\\', written as it is. A literal's length is known here, which
  // makes its copy a few moves.
  template <size_t N>
  [[gnu::always_inline]] CJsonWriter& Key(const char (&key)[N]) {
    static_assert(N - 1 <= kMaxKey, "a key is a short literal");
    PutKey(key, N - 1);
    return *this;
  }
  CJsonWriter& Key(std::string_view key) {
    if (key.size() > kMaxKey) {
      Separate();
      Put('"');
      Put(key.data(), key.size());
      Put("\":", 2);
      if (spacing_ == Spacing::kSpaced) Put(' ');
      afterKey_ = true;
    } else {
      PutKey(key.data(), key.size());
    }
    return *this;
  }

  void Null() {
    Separate();
    Put("null", 4);
  }
  void Bool(bool b) {
    Separate();
    if (b)
      Put("true", 4);
    else
      Put("false", 5);
  }
  void Int(int64_t v);
  void UInt(uint64_t v);
  void Double(double v);  // null when not finite, as the library prints it
  // printf's "%.<decimals>f" (the bit-level keys' fixed form); null when not finite.
  void Fixed(double v, int decimals);
  void String(std::string_view text);

 private:
  static constexpr size_t kBufferSize = 4096;
  static constexpr size_t kMaxKey = 256;  // keys are short literals: one room check each

  [[gnu::always_inline]] void PutKey(const char* key, size_t n) {
    Separate();
    char* at = Room(n + 4);
    *at++ = '"';
    std::memcpy(at, key, n);
    at += n;
    *at++ = '"';
    *at++ = ':';
    if (spacing_ == Spacing::kSpaced) *at++ = ' ';
    used_ = static_cast<size_t>(at - buffer_);
    afterKey_ = true;
  }
  // Space for `n` more bytes at the end of the buffer (n at most kBufferSize); the caller advances used_.
  char* Room(size_t n) {
    if (kBufferSize - used_ < n) Flush();
    return buffer_ + used_;
  }

  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (first_) {
      first_ = false;
    } else if (spacing_ == Spacing::kSpaced) {
      Put(", ", 2);
    } else {
      Put(',');
    }
  }
  void Open(char c) {
    Separate();
    Put(c);
    first_ = true;
  }
  void Close(char c) {
    Put(c);
    first_ = false;
  }
  void Put(char c) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = c;
  }
  void Put(const char* text, size_t n) {
    if (kBufferSize - used_ < n) {
      Spill(text, n);
      return;
    }
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
  }
  void Spill(const char* text, size_t n);
  void Flush();

  std::string& out_;
  Spacing spacing_;
  bool first_ = true;      // nothing written yet in the open object or array
  bool afterKey_ = false;  // a key was written: its value follows without a separator
  size_t used_ = 0;
  char buffer_[kBufferSize];  // what is not yet in out_ (few string appends instead of one per token)
};

}  // namespace qv
