// The videodb:// folders through the directory factory, over a library
// written with the sqlite3 tool. Strings answer their ids and the skin's
// textures are a set the test chooses.

#include "video/database/VideoDatabaseDirectory.h"
#include "VideoLibraryTest.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using XFILE::CVideoDatabaseDirectory;
using XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery;
using XFILE::VIDEODATABASEDIRECTORY::VideoNodeType;

// Path to icon of each listed item.
std::map<std::string, std::string> Icons(const CFileItemList& items)
{
  // Keyed by path, so a test can look up one folder whatever the listing order. Two items with the
  // same path would share one entry, holding the later icon.
  std::map<std::string, std::string> icons;
  for (int i = 0; i < items.Size(); ++i)
    icons[items.Get(i)->GetPath()] = items.Get(i)->GetIconImage();
  return icons;
}

// Keeps the order and any duplicates, so comparing two results compares the listings position by
// position.
std::vector<std::string> Paths(const CFileItemList& items)
{
  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items.Get(i)->GetPath());
  return paths;
}

// Adds the directory factory and two replaced service sets to the library fixture. The
// replacements last as long as the fixture object, so each test starts from the services that were
// in place before it.
class VideoDatabaseDirectoryTest : public videodbtest::VideoDatabaseTest
{
protected:
  VideoDatabaseDirectoryTest() : VideoDatabaseTest("pemtar-videodbdir") {}

  void SetUp() override
  {
    VideoDatabaseTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // rest would run on a library that was not set up.
    if (HasFatalFailure())
      return;
    // The tests that go through XFILE::CDirectory need the videodb protocol known to the factory
    // before their first listing.
    CVideoDatabaseDirectory::Register();
    // String 369 reads "#369", so a test can name the expected string id without loading a
    // language file.
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) { return "#" + std::to_string(id); };
    });
    m_videos.Update([this](VideoDatabaseServices& s) {
      // The set is looked up at each call and not copied, so a test may change m_textures after
      // SetUp and the next listing follows it.
      s.hasTexture = [this](const std::string& name) { return m_textures.count(name) > 0; };
    });
  }

  // Empty unless a test fills it, which means a skin without icons. It is declared before m_videos
  // and so destroyed after it, since the texture callback reads it.
  std::set<std::string> m_textures;
  // Starts as a copy of the services in place, so that Update can change one function and leave
  // the others working. Get() is dereferenced, so the services must exist by the time the fixture
  // is constructed.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      LocalizedStringServices(*CServiceStore<LocalizedStringServices>::Get())};
  testsupport::CScopedServices<VideoDatabaseServices> m_videos{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
};

TEST_F(VideoDatabaseDirectoryTest, TitlesListThroughTheDirectoryFront)
{
  LoadLibrary();
  CFileItemList movies;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/titles/", movies));
  EXPECT_EQ(200, movies.Size());
  EXPECT_EQ("#369", movies.GetLabel());
  EXPECT_EQ("videodb://movies/titles/", movies.GetPath());
  // The folder listing as a whole has no known size, which is -1 and not 0.
  EXPECT_EQ(-1, movies.m_dwSize);
  EXPECT_FALSE(movies.Get(0)->m_bIsFolder);
  // Not kept: a library listing asked for again is read again.
  CFileItemList kept;
  EXPECT_FALSE(
      XFILE::CDirectoryCache::GetInstance().GetDirectory("videodb://movies/titles/", kept, true));

  CFileItemList shows;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://tvshows/titles/", shows));
  // The show without episodes is left out.
  EXPECT_EQ(20, shows.Size());
  CFileItemList seasons;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://tvshows/titles/1/", seasons));
  EXPECT_LT(0, seasons.Size());
  EXPECT_TRUE(seasons.Get(0)->m_bIsFolder);
  CFileItemList clips;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://musicvideos/titles/", clips));
  EXPECT_EQ(50, clips.Size());

  CFileItemList none;
  // Two ways to fail: a genre id that is not a number, and a level below a film, which is an item
  // and not a folder.
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("videodb://movies/genres/abc/", none));
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("videodb://movies/titles/5/", none));
}

