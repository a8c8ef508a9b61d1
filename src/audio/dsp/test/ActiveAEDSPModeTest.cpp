/*
 * Checks the DSP mode object on its own: the modes built into the program, the modes made from an
 * add-on's record, and when AddUpdate turns to the database. No database is opened here. The last
 * test passes a closed one on purpose, so that any access shows as a failure and a log line.
 */
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "core/LocalizedStringServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <cstring>

using ActiveAE::CActiveAEDSPMode;

namespace
{

// Fills every field the mode object reads with a value of its own, so a getter that returns the
// wrong one is noticed. The ids 30001 to 30004 go to name, setup, description and help in that
// order.
AEDSPModeInfo Info(int type, unsigned int number, const char* name)
{
  AEDSPModeInfo info{};
  info.modeId = -1;
  info.modeType = type;
  std::strncpy(info.modeName, name, sizeof(info.modeName) - 1);
  info.modeNumber = number;
  info.streamTypeFlags = AE_DSP_PRSNT_ASTREAM_MUSIC | AE_DSP_PRSNT_ASTREAM_PHONE;
  info.hasSettingsDialog = 1;
  info.modeNameId = 30001;
  info.setupNameId = 30002;
  info.descriptionId = 30003;
  info.helpId = 30004;
  std::strcpy(info.ownIconPath, "/icons/own.png");
  std::strcpy(info.overrideIconPath, "/icons/over.png");
  return info;
}

} // namespace

TEST(ActiveAEDSPModeTest, InternalModes)
{
  struct Case
  {
    int id;
    int name;
    int description;
    const char* text;
  };
  // Id 5 is not a known internal mode: it borrows the name id 16039 of mode 0, but its text is
  // "Unknown".
  const Case cases[] = {
      {0, 16039, -1, "Passover"}, {0xFF00, 252, 36364, "Stereo Upmix"}, {5, 16039, -1, "Unknown"}};
  for (const Case& c : cases)
  {
    const CActiveAEDSPMode mode(c.id, AE_DSP_ABASE_AC3);
    EXPECT_TRUE(mode.IsInternal());
    EXPECT_TRUE(mode.IsEnabled());
    EXPECT_EQ(-1, mode.AddonID());
    EXPECT_EQ(-1, mode.AddonModeNumber());
    EXPECT_EQ(AE_DSP_MODE_TYPE_MASTER_PROCESS, mode.ModeType());
    EXPECT_EQ(0, mode.ModePosition());
    EXPECT_EQ(c.id, mode.ModeID());
    EXPECT_EQ(AE_DSP_ABASE_AC3, mode.BaseType());
    EXPECT_EQ(7u, mode.StreamTypeFlags());
    EXPECT_EQ(c.name, mode.ModeName());
    EXPECT_EQ(c.description, mode.ModeDescription());
    EXPECT_EQ(-1, mode.ModeSetupName());
    EXPECT_EQ(c.text, mode.AddonModeName());
  }
}

