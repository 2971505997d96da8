// The rules behind the current direction dialog, the About box and the driver-install prompt.
#include <gtest/gtest.h>

#include "core/settings/app_settings.h"
#include "core/tools/about_texts.h"
#include "core/tools/driver_prompt_model.h"
#include "core/tools/vbus_current_dir_model.h"

namespace {

TEST(VbusCurrentDirModel, LoadsAndStoresBothSettings) {
  qv::AppSettings s;
  s.vbusCurrDirReverse = true;
  s.vbusCurrDirCfgDoNotAskAgain = true;
  CVbusCurrentDirModel m;
  m.LoadFrom(s);
  EXPECT_EQ(m.direction, CVbusCurrentDirModel::kReceptacleToPlug);
  EXPECT_TRUE(m.doNotAskAgain);
  EXPECT_FALSE(m.StoreTo(s)) << "nothing changed";

  m.direction = CVbusCurrentDirModel::kPlugToReceptacle;
  m.doNotAskAgain = false;
  EXPECT_TRUE(m.StoreTo(s));
  EXPECT_FALSE(s.vbusCurrDirReverse);
  EXPECT_FALSE(s.vbusCurrDirCfgDoNotAskAgain);
  EXPECT_STREQ(CVbusCurrentDirModel::DirectionText(0), "Plug to Receptacle");
  EXPECT_STREQ(CVbusCurrentDirModel::DirectionText(1), "Receptacle to Plug");
}

TEST(AboutTexts, FirmwareAndSerialLines) {
  struct Case {
    const char* firmware;
    bool refused;
    const char* serial;
    const char* firmwareLine;
    const char* serialLine;
    bool update;
  } cases[] = {
      {"", false, "", "Not Connected", "Serial Number is not assigned.", true},
      {"1.10", false, "5143A7E90B2D4C61F08E3A97", "FW Ver : 1.10", "Serial Number : 5143A7E90B2D4C61F08E3A97",
       true},
      {"1.00", true, "", "FW Ver : 1.00 (Invalid FW Version)", "Serial Number is not assigned.", true},
      {"0.92", true, "AB", "FW Ver : 0.92 (Invalid FW Version)", "Serial Number : AB", false},
      {"0.91", false, "", "FW Ver : 0.91", "Serial Number is not assigned.", false},
      {"", true, "AB", "Not Connected", "Serial Number : AB", true},
  };
  for (const Case& c : cases) {
    const qv::AboutTexts t = qv::MakeAboutTexts(c.firmware, c.refused, c.serial);
    EXPECT_EQ(t.firmware, c.firmwareLine);
    EXPECT_EQ(t.serial, c.serialLine);
    EXPECT_EQ(t.fwUpdateEnabled, c.update) << c.firmware;
  }
}

// Asked only where a probe with our ids is present but closed to this user, once per run, never over
// another box (it waits for it).
TEST(DriverPromptModel, AsksOnlyForAProbeThatCannotBeOpened) {
  using qv::ProbeAccess;
  using Step = qv::DriverPromptStep;
  struct Case {
    const char* name;
    qv::DriverPromptFacts facts;
    Step step;
  };
  const Case cases[] = {
      {"absent", {ProbeAccess::kAbsent, true, false, false, false}, Step::kNone},
      {"present and accessible", {ProbeAccess::kAccessible, true, false, false, false}, Step::kNone},
      {"present, not accessible", {ProbeAccess::kDenied, true, false, false, false}, Step::kShow},
      {"already asked", {ProbeAccess::kDenied, true, true, false, false}, Step::kNone},
      {"another dialog is up", {ProbeAccess::kDenied, true, false, true, false}, Step::kLater},
      {"do not ask again", {ProbeAccess::kDenied, false, false, false, false}, Step::kNone},
      {"rule installed already", {ProbeAccess::kDenied, true, false, false, true}, Step::kNone},
      {"absent, dialog up", {ProbeAccess::kAbsent, true, false, true, false}, Step::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::DecideDriverPrompt(c.facts), c.step) << c.name;
}

TEST(DriverPromptModel, OncePerRunAfterAnyBoxClosedAndNeverAfterAProbe) {
  using qv::ProbeAccess;
  {  // Denied: waits for the open box, then asks once; "Do Not Ask Again" stops later runs.
    qv::AppSettings s;
    CDriverPromptModel m;
    EXPECT_FALSE(m.OnTick(ProbeAccess::kAbsent, false, s));
    EXPECT_FALSE(m.OnTick(ProbeAccess::kDenied, true, s));
    EXPECT_TRUE(m.OnTick(ProbeAccess::kDenied, false, s));
    EXPECT_FALSE(m.OnTick(ProbeAccess::kDenied, false, s));
    m.OnPromptClosed(false, s);
    EXPECT_TRUE(s.launchDriverInstaller);
    m.OnPromptClosed(true, s);
    EXPECT_FALSE(s.launchDriverInstaller);
    CDriverPromptModel next;
    EXPECT_FALSE(next.OnTick(ProbeAccess::kDenied, false, s));
  }
  {  // A probe at any tick turns the prompt off for good.
    qv::AppSettings s;
    CDriverPromptModel m;
    EXPECT_FALSE(m.OnTick(ProbeAccess::kAccessible, false, s));
    EXPECT_FALSE(s.launchDriverInstaller);
  }
  {  // Where the driver is known to be installed, no prompt, and the setting stays for another machine;
     // the check is made only when the prompt would otherwise be shown.
    qv::AppSettings s;
    CDriverPromptModel m;
    int asked = 0;
    const auto installed = [&asked] {
      ++asked;
      return true;
    };
    EXPECT_FALSE(m.OnTick(ProbeAccess::kAbsent, false, s, installed));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(m.OnTick(ProbeAccess::kDenied, false, s, installed));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(s.launchDriverInstaller);
  }
}

}  // namespace
