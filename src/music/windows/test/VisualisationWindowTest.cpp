// Full-screen music, its OSD and the preset list over minimal window files,
// with a stand-in for the visualisation control (control 2) that records
// what reaches it and answers the queries with a stand-in visualisation.
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/IVisualisation.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/windows/GUIWindowVisualisation.h"
#include "music/windows/test/MusicWindowsTestProfile.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Drives the full-screen music window, its OSD and its preset list by sending actions, messages
// and pointer events, then checks both the window's state and what reached control 2. This class
// plays the visualisation: it records the presets it is told to load and reports the last one as
// active. The dialogs run their own frame loop while open, so a test sets a frame callback first,
// acts from inside it one step per frame, and clears it once the opening call returns. Playback is
// a flag in the fixture that the wired services read when called.
class CStandInVisualisation : public IVisualisation
{
public:
  bool Create(int, int, int, int, void*) override { return true; }
  void Render() override {}
  void Stop() override {}
  bool OnAction(int) override { return true; }
  bool UpdateTrack() override { return true; }
  std::string GetName() const override { return "Bars"; }
  std::vector<std::string> GetPresetList() const override { return presets; }
  int GetActivePreset() override { return current; }
  bool LoadPreset(int index) override
  {
    loaded.push_back(index);
    current = index;
    return true;
  }

  // Two names carry an extension and one does not; the preset list is expected to show "Calm",
  // "Storm" and "Waves". The active index 1 makes Storm the selected one at first.
  std::vector<std::string> presets{"Calm.milk", "Storm.milk", "Waves"};
  int current = 1;
  std::vector<int> loaded;
};

// Control 2 of the window: records actions and messages, and answers the
// query with its visualisation while it has one.
class CStandInVisControl : public CGUIControl
{
public:
  CStandInVisControl(int parent) : CGUIControl(parent, 2, 0, 0, 100, 100) {}
  CStandInVisControl* Clone() const override { return new CStandInVisControl(*this); }
  void Render() override {}
  bool OnAction(const CAction& action) override
  {
    actions.push_back(action.GetID());
    return true;
  }
  // Notes each message before handling it, so a query that finds no visualisation is recorded too.
  // The query sets the pointer even when it is null and returns whether there is one; the rest
  // goes on to the base control.
  bool OnMessage(CGUIMessage& message) override
  {
    messages.push_back(message.GetMessage());
    if (message.GetMessage() == GuiMsgGetVisualisation)
    {
      message.SetPointer(viz);
      return viz != nullptr;
    }
    return CGUIControl::OnMessage(message);
  }

  // Not owned. A test that frees its visualisation during a run clears this first, or the next
  // query would hand out a dangling pointer.
  IVisualisation* viz = nullptr;
  std::vector<int> actions;
  std::vector<int> messages;
};

class VisualisationWindowTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    // The profile comes after the base set-up and needs "vrin/system" in its folder list, because
    // it places the settings link inside that folder.
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        musicwindowstest::UseTestProfile(m_root, {"vrin/system", "master", "home", "temp"}));
    // Set after the profile, which initializes the advanced settings. One second is short enough
    // for the 80 frames of the song information test to outlast it.
    CAdvancedSettings::GetInstance().songInfoDuration = 1;
    WireMusic();

    // The lambdas read the member at each call, so a test starts or stops playback by assigning to
    // it, even while a window is up.
    m_playback.Update([this](PlaylistPlayerServices& s) {
      s.isPlaying = [this] { return playing; };
      s.hasAudio = [this] { return playing; };
    });
    WriteWindow("Home.xml", "<controls/>");
    WriteWindow("Other.xml", "<controls/>");
    WriteWindow("MusicVisualisation.xml", "<controls/>");
    // Button 501 is the one the preset lock test clicks.
    WriteWindow("MusicOSD.xml", "<controls>" + TextUtils::Format(Button, 500) +
                                    TextUtils::Format(Button, 501) + "</controls>");
    // The preset list tests use two controls of this layout: list 3 for the presets and label 4
    // for the text shown when there is no visualisation.
    WriteWindow("DialogSelect.xml", R"(<controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="list" id="3"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="button" id="5"><width>200</width><height>40</height></control>
        <control type="list" id="6"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(new CGUIWindow(WindowMusicLibrary, "Other.xml"));
    // The manager gets the windows, and the fixture keeps plain pointers to call them directly.
    // They are valid as long as the manager keeps the window; the last test replaces this one and
    // reassigns the pointer.
    manager.Add(m_window = new CGUIWindowVisualisation());
    manager.Add(m_osd = new CGUIDialogMusicOSD());
    manager.Add(m_presets = new CGUIDialogVisualisationPresetList());
    CScopedLock lock(CGraphicContext::GetInstance());
    // Home comes first so that there is a window to fall back to: the skipped return and the right
    // click are both expected to end there.
    manager.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    DialogTest::TearDown();
    // The info manager is a singleton that outlives the fixture, so flags left on would show up in
    // the next test.
    CGUIInfoManager::GetInstance().SetShowInfo(false);
    CGUIInfoManager::GetInstance().SetShowCodec(false);
    // Set-up may have failed before the settings were initialized, hence the check.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  // The window on screen with the stand-in control in place.
  CStandInVisControl& ShowWindow()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowVisualisation);
    // The control is added once, after the first activation, so messages from that activation are
    // not in its records and tests can compare whole lists. Later calls return the same control
    // with its records kept.
    if (m_control == nullptr)
    {
      m_control = new CStandInVisControl(WindowVisualisation);
      m_window->AddControl(m_control);
    }
    return *m_control;
  }

  static int Active() { return CGUIWindowManager::GetInstance().GetActiveWindow(); }
  static bool ShowsInfo() { return CGUIInfoManager::GetInstance().GetShowInfo(); }
  static bool ShowsCodec() { return CGUIInfoManager::GetInstance().GetShowCodec(); }
  // Calls the window directly, without going through the manager, and returns whether it took the
  // action. For an action that opens the OSD, the call comes back after the OSD has closed.
  bool Do(int action)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    return m_window->OnAction(CAction(action));
  }

  testsupport::CTempFolder m_root{"pemtar-visualisation"};
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  CGUIWindowVisualisation* m_window = nullptr;
  CGUIDialogMusicOSD* m_osd = nullptr;
  CGUIDialogVisualisationPresetList* m_presets = nullptr;
  CStandInVisControl* m_control = nullptr;
  bool playing = false;
};

TEST_F(VisualisationWindowTest, GoingBackToItWithoutAudioSkipsIt)
{
  for (bool audio : {false, true})
  {
    SCOPED_TRACE(audio ? "playing" : "silent");
    playing = audio;
    ShowWindow();
    EXPECT_EQ(Active(), WindowVisualisation);
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicLibrary);
    CGUIWindowManager::GetInstance().PreviousWindow();
    // The path is Home, visualisation, library, then back. With audio the step back lands on the
    // visualisation; without it that window is passed over and Home comes up.
    EXPECT_EQ(Active(), audio ? WindowVisualisation : WindowHome);
    // Going home gives the second round the same starting point as the first.
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  }
}

TEST_F(VisualisationWindowTest, SongInformationFadesUnlessTheUserKeepsIt)
{
  playing = true;
  for (bool keep : {false, true})
  {
    SCOPED_TRACE(keep ? "kept" : "faded");
    CSettings::Get().SetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS, keep);
    ShowWindow();
    EXPECT_TRUE(ShowsInfo());
    Frames(80);
    // The information is up in both rounds right after activation; after 80 frames it remains only
    // where the setting keeps it.
    EXPECT_EQ(ShowsInfo(), keep);
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  }

  // The info action toggles it and the choice is kept in the setting.
  CSettings::Get().SetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS, false);
  ShowWindow();
  // Activation has just switched the information on, so the first toggle hides it and the second
  // shows it and writes true to the setting.
  EXPECT_TRUE(Do(ActionShowInfo));
  EXPECT_FALSE(ShowsInfo());
  EXPECT_TRUE(Do(ActionShowInfo));
  EXPECT_TRUE(ShowsInfo());
  EXPECT_TRUE(CSettings::Get().GetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS));

  // A new song shows its information again, from a copy of its tag.
  Do(ActionShowInfo);
  // The setting is put back to false so that the information returning below is due to the new
  // song and not to the user's choice.
  CSettings::Get().SetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS, false);
  {
    // The item is destroyed at the end of this block, before the frame that reacts to it, so
    // nothing may still refer to it by then.
    auto song = std::make_unique<CFileItem>("/music/next.mp3", false);
    song->GetMusicInfoTag()->SetTitle("Next");
    CGUIInfoManager::GetInstance().SetCurrentItem(*song);
  }
  Frames(1);
  EXPECT_TRUE(ShowsInfo());
  // The current item is held by the shared info manager and would otherwise carry over to later
  // tests.
  CGUIInfoManager::GetInstance().ResetCurrentItem();
}

