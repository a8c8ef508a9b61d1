// The video library window over a library written by the video library's
// own writers and browsed through its videodb:// folders.
#include "video/windows/GUIWindowVideoNav.h"

#include "core/DateTime.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "settings/MediaSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/windows/test/VideoWindowTestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using videowindowstest::Rows;
using videowindowstest::VideoWindowTest;

// Using declarations and thin wrappers give the tests public access to the window's members. No
// method is overridden, so each call runs the window's own code.
class CVideoNavAccess : public CGUIWindowVideoNav
{
public:
  using CGUIWindowVideoNav::DoSearch;
  using CGUIWindowVideoNav::GetDirectory;
  using CGUIWindowVideoNav::GetFirstUnwatchedItemIndex;
  using CGUIWindowVideoNav::GetStartFolder;
  using CGUIWindowVideoNav::OnClick;
  using CGUIWindowVideoNav::Refresh;
  using CGUIWindowVideoNav::Update;

  // This is the window's live list, not a copy. What a test adds or clears here is what the window
  // then holds.
  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  // The count test rewrites the listing by hand and then calls this to have the window bring its
  // labels up to date.
  void Buttons() { UpdateButtons(); }
  // The result comes back through queued, so a caller passes a fresh list for each run it wants to
  // compare.
  void Collect(const std::shared_ptr<CFileItem>& item, CFileItemList& queued)
  {
    CollectQueueItems(item, queued);
  }
};

// Tests write a library through m_db and then look at it through the window. SetUp leaves the home
// window active and the library window registered but not yet opened, so each test decides when
// the first listing is read.
class GUIWindowVideoNavTest : public VideoWindowTest
{
protected:
  void SetUp() override
  {
    VideoWindowTest::SetUp();
    // A fatal assertion only returns from the function it stands in, so a failed base SetUp still
    // comes back here. Going on would build windows on a fixture that is not ready.
    if (HasFatalFailure())
      return;
    XFILE::CVideoDatabaseDirectory::Register();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The manager is handed the raw pointer and m_window keeps a second one for the tests. The
    // fixture itself never deletes the window.
    manager.Add(m_window = new CVideoNavAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    // Starting from the home window means the first Open() finds the library window inactive and
    // goes through its activation path.
    manager.ActivateWindow(WindowHome);
    ASSERT_TRUE(m_db.Open());
  }

  void TearDown() override
  {
    m_db.Close();
    // Watched modes live in a process-wide settings object and would carry over into the next
    // test. Mode 0 is the one that lists both played and unplayed titles, as the filter test
    // shows.
    for (const char* content : {"movies", "tvshows", "files"})
      CMediaSettings::Get().SetWatchedMode(content, 0);
    VideoWindowTest::TearDown();
  }

  // Shows path in the library window under the graphics lock. The assertion at the end returns
  // only from this helper, so a test goes on after a failure here unless it checks for itself.
  void Open(const std::string& path)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The first call of a test activates the window with the path as its parameter. Later calls
    // find it active and change the folder in place, so a test with several paths covers both
    // routes.
    if (m_window->IsActive())
      m_window->Update(path, true);
    else
      manager.ActivateWindow(WindowVideoLibrary, std::vector<std::string>{path});
    ASSERT_TRUE(m_window->IsActive());
  }

  // Creates the file and a movie entry for it, and returns the movie's database id. The plot
  // repeats the title, so a search for a word of the title can match on the plot as well.
  int AddMovie(const std::string& relative, const std::string& title, int plays = 0)
  {
    const std::string file = MakeFile(relative);
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.m_strPlot = "A plot about " + title;
    const int id = m_db.SetDetailsForMovie(file, tag, {});
    // With the default of 0 no play count is written at all, which leaves the movie as the library
    // writer stored it.
    if (plays > 0)
      m_db.SetPlayCount(CFileItem(file, false), plays);
    return id;
  }

