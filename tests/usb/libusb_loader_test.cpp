#include <gtest/gtest.h>

#include "usb/usb_transport.h"

using namespace qv::usb;

// The module is found and its entry point answers; whether libusb itself starts depends on the machine (a
// container may have no USB at all), and then the reason says so.
TEST(LibusbLoader, LoadsTheModuleOnDemand) {
  std::string error;
  std::unique_ptr<UsbTransport> t = MakeLibusbTransport(QV_USB_MODULE_BUILD_DIR, error);
  if (!t) {
    EXPECT_EQ(error, "libusb could not be started");
  } else {
    EXPECT_TRUE(error.empty());
  }
}

TEST(LibusbLoader, MissingModuleSaysWhy) {
  std::string error;
  EXPECT_EQ(MakeLibusbTransport("/nonexistent/quorvane", error), nullptr);
  EXPECT_NE(error.find(kLibusbModuleName), std::string::npos) << error;
}