TEST_F(VisualisationWindowTest, PresetNameShowsAndLocks)
{
  playing = true;
  CStandInVisControl& control = ShowWindow();
  struct Step
  {
    int action;
    bool showPreset;
    bool codec;
  };
  // Lock shows the name for 2 s; "show" meanwhile stays off but writes
  // its state; later "show" turns it on, and a lock then leaves it.
  const Step steps[] = {
      {ActionLockPreset, false, true},
      {ActionShowPreset, false, false},
      {ActionLockPreset, false, true},
  };
  // The codec flag goes on, off, on through the three steps while ShowsPreset stays false, which
  // tells the timed display from the lasting one.
  for (const Step& step : steps)
  {
    EXPECT_TRUE(Do(step.action));
    EXPECT_EQ(m_window->ShowsPreset(), step.showPreset);
    EXPECT_EQ(ShowsCodec(), step.codec);
  }
  // Judging by the OSD test, where 3 s take 140 to 170 frames, 120 frames come to a little over 2
  // s, enough for the timed name to go.
  Frames(120);
  EXPECT_FALSE(ShowsCodec());
  EXPECT_TRUE(Do(ActionShowPreset));
  EXPECT_TRUE(m_window->ShowsPreset());
  EXPECT_TRUE(ShowsCodec());
  EXPECT_TRUE(Do(ActionLockPreset));
  Frames(120);
  EXPECT_TRUE(ShowsCodec());
  // The three locks reached the control, while the two "show" actions did not: the window handles
  // those itself.
  EXPECT_EQ(control.actions,
            (std::vector<int>{ActionLockPreset, ActionLockPreset, ActionLockPreset}));

  // The other preset actions go to the control as they are.
  control.actions.clear();
  // The exact list below also checks the order and that each action arrives once.
  for (int action : {ActionNextPreset, ActionPreviousPreset, ActionRandomPreset,
                     ActionIncreaseVisRating, ActionDecreaseVisRating})
    EXPECT_TRUE(Do(action));
  EXPECT_EQ(control.actions,
            (std::vector<int>{ActionNextPreset, ActionPreviousPreset, ActionRandomPreset,
                              ActionIncreaseVisRating, ActionDecreaseVisRating}));
}

TEST_F(VisualisationWindowTest, MessagesAndThePointer)
{
  playing = true;
  CStandInVisControl& control = ShowWindow();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    for (int id : {GuiMsgPlaybackStarted, GuiMsgGetVisualisation, GuiMsgVisualisationChanged})
    {
      CGUIMessage message(id, 0, 0);
      m_window->OnMessage(message);
    }
    // This message carries an action as its first parameter. It reaches the control as that
    // action, so it is missing from the recorded messages and appears among the actions.
    CGUIMessage action(GuiMsgVisualisationAction, 0, 0, ActionNextPreset);
    m_window->OnMessage(action);
  }
  EXPECT_EQ(control.messages, (std::vector<int>{GuiMsgPlaybackStarted, GuiMsgGetVisualisation,
                                                GuiMsgVisualisationChanged}));
  EXPECT_EQ(control.actions, std::vector<int>{ActionNextPreset});

  CScopedLock lock(CGraphicContext::GetInstance());
  // A still pointer and a gesture are not the window's; a click opens the
  // OSD closing by itself; a right click leaves like the "show GUI" action.
  EXPECT_EQ(m_window->OnMouseEvent({}, CPointerEventRecord(ActionMouseMove, 5, 5, 0, 0, 0)),
            EventResultUnhandled);
  EXPECT_EQ(m_window->OnMouseEvent({}, CPointerEventRecord(ActionGestureNotify, 5, 5, 0, 0, 0)),
            EventResultUnhandled);
  // The OSD opened closes by itself after 3 s of frames.
  int framesOpen = 0;
  // The click below does not return until the OSD has closed, so frames can be counted only from a
  // callback set beforehand. It refers to a local and is cleared straight after.
  m_frames.onFrame = [&](int) {
    if (m_osd->IsDialogRunning())
      ++framesOpen;
  };
  EXPECT_EQ(m_window->OnMouseEvent({}, CPointerEventRecord(ActionMouseLeftClick, 5, 5, 0, 0, 0)),
            EventResultHandled);
  m_frames.onFrame = nullptr;
  EXPECT_TRUE(m_osd->IsAutoClosed());
  // The range leaves some slack around the 3 s. IsAutoClosed alone would not show how long the
  // dialog stayed up.
  EXPECT_GE(framesOpen, 140);
  EXPECT_LE(framesOpen, 170);
  EXPECT_EQ(m_window->OnMouseEvent({}, CPointerEventRecord(ActionMouseRightClick, 5, 5, 0, 0, 0)),
            EventResultHandled);
  EXPECT_EQ(Active(), WindowHome);
}