  // A show in folder tv/<name>/ with one episode in each season given;
  // played seasons have their episode's play count set.
  int AddShow(const std::string& name, const std::vector<int>& seasons,
              const std::vector<int>& played = {},
              const std::map<std::string, std::string>& art = {})
  {
    // The folder path ends in a slash, and a test that lists show folders has to build its items
    // the same way for the lookup by path to match.
    const std::string folder = Path("tv/" + name) + "/";
    CVideoInfoTag show;
    show.m_strTitle = name;
    show.m_strPlot = name + " plot";
    const int id = m_db.SetDetailsForTvShow({{folder, folder}}, show, art, {});
    // Season 2 of "Two" becomes the file tv/Two/s2e1.mkv with the title "Two 2". An empty season
    // list leaves a show without episodes, which the art test relies on.
    for (int season : seasons)
    {
      const std::string file = MakeFile("tv/" + name + "/s" + std::to_string(season) + "e1.mkv");
      CVideoInfoTag episode;
      episode.m_strTitle = name + " " + std::to_string(season);
      episode.SetSeason(season);
      episode.SetEpisode(1);
      m_db.SetDetailsForEpisode(file, episode, {}, id);
      // Seasons {1, 2} with played {1} mark s1e1 as played and leave season 2 unwatched. A number
      // in played that is not in seasons has no effect.
      if (std::find(played.begin(), played.end(), season) != played.end())
        m_db.SetPlayCount(CFileItem(file, false), 1);
    }
    return id;
  }

  // Labels come in listing order and include a ".." entry if the window has one, so a test that
  // compares titles must drop it first.
  std::vector<std::string> Labels() const
  {
    std::vector<std::string> labels;
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      labels.push_back(m_window->Listing().Get(i)->GetLabel());
    return labels;
  }

  // Set in SetUp and valid while the window manager holds the window. It is null if the base SetUp
  // failed.
  CVideoNavAccess* m_window = nullptr;
  // The tests' own handle on the library: they write through it, and LoadVideoInfo also reads
  // through it when called directly.
  CVideoDatabase m_db;
};