// Folders get their children's icon when the skin has it, unless they carry
// Every listed film against its row as the sqlite3 tool reads movie_view:
// the fixture's plain rows and a few whose files are joined the long way
// (a URL, a stack, a DOS folder) or whose columns are all filled.
TEST_F(VideoDatabaseDirectoryTest, ListedFilmsHoldTheirRows)
{
  LoadLibrary();
  // Film 201 sits on a network share, 202 is a stack whose file name already holds full paths, and
  // 203 has a folder ending in a backslash. Film 204 fills every column, with text long enough to
  // need its own memory, a play count of 2 and a resume point at 30 of 90 seconds. The first three
  // leave their details NULL.
  ASSERT_EQ("", dbtest::Sqlite3(
                    File(),
                    "INSERT INTO path (idPath, strPath) VALUES (60, 'smb://host/share/'), "
                    "(61, 'C:\\films\\');"
                    "INSERT INTO files VALUES (201, 60, 'net.mkv', NULL, NULL, NULL), "
                    "(202, 1, 'stack:///films/a.mkv , /films/b.mkv', 1, NULL, NULL), "
                    "(203, 61, 'dos.avi', NULL, NULL, '2021-03-04 05:06:07'), "
                    "(204, 1, 'a rich film whose name is long.mkv', 2, "
                    "'2023-05-06 07:08:09', '2019-12-31 23:59:59');"
                    "INSERT INTO movie (idMovie, idFile, c00, c01, c05, c06, c07, c11, c14, "
                    "idSet, userrating) VALUES (201, 201, 'Net', NULL, NULL, NULL, NULL, NULL, "
                    "NULL, NULL, NULL), (202, 202, 'Stacked', NULL, NULL, NULL, NULL, NULL, NULL, "
                    "NULL, NULL), (203, 203, 'Dos', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                    "NULL), (204, 204, 'A Rich Film With A Title Too Long To Stay In Place', "
                    "'A plot long enough to need a block of its own.', '6.5', 'Wen / Wu', "
                    "'1999', '5400', 'Drama / Crime', 1, 7);"
                    "INSERT INTO bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) "
                    "VALUES (204, 30, 90, 1);"));
  // For these the expected file is written out by hand. For the stack, the folder in its path row
  // must not be put in front. All other films, 204 included, are expected as strPath followed by
  // strFileName.
  const std::map<std::string, std::string> joinedLongWay = {
      {"201", "smb://host/share/net.mkv"},
      {"202", "stack:///films/a.mkv , /films/b.mkv"},
      {"203", "C:\\films\\dos.avi"},
  };
  // The checks below go by column position: row[0] is idMovie, row[12] strFileName, row[13]
  // strPath and row[18] the total time. A column added in the middle shifts all that follow.
  const auto rows = Sql("SELECT idMovie, idFile, c00, c01, c05, c06, c07, c11, c14, idSet, strSet, "
                        "userrating, strFileName, strPath, playCount, lastPlayed, dateAdded, "
                        "resumeTimeInSeconds, totalTimeInSeconds FROM movie_view");
  // The fixture's 200 films plus the four added above.
  ASSERT_EQ(204u, rows.size());

  CFileItemList movies;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/titles/", movies));
  // The query has no ORDER BY and the listing has an order of its own, so films are matched by id.
  // A film listed twice would take one entry, which the size check below would then show.
  std::map<int, CFileItemPtr> byId;
  for (int i = 0; i < movies.Size(); ++i)
    byId[movies.Get(i)->GetVideoInfoTag()->m_iDbId] = movies.Get(i);
  ASSERT_EQ(rows.size(), byId.size());

  // The tool prints a missing value as the text "NULL", which counts as 0. std::stoi reads the
  // leading digits only, so a time printed as "30.0" would still give 30.
  const auto number = [](const std::string& text) { return text == "NULL" ? 0 : std::stoi(text); };
  // "Drama / Crime" becomes two entries. NULL becomes an empty list, not a list holding one empty
  // string.
  const auto list = [](const std::string& text) {
    return text == "NULL" ? std::vector<std::string>() : TextUtils::Split(text, " / ");
  };
  // NULL turns into an empty string here and an invalid date does the same in the checks below, so
  // the two compare equal.
  const auto date = [](const std::string& text) { return text == "NULL" ? std::string() : text; };
  const auto text = [](const std::string& value) {
    return value == "NULL" ? std::string() : value;
  };
  for (const auto& row : rows)
  {
    // Stops before the fixed indexes up to row[18] could read past the end of a shorter row.
    ASSERT_EQ(19u, row.size());
    SCOPED_TRACE("movie " + row[0]);
    ASSERT_EQ(1u, byId.count(std::stoi(row[0])));
    const CFileItem& item = *byId.at(std::stoi(row[0]));
    const CVideoInfoTag& tag = *item.GetVideoInfoTag();
    // Looks for a hand-written path first and otherwise joins folder and name as plain text.
    const auto longWay = joinedLongWay.find(row[0]);
    const std::string file = longWay != joinedLongWay.end() ? longWay->second : row[13] + row[12];

    EXPECT_EQ("videodb://movies/titles/" + row[0], item.GetPath());
    EXPECT_FALSE(item.m_bIsFolder);
    EXPECT_EQ(row[2], item.GetLabel());
    // As a file item of the film's own file decorates itself.
    CFileItem alone(file, false);
    alone.FillInDefaultIcon();
    alone.FillInMimeType(false);
    EXPECT_EQ(alone.GetIconImage(), item.GetIconImage());
    EXPECT_EQ(alone.GetMimeType(), item.GetMimeType());
    // A NULL play count is read as 0 and shows as unwatched, as for film 201; film 204 with its
    // count of 2 shows as watched.
    EXPECT_EQ(number(row[14]) > 0 ? CGUIListItem::ICON_OVERLAY_WATCHED
                                  : CGUIListItem::ICON_OVERLAY_UNWATCHED,
              item.GetOverlayIcon());

    EXPECT_EQ("movie", tag.m_type);
    EXPECT_EQ(number(row[1]), tag.m_iFileId);
    EXPECT_EQ(row[2], tag.m_strTitle);
    EXPECT_EQ(text(row[3]), tag.m_strPlot);
    EXPECT_EQ(row[4] == "NULL" ? 0.0f : std::stof(row[4]), tag.m_fRating);
    EXPECT_EQ(list(row[5]), tag.m_writingCredits);
    EXPECT_EQ(number(row[6]), tag.m_iYear);
    EXPECT_EQ(number(row[7]), tag.m_duration);
    EXPECT_EQ(list(row[8]), tag.m_genre);
    EXPECT_EQ(number(row[9]), tag.m_iSetId);
    EXPECT_EQ(text(row[10]), tag.m_strSet);
    EXPECT_EQ(number(row[11]), tag.m_iUserRating);
    EXPECT_EQ(file, tag.m_strFileNameAndPath);
    // The tag keeps the folder from the path row even where the file itself is not found by
    // joining, as for the stack.
    EXPECT_EQ(row[13], tag.m_strPath);
    EXPECT_EQ(number(row[14]), tag.m_playCount);
    EXPECT_EQ(date(row[15]), tag.m_lastPlayed.IsValid() ? tag.m_lastPlayed.GetAsDBDateTime() : "");
    EXPECT_EQ(date(row[16]), tag.m_dateAdded.IsValid() ? tag.m_dateAdded.GetAsDBDateTime() : "");
    // A film without a bookmark has 0 for both times; film 204 has 30 and 90.
    EXPECT_EQ(static_cast<double>(number(row[17])), tag.GetResumePoint().timeInSeconds);
    EXPECT_EQ(static_cast<double>(number(row[18])), tag.GetResumePoint().totalTimeInSeconds);
  }
}

