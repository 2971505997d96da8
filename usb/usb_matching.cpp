/*
 * Parses two binary blobs that the probe link fetches from a device. The first is the BOS
 * descriptor, which says where the Microsoft OS 2.0 descriptor set is read from; the second is
 * that set, which says which interface carries a given DeviceInterfaceGUID. Both walkers step
 * through length-prefixed records and stop at the first record that is too short or runs past the
 * buffer, so they never read beyond the given size. All multi-byte fields are little-endian.
 */
#include "usb/usb_matching.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qv::usb {

namespace {

// Little-endian 16-bit read.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The platform capability id of MS OS 2.0 descriptors, {D8DD60DF-4589-4CC7-9CD2-659D9E648A9F}, as it
// appears in the descriptor (the first three fields little-endian).
constexpr uint8_t kMsOs20PlatformId[16] = {0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C,
                                           0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F};

constexpr uint16_t kSubsetFunction = 0x02;
constexpr uint16_t kRegistryProperty = 0x04;

// ASCII view of UTF-16LE text, upper-cased; other characters become '?'.
std::string Utf16Upper(const uint8_t* p, size_t bytes) {
  std::string s;
  // An odd trailing byte is ignored, and NUL code units stay '\0' rather than becoming '?'.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint16_t c = U16(p + i);
    s += c < 0x80 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : (c == 0 ? '\0' : '?');
  }
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool FindMsOs20Location(const uint8_t* bos, size_t size, MsOs20Location& out) {
  // Byte 1 must be the BOS type 0x0F. The walk is capped at the smaller of wTotalLength (offset 2)
  // and the bytes given, and it starts after the header's own bLength.
  if (bos == nullptr || size < 5 || bos[1] != 0x0F) return false;
  size_t total = std::min<size_t>(size, U16(bos + 2));
  size_t pos = bos[0];
  while (pos + 3 <= total) {
    size_t len = bos[pos];
    if (len < 3 || pos + len > total) break;
    // Device capability, platform kind, long enough for the id and one descriptor set information.
    if (bos[pos + 1] == 0x10 && bos[pos + 2] == 0x05 && len >= 28 &&
        std::memcmp(bos + pos + 4, kMsOs20PlatformId, 16) == 0) {
      // After the 4 header bytes and the 16-byte id come the first descriptor set's 4-byte Windows
      // version, then its wTotalLength at offset 24 and vendor code at 26. A length under 10 is
      // rejected.
      out.totalLength = U16(bos + pos + 24);
      out.vendorCode = bos[pos + 26];
      return out.totalLength >= 10;
    }
    pos += len;
  }
  return false;
}

int InterfaceForGuid(const uint8_t* set, size_t size, const std::string& guid) {
  if (set == nullptr) return -1;
  std::string want = Upper(guid);
  int iface = 0;
  size_t functionEnd = 0;
  size_t pos = 0;
  while (pos + 4 <= size) {
    size_t len = U16(set + pos);
    uint16_t type = U16(set + pos + 2);
    if (len < 4 || pos + len > size) break;
    // A record past the end of the current function subset belongs to the whole device, so the
    // interface falls back to 0.
    if (pos >= functionEnd) iface = 0;
    if (type == kSubsetFunction && len >= 8) {
      iface = set[pos + 4];
      // The interface number sits at offset 4, and the subset covers its wTotalLength (offset 6)
      // bytes from its start.
      functionEnd = pos + U16(set + pos + 6);
    } else if (type == kRegistryProperty && len >= 10) {
      size_t nameLen = U16(set + pos + 6);
      // The name length is at offset 6 and the name starts at 8, followed by a 2-byte data length
      // and then the data. This checks that the name and the data length fit within the record.
      if (8 + nameLen + 2 <= len) {
        std::string name = Utf16Upper(set + pos + 8, nameLen);
        size_t dataLen = U16(set + pos + 8 + nameLen);
        size_t dataAt = 10 + nameLen;
        // rfind at 0 is a prefix test, so both "DeviceInterfaceGUID" and "DeviceInterfaceGUIDs"
        // match. Searching the data for the upper-cased GUID also finds it inside a multi-string
        // list.
        if (dataAt + dataLen <= len && name.rfind("DEVICEINTERFACEGUID", 0) == 0 &&
            Utf16Upper(set + pos + dataAt, dataLen).find(want) != std::string::npos) {
          return iface;
        }
      }
    }
    pos += len;
  }
  return -1;
}

}  // namespace qv::usb
