#include "application/lib/MessengerServices.h"
#include "gui/controls/GUIVideoControl.h"
#include "gui/controls/GUIVisualisationControl.h"
#include "gui/controls/IVisualisation.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/controls/test/ControlRenderFixture.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "player/video/RenderManager.h"
#include "testsupport/BareWindow.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// The default visualisation add-on behind the add-on seam.
class CStandInVisualisation : public IVisualisation
{
public:
  explicit CStandInVisualisation(bool createOk) : m_createOk(createOk) {}
  bool Create(int, int, int, int, void*) override
  {
    // Refused starts count too, as the counter rises before the result is given.
    ++creates;
    return m_createOk;
  }
  void Render() override {}
  void Stop() override { ++stops; }
  bool OnAction(int code) override
  {
    // Kept in order of arrival, so a test can compare the whole sequence of translated codes.
    codes.push_back(code);
    return true;
  }
  bool UpdateTrack() override
  {
    ++tracks;
    return true;
  }

  // Fixed at construction: a change of the fixture's createOk reaches only an object made by a
  // later request.
  bool m_createOk;
  int creates = 0, stops = 0, tracks = 0;
  std::vector<int> codes;
};

// Records message and sender as pairs, and answers false so that it claims no message as handled.
class CMessageLog : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    seen.emplace_back(message.GetMessage(), message.GetSenderId());
    return false;
  }
  std::vector<std::pair<int, int>> seen;
};

class GUIPlaybackControlsTest : public rendertest::ControlRenderTest
{
protected:
  // The base fixture comes first, then the factory's creators and the service tables, so that both
  // are in place before the windows are initialised and a control is made.
  void SetUp() override
  {
    ControlRenderTest::SetUp();
    RegisterGUIControls();
    // Taken here and captured by value: the thread that runs SetUp counts as the application
    // thread, and others do not.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    m_playback.Update([this](PlaybackControlsServices& table) {
      table.isPlayingVideo = [this] { return video; };
      table.isPlayingAudioOnly = [this] { return audioOnly; };
      table.isPaused = [] { return false; };
      table.resetScreenSaver = [this] { ++screenSaverResets; };
      table.getDefaultVisualisation = [this]() -> std::shared_ptr<IVisualisation> {
        // Counted before the check for an add-on, so a request that gets null is seen as well.
        ++requests;
        if (!installed)
          return nullptr;
        // The fixture shares ownership, which keeps the counters readable after the control has
        // let go.
        last = std::make_shared<CStandInVisualisation>(createOk);
        return last;
      };
    });
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    windows.AddMsgTarget(&m_messages);
    windows.Add(new testsupport::CBareWindow(WindowHome, ""));
    // A right click on the video switches to this window, so it has to exist. Home is activated
    // below to give the click back a window to return to.
    windows.Add(new testsupport::CBareWindow(WindowVideoPlaylist, ""));
    windows.Initialize();
    windows.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    windows.DeInitialize();
    windows.Delete(WindowHome);
    windows.Delete(WindowVideoPlaylist);
    ControlRenderTest::TearDown();
  }

  // Makes a control covering x 100 to 740 and y 50 to 410, so (200, 100) is inside and (50, 100)
  // is to its left. A control of another type gives null, which the tests assert against.
  template<typename T>
  static std::unique_ptr<T> Make(const std::string& type)
  {
    std::unique_ptr<CGUIControl> control = FromXml("<control type=\"" + type +
                                                   "\" id=\"7\"><left>100</left><top>50</top>"
                                                   "<width>640</width><height>360</height>"
                                                   "</control>");
    return std::unique_ptr<T>(dynamic_cast<T*>(control.release()));
  }

  // The log is not cleared within a test: once a message was sent this stays true, so a check for
  // its absence must come before the step that sends it.
  bool Sent(int message) const
  {
    for (const auto& [id, sender] : m_messages.seen)
      if (id == message && sender == 7)
        return true;
    return false;
  }

  // Player state, read by the lambdas at each call and not copied into the tables.
  bool video = false;
  bool audioOnly = false;
  bool installed = true;
  bool createOk = true;
  int requests = 0;
  int screenSaverResets = 0;
  // The newest visualisation handed out, null until a request finds one installed.
  std::shared_ptr<CStandInVisualisation> last;
  CMessageLog m_messages;
  // Starts from the services already registered, as SetUp replaces just the thread check.
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger{
      *GetServices<MIVO::MESSAGING::MessengerServices>()};
  testsupport::CScopedServices<PlaybackControlsServices> m_playback;
};

TEST_F(GUIPlaybackControlsTest, TheFactoryMakesBothControls)
{
  const auto video = Make<CGUIVideoControl>("videowindow");
  ASSERT_NE(nullptr, video);
  EXPECT_EQ(GuiControlVideo, video->GetControlType());
  // Not focusable in general, yet a point inside its area is accepted.
  EXPECT_FALSE(video->CanFocus());
  EXPECT_TRUE(video->CanFocusFromPoint(CPoint(200, 100)));
  EXPECT_FALSE(video->CanFocusFromPoint(CPoint(50, 100)));
  const auto vis = Make<CGUIVisualisationControl>("visualisation");
  ASSERT_NE(nullptr, vis);
  EXPECT_EQ(GuiControlVisualisation, vis->GetControlType());
}