// Folder names match whatever their case, as "TVSHOWS" and "MusicVideoAlbums" show. A value that
// is no known name comes back unchanged, as "/elsewhere/" does.
TEST_F(GUIWindowVideoNavTest, StartFoldersInAnyCase)
{
  struct Case
  {
    std::string name;
    std::string start;
  };
  const Case cases[] = {
      {"MovieTitles", "videodb://movies/titles/"},
      {"TVSHOWS", "videodb://tvshows/"},
      {"recentlyaddedepisodes", "videodb://recentlyaddedepisodes/"},
      {"MusicVideoAlbums", "videodb://musicvideos/albums/"},
      {"Files", "sources://video/"},
      {"Playlists", "special://videoplaylists/"},
      {"/elsewhere/", "/elsewhere/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.start, m_window->GetStartFolder(c.name)) << c.name;
}

// Calls GetDirectory directly and judges by the path and content of the result whether a show
// opened on its seasons or straight on its episodes.
TEST_F(GUIWindowVideoNavTest, SeasonFlattening)
{
  const int single = AddShow("Single", {1});
  const int specials = AddShow("Specials", {0, 1});
  const int two = AddShow("Two", {1, 2});
  const int oneLeft = AddShow("OneLeft", {1, 2}, {1});
  Open("videodb://tvshows/titles/");

  struct Case
  {
    const char* name;
    int show;
    int setting;
    int watchedMode;
    bool flattened;
  };
  // Setting 0 keeps even a single season, 1 flattens a show with one season that counts, and 2
  // flattens the show with two. Season 0 does not count, so {0, 1} is one season. In watched mode
  // 1 a fully played season does not count either: OneLeft has only season 2 left and is
  // flattened, while Two still has both.
  const Case cases[] = {
      {"one season, setting 1", single, 1, 0, true},
      {"one season, setting 0", single, 0, 0, false},
      {"seasons 0 and 1, setting 1", specials, 1, 0, true},
      {"seasons 1 and 2, setting 1", two, 1, 0, false},
      {"seasons 1 and 2, setting 2", two, 2, 0, true},
      {"one unwatched season, unwatched only", oneLeft, 1, 1, true},
      {"two unwatched seasons, unwatched only", two, 1, 1, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Both settings are written for each case, so no case depends on what the one before it left
    // behind.
    CSettings::Get().SetInt("videolibrary.flattentvshows", c.setting);
    CMediaSettings::Get().SetWatchedMode("tvshows", c.watchedMode);
    const std::string seasons = "videodb://tvshows/titles/" + std::to_string(c.show) + "/";
    CFileItemList items;
    ASSERT_TRUE(m_window->GetDirectory(seasons, items));
    if (c.flattened)
    {
      EXPECT_EQ(0u, items.GetPath().rfind(seasons + "-2/", 0)) << items.GetPath();
      EXPECT_EQ("episodes", items.GetContent());
    }
    else
    {
      EXPECT_EQ(seasons, items.GetPath());
      EXPECT_EQ("seasons", items.GetContent());
    }
  }
}

TEST_F(GUIWindowVideoNavTest, ShowArtAndPropertiesOnTheListing)
{
  const int show = AddShow("Arty", {1, 2}, {},
                           {{"poster", "/art/poster.jpg"}, {"fanart", "/art/fanart.jpg"}});
  // Flattening is switched off so that the season listing itself is what gets examined.
  CSettings::Get().SetInt("videolibrary.flattentvshows", 0);
  Open("videodb://tvshows/titles/" + std::to_string(show) + "/");
  // A reference to the window's own list, which the next Open() fills with another show. The
  // checks on the first show therefore all come before that.
  const CFileItemList& items = m_window->Listing();
  EXPECT_EQ("seasons", items.GetContent());
  EXPECT_EQ("Arty plot", items.GetProperty("showplot").asString());
  // The show's art is filed under a "tvshow." prefix, which keeps it apart from the listing's own
  // thumb and fanart.
  EXPECT_EQ("/art/poster.jpg", items.GetArt("tvshow.poster"));
  EXPECT_EQ("/art/poster.jpg", items.GetArt("thumb")) << "falls back to the show's poster";
  EXPECT_EQ("/art/fanart.jpg", items.GetArt("fanart"));

  // A show without episodes still gets its information, as a season listing.
  const int bare = AddShow("Bare", {}, {}, {{"poster", "/art/bare.jpg"}});
  Open("videodb://tvshows/titles/" + std::to_string(bare) + "/");
  EXPECT_EQ("seasons", m_window->Listing().GetContent());
  EXPECT_EQ("Bare plot", m_window->Listing().GetProperty("showplot").asString());
  EXPECT_EQ("/art/bare.jpg", m_window->Listing().GetArt("tvshow.poster"));
}

// The entry for making a new tag is added to what the library returns, so the risk is a second
// copy when the listing is built again.
TEST_F(GUIWindowVideoNavTest, ATagListingGetsOneNewTagEntry)
{
  AddMovie("films/tagged.mkv", "Tagged");
  Open("videodb://movies/tags/");
  // The lambda walks the live listing at each call, so the same check works before and after the
  // refresh.
  const auto count = [this] {
    int n = 0;
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      n += m_window->Listing().Get(i)->GetPath() == "newtag://movies" ? 1 : 0;
    return n;
  };
  EXPECT_EQ(1, count());
  EXPECT_EQ("tags", m_window->Listing().GetContent());
  // Refreshing rebuilds the listing that already has the entry. A count of 2 here would mean it
  // had been added on top of the old one.
  m_window->Refresh(true);
  EXPECT_EQ(1, count());
}

TEST_F(GUIWindowVideoNavTest, FileListingsTakeTheLibrarysInformation)
{
  // The three files differ in what the library knows: one.mkv is a played movie, two.mkv was only
  // created on disk, and three.mkv has a play count but no movie entry.
  AddMovie("films/one.mkv", "Film One", 1);
  const std::string fresh = MakeFile("films/two.mkv");
  const std::string played = MakeFile("films/three.mkv");
  m_db.SetPlayCount(CFileItem(played, false), 2);
  auto scraper = std::make_shared<PathScraper>();
  scraper->addonId = "metadata.films";
  scraper->content = ScraperContentMovies;
  // Ties the folder to movie content. The path ends in a slash, as the listing's path does further
  // down.
  m_db.SetScraperForPath(Path("films") + "/", scraper, ScanSettings());
  // Stands in for the add-on system, not built yet, which knows the scraper.
  testsupport::CScopedServices<VideoDatabaseServices> addons{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  // Only this one callback is replaced. The other services stay as they were copied from the
  // current set.
  addons.Update([](VideoDatabaseServices& s) {
    s.isScraperEnabled = [](const std::string& id) { return id == "metadata.films"; };
  });
  // Checks the setup before the window code runs: without "movies" stored for the folder, the
  // later failures would say little about their cause.
  ASSERT_EQ(Sql("SELECT strContent FROM path WHERE strPath = '" + Path("films") + "/'"),
            (Rows{{"movies"}}));

  for (bool replace : {true, false})
  {
    SCOPED_TRACE(replace);
    // The setting decides only whether the library title replaces the file name as the label. The
    // tag, the content and the watched icons are expected to be the same in both rounds.
    CSettings::Get().SetBool("zevozora.replacelabels", replace);
    CFileItemList items;
    items.SetPath(Path("films") + "/");
    // The order fixes the indices used below: 0 is the library movie, 1 the unknown file, 2 the
    // file with only a play count.
    for (const char* name : {"one.mkv", "two.mkv", "three.mkv"})
    {
      auto item = std::make_shared<CFileItem>(Path("films/") + name, false);
      item->SetLabel(name);
      items.Add(item);
    }
    CGUIWindowVideoNav::LoadVideoInfo(items, m_db, true);
    EXPECT_EQ("movies", items.GetContent());
    EXPECT_EQ(replace ? "Film One" : "one.mkv", items.Get(0)->GetLabel());
    ASSERT_TRUE(items.Get(0)->HasVideoInfoTag());
    EXPECT_EQ("Film One", items.Get(0)->GetVideoInfoTag()->m_strTitle);
    EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, items.Get(0)->GetOverlayIcon());
    EXPECT_EQ(CGUIListItem::ICON_OVERLAY_UNWATCHED, items.Get(1)->GetOverlayIcon());
    EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, items.Get(2)->GetOverlayIcon())
        << "a file outside the library keeps its play count";
    // There is no library title for this file, so its name stays even when labels are replaced.
    EXPECT_EQ("two.mkv", items.Get(1)->GetLabel());
  }

  // Two entries of one file each take the library's information.
  CFileItemList twice;
  twice.SetPath(Path("films") + "/");
  // Both items carry the same path. A lookup that kept one item per path would fill only one of
  // them, so each is checked.
  for (int i = 0; i < 2; ++i)
    twice.Add(std::make_shared<CFileItem>(Path("films/one.mkv"), false));
  CGUIWindowVideoNav::LoadVideoInfo(twice, m_db, true);
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_TRUE(twice.Get(i)->HasVideoInfoTag()) << i;
    EXPECT_EQ("Film One", twice.Get(i)->GetVideoInfoTag()->m_strTitle) << i;
    // The tag must point to the real file, not to a library path, since that is what can be
    // opened.
    EXPECT_EQ(Path("films/one.mkv"), twice.Get(i)->GetVideoInfoTag()->m_strFileNameAndPath) << i;
  }

  // A listing that already has its content is left as it is.
  CFileItemList done;
  done.SetPath(Path("films") + "/");
  // Same folder and same file as in the list above. The content set beforehand is what keeps the
  // tag from being attached.
  done.SetContent("movies");
  done.Add(std::make_shared<CFileItem>(Path("films/one.mkv"), false));
  CGUIWindowVideoNav::LoadVideoInfo(done, m_db, true);
  EXPECT_FALSE(done.Get(0)->HasVideoInfoTag());
}

// A folder of shows: its show folders take the library's shows, found by
// folder path; shows not listed change nothing.
TEST_F(GUIWindowVideoNavTest, ShowFoldersTakeTheLibrarysShows)
{
  AddShow("Single", {1});
  // Both seasons are played, so the show as a whole must get the watched icon, while "Single" has
  // an unplayed episode and must not.
  AddShow("Two", {1, 2}, {1, 2});
  AddShow("Unlisted", {1});
  auto scraper = std::make_shared<PathScraper>();
  scraper->addonId = "metadata.shows";
  scraper->content = ScraperContentTvShows;
  m_db.SetScraperForPath(Path("tv") + "/", scraper, ScanSettings());
  testsupport::CScopedServices<VideoDatabaseServices> addons{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  addons.Update([](VideoDatabaseServices& s) {
    s.isScraperEnabled = [](const std::string& id) { return id == "metadata.shows"; };
  });

  CFileItemList items;
  items.SetPath(Path("tv") + "/");
  // The order differs from the order in which the shows were added, and one name is unknown.
  // Matching by position instead of by path would put the wrong title on an item.
  for (const char* name : {"Two", "Single", "NotInTheLibrary"})
    items.Add(std::make_shared<CFileItem>(Path(std::string("tv/") + name) + "/", true));
  CGUIWindowVideoNav::LoadVideoInfo(items, m_db, true);
  EXPECT_EQ("tvshows", items.GetContent());
  ASSERT_TRUE(items.Get(0)->HasVideoInfoTag());
  EXPECT_EQ("Two", items.Get(0)->GetVideoInfoTag()->m_strTitle);
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, items.Get(0)->GetOverlayIcon());
  ASSERT_TRUE(items.Get(1)->HasVideoInfoTag());
  EXPECT_EQ("Single", items.Get(1)->GetVideoInfoTag()->m_strTitle);
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_UNWATCHED, items.Get(1)->GetOverlayIcon());
  // Both an item without a tag and one with an untitled tag are accepted; what matters is that no
  // show's title ended up here. The first test also keeps the tag from being read when there is
  // none.
  EXPECT_TRUE(!items.Get(2)->HasVideoInfoTag() ||
              items.Get(2)->GetVideoInfoTag()->m_strTitle.empty());
}

