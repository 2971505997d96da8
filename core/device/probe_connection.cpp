/*
 * Keeps one probe open over a ProbeLink. CheckConnection runs repeatedly: it either confirms that
 * the open probe still answers a device-descriptor read, or it searches the indexes for a probe,
 * reads and checks the firmware and serial strings, marks the probe connected and sends the
 * starting commands. Commands go out only while `connected` is set, and Read drains the link under
 * readMutex. CloseLink is the one teardown path, and it clears `connected` before waiting on the
 * mutex, so a capture-thread Read either finishes first or sees the flag already cleared.
 */
#include "core/device/probe_connection.h"

using namespace qv;

CProbeConnection::~CProbeConnection() { Disconnect(); }

void CProbeConnection::Disconnect() {
  if (linkOpen) CloseLink();
}

void CProbeConnection::CloseLink() {
  // Cleared first, so a Read that takes the mutex after this point returns -1 without touching the
  // link. Abort then shortens a Read already inside link.Read, and the lock waits for that Read to
  // leave before Close.
  connected.store(false, std::memory_order_release);
  link.Abort();
  std::lock_guard<std::mutex> guard(readMutex);
  link.Close();
  linkOpen = false;
  devicePath.clear();
}

void CProbeConnection::ClearIdentity() {
  identity.firmwareText.clear();
  identity.firmwareNumber = 0;
  identity.serialText.clear();
  firmwareRefused = false;
}

bool CProbeConnection::ReadIdentity() {
  uint8_t buf[64];
  identity.firmwareText.clear();
  int got = link.GetDescriptor(kDescriptorString, kFirmwareStringIndex, 0, buf, sizeof buf);
  if (got > 0) identity.firmwareText = StringDescriptorText(buf, got);
  identity.firmwareNumber = FirmwareNumber(identity.firmwareText);

  identity.serialText.clear();
  got = link.GetDescriptor(kDescriptorString, kSerialStringIndex, 0, buf, sizeof buf);
  if (got > 0) identity.serialText = StringDescriptorText(buf, got);
  identity.serialBytes = SerialBytes(identity.serialText);
  return identity.firmwareNumber >= kMinFirmware;
}

bool CProbeConnection::CheckConnection(uint32_t sampleIntervalMs) {
  if (IsConnected()) {
    uint8_t desc[kDeviceDescriptorSize];
    if (link.GetDescriptor(kDescriptorDevice, 0, 0, desc, sizeof desc) == kDeviceDescriptorSize) return true;
    CloseLink();
    return false;
  }
  // A link left open without the connected flag is closed before the search starts over.
  if (linkOpen) CloseLink();

  bool opened = false;
  accessDenied = false;
  for (int index = 0; index < kMaxProbeIndex && !opened; ++index) {
    switch (link.Open(index)) {
      case ProbeOpenResult::kOpened:
        opened = true;
        break;
      case ProbeOpenResult::kInUse:
        continue;  // another copy holds it; try the next
      case ProbeOpenResult::kNoAccess:
        accessDenied = true;
        continue;
      case ProbeOpenResult::kNoDevice:
      case ProbeOpenResult::kFailed:
        // kNoDevice and kFailed end the search at once. Clearing the identity also clears
        // firmwareRefused, which is what lets a replugged probe be read again.
        ClearIdentity();
        return false;
    }
  }
  if (!opened) {
    ClearIdentity();
    return false;
  }
  accessDenied = false;
  linkOpen = true;
  devicePath = link.DevicePath();

  // A refused probe is not read again until an attempt finds no probe at all (it was unplugged).
  if (firmwareRefused) {
    CloseLink();
    return false;
  }
  // An unreadable firmware string gives firmware number 0, which is below kMinFirmware, so that
  // probe is refused too.
  firmwareRefused = !ReadIdentity();
  if (firmwareRefused) {
    CloseLink();
    return false;
  }
  connected.store(true, std::memory_order_release);

  // Results are not checked here; SetCcTermination records a line's state only when its write
  // succeeds.
  if (sampleIntervalMs != 0) SetSampleInterval(sampleIntervalMs);
  SetCcTermination(0, kTermNone);
  SetCcTermination(1, kTermNone);
  return true;
}

bool CProbeConnection::SendCommand(const CommandFrame& frame) {
  if (!IsConnected()) return false;
  return link.Write(frame.data(), static_cast<int>(frame.size()));
}

bool CProbeConnection::SetCcTermination(int line, int termination) {
  if (line != 0 && line != 1) return false;
  if (!SendCommand(CcTerminationCommand(line, termination))) return false;
  ccTermination[line] = termination;
  return true;
}

bool CProbeConnection::SetSampleInterval(uint32_t ms) { return SendCommand(SampleIntervalCommand(ms)); }

bool CProbeConnection::EnterFirmwareUpdateMode() { return SendCommand(FirmwareUpdateCommand()); }

int CProbeConnection::Read(uint8_t* buf, int size) {
  std::lock_guard<std::mutex> guard(readMutex);
  if (!IsConnected()) return -1;
  return link.Read(buf, size, readTimeoutMs);
}