TEST_F(VisualisationWindowTest, TheOsdLocksThePresetThroughTheWindow)
{
  playing = true;
  CStandInVisControl& control = ShowWindow();
  int step = 0;
  m_frames.onFrame = [&](int) {
    if (!m_osd->IsDialogRunning())
      return;
    // The first frame with the OSD running clicks the lock button, and the next one sends the
    // action that closes it. The step count of 2 afterwards shows that the OSD closed on that
    // action and did not wait for a timeout.
    if (step++ == 0)
      Click(WindowMusicOsd, 501);
    else
      m_osd->OnAction(CAction(ActionShowOsd));
  };
  EXPECT_TRUE(Do(ActionShowOsd));
  m_frames.onFrame = nullptr;
  EXPECT_EQ(step, 2);
  EXPECT_FALSE(m_osd->IsDialogRunning());
  EXPECT_EQ(control.actions, std::vector<int>{ActionLockPreset});
}

TEST_F(VisualisationWindowTest, ThePresetListFollowsTheVisualisation)
{
  playing = true;
  CStandInVisControl& control = ShowWindow();
  // The test owns the visualisation and the control merely points to it, so the test decides when
  // it is freed.
  auto viz = std::make_unique<CStandInVisualisation>();
  control.viz = viz.get();

  std::vector<std::string> labels;
  int selected = -1;
  std::string none;
  std::vector<std::string> after;
  std::vector<int> loaded;
  int step = 0;
  m_frames.onFrame = [&](int) {
    if (!m_presets->IsDialogRunning())
      return;
    // One step per frame gives the dialog a chance to process each change before the next step
    // looks at the result.
    switch (step++)
    {
      case 0:
        for (const auto& item : m_presets->Presets().GetList())
          labels.push_back(item->GetLabel() + (item->IsSelected() ? "*" : ""));
        // The user picks the third.
        m_presets->SendMessage(GuiMsgItemSelect, 3, 2);
        Click(WindowDialogVisPresetList, 3);
        break;
      case 1:
        for (int i = 0; i < m_presets->Presets().Size(); ++i)
          if (m_presets->Presets()[i]->IsSelected())
            selected = i;
        // Copied now, because the visualisation and its record are freed a few lines down.
        loaded = viz->loaded;
        // The control frees its visualisation: the list lets go of it first.
        {
          // The order matters: the list is told while the visualisation is still alive, then the
          // control drops its pointer, and the object is freed last. Freeing it earlier would
          // leave the list or the control with a dangling pointer.
          CGUIMessage freeing(GuiMsgVisualisationUnloading, 2, 0);
          CGUIWindowManager::GetInstance().SendMessage(freeing);
        }
        control.viz = nullptr;
        viz.reset();
        break;
      case 2:
        none = Text(*m_presets, 4);
        {
          // A new one starts.
          viz = std::make_unique<CStandInVisualisation>();
          viz->presets = {"One"};
          viz->current = 0;
          control.viz = viz.get();
          // The message carries the new visualisation, and the control already answers queries
          // with the same one, so both ways of reaching it agree.
          CGUIMessage started(GuiMsgVisualisationStarted, 2, 0, 0, 0, viz.get());
          CGUIWindowManager::GetInstance().SendMessage(started);
        }
        break;
      case 3:
        for (const auto& item : m_presets->Presets().GetList())
          after.push_back(item->GetLabel());
        // Ends the dialog's loop, which lets the Open call below return.
        m_presets->Close(true);
        break;
    }
  };
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_presets->Open();
  }
  m_frames.onFrame = nullptr;
  EXPECT_EQ(labels, (std::vector<std::string>{"Calm", "Storm*", "Waves"}));
  EXPECT_EQ(loaded, std::vector<int>{2});
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(none, "#13389");
  EXPECT_EQ(after, std::vector<std::string>{"One"});
  // The pointer is null if the steps stopped between freeing the old visualisation and making the
  // new one.
  ASSERT_NE(viz, nullptr);
  // Taking up a new visualisation must list its presets without loading one.
  EXPECT_TRUE(viz->loaded.empty());
}

