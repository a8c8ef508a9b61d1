#include "platform/win32/PlatformWiring.h"

#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "settings/ApplicationSettingConditions.h"
#include "settings/DisplaySettings.h"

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
