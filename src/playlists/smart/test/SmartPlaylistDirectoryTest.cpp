// Smart playlists opened as folders over a filled video library, through the
// program's wiring and registration. The music library and the grouped video
// folders are not built yet: recorders stand in for their slots and keep the
// URL each query got.

#include "playlists/smart/SmartPlaylistDirectory.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/test/VideoDatabaseFixture.h"
#include "video/database/test/VideoLibraryFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// The option's JSON as python3 reads it, keys sorted.
std::string Canonical(const std::string& json)
{
  // Sorting the keys makes two texts equal when they differ just in key order or spacing, while
  // the order inside lists still counts. Invalid JSON makes python3 exit with an error, which is
  // reported as a failure.
  std::string output;
  EXPECT_EQ(
      0, testsupport::RunToolForOutput(
             {"/usr/bin/python3", "-c",
              "import json, sys; print(json.dumps(json.loads(sys.argv[1]), sort_keys=True))", json},
             output));
  return output;
}

// The base fixture supplies the database, the temp folder and the Sql helper. SetUp relies on its
// order: base first, then wiring and registration, then the library rows, and the recorders last
// so that they are what the tests reach.
class SmartPlaylistDirectoryTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    WireSmartPlaylists();
    XFILE::CSmartPlaylistDirectory::Register();
    std::string output;
    // The movies, genres and clips that the tests query come from here, so a failed load stops the
    // test and shows the tool's output.
    ASSERT_EQ(0, videodbtest::LoadLibrary(File(), output)) << output;
    // Replaces two slots and leaves the others as wired. Both recorders store the URL and add one
    // item, so a test can tell from the list that the slot was really used.
    m_smart.Update([this](SmartPlaylistServices& services) {
      services.getMusicItems = [this](const std::string& url, const SortRequest&,
                                      CFileItemList& items) {
        m_queried.push_back(url);
        items.Add(std::make_shared<CFileItem>("musicdb://songs/1.mp3", false));
        return true;
      };
      services.getVideoGroups = [this](CVideoDatabase&, const std::string& url, const SortRequest&,
                                       CFileItemList& items) {
        m_queried.push_back(url);
        // The group's path is the query's URL with "1/" appended, as a folder for one artist.
        auto group = std::make_shared<CFileItem>(url + "1/", true);
        group->SetLabel("Band");
        items.Add(group);
        return true;
      };
    });
    const std::string playlists = m_folder.Path("playlists") + "/";
    // Points the video playlists folder at the temp folder, so lookups by name see just the files
    // a test has written there.
    m_special.Update([playlists](SpecialPathServices& services) {
      services.getVideoPlaylistsLocation = [playlists] {
        return std::optional<std::string>(playlists);
      };
    });
  }

  // Puts the XML declaration in front, so tests give the root element alone, and returns the path
  // to open.
  std::string Write(const std::string& name, const std::string& xml)
  {
    return m_folder.Write("playlists/" + name,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
  }

  // A bad JSON text is reported as a failure, but the playlist is still returned and the test goes
  // on.
  static CSmartPlaylist FromJson(const std::string& json)
  {
    CSmartPlaylist playlist;
    EXPECT_TRUE(playlist.LoadFromJson(json));
    return playlist;
  }

  // Declared before m_smart so that it is destroyed after it: the recorders hold this and push
  // into the vector, so they must be gone first.
  std::vector<std::string> m_queried;
  testsupport::CScopedServices<SmartPlaylistServices> m_smart;
  // Starts from a copy of the services already in the store, so that replacing one slot keeps the
  // rest. The copy is made while the fixture is constructed, before SetUp, so these services must
  // exist by then.
  testsupport::CScopedServices<SpecialPathServices> m_special{
      SpecialPathServices(*CServiceStore<SpecialPathServices>::Get())};
};