TEST_F(GUIPlaybackControlsTest, ClicksOnTheVideoWindowOnlyWhileAVideoPlays)
{
  const auto control = Make<CGUIVideoControl>("videowindow");
  ASSERT_NE(nullptr, control);
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  for (int click : {ActionMouseLeftClick, ActionMouseRightClick})
    EXPECT_EQ(EventResultUnhandled,
              control->OnMouseEvent(CPoint(200, 100), CPointerEventRecord(click)));
  EXPECT_FALSE(Sent(GuiMsgFullscreen));

  video = true;
  EXPECT_EQ(EventResultHandled,
            control->OnMouseEvent(CPoint(200, 100), CPointerEventRecord(ActionMouseLeftClick)));
  EXPECT_TRUE(Sent(GuiMsgFullscreen));
  EXPECT_EQ(EventResultHandled,
            control->OnMouseEvent(CPoint(200, 100), CPointerEventRecord(ActionMouseRightClick)));
  EXPECT_EQ(WindowVideoPlaylist, windows.GetActiveWindow());
  // From the playlist a right click goes back.
  EXPECT_EQ(EventResultHandled,
            control->OnMouseEvent(CPoint(200, 100), CPointerEventRecord(ActionMouseRightClick)));
  EXPECT_EQ(WindowHome, windows.GetActiveWindow());
  // The wheel stays unhandled even though a video plays: the result depends on the kind of event
  // too.
  EXPECT_EQ(EventResultUnhandled,
            control->OnMouseEvent(CPoint(200, 100), CPointerEventRecord(ActionMouseWheelUp)));
}

// Without a configured render manager the window draws nothing and leaves
// the screensaver alone.
TEST_F(GUIPlaybackControlsTest, TheVideoWindowDrawsNothingWithoutAStream)
{
  const auto control = Make<CGUIVideoControl>("videowindow");
  ASSERT_NE(nullptr, control);
  // Set so that the player state cannot be what keeps the window black.
  video = true;
  ASSERT_FALSE(CVRINRenderManager::Get().IsConfigured());
  const std::vector<uint32_t> pixels = Frame(*control, 0);
  using namespace rendertest;
  EXPECT_EQ(kWidth * kHeight, Count(pixels, CRect(0, 0, kWidth, kHeight), kBlack));
  EXPECT_EQ(0, screenSaverResets);
}

TEST_F(GUIPlaybackControlsTest, TheVisualisationRunsWhileAudioWithoutVideoPlays)
{
  const auto control = Make<CGUIVisualisationControl>("visualisation");
  ASSERT_NE(nullptr, control);
  Step(*control, 0);
  EXPECT_EQ(0, requests) << "nothing plays";
  EXPECT_FALSE(control->OnAction(CAction(ActionNextPreset)));

  audioOnly = true;
  Step(*control, 10);
  // A second pass with the same state must keep the running visualisation, hence one request and
  // one create.
  Step(*control, 20);
  ASSERT_EQ(1, requests);
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(1, last->creates);
  EXPECT_TRUE(control->HasCallback());

  // GUI action and the code the visualisation must receive for it. The codes do not follow the
  // order of the list: locking gives 5, random gives 4.
  const std::pair<int, int> actions[] = {
      {ActionNextPreset, 1},   {ActionPreviousPreset, 2},    {ActionLockPreset, 5},
      {ActionRandomPreset, 4}, {ActionIncreaseVisRating, 6}, {ActionDecreaseVisRating, 7},
  };
  std::vector<int> expected;
  for (const auto& [action, code] : actions)
  {
    EXPECT_TRUE(control->OnAction(CAction(action))) << action;
    expected.push_back(code);
  }
  EXPECT_EQ(expected, last->codes);

  CGUIMessage started(GuiMsgPlaybackStarted, 0, 0);
  // Passed on as a single UpdateTrack call.
  EXPECT_TRUE(control->OnMessage(started));
  EXPECT_EQ(1, last->tracks);
  CGUIMessage ask(GuiMsgGetVisualisation, 0, 0);
  EXPECT_TRUE(control->OnMessage(ask));
  EXPECT_EQ(static_cast<IVisualisation*>(last.get()), ask.GetPointer());

  // Reset frees it; the next pass starts a new one.
  const auto first = last;
  CGUIMessage reset(GuiMsgVisualisationChanged, 0, 0);
  EXPECT_TRUE(control->OnMessage(reset));
  EXPECT_EQ(1, first->stops);
  EXPECT_TRUE(Sent(GuiMsgVisualisationUnloading));
  // Between the reset and the next pass there is no visualisation to take the action.
  EXPECT_FALSE(control->OnAction(CAction(ActionNextPreset)));
  Step(*control, 30);
  EXPECT_EQ(2, requests);

  // Hidden, it stops.
  const auto second = last;
  // Audio still plays, so the stop can come only from the visibility.
  control->SetVisible(false);
  Step(*control, 40);
  EXPECT_EQ(1, second->stops);
  EXPECT_FALSE(control->HasCallback());
}

// Covers both ways to fail: no add-on, where the request gives null, and an add-on whose Create
// returns false.
TEST_F(GUIPlaybackControlsTest, AFailedStartIsNotRetriedUntilFreed)
{
  for (const bool isInstalled : {false, true})
  {
    installed = isInstalled;
    createOk = false;
    // The fixture outlives the loop's passes, so the count has to start again for the second case.
    requests = 0;
    audioOnly = true;
    const auto control = Make<CGUIVisualisationControl>("visualisation");
    ASSERT_NE(nullptr, control);
    Step(*control, 0);
    Step(*control, 10);
    // Two passes, one request: the failure is remembered.
    EXPECT_EQ(1, requests) << isInstalled;
    EXPECT_FALSE(control->HasCallback());
    CGUIMessage ask(GuiMsgGetVisualisation, 0, 0);
    EXPECT_FALSE(control->OnMessage(ask));
    EXPECT_EQ(nullptr, ask.GetPointer());
    // Freeing forgets the failure, so the next pass asks once more and the count reaches 2.
    control->FreeResources(true);
    Step(*control, 20);
    EXPECT_EQ(2, requests) << isInstalled;
  }
}

} // namespace