// art of their own; grouped folders below a titles level get none.
TEST_F(VideoDatabaseDirectoryTest, FoldersGetTheIconsTheSkinHas)
{
  LoadLibrary();
  CFileItemList bare;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/", bare));
  // No textures are set yet, so every folder must come back without an icon rather than naming one
  // the skin would fail to load.
  for (const auto& [path, icon] : Icons(bare))
    EXPECT_EQ("", icon) << path;

  // The same folder is listed again with three textures present. The new icons also show that the
  // answer of the first listing was not kept.
  m_textures = {"DefaultGenre.png", "DefaultMovieTitle.png", "DefaultYear.png"};
  CFileItemList movies;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/", movies));
  const auto icons = Icons(movies);
  EXPECT_EQ("DefaultGenre.png", icons.at("videodb://movies/genres/"));
  EXPECT_EQ("DefaultMovieTitle.png", icons.at("videodb://movies/titles/"));
  EXPECT_EQ("DefaultYear.png", icons.at("videodb://movies/years/"));
  // The skin has no director icon.
  EXPECT_EQ("", icons.at("videodb://movies/directors/"));

  CFileItemList genres;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/genres/", genres));
  ASSERT_EQ(2, genres.Size());
  EXPECT_EQ("#135", genres.GetLabel());
  // DefaultMovieTitle.png is still in the set here, so these icons are empty because of the
  // folder's kind and not for want of a texture.
  for (const auto& [path, icon] : Icons(genres))
    EXPECT_EQ("", icon) << path;

  // The old numeric path lists the same folders.
  CFileItemList legacy;
  // The numbers stand for the named levels, 1/1 for movies/genres. The list reports the named
  // path, so whatever is built from it no longer carries the old form.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://1/1/", legacy));
  EXPECT_EQ(Paths(genres), Paths(legacy));
  EXPECT_EQ("videodb://movies/genres/", legacy.GetPath());
}