TEST(ActiveAEDSPModeTest, AddonModesStartEnabledOnlyOnTheMasterStage)
{
  struct Case
  {
    int type;
    bool disabled;
    bool enabled;
  };
  // A mode starts enabled if it belongs to the master stage and its add-on doesn't mark it
  // disabled. On the other stages it starts disabled even though the add-on leaves that mark
  // unset.
  const Case cases[] = {{AE_DSP_MODE_TYPE_MASTER_PROCESS, false, true},
                        {AE_DSP_MODE_TYPE_MASTER_PROCESS, true, false},
                        {AE_DSP_MODE_TYPE_PRE_PROCESS, false, false},
                        {AE_DSP_MODE_TYPE_POST_PROCESS, false, false},
                        {AE_DSP_MODE_TYPE_INPUT_RESAMPLE, false, false}};
  for (const Case& c : cases)
  {
    AEDSPModeInfo info = Info(c.type, 3, "Gain");
    info.disabled = c.disabled;
    const CActiveAEDSPMode mode(info, 9);
    EXPECT_EQ(c.enabled, mode.IsEnabled()) << c.type;
  }

  const CActiveAEDSPMode mode(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 3, "Gain"), 9);
  EXPECT_FALSE(mode.IsInternal());
  EXPECT_EQ(9, mode.AddonID());
  EXPECT_EQ(3, mode.AddonModeNumber());
  // Position and base type stay at -1 until the database or a caller supplies them; internal modes
  // start at position 0 instead.
  EXPECT_EQ(-1, mode.ModePosition());
  EXPECT_EQ(-1, mode.BaseType());
  EXPECT_EQ("Gain", mode.AddonModeName());
  EXPECT_EQ("/icons/own.png", mode.IconOwnModePath());
  EXPECT_EQ("/icons/over.png", mode.IconOverrideModePath());
  EXPECT_EQ(30001, mode.ModeName());
  EXPECT_EQ(30002, mode.ModeSetupName());
  EXPECT_EQ(30003, mode.ModeDescription());
  EXPECT_EQ(30004, mode.ModeHelp());
  EXPECT_TRUE(mode.HasSettingsDialogs());
  // The music and phone bits combined: 0x02 | 0x40 = 0x42, passed on unchanged.
  EXPECT_EQ(0x42u, mode.StreamTypeFlags());
}

TEST(ActiveAEDSPModeTest, AnEmptyNameIsMadeFromTheId)
{
  testsupport::CScopedServices<LocalizedStringServices> strings;
  // Only id 15023 gives a text, so "Mode 12" below proves that this string was joined with the
  // mode's id.
  strings.Update([](LocalizedStringServices& services) {
    services.getLocalizedString = [](uint32_t id) {
      return id == 15023 ? std::string("Mode") : std::string();
    };
  });
  AEDSPModeInfo info = Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 3, "");
  info.modeId = 12;
  EXPECT_EQ("Mode 12", CActiveAEDSPMode(info, 1).AddonModeName());
  // A name filling its whole field is read to its end only.
  std::memset(info.modeName, 'x', sizeof(info.modeName));
  EXPECT_EQ(std::string(sizeof(info.modeName), 'x'), CActiveAEDSPMode(info, 1).AddonModeName());
}

TEST(ActiveAEDSPModeTest, SetBaseTypeMarksAChange)
{
  CActiveAEDSPMode mode(Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 3, "Gain"), 9);
  // The return value tells whether the base type really changed: the first call gives true, and
  // repeating it with the same value gives false.
  EXPECT_TRUE(mode.SetBaseType(AE_DSP_ABASE_DTS));
  EXPECT_EQ(AE_DSP_ABASE_DTS, mode.BaseType());
  EXPECT_FALSE(mode.SetBaseType(AE_DSP_ABASE_DTS));
}

TEST(ActiveAEDSPModeTest, AddUpdateOfAStoredUnchangedModeLeavesTheDatabase)
{
  testsupport::CLogCapture log;
  // Never opened: any database call would fail and log.
  ActiveAE::CActiveAEDSPDatabase closed;
  AEDSPModeInfo info = Info(AE_DSP_MODE_TYPE_MASTER_PROCESS, 3, "Gain");
  // A valid id marks the mode as stored already. As nothing has changed since, AddUpdate returns 4
  // without touching the database.
  info.modeId = 4;
  CActiveAEDSPMode stored(info, 9);
  EXPECT_EQ(4, stored.AddUpdate(closed));
  EXPECT_FALSE(log.Has("failed to open the database"));

  // The change makes the next AddUpdate write. It meets the closed database, so it returns -1 and
  // logs the failure.
  stored.SetBaseType(AE_DSP_ABASE_FLAC);
  EXPECT_EQ(-1, stored.AddUpdate(closed));
  EXPECT_TRUE(log.Has("ActiveAE DSP - failed to open the database"));
}
