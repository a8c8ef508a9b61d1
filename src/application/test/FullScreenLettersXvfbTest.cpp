// The shipped key map's plain letters in full-screen video, pressed as real
// keys under a private X server: the application changes the playing
// player's speed, which the info manager reports, and stops it.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/test/XvfbInputFixture.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "player/IPlayer.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

namespace
{

// A film that plays at whatever speed it is set to until it is closed.
class CSpeedPlayer : public IPlayer
{
public:
  bool OpenFile(const CFileItem&, const CPlayerStartOptions&) override { return true; }
  void CloseFile(bool) override { closed = true; }
  bool IsPlaying() const override { return !closed; }
  void Pause() override {}
  bool IsPaused() const override { return false; }
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return true; }
  bool CanSeek() override { return true; }
  void Seek(bool, bool, bool) override {}
  void SetSpeed(int value) override { speed = value; }
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  std::atomic<int> speed{1000};
  std::atomic<bool> closed{false};
};

class FullScreenLettersXvfbTest : public xvfbinput::XvfbInputTest
{
protected:
  void SetUp() override
  {
    m_player = std::make_shared<CSpeedPlayer>();
    SetUpInput(
        testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) / "keymaps/keyboard.xml"),
        "pemtar-letters", true, m_player);
    if (HasFatalFailure())
      return;
    m_input->SetWindowSource([] { return WindowFullScreenVideo; });
  }

  static int Speed()
  {
    int speed = 0;
    return CGUIInfoManager::GetInstance().GetInt(speed, GUIINFO::PLAYER_SPEED) ? speed : -1000;
  }

  std::shared_ptr<CSpeedPlayer> m_player;
};

TEST_F(FullScreenLettersXvfbTest, FPlaysFasterRRewindsPPlaysOnAndXStops)
{
  ASSERT_EQ(1, Speed());
  const struct
  {
    const char* key;
    int speed;
  } steps[] = {{"f", 2}, {"f", 4}, {"p", 1}, {"r", -2}, {"p", 1}};
  for (const auto& step : steps)
  {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(Keys({step.key}));
    EXPECT_TRUE(FramesUntil([&] { return Speed() == step.speed; })) << Speed();
  }
  ASSERT_TRUE(Keys({"x"}));
  EXPECT_TRUE(FramesUntil([&] { return m_player->closed.load(); }));
}

} // namespace