TEST_F(VideoDatabaseDirectoryTest, IconsFollowTheChildTypeAndFlattening)
{
  struct Case
  {
    const char* path;
    // The icon expected with the flatten setting off; flatIcon is the one with it on. They differ
    // only for the three plain titles folders.
    const char* icon;
    const char* flatIcon;
  };
  // A titles folder narrowed by a query such as ?genreid=1 has no icon in either mode. The last
  // row gives an old numeric path, which is translated first and so gets the icon for years.
  const Case cases[] = {
      {"videodb://movies/titles/", "DefaultMovieTitle.png", "DefaultMovies.png"},
      {"videodb://tvshows/titles/", "DefaultTVShowTitle.png", "DefaultTVShows.png"},
      {"videodb://musicvideos/titles/", "DefaultMusicVideoTitle.png", "DefaultMusicVideos.png"},
      {"videodb://movies/titles/?genreid=1", "", ""},
      {"videodb://movies/genres/1/", "", ""},
      {"videodb://movies/", "DefaultMovies.png", "DefaultMovies.png"},
      {"videodb://movies/genres/", "DefaultGenre.png", "DefaultGenre.png"},
      {"videodb://tvshows/actors/", "DefaultActor.png", "DefaultActor.png"},
      {"videodb://movies/sets/", "DefaultSets.png", "DefaultSets.png"},
      {"videodb://movies/countries/", "DefaultCountry.png", "DefaultCountry.png"},
      {"videodb://musicvideos/artists/2/", "DefaultMusicAlbums.png", "DefaultMusicAlbums.png"},
      {"videodb://recentlyaddedmovies/", "DefaultRecentlyAddedMovies.png",
       "DefaultRecentlyAddedMovies.png"},
      {"videodb://tvshows/titles/3/", "", ""},
      {"videodb://nonsense/", "", ""},
      {"videodb://1/3/", "DefaultYear.png", "DefaultYear.png"},
  };
  // No textures are set in this test, so GetIcon names the icon for a path whether or not the skin
  // has it; that check belongs to the listing.
  for (const bool flatten : {false, true})
  {
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_FLATTEN, flatten));
    for (const Case& c : cases)
      EXPECT_EQ(flatten ? c.flatIcon : c.icon, CVideoDatabaseDirectory::GetIcon(c.path)) << c.path;
  }
}

TEST_F(VideoDatabaseDirectoryTest, LabelsNameTheSelectedGroupOrTheKind)
{
  LoadLibrary();
  // A country and a tag are added here so that their labels can be looked up by an id known to the
  // test.
  ASSERT_EQ("", dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"),
                                "INSERT INTO country VALUES (3, 'Chile');"
                                "INSERT INTO tag VALUES (4, 'Noir');"));
  struct Case
  {
    const char* path;
    // The value GetLabel returns; label is what it must leave in the string passed to it.
    bool found;
    const char* label;
  };
  // With an id in the last place the label comes from the database, as "Drama" for genre 1, while
  // a year is its own label. A show or season folder is named by the kind of its children instead:
  // titles/1/ gives string 33054 and not the show's name.
  const Case cases[] = {
      {"videodb://movies/genres/1/", true, "Drama"},
      {"videodb://tvshows/genres/2/", true, "Comedy"},
      {"videodb://movies/years/2004/", true, "2004"},
      {"videodb://movies/sets/1/", true, "Saga"},
      {"videodb://movies/countries/3/", true, "Chile"},
      {"videodb://movies/tags/4/", true, "Noir"},
      {"videodb://2/1/2/", true, "Comedy"},
      {"videodb://movies/titles/", true, "#369"},
      {"videodb://movies/", true, "#342"},
      {"videodb://tvshows/titles/1/", true, "#33054"},
      {"videodb://tvshows/titles/1/1/", true, "#20360"},
      // An unknown id names nothing: the kind of its children.
      {"videodb://movies/genres/77/", true, "#369"},
      // No label for the overview or the albums.
      {"videodb://", false, ""},
      {"videodb://musicvideos/artists/100/", false, ""},
      {"videodb://nonsense/", false, ""},
      {"videodb://movies/titles/5/", false, ""},
      // Ids are numbers, never text for a query.
      {"videodb://movies/genres/1' OR '1'='1/", false, ""},
      {"videodb://movies/genres/1x/", false, ""},
      {"videodb://movies/genres/-/", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases)
  {
    // Starts with leftover text, so the rows that find nothing also prove that the string is
    // emptied and not left as it was.
    std::string label = "stale";
    EXPECT_EQ(c.found, CVideoDatabaseDirectory::GetLabel(c.path, label)) << c.path;
    EXPECT_EQ(c.label, label) << c.path;
  }
}

