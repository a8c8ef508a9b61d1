// The error a scraper reports to a search behind the progress dialog: the
// OK box opens on the caller's thread, the GUI thread here, once the
// downloader's thread is done.

#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"
#include "video/scanner/VideoInfoDownloader.h"
#include "video/scanner/VideoScraperServices.h"
#include "video/scanner/test/TestScraper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Runs a search whose findMovie slot always fails, with a real OK dialog registered in the window
// manager to show the failure.
class DownloaderErrorTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    testsupport::WireVfs();
    // A minimal dialog window: label 1 is where the test reads the heading, and button 10 takes
    // the focus.
    WriteWindow("DialogOK.xml", std::string("<defaultcontrol>10</defaultcontrol><controls>") +
                                    "<control type=\"label\" id=\"1\"><width>400</width>"
                                    "<height>40</height></control>" +
                                    TextUtils::Format(Button, 10) + "</controls>");
    CGUIWindowManager::GetInstance().Add(new CGUIDialogOK());
    m_scrapers.Update([this](VideoScraperServices& scrapers) {
      scrapers.findMovie = [this](ADDON::CScraper&, XFILE::CCurlFile&, const std::string&, bool) {
        // Written on the thread that runs the search and read by the test only after FindMatches
        // has returned.
        m_searchThread = std::this_thread::get_id();
        ScraperSearchResult result;
        result.failed = true;
        result.error.title = "Quota";
        result.error.message = "Too many searches";
        return result;
      };
    });
  }

  testsupport::CScopedServices<VideoScraperServices> m_scrapers;
  std::thread::id m_searchThread;
};

TEST_F(DownloaderErrorTest, TheErrorOfAThreadedSearchOpensOnTheCallersThread)
{
  // A default id stands for no thread, so the comparison below fails if the box never opened.
  std::thread::id shownOn;
  std::string heading;
  m_frames.onFrame = [&](int) {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogOK>(WindowDialogOk);
    if (dialog == nullptr || !dialog->IsDialogRunning())
      return;
    shownOn = std::this_thread::get_id();
    heading = Text(*dialog, 1);
    // The dialog can be running before its label has text. It is then left open and the next frame
    // looks again; closing it at once would lose the heading.
    if (!heading.empty())
      dialog->Close();
  };

  CVideoInfoDownloader downloader(std::make_shared<ADDON::CScraper>());
  CGUIDialogProgress progress;
  std::vector<CScraperUrl> matches;
  EXPECT_EQ(-1, downloader.FindMatches("quota", matches, &progress));
  EXPECT_NE(m_searchThread, std::this_thread::get_id());
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  // The text exists only in the findMovie slot, so this also proves that the slot ran and its
  // error reached the box.
  EXPECT_EQ(heading, "Quota");
}

} // namespace