TEST_F(GUIWindowVideoNavTest, TheWatchedFilter)
{
  AddMovie("films/seen.mkv", "Seen", 1);
  AddMovie("films/unseen.mkv", "Unseen");
  MakeFile("plain/untagged.mkv");
  struct Case
  {
    int mode;
    std::string path;
    std::vector<std::string> labels;
  };
  // Mode 0 lists both films, 1 the unwatched and 2 the watched. A plain file the library knows
  // nothing of counts as unwatched, so it shows in mode 1 and is gone in mode 2.
  const Case cases[] = {
      {0, "videodb://movies/titles/", {"Seen", "Unseen"}},
      {1, "videodb://movies/titles/", {"Unseen"}},
      {2, "videodb://movies/titles/", {"Seen"}},
      {2, Path("plain") + "/", {}},
      {1, Path("plain") + "/", {"untagged.mkv"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
    // The library path and the plain folder are filtered under different content names, so both
    // get the mode. They are set before Open() because the filter applies while the listing is
    // built.
    CMediaSettings::Get().SetWatchedMode("movies", c.mode);
    CMediaSettings::Get().SetWatchedMode("files", c.mode);
    Open(c.path);
    std::vector<std::string> labels;
    // The parent entry is not subject to the expected lists, so it is taken out before comparing.
    for (const std::string& label : Labels())
      if (label != "..")
        labels.push_back(label);
    EXPECT_EQ(c.labels, labels);
  }
}

TEST_F(GUIWindowVideoNavTest, CountAndFolderLabels)
{
  // Ten films, numbered 0 to 9, should read as "10 items" with no extra entry counted in.
  for (int i = 0; i < 10; ++i)
    AddMovie("films/m" + std::to_string(i) + ".mkv", "Movie " + std::to_string(i));
  Open("videodb://movies/titles/");
  EXPECT_EQ("10 items", Text(*m_window, 12));
  EXPECT_FALSE(Text(*m_window, 15).empty());
  EXPECT_EQ(Text(*m_window, 10), "#16100");

  // A folder of a source is named by its last component, though its path
  // ends in a slash.
  MakeFile("films/sub/one.mkv");
  const std::pair<std::string, std::string> folders[] = {
      {Path("films") + "/", "films"},
      {Path("films/sub") + "/", "sub"},
  };
  for (const auto& [path, name] : folders)
  {
    Open(path);
    Frames(1);
    EXPECT_EQ(name, Text(*m_window, 15)) << path;
  }
}

TEST_F(GUIWindowVideoNavTest, TheCountLeavesOutTheParentAndTheAllItemsEntries)
{
  // Opening a real listing first makes the window active with its controls loaded. The cases then
  // replace its items by hand.
  Open("videodb://movies/titles/");
  struct Case
  {
    const char* name;
    std::vector<std::string> paths;
    std::string count;
  };
  const std::vector<std::string> titles = {"/t/1", "/t/2", "/t/3"};
  // Puts the three titles between head and tail. With "..", "/-1/all" in front the list has five
  // entries, of which three count.
  const auto with = [&titles](std::vector<std::string> head, std::vector<std::string> tail = {}) {
    head.insert(head.end(), titles.begin(), titles.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // "/-1/all" and "/-1/last" are "all items" entries and are left out, wherever they stand. A path
  // that merely ends in "/-1/" is an ordinary entry, so it brings the count to 4.
  const Case cases[] = {
      {"parent, all items first", with({"..", "/-1/all"}), "3 items"},
      {"all items last", with({}, {"/-1/last"}), "3 items"},
      {"a path only ending in /-1/", with({}, {"videodb://x/-1/"}), "4 items"},
      {"titles only", with({}), "3 items"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CFileItemList& listing = m_window->Listing();
    listing.ClearItems();
    for (const std::string& path : c.paths)
    {
      // The parent entry gets a normal library path and no folder flag. Its label ".." is all that
      // marks it here.
      auto item = std::make_shared<CFileItem>(path == ".." ? "videodb://movies/" : path, false);
      if (path == "..")
        item->SetLabel("..");
      listing.Add(item);
    }
    {
      // The inner block ends the graphics lock before the frame below is run.
      CScopedLock lock(CGraphicContext::GetInstance());
      m_window->Buttons();
    }
    Frames(1);
    EXPECT_EQ(c.count, Text(*m_window, 12));
  }
}

TEST_F(GUIWindowVideoNavTest, QueueingUnwatchedOnlySkipsPlayedFiles)
{
  const std::string played = MakeFile("show/e1.mkv");
  const std::string fresh = MakeFile("show/e2.mkv");
  m_db.SetPlayCount(CFileItem(played, false), 1);
  Open(Path("show") + "/");
  // Only mode 1 drops the played file. Mode 2 filters what is shown, yet queueing the folder still
  // takes both files.
  for (int mode : {0, 1, 2})
  {
    SCOPED_TRACE(mode);
    CMediaSettings::Get().SetWatchedMode("files", mode);
    CFileItemList queued;
    // The item is a folder, so the window has to expand it into its files before it can leave any
    // out.
    m_window->Collect(std::make_shared<CFileItem>(Path("show") + "/", true), queued);
    std::vector<std::string> paths;
    for (int i = 0; i < queued.Size(); ++i)
      paths.push_back(queued.Get(i)->GetPath());
    // The file the library never saw has no information: always queued.
    const std::vector<std::string> expected = mode == 1 ? std::vector<std::string>{fresh}
                                                        : std::vector<std::string>{played, fresh};
    EXPECT_EQ(expected, paths);
  }
}

// With "play the next item" on, a film clicked in the titles queues the
// listing: the queue holds the films' files, not their library paths, which
// nothing could open, and each entry keeps its library information.
TEST_F(GUIWindowVideoNavTest, AFilmClickedInTheTitlesQueuesTheFilesOfTheListing)
{
  const int alpha = AddMovie("films/alpha.mkv", "Alpha");
  const int bravo = AddMovie("films/bravo.mkv", "Bravo");
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_AUTOPLAYNEXTITEM, true);
  Open("videodb://movies/titles/");
  // The row is found by label because the position of a film depends on sorting and on a possible
  // parent entry. If "Alpha" is missing, -1 stays and the assertion prints the labels that were
  // there.
  int clicked = -1;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    if (m_window->Listing().Get(i)->GetLabel() == "Alpha")
      clicked = i;
  ASSERT_GE(clicked, 0) << testing::PrintToString(Labels());

  EXPECT_TRUE(m_window->OnClick(clicked));
  EXPECT_EQ((std::vector<std::string>{Path("films/alpha.mkv"), Path("films/bravo.mkv")}),
            VideoPlaylist());
  // Here played is the inherited record of what was started, not a local variable as in some other
  // tests. One entry means that queueing two films started just the clicked one.
  ASSERT_EQ(1u, played.size());
  EXPECT_EQ(Path("films/alpha.mkv"), played[0].path);
  const PLAYLIST::CPlayList& queue = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistVideo);
  ASSERT_EQ(2, queue.size());
  // The ids stand in the same order as the queue, so each entry is checked against the film it
  // came from.
  const int ids[] = {alpha, bravo};
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_TRUE(queue[i]->HasVideoInfoTag());
    EXPECT_EQ(ids[i], queue[i]->GetVideoInfoTag()->m_iDbId);
    EXPECT_EQ("movie", queue[i]->GetVideoInfoTag()->m_type);
  }
}

TEST_F(GUIWindowVideoNavTest, FirstUnwatchedSeasonIsSelected)
{
  // No episode is played, so every season qualifies and the choice depends on the settings alone.
  const int show = AddShow("Fresh", {0, 1, 2});
  // Without this the seasons could be skipped, and there would be no season to select.
  CSettings::Get().SetInt("videolibrary.flattentvshows", 0);
  CSettings::Get().SetBool("videolibrary.showallitems", true);
  CSettings::Get().SetInt("videolibrary.tvshowsselectfirstunwatcheditem", 2);
  const std::string path = "videodb://tvshows/titles/" + std::to_string(show) + "/";
  struct Case
  {
    int include;
    int season;
  };
  // With 0 the specials are passed over and season 1 is selected; with 3 they count, so season 0
  // comes first. With 1 and 2 the selection lands on the entry for all seasons, whose season
  // number is -1.
  for (const Case& c : {Case{0, 1}, Case{3, 0}, Case{1, -1}, Case{2, -1}})
  {
    SCOPED_TRACE(c.include);
    CSettings::Get().SetInt("videolibrary.tvshowsincludeallseasonsandspecials", c.include);
    Open(path);
    const int selected = m_window->View().GetSelectedItem();
    // A view without a selection would give a negative index, which must not be used to fetch an
    // item.
    ASSERT_GE(selected, 0);
    const CFileItemPtr item = m_window->Listing().Get(selected);
    ASSERT_TRUE(item->HasVideoInfoTag()) << item->GetPath();
    EXPECT_EQ(c.season, item->GetVideoInfoTag()->GetSeason()) << item->GetPath();
  }
}

TEST_F(GUIWindowVideoNavTest, SearchPrefixesEachKind)
{
  AddMovie("films/star.mkv", "Star Flight");
  AddShow("Starship", {1});
  Open("videodb://");
  CFileItemList results;
  // The lower-case text has to find "Star Flight" and "Starship", so the search ignores case.
  m_window->DoSearch("star", results);
  std::vector<std::string> labels;
  for (int i = 0; i < results.Size(); ++i)
    labels.push_back(results.Get(i)->GetLabel());
  // Movies, then episodes, then shows; plots match too.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ("[#20338] Star Flight", labels[0]);
  // An episode is named with its show in brackets. "Starship 1" is the title AddShow builds from
  // the show name and the season number.
  EXPECT_EQ("[#20359] Starship 1 (Starship)", labels[1]);
  EXPECT_EQ("[#20364] Starship", labels[2]);
}

} // namespace