TEST_F(VideoDatabaseDirectoryTest, PathQuestions)
{
  struct Case
  {
    const char* path;
    bool exists;
    // The kind of the folder itself, while child is the kind of what it lists: movies/genres/1/ is
    // a Genre folder holding TitleMovies.
    VideoNodeType type;
    VideoNodeType child;
  };
  // In these rows a path exists exactly when it has a child kind. The path titles/5/ is understood
  // as a titles level but has nothing below it, so it does not exist. A season of -1 is accepted
  // as a number, while "x" leaves no kind at all, and so does another protocol.
  const Case cases[] = {
      {"videodb://", true, VideoNodeType::Root, VideoNodeType::Overview},
      {"videodb://movies/genres/", true, VideoNodeType::MoviesOverview, VideoNodeType::Genre},
      {"videodb://1/1/", true, VideoNodeType::MoviesOverview, VideoNodeType::Genre},
      {"videodb://movies/genres/1/", true, VideoNodeType::Genre, VideoNodeType::TitleMovies},
      {"videodb://tvshows/titles/2/-1/", true, VideoNodeType::Seasons, VideoNodeType::Episodes},
      {"videodb://movies/titles/5/", false, VideoNodeType::TitleMovies, VideoNodeType::None},
      {"videodb://nonsense/", false, VideoNodeType::Overview, VideoNodeType::None},
      {"videodb://movies/genres/x/", false, VideoNodeType::None, VideoNodeType::None},
      {"musicdb://genres/", false, VideoNodeType::None, VideoNodeType::None},
  };
  XFILE::CVideoDatabaseDirectory directory;
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.exists, directory.Exists(CURL(c.path))) << c.path;
    EXPECT_EQ(c.type, CVideoDatabaseDirectory::GetDirectoryType(c.path)) << c.path;
    EXPECT_EQ(c.child, CVideoDatabaseDirectory::GetDirectoryChildType(c.path)) << c.path;
    // Holds for the invalid paths as well as the valid ones; library content can change between
    // two visits.
    EXPECT_FALSE(CVideoDatabaseDirectory::CanCache(c.path)) << c.path;
  }
  EXPECT_TRUE(directory.AllowAll());

  // The test is on the text alone: the path must end in "/-1/". So "/-1/" passes without any
  // protocol, while "-1/" lacks the first slash and "genres/-1" the last.
  const std::pair<const char*, bool> allItems[] = {
      {"videodb://movies/genres/-1/", true}, {"/-1/", true},
      {"videodb://movies/genres/-1", false}, {"-1/", false},
      {"videodb://movies/genres/1/", false},
  };
  for (const auto& [path, all] : allItems)
    EXPECT_EQ(all, CVideoDatabaseDirectory::IsAllItem(path)) << path;
}

TEST_F(VideoDatabaseDirectoryTest, QueryParamsOfNewAndOldPaths)
{
  CDbNodeQuery modern;
  ASSERT_TRUE(CVideoDatabaseDirectory::GetQueryParams("videodb://tvshows/genres/2/7/", modern));
  // The two numbers are told apart by their place: 2 follows genres and is the genre, 7 comes a
  // level deeper and is the show. The content value 2 stands for tvshows.
  EXPECT_EQ(2, modern.content);
  EXPECT_EQ(2, modern.genreId);
  EXPECT_EQ(7, modern.tvShowId);

  // The old numbers of a path name the same ids once translated.
  CDbNodeQuery legacy;
  ASSERT_TRUE(CVideoDatabaseDirectory::GetQueryParams("videodb://2/1/2/7/", legacy));
  EXPECT_EQ(modern.content, legacy.content);
  EXPECT_EQ(modern.genreId, legacy.genreId);
  EXPECT_EQ(modern.tvShowId, legacy.tvShowId);

  CDbNodeQuery untouched;
  // A marker value: both failing calls must leave the caller's query alone, so it has to be 9
  // still after the second.
  untouched.genreId = 9;
  EXPECT_FALSE(CVideoDatabaseDirectory::GetQueryParams("videodb://movies/genres/x/", untouched));
  EXPECT_FALSE(CVideoDatabaseDirectory::GetQueryParams("special://videos/", untouched));
  EXPECT_EQ(9, untouched.genreId);
}

