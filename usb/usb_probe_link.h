#pragma once
// CUsbProbeLink: ProbeLink over USB. The probes present are the devices whose ids are in the ProbeUsbIds
// list or whose MS OS 2.0 descriptor set names the probe's interface class, in the order of their bus
// paths; Open(index) claims the interface of the index-th one and reports a probe another program holds as
// in use. Frames come from bulk IN 0x81, commands go to bulk OUT 0x01.
//
// Threads: Read on the capture thread, the rest on the UI thread. Bulk reads end within their time-out, so
// Abort has nothing to cancel: Close waits for the read (CProbeConnection holds it off until then).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/device/probe_link.h"
#include "usb/usb_transport.h"

class CUsbProbeLink final : public qv::ProbeLink {
 public:
  // `usbIds` is the ProbeUsbIds setting.
  CUsbProbeLink(std::unique_ptr<qv::usb::UsbTransport> transport, const std::string& usbIds);
  ~CUsbProbeLink() override;

  qv::ProbeOpenResult Open(int index) override;
  std::string DevicePath() const override { return openPath; }
  int GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buf, int size) override;
  int Read(uint8_t* buf, int size, int timeoutMs) override;
  bool Write(const uint8_t* buf, int size) override;
  void Abort() override {}
  void Close() override;

  // The probes present now (the list Open indexes into).
  std::vector<qv::usb::UsbDeviceInfo> Probes();

 private:
  struct Match {
    uint16_t vendorId = 0, productId = 0;
    int interfaceNumber = -1;  // -1: not a probe
  };
  Match Classify(const qv::usb::UsbDeviceInfo& d);

  std::unique_ptr<qv::usb::UsbTransport> transport;
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  std::map<std::string, Match> known;  // by path: a device is asked for its descriptors once
  qv::usb::UsbTransport::Handle handle = -1;
  int claimed = -1;
  std::string openPath;
};
