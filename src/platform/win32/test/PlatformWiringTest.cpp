#include "platform/win32/PlatformWiring.h"

#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "settings/ApplicationSettingConditions.h"
#include "settings/DisplaySettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The running window system, full screen or in a window.
class CRunningWindowSystem : public CWinSystemWin32
{
public:
  explicit CRunningWindowSystem(bool fullScreen)
  {
    m_fullScreen = fullScreen;
    RegisterWithDisplaySettings();
  }
};

std::vector<int> StereoModesOffered()
{
  IntegerSettingOptions options;
  int current = 0;
  CDisplaySettings::SettingOptionsStereoscopicModesFiller(nullptr, options, current, nullptr);
  std::vector<int> modes;
  for (const IntegerSettingOption& option : options)
    modes.push_back(option.second);
  return modes;
}

} // namespace

// The settings' "isfullscreen" condition asks the registered window system.
TEST(PlatformWiring, FullScreenConditionAsksTheRegisteredWindowSystem)
{
  WirePlatform();
  CApplicationSettingConditions::Initialize();
  const ConditionCheckFunction isFullScreen =
      CApplicationSettingConditions::GetComplexConditions().at("isfullscreen");
  const auto check = [isFullScreen] { return isFullScreen("isfullscreen", "", nullptr, nullptr); };

  EXPECT_FALSE(check()) << "no window system";
  for (const bool fullScreen : {true, false})
  {
    CRunningWindowSystem system(fullScreen);
    EXPECT_EQ(check(), fullScreen);
  }
  EXPECT_FALSE(check()) << "the window system is gone";
}

// The stereo modes the settings offer are those the render system can show;
// before it exists, none.
TEST(PlatformWiring, StereoModesAreThoseOfTheRenderSystem)
{
  WirePlatform();
  if (CWinSystemWin32DX::GetCreatedInstance() == nullptr)
  {
    EXPECT_TRUE(StereoModesOffered().empty());
  }
  CWinSystemWin32DX::GetInstance();
  // All but the hardware-based mode: the GLES surfaces have no right back
  // buffer.
  const std::vector<int> expected = {RenderStereoModeOff,
                                     RenderStereoModeSplitHorizontal,
                                     RenderStereoModeSplitVertical,
                                     RenderStereoModeAnaglyphCyanRed,
                                     RenderStereoModeAnaglyphGreenMagenta,
                                     RenderStereoModeAnaglyphYellowBlue,
                                     RenderStereoModeRowInterleaved,
                                     RenderStereoModeCheckerboard,
                                     RenderStereoModeMonoscopic};
  EXPECT_EQ(StereoModesOffered(), expected);
}

// The disc identification reads a DVD's title and serial through the
// navigator; lsdvd reads the same title.
TEST(PlatformWiring, DvdTitleAndSerialComeFromTheDisc)
{
  using testsupport::RunTool;
  testsupport::CTempFolder folder("pemtar-dvdid");
  const std::string f = folder.Folder();
  const std::string xml = folder.Write("dvd.xml", "<dvdauthor dest=\"" + f +
                                                      "disc\"><vmgm /><titleset><titles><pgc>"
                                                      "<vob file=\"" +
                                                      f +
                                                      "movie.mpg\"/></pgc></titles></titleset>"
                                                      "</dvdauthor>");
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                     "-t", "1", "-target", "pal-dvd", f + "movie.mpg"}),
            0);
  ASSERT_EQ(RunTool({"env", "VIDEO_FORMAT=PAL", "dvdauthor", "-x", xml}, "", "", true), 0);
  ASSERT_EQ(RunTool({"genisoimage", "-quiet", "-dvd-video", "-V", "PEMTAR_ID", "-o", f + "disc.iso",
                     f + "disc"}),
            0);
  ASSERT_EQ(RunTool({"lsdvd", f + "disc.iso"}, "", f + "lsdvd.txt", true), 0);
  const std::string listing = testsupport::ReadFile(folder / "lsdvd.txt");
  EXPECT_NE(listing.find("Disc Title: PEMTAR_ID"), std::string::npos) << listing;

  WirePlatform();
  std::string title;
  std::string serial;
  ASSERT_TRUE(
      GetServices<MediaManagerServices>()->readDvdTitleAndSerial(f + "disc.iso", title, serial));
  EXPECT_EQ(title, "PEMTAR_ID");
  EXPECT_FALSE(serial.empty());
  EXPECT_FALSE(
      GetServices<MediaManagerServices>()->readDvdTitleAndSerial(f + "missing", title, serial));
}
