// The library window's "info" on a film opens the information dialog
// through the program's wiring, on the film read from the library.
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/lib/Action.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/GUIWindowVideoNav.h"
#include "video/windows/VideoInfoWiring.h"
#include "video/windows/test/VideoWindowTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Stores one film, lists it in the library window, sends the "info" click and checks what the
// information dialog shows. The dialog runs inside the click's handling, so the test reads it from
// a frame callback set beforehand, which also closes it. SetUp registers the database directory
// and the wiring before the windows are added.
class VideoInfoLibraryTest : public videowindowstest::VideoWindowTest
{
protected:
  void SetUp() override
  {
    VideoWindowTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it is checked here before
    // going on.
    if (HasFatalFailure())
      return;
    XFILE::CVideoDatabaseDirectory::Register();
    WireVideoInfo();
    WriteWindow("DialogVideoInfo.xml", R"(<controls>
        <control type="textbox" id="4"><width>400</width><height>300</height></control>
        <control type="button" id="5"/><control type="button" id="8"/>
        <control type="list" id="50"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/>
        </control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIWindowVideoNav());
    // The manager is given this same object, so the test can ask the running dialog directly.
    manager.Add(m_info = new CGUIDialogVideoInfo());
    // The look-up's other dialogs; this one never shows them.
    manager.Add(new CGUIDialogProgress());
    manager.Add(new CGUIDialogSelect());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    // The callback holds references to locals of the test body, which are gone by now, so it is
    // cleared before the base teardown.
    m_frames.onFrame = nullptr;
    VideoWindowTest::TearDown();
  }

  CGUIDialogVideoInfo* m_info = nullptr;
};

TEST_F(VideoInfoLibraryTest, InfoOnAFilmOpensTheDialogOnIt)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  CVideoInfoTag tag;
  tag.m_strTitle = "Film One";
  tag.m_strPlot = "A plot.";
  tag.EditCastEntries() = {CastEntry{"Ann Actor", "Hero", 0, {}, ""}};
  const int id = db.SetDetailsForMovie(MakeFile("films/one.mkv"), tag, {});
  // The films' folder is scraped for movies.
  auto scraper = std::make_shared<PathScraper>();
  scraper->addonId = "metadata.films.test";
  scraper->content = ScraperContentMovies;
  db.SetScraperForPath(Path("films") + "/", scraper, ScanSettings());
  db.Close();
  // Stands in for the add-on system, not built yet, which knows the scraper.
  testsupport::CScopedServices<VideoDatabaseServices> addons{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  // The table starts as a copy of the one in force, so only this entry differs.
  addons.Update([](VideoDatabaseServices& s) {
    s.isScraperEnabled = [](const std::string& addon) { return addon == "metadata.films.test"; };
  });
  ASSERT_GE(id, 0);

  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowVideoLibrary,
                           std::vector<std::string>{"videodb://movies/titles/"});
    // The film, after the parent folder's entry.
    CGUIMessage select(GuiMsgItemSelect, WindowVideoLibrary, 50, 1);
    manager.GetWindow(WindowVideoLibrary)->OnMessage(select);
  }
  std::string shown;
  std::string cast;
  // Acts once, on the first frame with the dialog running: a filled "shown" stops later frames. If
  // the dialog never opens, "shown" stays empty and the title check fails.
  m_frames.onFrame = [&](int) {
    if (!m_info->IsDialogRunning() || !shown.empty())
      return;
    shown = m_info->GetCurrentListItem()->GetVideoInfoTag()->m_strTitle;
    // An empty cast list leaves "cast" empty, which fails the check below instead of reading past
    // the end.
    if (m_info->CastList().Size() > 0)
      cast = m_info->CastList()[0]->GetLabel();
    CScopedLock lock(CGraphicContext::GetInstance());
    m_info->Close(true);
  };
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // "info" on the focused list reaches the window as the list's click.
    CGUIMessage info(GuiMsgClicked, 50, WindowVideoLibrary, ActionShowInfo);
    // The checks that follow need the dialog to have run and closed before this call returns; the
    // callback's Close ends that run.
    manager.GetWindow(WindowVideoLibrary)->OnMessage(info);
  }
  EXPECT_EQ(shown, "Film One");
  EXPECT_EQ(cast, "Ann Actor");
  EXPECT_FALSE(m_info->IsDialogRunning());
}

} // namespace
