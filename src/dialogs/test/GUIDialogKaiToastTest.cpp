// Toasts queued from any thread and shown by the frame step, one after
// another, on a test clock.

#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIImage.h"

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

class ToastTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogKaiToast.xml", R"(<controls>
        <control type="image" id="400"><width>64</width><height>64</height><texture>DefaultIconInfo.png</texture></control>
        <control type="label" id="401"><width>400</width><height>40</height></control>
        <control type="label" id="402"><width>400</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_toast = new CGUIDialogKaiToast());
    manager.DeInitialize();
    manager.Initialize();
    DropQueuedToasts();
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.playWindowEventSound = [this](int window, int event) {
        if (window == m_toast->GetID() && event == 0)
          sounds.push_back(Text(*m_toast, 401));
      };
    });
    // The application's frame step takes the next toast first.
    m_frames.onFrame = [this](int) {
      CGUIDialogKaiToast::ProcessToasts();
      const bool running = m_toast->IsDialogRunning();
      const std::string caption = running ? Text(*m_toast, 401) : "";
      const std::string description = running ? Text(*m_toast, 402) : "";
      if (shown.empty() || shown.back().caption != caption ||
          shown.back().description != description)
        shown.push_back({caption, description, Icon(), m_frames.now});
    };
  }

  // The queue is the process's: toasts that earlier tests queued (a deleted
  // favourite's) and no dialog took would come before this test's own.
  void DropQueuedToasts()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    do
    {
      m_frames.now += 100000;
      CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_frames.now);
    } while (m_toast->DoWork());
  }

  std::string Icon() const
  {
    const auto* image = dynamic_cast<const CGUIImage*>(m_toast->GetControl(400));
    return image != nullptr ? image->GetFileName() : "";
  }

  // Frames until the dialog has closed, and one that sees it closed.
  void RunOut()
  {
    Frames(1);
    ASSERT_TRUE(RunUntil([this] { return !m_toast->IsDialogRunning(); }));
    Frames(1);
  }

  struct Shown
  {
    std::string caption, description, icon;
    unsigned int since;
  };
  CGUIDialogKaiToast* m_toast = nullptr;
  std::vector<Shown> shown;
  std::vector<std::string> sounds;
};

TEST_F(ToastTest, DisplayTimesBelowTheMinimumAreRaisedToIt)
{
  for (const auto& [asked, expected] : {std::pair{0u, 1500u}, {1500u, 1500u}, {1501u, 1501u}})
  {
    shown.clear();
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, "caption", "text", asked, false,
                                          0);
    RunOut();
    ASSERT_EQ(2u, shown.size()) << asked;
    const unsigned int open = shown[1].since - shown[0].since;
    EXPECT_GT(open, expected) << asked;
    EXPECT_LE(open, expected + 60) << asked;
  }
}

TEST_F(ToastTest, AQueuedToastReplacesTheShownOneAfterItsMessageTime)
{
  CGUIDialogKaiToast::QueueNotification("first", "one");
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, "second", "two", 2000, true,
                                        1000);
  RunOut();
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ("first", shown[0].caption);
  EXPECT_EQ("second", shown[1].caption);
  EXPECT_EQ("", shown[2].caption);
  const unsigned int first = shown[1].since - shown[0].since;
  EXPECT_GT(first, 1000u);
  EXPECT_LE(first, 1060u);
  const unsigned int second = shown[2].since - shown[1].since;
  EXPECT_GT(second, 2000u);
  EXPECT_LE(second, 2060u);
  // The opening sound plays once, with the first.
  EXPECT_EQ(std::vector<std::string>{"first"}, sounds);
}

TEST_F(ToastTest, AToastQueuedWhileTheLastOneFadesOutIsShown)
{
  WriteWindow("DialogKaiToast.xml",
              R"(<animation effect="fade" start="100" end="0" time="400">WindowClose</animation>
      <controls>
        <control type="label" id="401"><width>400</width><height>40</height></control>
      </controls>)");
  m_toast->FreeResources(true);
  // A fade ends after a frame is drawn.
  m_frames.onFrame = [frame = m_frames.onFrame](int count) {
    CGUIWindowManager::GetInstance().AfterRender();
    frame(count);
  };
  CGUIDialogKaiToast::QueueNotification("first", "one");
  ASSERT_TRUE(RunUntil([this] { return m_toast->IsAnimating(AnimTypeWindowClose); }));
  CGUIDialogKaiToast::QueueNotification("second", "two");
  RunOut();
  // The second is shown its whole time once the first has gone, not only
  // for what was left of the fade.
  std::vector<std::string> captions;
  for (const Shown& each : shown)
    captions.push_back(each.caption);
  ASSERT_EQ((std::vector<std::string>{"first", "second", ""}), captions);
  EXPECT_GT(shown[2].since - shown[1].since, 1500u);
}

TEST_F(ToastTest, TheTypeChoosesTheDefaultIconAndAnImageWins)
{
  struct Case
  {
    std::string image;
    int type;
    const char* icon;
  };
  const Case cases[] = {
      // The test skin has no such pictures, so neighbours differ: an image
      // that failed to load is not set again under the same name.
      {"", CGUIDialogKaiToast::Default, "DefaultIconInfo.png"},
      {"", CGUIDialogKaiToast::Warning, "DefaultIconWarning.png"},
      {"", CGUIDialogKaiToast::Info, "DefaultIconInfo.png"},
      {"", CGUIDialogKaiToast::Error, "DefaultIconError.png"},
      {"special://skin/own.png", CGUIDialogKaiToast::Error, "special://skin/own.png"},
  };
  int n = 0;
  for (const Case& c : cases)
    CGUIDialogKaiToast::QueueNotification(c.image, c.type, "toast " + std::to_string(n++), "", 1500,
                                          false, 0);
  RunOut();
  ASSERT_EQ(std::size(cases) + 1, shown.size());
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    EXPECT_EQ("toast " + std::to_string(i), shown[i].caption);
    EXPECT_EQ(cases[i].icon, shown[i].icon) << i;
  }
}

TEST_F(ToastTest, ASilentToastOpensSilentlyAndALaterOneDoesNotReplayTheSound)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, "quiet", "", 1500, false, 100);
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, "loud", "", 1500, true, 100);
  RunOut();
  EXPECT_TRUE(sounds.empty());
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, "opens", "", 1500, true, 100);
  RunOut();
  EXPECT_EQ(std::vector<std::string>{"opens"}, sounds);
}

TEST_F(ToastTest, ToastsFromManyThreadsAreEachShownOnceInTheirOrder)
{
  constexpr int threads = 8, each = 50;
  std::vector<std::thread> queuing;
  for (int t = 0; t < threads; ++t)
    queuing.emplace_back([t] {
      for (int i = 0; i < each; ++i)
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, std::to_string(t),
                                              std::to_string(i), 1500, false, 0);
    });
  for (std::thread& thread : queuing)
    thread.join();
  RunOut();
  std::map<std::string, std::vector<int>> byThread;
  for (const Shown& toast : shown)
  {
    if (!toast.caption.empty())
      byThread[toast.caption].push_back(std::stoi(toast.description));
  }
  ASSERT_EQ(static_cast<std::size_t>(threads), byThread.size());
  std::vector<int> expected(each);
  for (int i = 0; i < each; ++i)
    expected[i] = i;
  for (const auto& [thread, numbers] : byThread)
    EXPECT_EQ(expected, numbers) << thread;
}

} // namespace
