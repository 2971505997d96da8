#pragma once
// ProbeLink: the probe as the rest of the application sees it — open the index-th probe present, read
// descriptors, drain the bulk IN pipe, write 64-byte commands to the bulk OUT pipe, close. The USB backend
// (usb/) and the simulated probe implement it; the connection check and the capture thread use only this.
//
// Threads: Open, GetDescriptor, Write, Abort and Close are called on the UI thread, Read on the capture
// thread. An implementation must allow Read at the same time as GetDescriptor, Write and Abort; Read never
// overlaps Close (CProbeConnection waits for a pending Read before closing).
#include <cstdint>
#include <string>

namespace qv {

enum class ProbeOpenResult {
  kOpened,
  kNoDevice,  // fewer probes than index + 1 are present, or enumeration failed
  kInUse,     // present but cannot be claimed (typically another copy of the program holds it)
  kNoAccess,  // present, but this user may not open it (on Linux: no device rule grants it yet)
  kFailed,    // claimed but could not be set up
};

constexpr int kProbeReadSize = 16384;      // one bulk IN transfer
constexpr int kCommandFrameSize = 64;      // one bulk OUT transfer
constexpr int kDeviceDescriptorSize = 18;  // the presence check reads exactly this
constexpr uint8_t kDescriptorDevice = 1;
constexpr uint8_t kDescriptorString = 3;
constexpr uint8_t kFirmwareStringIndex = 3;
constexpr uint8_t kSerialStringIndex = 6;
constexpr uint8_t kProbeInPipe = 0x81;
constexpr uint8_t kProbeOutPipe = 0x01;

class ProbeLink {
 public:
  virtual ~ProbeLink() = default;

  // Opens the index-th probe present; a link holds at most one open probe.
  virtual ProbeOpenResult Open(int index) = 0;
  // Where the open probe sits (for the About box and messages); empty when none is open.
  virtual std::string DevicePath() const = 0;
  // Standard GET_DESCRIPTOR on the open probe: the number of bytes returned, or -1.
  virtual int GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buf, int size) = 0;
  // Bulk IN: up to `size` bytes, waiting at most timeoutMs. Bytes read, 0 when nothing came, -1 on failure.
  virtual int Read(uint8_t* buf, int size, int timeoutMs) = 0;
  // Bulk OUT, one transfer: true when every byte went out.
  virtual bool Write(const uint8_t* buf, int size) = 0;
  // Makes a pending Read return soon (it may fail).
  virtual void Abort() = 0;
  virtual void Close() = 0;
};

}  // namespace qv
