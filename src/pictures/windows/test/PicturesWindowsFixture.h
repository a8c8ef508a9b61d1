/*
 * Runs the slideshow, the pictures window, the picture info dialog and the OK dialog inside the
 * window manager, without the whole application around them. The suite wires the program's parts
 * once; each test then overrides service tables, writes its skin files, creates the windows and
 * starts at the home window. Tests step the slideshow directly, frame by frame, or let the window
 * manager call back into a frame object that delivers thread messages and advances a made-up
 * clock. The windows hold references into the fixture, so teardown destroys them while the fixture
 * is still alive.
 */
#pragma once

// The pictures' windows loaded from small skin files by the window manager,
// with the program's wiring of the GUI, the controls, the view states and
// the pictures' windows, over pictures that ImageMagick makes in a fresh
// folder. The slots' display is injected so that frames count as the test
// says.

#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pictures/windows/GUIDialogPictureInfo.h"
#include "pictures/windows/GUIWindowPictures.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "pictures/windows/PicturesWindowsWiring.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/BareWindow.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace picturewindowstest
{

// The pictures window with its protected steps in reach.
class CTestPicturesWindow : public CGUIWindowPictures
{
public:
  using CGUIWindowPictures::GetContextButtons;
  using CGUIWindowPictures::GetStartFolder;
  using CGUIWindowPictures::LoadPlayList;
  using CGUIWindowPictures::OnClick;
  using CGUIWindowPictures::OnContextButton;
  using CGUIWindowPictures::Update;

  // The window's own list and not a copy, so what a test changes here the window sees at once.
  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  // Compares whole labels and stops at the first match, so of two equal labels the lower index
  // wins. Gives -1 when no label matches or the list is empty.
  int IndexOf(const std::string& label) const
  {
    for (int i = 0; i < m_vecItems->Size(); ++i)
      if (m_vecItems->Get(i)->GetLabel() == label)
        return i;
    return -1;
  }
};

// The OK dialog, remembering what it was opened with.
class CRecordingOK : public CGUIDialogOK
{
public:
  // One entry for each opening, in order, as "heading|text". The dialog is made anew in SetUp, so
  // entries don't carry over between tests.
  std::vector<std::string> shown;

protected:
  // The base class runs first, so heading and text are read as they stand once the dialog has
  // finished its own opening steps.
  void OnInitWindow() override
  {
    CGUIDialogOK::OnInitWindow();
    shown.push_back(GetHeading() + "|" + GetText());
  }
};

// The application's frame as the windows see it; onFrame runs first, as
// input would.
class CFrames : public IWindowManagerCallback
{
public:
  // Messages queued by other threads are delivered here, on the thread that runs the frames.
  void Process() override { CGUIWindowManager::GetInstance().DispatchThreadMessages(); }
  // The count goes up before the hook runs, so the first frame is number 1. The hook comes before
  // the manager's own steps, so what it does takes effect in the same frame.
  void FrameMove(bool, bool) override
  {
    ++count;
    // An empty std::function throws when called, and most tests set no hook.
    if (onFrame)
      onFrame(count);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // Time comes from the frame count and not from a clock: frame 3 is at 48, however long the
    // frames really took.
    manager.Process(static_cast<unsigned int>(count) * 16);
    manager.FrameMove();
  }
  void Render() override {}

  int count = 0;
  std::function<void(int frame)> onFrame;
};

// The extra controls go in front of the list, within the same controls element. Pass an empty
// string for a window with the list alone.
inline std::string ListSkin(const char* extra)
{
  std::string layout;
  // Both layouts are the same but for their tag, so a focused row looks like any other.
  for (const char* name : {"itemlayout", "focusedlayout"})
    layout += std::string("<") + name +
              " width=\"400\" height=\"40\"><control type=\"label\"><width>400</width>"
              "<height>40</height><label>$INFO[ListItem.Label]</label></control></" +
              name + ">";
  return std::string("<window><defaultcontrol>50</defaultcontrol><controls>") + extra +
         "<control type=\"list\" id=\"50\"><top>100</top><width>400</width><height>400</height>"
         "<viewtype label=\"535\">list</viewtype>" +
         layout + "</control></controls></window>";
}

class PicturesWindowsTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once for the suite and sets up state shared by the whole process. What a single test
  // needs to differ belongs in SetUp.
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireSettings();
    WireGui();
    WireGuiControls();
    WireWindows();
    WirePicturesWindows();
    CAdvancedSettings::GetInstance().Initialize();
  }

  // The order counts: service tables first, then skin files, then the windows, and last the
  // activation of the home window, which needs all of these in place.
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base only leaves the base's own function, so without this check the
    // setup would go on without what the base prepares.
    if (HasFatalFailure())
      return;
    RegisterGUIControls();
    m_listItems.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // Every thread that asks is told it is the application thread, so code that tests for it takes
    // the direct way.
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    // The resolution is ignored, so one skin file serves any display size.
    m_skin.Update([this](FontManagerServices& table) {
      table.getSkinPath = [this](const std::string& file, CDisplayResolution*) {
        return Path("skin/") + file;
      };
    });
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
    // Text is made from its id, 535 giving "#535", so tests can check which string was used
    // without a language file.
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return "#" + std::to_string(id); };
    });
    // The result is read at the time of the call, so a test can set playResult after SetUp and
    // have it count for the next file.
    m_player.Update([this](PlaylistPlayerServices& table) {
      table.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return playResult;
      };
    });

    Write("skin/DialogOK.xml",
          "<window><controls><control type=\"label\" id=\"1\"><width>10</width>"
          "<height>10</height></control><control type=\"textbox\" id=\"9\"><width>10"
          "</width><height>10</height></control><control type=\"button\" id=\"10\">"
          "<width>10</width><height>10</height></control></controls></window>");
    Write("skin/SlideShow.xml",
          "<window><controls><control type=\"label\" id=\"10\"><width>10</width>"
          "<height>10</height></control><control type=\"image\" id=\"13\"><width>10</width>"
          "<height>10</height></control></controls></window>");
    // Only the list's id changes, from 50 to 5. Both pieces of text are seven characters long, the
    // new one padded with a space, and the position found in one string fits the other because
    // both calls build the same text.
    Write("skin/DialogPictureInfo.xml",
          ListSkin("").replace(ListSkin("").find("id=\"50\""), 7, "id=\"5\" "));
    Write("skin/MyPics.xml",
          ListSkin("<control type=\"button\" id=\"2\"><width>10</width><height>10</height>"
                   "</control><control type=\"button\" id=\"3\"><width>10</width><height>10"
                   "</height></control><control type=\"button\" id=\"6\"><width>10</width>"
                   "<height>10</height></control><control type=\"button\" id=\"7\"><width>10"
                   "</width><height>10</height></control><control type=\"radiobutton\" "
                   "id=\"9\"><width>10</width><height>10</height></control>"));

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    // The display is read through the fixture at each call, so a test that changes it later
    // changes what the slideshow sees.
    slideshow = new CGUIWindowSlideShow([this] { return display; });
    manager.Add(slideshow);
    pictures = new CTestPicturesWindow();
    manager.Add(pictures);
    info = new CGUIDialogPictureInfo();
    manager.Add(info);
    ok = new CRecordingOK();
    manager.Add(ok);
    manager.SetCallback(&frames);
    // The home window is activated below and again between cases of some tests, so its id needs a
    // window behind it.
    manager.Add(new testsupport::CBareWindow(WindowHome, ""));
    manager.Add(new testsupport::CBareWindow(WindowFullScreenVideo, ""));
    manager.ActivateWindow(WindowHome);
  }

  // The hook goes first, because it may refer to locals of a test body that has already ended. The
  // manager is shared by all tests, so its windows and history are emptied before the next one
  // begins.
  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    frames.onFrame = nullptr;
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    LoadedSettingsTest::TearDown();
  }

  // A solid picture made by ImageMagick.
  std::string Picture(const std::string& name, const std::string& colour = "red",
                      const std::string& size = "64x48")
  {
    const std::string path = Path("pictures/") + name;
    // The name may hold a folder, as in "sub/deeper.png", which has to exist before the tool
    // writes into it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An ASSERT would not compile in a function that returns a value, so a failed tool run is
    // reported and the test goes on.
    EXPECT_EQ(0, testsupport::RunTool({"convert", "-size", size, "xc:" + colour, path})) << path;
    return path;
  }

  // Steps the slideshow alone, past the manager: no thread messages are delivered and the frame
  // object's count stays as it is. The time passed in starts again from 0 with each call.
  void Frames(int count)
  {
    for (int i = 0; i < count; ++i)
    {
      CDirtyRegionList regions;
      slideshow->Process(static_cast<unsigned int>(i), regions);
    }
  }

  // Steps frames until the condition holds, as the GUI thread would.
  bool FramesUntil(const std::function<bool()>& condition)
  {
    // Loading happens on another thread, so the number of frames stepped here varies from run to
    // run. A test that counts frames must use Frames from a known state.
    return testsupport::Eventually([&] {
      Frames(1);
      return condition();
    });
  }

  // The slot is asked for anew each time, since the shown slot changes with each transition.
  bool CurrentLoaded() const { return slideshow->Slot(slideshow->ShownSlot()).IsLoaded(); }

  void AddPictures(const std::vector<std::string>& paths)
  {
    for (const std::string& path : paths)
    {
      // The item lives for one turn of the loop only, so the slideshow must not keep this pointer.
      CFileItem item(path, false);
      slideshow->Add(&item);
    }
  }

  SlideEnvironment display;
  CGUIWindowSlideShow* slideshow = nullptr;
  CTestPicturesWindow* pictures = nullptr;
  CRecordingOK* ok = nullptr;
  CFrames frames;
  CGUIDialogPictureInfo* info = nullptr;
  std::vector<std::string> played;
  // What the injected player returns: 1 for a file that plays, 0 for one that fails.
  int playResult = 1;

private:
  testsupport::CScopedServices<GUIListItemServices> m_listItems;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<FontManagerServices> m_skin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<PlaylistPlayerServices> m_player;
  // Handed to the windows by address, so it must live until TearDown has destroyed them.
  CSkinIncludes m_includes;
};

} // namespace picturewindowstest