// Runs three rules through the playlist and the same conditions as handwritten SQL, then compares
// titles row by row. This checks the filter and the sort order together.
TEST_F(SmartPlaylistDirectoryTest, MovieRulesSelectWhatTheSameSqlSelects)
{
  const std::string path = Write("dramas.xsp", R"(<smartplaylist type="movies">
  <name>Late dramas</name>
  <match>all</match>
  <rule field="genre" operator="is">Drama</rule>
  <rule field="year" operator="greaterthan">2002</rule>
  <rule field="title" operator="contains">5</rule>
  <order direction="ascending">title</order>
</smartplaylist>)");

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(path, items));
  EXPECT_TRUE(items.GetProperty("library.smartplaylist").asBoolean());
  EXPECT_EQ(items.GetLabel(), "Late dramas");
  EXPECT_EQ(items.GetContent(), "movies");
  const std::string db = items.GetProperty("path.db").asString();
  EXPECT_EQ(db.rfind("videodb://movies/titles/?xsp=", 0), 0u) << db;

  // Column c00 holds the title and c07 the year as text, hence the cast. The genre sits in a link
  // table shared by media types, so the subquery has to name 'movie' as well.
  const videodbtest::Rows expected = Sql(
      "SELECT c00 FROM movie WHERE CAST(c07 AS INTEGER) > 2002 AND c00 LIKE '%5%' AND "
      "idMovie IN (SELECT media_id FROM genre_link JOIN genre USING (genre_id) "
      "WHERE genre.name = 'Drama' AND media_type = 'movie') ORDER BY c00");
  // Without this check an empty library would let both sides agree on nothing.
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(items.Size(), static_cast<int>(expected.size()));
  for (int i = 0; i < items.Size(); ++i)
  {
    EXPECT_EQ(items[i]->GetLabel(), expected[i][0]);
    // The position is stored on the items after sorting, starting at 0, so it must equal the
    // index.
    EXPECT_EQ(items[i]->m_iprogramCount, i);
  }
}

TEST_F(SmartPlaylistDirectoryTest, RuleValuesStayValues)
{
  // A value that would end the SQL string matches nothing, and drops nothing.
  const std::string path = Write("quote.xsp", R"(<smartplaylist type="movies">
  <rule field="title" operator="is">x'; DROP TABLE movie; --</rule>
</smartplaylist>)");
  CFileItemList items;
  // A playlist that matches nothing is still a success with an empty list, not a failed folder.
  EXPECT_TRUE(XFILE::CDirectory::GetDirectory(path, items));
  EXPECT_EQ(items.Size(), 0);
  // All 200 movies are still there, so the quote in the value did not close the SQL string and
  // start a second statement.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), videodbtest::Rows{{"200"}});
}

TEST_F(SmartPlaylistDirectoryTest, TextRulesMatchTheTypedTextLiterally)
{
  // The titles come in pairs. If % and _ acted as LIKE wildcards, "100%" would also find "1000
  // Ways", and "a_b film" would also find "axb film". The second title of a pair must therefore
  // stay out of the result.
  Sql("UPDATE movie SET c00 = CASE idMovie WHEN 1 THEN '100% Love' WHEN 2 THEN '1000 Ways' "
      "WHEN 3 THEN 'a_b film' WHEN 4 THEN 'axb film' END WHERE idMovie <= 4");
  const struct
  {
    const char* op;
    const char* value;
    std::set<std::string> titles;
  } cases[] = {
      {"contains", "100%", {"100% Love"}},
      {"is", "a_b film", {"a_b film"}},
      {"startswith", "a_", {"a_b film"}},
      {"endswith", "_b film", {"a_b film"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.op) + " " + c.value);
    // The file is named after the operator, so the four cases do not overwrite one another.
    const std::string path = Write(std::string(c.op) + ".xsp",
                                   std::string("<smartplaylist type=\"movies\">\n"
                                               "  <rule field=\"title\" operator=\"") +
                                       c.op + "\">" + c.value + "</rule>\n</smartplaylist>");
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(path, items));
    // The playlists set no order, so the titles are compared as a set.
    std::set<std::string> titles;
    for (int i = 0; i < items.Size(); ++i)
      titles.insert(items[i]->GetLabel());
    EXPECT_EQ(titles, c.titles);
  }
}