// Every videodb:// folder the shipped video nodes point at lists.
TEST_F(VideoDatabaseDirectoryTest, ShippedVideoNodesList)
{
  LoadLibrary();
  int listed = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(PEMTAR_DATA_DIR "/library/video"))
  {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path());
    // Reads the whole file into one string. The extra parentheses around the first iterator keep
    // the line from being parsed as a function declaration.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first videodb path of a file is taken. Nodes that filter by rules or point
    // elsewhere have none and are skipped.
    const size_t start = xml.find("<path>videodb://");
    if (start == std::string::npos)
      continue;
    const size_t from = start + 6;
    const std::string path = xml.substr(from, xml.find("</path>", from) - from);
    CFileItemList items;
    EXPECT_TRUE(XFILE::CDirectory::GetDirectory(path, items)) << entry.path() << " " << path;
    ++listed;
  }
  // Without this the test would pass on a folder holding no matching node, since the loop would
  // then check nothing.
  EXPECT_LT(0, listed);
}

// The sets are folders grouped from their movies, counted as the tables
// hold them; a set of one movie is that movie unless single sets group.
TEST_F(VideoDatabaseDirectoryTest, MovieSetsAreFoldersOfTheirMovies)
{
  LoadLibrary();
  // COUNT(*) counts the films of a set, while COUNT(files.playCount) leaves out NULLs and so
  // counts the played ones. That gives Saga 3 and 1, and Single 1 and 0, the figures the listing
  // must repeat.
  const auto counts = dbtest::Sqlite3Rows(
      m_folder.Path("ZeVozora100.db"),
      "SELECT sets.idSet, strSet, COUNT(*), COUNT(files.playCount) FROM movie JOIN sets ON "
      "sets.idSet = movie.idSet JOIN files ON files.idFile = movie.idFile GROUP BY sets.idSet "
      "ORDER BY sets.idSet");
  ASSERT_EQ(
      (std::vector<std::vector<std::string>>{{"1", "Saga", "3", "1"}, {"2", "Single", "1", "0"}}),
      counts);
  for (const bool single : {true, false})
  {
    ASSERT_TRUE(
        CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPSINGLEITEMSETS, single));
    CFileItemList sets;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/sets/", sets)) << single;
    ASSERT_EQ(2, sets.Size()) << single;
    // Saga comes first in both rounds, so the setting may change what the second entry is but not
    // its place.
    const auto saga = sets.Get(0);
    EXPECT_EQ("videodb://movies/sets/1/", saga->GetPath());
    EXPECT_EQ("Saga", saga->GetLabel());
    EXPECT_TRUE(saga->m_bIsFolder);
    EXPECT_EQ("set", saga->GetVideoInfoTag()->m_type);
    EXPECT_EQ(1, saga->GetVideoInfoTag()->m_iDbId);
    EXPECT_EQ(3, saga->GetProperty("total").asInteger());
    EXPECT_EQ(1, saga->GetProperty("watched").asInteger());
    // Follows from the two counts above: 3 films less 1 watched.
    EXPECT_EQ(2, saga->GetProperty("unwatched").asInteger());
    // The set with one film is the entry the setting acts on. When single sets are grouped it is a
    // folder like Saga; otherwise the film itself, movie 4, takes its place.
    const auto lone = sets.Get(1);
    if (single)
    {
      EXPECT_EQ("videodb://movies/sets/2/", lone->GetPath());
      EXPECT_EQ("Single", lone->GetLabel());
      EXPECT_TRUE(lone->m_bIsFolder);
    }
    else
    {
      EXPECT_FALSE(lone->m_bIsFolder) << lone->GetPath();
      EXPECT_EQ(4, lone->GetVideoInfoTag()->m_iDbId);
    }
  }

  CFileItemList members;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/sets/1/", members));
  // Collected in a std::set because the order of the members does not matter here, only which
  // films belong to set 1.
  std::set<int> ids;
  for (int i = 0; i < members.Size(); ++i)
    ids.insert(members.Get(i)->GetVideoInfoTag()->m_iDbId);
  EXPECT_EQ((std::set<int>{1, 2, 3}), ids);
}

} // namespace
