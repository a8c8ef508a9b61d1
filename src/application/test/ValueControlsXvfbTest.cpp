// A settings-like window of value controls, loaded from a window file and
// driven by real keys and a real mouse under a private X server: each
// change reaches the window as a click, the volume slider sets the
// application's volume and the seek slider follows the playing item.

#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/GUIBuiltins.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/test/XvfbInputFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/ButtonTranslator.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "player/IPlayer.h"
#include "settings/DisplaySettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace
{

struct Click
{
  int control, param1;
  bool operator==(const Click&) const = default;
};

// Tells what the value controls report, as the window sees it.
class CSettingsWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgClicked)
      clicks.push_back({message.GetSenderId(), message.GetParam1()});
    return CGUIWindow::OnMessage(message);
  }
  std::vector<Click> clicks;
};

// The built-in commands that reach the window manager.
class CCommandLog : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgExecute)
      commands.push_back(message.GetStringParam());
    return false;
  }
  std::vector<std::string> commands;
};

// Plays whatever it is given at the position the test sets.
class CScriptedPlayer : public IPlayer
{
public:
  bool OpenFile(const CFileItem&, const CPlayerStartOptions&) override { return true; }
  void CloseFile(bool) override {}
  bool IsPlaying() const override { return true; }
  void Pause() override {}
  bool IsPaused() const override { return false; }
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return true; }
  bool CanSeek() override { return true; }
  void Seek(bool, bool, bool) override {}
  void SeekPercentage(float value) override { percent = value; }
  float GetPercentage() override { return percent; }
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  std::atomic<float> percent{40.0f};
};

class ValueControlsXvfbTest : public xvfbinput::XvfbInputTest
{
protected:
  void SetUp() override
  {
    m_player = std::make_shared<CScriptedPlayer>();
    SetUpInput("<keymap><global><keyboard><up>Up</up><down>Down</down><left>Left</left>"
               "<right>Right</right><return>Select</return></keyboard><mouse>"
               "<leftclick>leftclick</leftclick><mousedrag>mousedrag</mousedrag>"
               "<mousedragstart>mousedrag</mousedragstart>"
               "<mousedragend>mousedrag</mousedragend></mouse></global></keymap>",
               "pemtar-settings", false, m_player);
    if (HasFatalFailure())
      return;
    CApplication::GetInstance().GetAppVolume().SetVolume(100.0f, true);
  }

  static float Volume() { return CApplication::GetInstance().GetAppVolume().GetVolumeRatio(); }

  std::shared_ptr<CScriptedPlayer> m_player;
};

TEST_F(ValueControlsXvfbTest, KeysAndMouseChangeTheRowsAndTheWindowHearsEachChange)
{
  WriteWindow("Settings.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="group" id="10">
      <control type="radiobutton" id="2"><left>100</left><top>100</top><width>600</width>
        <height>40</height><label>Subtitles</label><ondown>3</ondown></control>
      <control type="spincontrolex" id="3"><left>100</left><top>150</top><width>600</width>
        <height>40</height><subtype>int</subtype><label>Delay</label><onup>2</onup><ondown>4</ondown></control>
      <control type="sliderex" id="4"><left>100</left><top>200</top><width>600</width>
        <height>40</height><label>Zoom</label><onup>3</onup><ondown>5</ondown></control>
      <control type="slider" id="5"><left>100</left><top>260</top><width>400</width>
        <height>20</height><action>volume</action><onup>4</onup><ondown>6</ondown></control>
      <control type="slider" id="6"><left>100</left><top>320</top><width>400</width>
        <height>20</height><action>seek</action><onup>5</onup></control>
    </control>
  </controls>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  CCommandLog commands;
  manager.AddMsgTarget(&CGUIBuiltins::ExecuteListener());
  manager.AddMsgTarget(&commands);
  auto* window = new CSettingsWindow(10000, "Settings.xml");
  manager.Add(window);
  manager.ActivateWindow(10000);
  for (int id : {2, 3, 4, 5, 6})
    ASSERT_NE(nullptr, window->GetControl(id)) << id << m_log.Text();
  auto* seek = dynamic_cast<CGUISliderControl*>(window->GetControl(6));
  ASSERT_NE(nullptr, seek);
  ASSERT_TRUE(FramesUntil([&] { return window->GetFocusedControlID() == 2; }));
  EXPECT_EQ(40, seek->GetIntValue()) << "the seek slider shows the playing position";

  // Select the radio; down, right and select raise the spin (a skin spin
  // is reversed); down and right raise the slider row; down and left lower
  // the volume by one.
  ASSERT_TRUE(Keys({"Return", "Down", "Right", "Return", "Down", "Right", "Down", "Left"}));
  const std::vector<Click> keyed = {{2, 0}, {3, 0}, {4, 1}, {5, 99}};
  ASSERT_TRUE(FramesUntil([&] { return window->clicks.size() >= keyed.size(); }))
      << window->clicks.size();
  EXPECT_EQ(keyed, window->clicks);
  EXPECT_TRUE(static_cast<CGUIRadioButtonControl*>(window->GetControl(2))->IsSelected());
  EXPECT_FLOAT_EQ(0.99f, Volume());

  // A click at a quarter of the volume bar, then a drag to three quarters:
  // the volume follows every step.
  window->clicks.clear();
  commands.commands.clear();
  ASSERT_TRUE(Mouse({"mousemove", "--window", m_id, "200", "270", "click", "1"}));
  ASSERT_TRUE(FramesUntil([&] { return !window->clicks.empty(); }));
  EXPECT_EQ((Click{5, 25}), window->clicks.back());
  EXPECT_NEAR(0.25f, Volume(), 0.01f);
  ASSERT_TRUE(Mouse({"sleep",     "0.6", "mousemove", "--window", m_id,        "210",      "270",
                     "mousedown", "1",   "sleep",     "0.1",      "mousemove", "--window", m_id,
                     "300",       "270", "sleep",     "0.1",      "mousemove", "--window", m_id,
                     "400",       "270", "sleep",     "0.1",      "mouseup",   "1"}));
  ASSERT_TRUE(FramesUntil([&] { return std::fabs(Volume() - 0.75f) < 0.01f; }))
      << Volume() << " after " << commands.commands.size() << " commands";
  EXPECT_GE(commands.commands.size(), 3u);
  EXPECT_EQ("SetVolume(75.000000)", commands.commands.back());

  // A click on the seek bar asks to seek; the bar then follows the player.
  commands.commands.clear();
  ASSERT_TRUE(Mouse({"sleep", "0.6", "mousemove", "--window", m_id, "420", "330", "click", "1"}));
  ASSERT_TRUE(FramesUntil([&] { return !commands.commands.empty(); }));
  const std::string prefix = "PlayerControl(SeekPercentage(";
  const std::string& command = commands.commands.back();
  ASSERT_EQ(prefix, command.substr(0, prefix.size()));
  EXPECT_NEAR(80.0f, std::stof(command.substr(prefix.size())), 0.01f);
  m_player->percent = 60.0f;
  EXPECT_TRUE(FramesUntil([&] { return seek->GetIntValue() == 60; }));
}

} // namespace