TEST_F(SmartPlaylistDirectoryTest, LibraryUrlsCarryThePlaylist)
{
  // The blank, & and ? would split or cut the URL if they were not encoded, so this value shows
  // that a rule survives the trip through the xsp option.
  const std::string songRule = R"({"field":"title","operator":"contains","value":["a b&c?d"]})";
  const std::string clipRule = R"({"field":"title","operator":"contains","value":["1"]})";
  const std::string ClipsByArtist =
      R"({"type":"musicvideos","group":{"type":"artists"},"rules":{"and":[)" + clipRule + "]}}";
  struct Case
  {
    const char* name;
    std::string json;
    std::string queried; // "" when nothing reaches a recorder
    std::string option; // the option's playlist as JSON, "" for none
    std::string pathDb; // prefix
    std::string content;
  };
  // The songs case drops the name from the option, and without rules no option is added at all.
  // Group "none" and a mixed group both list plain movie titles and do not reach the recorder for
  // groups. "artists" comes back as "actors", with mixed written out as false.
  const Case cases[] = {
      {"songs", R"({"type":"songs","name":"S","rules":{"and":[)" + songRule + "]}}",
       "musicdb://songs/?xsp=", R"({"type":"songs","rules":{"and":[)" + songRule + "]}}",
       "musicdb://songs/?xsp=", "songs"},
      {"empty songs", R"({"type":"songs"})", "musicdb://songs/", "", "musicdb://songs/", "songs"},
      {"episodes",
       R"({"type":"episodes","rules":{"and":[{"field":"title","operator":"is","value":["Nope"]}]}})",
       "", "", "videodb://tvshows/titles/-1/-1/-1/-1/?xsp=", "episodes"},
      {"group none",
       R"({"type":"movies","group":{"type":"none"},"rules":{"and":[{"field":"title","operator":"is","value":["Nope"]}]}})",
       "", "", "videodb://movies/titles/?xsp=", "movies"},
      {"group mixed",
       R"({"type":"movies","group":{"type":"genres","mixed":true},"rules":{"and":[{"field":"title","operator":"is","value":["Nope"]}]}})",
       "", "", "videodb://movies/titles/?xsp=", "movies"},
      {"clips by artist", ClipsByArtist, "videodb://musicvideos/artists/?xsp=",
       R"({"type":"musicvideos","group":{"type":"actors","mixed":false},"rules":{"and":[)" +
           clipRule + "]}}",
       "videodb://musicvideos/artists/?xsp=", "actors"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The recorder's list lives in the fixture, so URLs of the previous case have to go before the
    // count is checked.
    m_queried.clear();
    CFileItemList items;
    XFILE::CSmartPlaylistDirectory::GetDirectory(FromJson(c.json), items);
    // rfind from position 0 finds the text only at the start, so a result of 0 means path.db
    // begins with the expected prefix.
    EXPECT_EQ(items.GetProperty("path.db").asString().rfind(c.pathDb, 0), 0u)
        << items.GetProperty("path.db").asString();
    EXPECT_EQ(items.GetContent(), c.content);
    if (c.queried.empty())
    {
      EXPECT_TRUE(m_queried.empty());
      continue;
    }
    ASSERT_EQ(m_queried.size(), 1u);
    const std::string& url = m_queried[0];
    EXPECT_EQ(url.rfind(c.queried, 0), 0u) << url;
    // GetOption returns the option decoded, so the JSON can be compared with the table, while the
    // raw URL is checked separately for braces.
    const std::string option = CURL(url).GetOption("xsp");
    if (c.option.empty())
      EXPECT_EQ(option, "");
    else
    {
      // Percent-encoded in the URL, never raw in its path.
      EXPECT_EQ(url.find('{'), std::string::npos) << url;
      EXPECT_EQ(Canonical(option), Canonical(c.option));
    }
  }

  // Grouped by artists: reported as actors.
  CFileItemList clips;
  ASSERT_TRUE(XFILE::CSmartPlaylistDirectory::GetDirectory(FromJson(ClipsByArtist), clips));
  EXPECT_EQ(clips.GetProperty("group.by").asString(), "actors");
  EXPECT_FALSE(clips.GetProperty("group.mixed").asBoolean());
}

TEST_F(SmartPlaylistDirectoryTest, MixedListsSongsThenMusicVideos)
{
  CFileItemList items;
  ASSERT_TRUE(XFILE::CSmartPlaylistDirectory::GetDirectory(
      FromJson(
          R"({"type":"mixed","rules":{"and":[{"field":"title","operator":"contains","value":["1"]}]}})"),
      items));
  // Just the songs half reaches a recorder. The music videos come from the filled database, which
  // is why their number can be checked with SQL.
  ASSERT_EQ(m_queried.size(), 1u);
  EXPECT_EQ(m_queried[0].rfind("musicdb://songs/?xsp=", 0), 0u) << m_queried[0];
  const videodbtest::Rows clips = Sql("SELECT COUNT(*) FROM musicvideo WHERE c00 LIKE '%1%'");
  ASSERT_GT(items.Size(), 1);
  EXPECT_EQ(items[0]->GetPath(), "musicdb://songs/1.mp3");
  // One item is the recorder's song and the rest must be the clips. With 5 matching clips the list
  // would hold 6 items. The check for more than one item above makes sure that at least one clip
  // is there.
  EXPECT_EQ(std::to_string(items.Size() - 1), clips[0][0]);
  // The numbering runs on across both halves and does not start again at the first clip.
  for (int i = 0; i < items.Size(); ++i)
    EXPECT_EQ(items[i]->m_iprogramCount, i);
  EXPECT_EQ(items.GetProperty("path.db").asString().rfind("videodb://musicvideos/titles/", 0), 0u);
}

TEST_F(SmartPlaylistDirectoryTest, PlaylistsAreFoundByNameThenByFileName)
{
  // The two files compete for "Party": the first by its stored name, in lower case, the second by
  // its file name.
  Write("a.xsp", R"(<smartplaylist type="movies"><name>party</name></smartplaylist>)");
  Write("Party.xsp", R"(<smartplaylist type="movies"><name>Other</name></smartplaylist>)");
  const auto services = GetServices<SmartPlaylistServices>();
  EXPECT_EQ(services->getPlaylistByName("Party", "movies"), "special://videoplaylists/a.xsp");
  EXPECT_EQ(services->getPlaylistByName("Party.xsp", "movies"),
            "special://videoplaylists/Party.xsp");
  EXPECT_EQ(services->getPlaylistByName("party.XSP", "movies"), "");
  EXPECT_EQ(services->getPlaylistByName("Nobody", "episodes"), "");
}

TEST_F(SmartPlaylistDirectoryTest, PlaylistsNamingThemselvesAreRefused)
{
  // The capture has to exist before the folder is opened, since the warning is logged during that
  // call.
  testsupport::CLogCapture log;
  // The playlist rule names the playlist it stands in, so following it would never end. The second
  // rule is an ordinary one next to it.
  const std::string path = Write("loop.xsp", R"(<smartplaylist type="movies">
  <name>Loop</name>
  <match>one</match>
  <rule field="playlist" operator="is">Loop</rule>
  <rule field="title" operator="is">Title 1000</rule>
</smartplaylist>)");
  CFileItemList items;
  // The cycle does not fail the listing. It shows up as a warning in the log.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(path, items));
  EXPECT_TRUE(log.Has("WARNING"));
  EXPECT_TRUE(log.Has("(a cycle)"));
}

TEST_F(SmartPlaylistDirectoryTest, LibraryFilterNodesListAsSmartPlaylists)
{
  TiXmlDocument doc;
  // The node's rules have the same form as in an .xsp file, but its content element takes the
  // place of the type attribute. The document owns the element passed on below, so it must stay
  // alive during the call.
  doc.Parse(R"(<node type="filter"><content>movies</content>
      <rule field="title" operator="is">Title 1037</rule></node>)");
  CFileItemList items;
  ASSERT_TRUE(
      GetServices<LibraryServices>()->listFilterNode(*doc.RootElement(), "movies", "Mine", items));
  ASSERT_EQ(items.Size(), 1);
  EXPECT_EQ(items[0]->GetLabel(), "Title 1037");
  // The label passed in names the list, as the node has no name of its own.
  EXPECT_EQ(items.GetLabel(), "Mine");
  EXPECT_EQ(items.GetProperty("path.db").asString().rfind("videodb://movies/titles/?xsp=", 0), 0u);
}

TEST_F(SmartPlaylistDirectoryTest, RemoveDeletesThePlaylistFile)
{
  // An element without rules is enough, because removing works on the file and not on what the
  // playlist selects.
  const std::string path = Write("gone.xsp", R"(<smartplaylist type="movies"/>)");
  XFILE::CSmartPlaylistDirectory directory;
  // Checked while the file still exists, before Remove takes it away.
  EXPECT_TRUE(directory.ContainsFiles(CURL(path)));
  EXPECT_TRUE(directory.Remove(CURL(path)));
  EXPECT_FALSE(XFILE::CFile::Exists(path));
}

} // namespace