// The real control in the window: switching the visualisation while the
// preset list is open frees the add-on only after the list let go of it,
// and the list takes up the new one (the sanitizers catch a late use).
TEST_F(VisualisationWindowTest, SwitchingTheVisualisationUnderTheOpenPresetList)
{
  WriteWindow("MusicVisualisation.xml", R"(<controls><control type="visualisation" id="2">
      <width>400</width><height>300</height></control></controls>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.Delete(WindowVisualisation);
    manager.Add(m_window = new CGUIWindowVisualisation());
  }
  // A weak pointer watches the first visualisation without keeping it alive, so it expires exactly
  // when the last owner lets go.
  std::weak_ptr<CStandInVisualisation> first;
  int started = 0;
  bool audioOnly = true;
  testsupport::CScopedServices<PlaybackControlsServices> controls;
  controls.Update([&](PlaybackControlsServices& s) {
    s.isPlayingAudioOnly = [&] { return audioOnly; };
    // The first visualisation handed out is watched and has the default presets. Later ones have
    // the single preset "Next", so the list's content tells which one it shows.
    s.getDefaultVisualisation = [&]() -> std::shared_ptr<IVisualisation> {
      auto viz = std::make_shared<CStandInVisualisation>();
      if (started++ == 0)
        first = viz;
      else
        viz->presets = {"Next"};
      return viz;
    };
  });
  playing = true;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowVisualisation);
  }
  // The control gets two frames to ask for its visualisation; the braces above have released the
  // graphics lock by then.
  Frames(2);
  ASSERT_EQ(started, 1);

  std::vector<std::string> before, after;
  bool freed = false;
  int step = 0;
  m_frames.onFrame = [&](int) {
    if (!m_presets->IsDialogRunning())
      return;
    if (step == 0)
    {
      for (const auto& item : m_presets->Presets().GetList())
        before.push_back(item->GetLabel());
      // The next one starts some frames later: the list runs meanwhile.
      audioOnly = false;
      // With audio-only playback reported as off, the change message drops the old visualisation
      // and no new one can start yet. The expiry is read right after the send, so the release has
      // to happen during the message itself.
      CGUIMessage restart(GuiMsgVisualisationChanged, 0, 0);
      manager.SendMessage(restart);
      freed = first.expired();
      ++step;
    }
    else if (step < 5)
    {
      // Step goes from 1 to 2 with audio still off, then 3, 4 and 5 with it on. The list thus runs
      // without a visualisation for a while, and the new one has a few frames to start before the
      // labels are read.
      audioOnly = ++step >= 3;
    }
    else
    {
      for (const auto& item : m_presets->Presets().GetList())
        after.push_back(item->GetLabel());
      m_presets->Close(true);
    }
  };
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_presets->Open();
  }
  m_frames.onFrame = nullptr;
  EXPECT_EQ(before, (std::vector<std::string>{"Calm", "Storm", "Waves"}));
  EXPECT_TRUE(freed);
  // Exactly two: the change started one replacement, and the frames after it did not ask for
  // another.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(after, std::vector<std::string>{"Next"});
}

} // namespace
