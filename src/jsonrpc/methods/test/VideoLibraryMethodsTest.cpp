// The VideoLibrary methods answered through the program's wiring and an
// in-process transport, over a library the video database's writers stored
// in the profile; the sqlite3 tool is the oracle for what a query lists and
// an edit wrote, and every reply is held to its method's "returns" by
// jsonschema.

#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "application/ServiceWiring.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/methods/test/MethodsTestSupport.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ToolRunner.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using JSONRPC::VideoLibraryMethods;

using jsonrpcmethodstest::Compact;
using jsonrpcmethodstest::Json;

// Drives the VideoLibrary methods against a database that the fixture seeds for each test with
// seven movies, one show of two seasons and two music videos. A test builds a JSON request, sends
// it with Call, and compares the answer with fixed labels or with what Sql reads straight from the
// same database file. Call also keeps each reply, so that a test can hand the whole run to the
// schema check after its last request. Ids come from the database at seeding time and are looked
// up by title or by query. Expected counts and orders follow from the seed rows, so a change to
// the seed changes the expectations.
std::vector<std::string> Labels(const CVariant& array)
{
  std::vector<std::string> out;
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    out.push_back((*it)["label"].asString());
  return out;
}

// One seeded movie. The strings are never null: an empty set or tag stands for none, because SetUp
// looks at the first character before it stores either.
struct MovieSpec
{
  const char* title;
  int year;
  const char* genre;
  const char* actor;
  const char* set;
  const char* tag;
};

// Titles out of id order, one with an article, two with a quote and a
// percent sign; two sets of two.
const std::vector<MovieSpec> Movies = {
    {"The Apple", 1999, "Drama", "Ann", "Saga", "kept"},
    {"Alpha", 2004, "Comedy", "Bob", "", ""},
    {"O'b% Late", 2005, "Drama", "Ann", "", "kept"},
    {"O'b% Early", 1990, "Drama", "Cid", "", ""},
    {"Mango", 2010, "Comedy", "Bob", "Saga", ""},
    {"Kilo", 2001, "Horror", "Ann", "Pair", ""},
    {"Bravo", 2001, "Drama", "Cid", "Pair", ""},
};

// Every test gets its own SetUp and TearDown, so an edit or removal made through the transport is
// undone by seeding again, not by the test itself.
class VideoLibraryMethodsTest : public settingstest::SpecialRootsTest
{
protected:
  // Settings come before the services and databases, and the request core before the seeding. The
  // ASSERTs end the set-up at the first failure, since the tests look up ids that the later steps
  // store.
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    // The settings definitions are linked from the data folder into the test's root, where the
    // settings load on the next step looks for them.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 Path("vrin/system/settings"));
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);
    // Initialize leaves an already built description alone, so Clear comes first to have it built
    // anew with this test's services.
    JSONRPC::CRpcCore::Clear();
    JSONRPC::CRpcCore::Initialize();

    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    for (const MovieSpec& spec : Movies)
    {
      CVideoInfoTag tag;
      // Write creates an empty file and returns its full path, the same text as Path gives for
      // that name. Later lookups such as Path("films/Kilo.mkv") depend on the two being equal.
      const std::string file = Write(std::string("films/") + spec.title + ".mkv", "");
      tag.m_strFileNameAndPath = file;
      tag.m_strTitle = spec.title;
      tag.m_iYear = spec.year;
      tag.m_genre = {spec.genre};
      // The same director for each movie makes the director filter list the full seven, while the
      // studio is built from the genre, so "Studio Horror" matches Kilo alone.
      tag.m_director = {"Dee"};
      tag.m_studio = {"Studio " + std::string(spec.genre)};
      // One cast entry per movie: the actor filter for Ann must therefore find The Apple, O'b%
      // Late and Kilo, and nobody else.
      tag.EditCastEntries() = {{spec.actor, "Lead", 0, {}, ""}};
      if (*spec.set)
        tag.m_strSet = spec.set;
      if (*spec.tag)
        tag.EditTags() = {spec.tag};
      // The poster path carries the title, as in "/art/Kilo.jpg", so a test can tell whose art it
      // reads. The fanart is the same for each movie and serves as the piece that edits must leave
      // alone.
      const int id = db.SetDetailsForMovie(
          file, tag,
          {{"poster", "/art/" + std::string(spec.title) + ".jpg"}, {"fanart", "/f.jpg"}});
      // Ids are kept by title and not assumed to follow the order of the seed rows.
      ASSERT_GT(id, 0) << spec.title;
      m_movies[spec.title] = id;
    }
    // Alpha is the one movie with a resume point, 60 seconds into 600. The query test reads the 60
    // back from the listing.
    CBookmark resume;
    resume.timeInSeconds = 60;
    resume.totalTimeInSeconds = 600;
    db.AddBookMarkToFile(Path("films/Alpha.mkv"), resume, CBookmark::RESUME);

    CVideoInfoTag show;
    show.m_strTitle = "Show";
    show.m_genre = {"Drama"};
    show.EditTags() = {"series"};
    const std::string showPath = Path("tv/Show/");
    fs::create_directories(showPath);
    // The show is stored with the pair of its own folder and the folder above it. Its id is needed
    // below, because each episode is attached to it.
    m_show = db.SetDetailsForTvShow({{showPath, Path("tv/")}}, show, {}, {});
    ASSERT_GT(m_show, 0);
    // Two seasons of three episodes give six, titled "Ep 1-1" to "Ep 2-3". The counts of 6, 5 and
    // 0 in the tests start from here.
    for (int season = 1; season <= 2; ++season)
      for (int e = 1; e <= 3; ++e)
      {
        CVideoInfoTag episode;
        const std::string file = Write(
            "tv/Show/s" + std::to_string(season) + "e" + std::to_string(e) + ".mkv", "");
        episode.m_strFileNameAndPath = file;
        episode.m_strTitle = "Ep " + std::to_string(season) + "-" + std::to_string(e);
        episode.SetSeason(season);
        episode.SetEpisode(e);
        const int id = db.SetDetailsForEpisode(file, episode, {}, m_show);
        ASSERT_GT(id, 0);
        m_episodes[episode.m_strTitle] = id;
      }
    // Both clips share an artist, so the artist filter has to return the two of them.
    for (const char* title : {"Clip A", "Clip B"})
    {
      CVideoInfoTag video;
      const std::string file = Write(std::string("mv/") + title + ".mkv", "");
      video.m_strFileNameAndPath = file;
      video.m_strTitle = title;
      video.EditArtist() = {"Singer"};
      video.m_genre = {"Pop"};
      ASSERT_GT(db.SetDetailsForMusicVideo(file, video, {}), 0);
    }
    db.Close();
  }

  // Takes things down in the reverse of the set-up order: the description first, then the
  // databases, the settings and at last the folders they were stored in.
  void TearDown() override
  {
    JSONRPC::CRpcCore::Clear();
    CDatabaseManager::GetInstance().Deinitialize();
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }

  // The name has to match the file the program creates. The sqlite3 tool opens an empty database
  // when given a name that does not exist, so a mismatch would show up as absent tables and not as
  // a missing file.
  std::string Database() const { return Path("master/Database/ZeVozora100.db"); }
  // Reads or changes the library from a separate process, past the code under test. The tool
  // prints columns joined by "|" and one row per line, so two columns come back as "300.0|0.0" and
  // a query without rows as an empty string.
  std::string Sql(const std::string& statement) const
  {
    std::string out;
    // The timeout lets the tool wait up to five seconds for a lock held by the program's own
    // connection before it gives up.
    testsupport::RunToolForOutput(
        {"sqlite3", "-batch", "-cmd", ".timeout 5000", Database(), statement}, out, true);
    // The trailing line end is cut so that a single value can be compared as it stands, "7" and
    // not "7" with a newline.
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }

  // The parameters are spliced into the request as they are, so they must already be JSON text.
  // The reply is recorded before it is parsed, and errors are recorded like results.
  CVariant Call(const std::string& method, const std::string& params)
  {
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                                R"(","params":)" + params + "}";
    const std::string reply = m_transport.Handle(request);
    m_replies.push_back({method, reply});
    return Json(reply);
  }

  // A reply without an error reads as 0, which no expected code equals.
  static int ErrorCode(const CVariant& reply)
  {
    return static_cast<int>(reply["error"]["code"].asInteger());
  }

  // Checks what Call has gathered so far, so it belongs after the last request of a test that
  // wants its replies checked.
  void ExpectRepliesFitTheirSchemas()
  {
    jsonrpcmethodstest::ExpectRepliesFitTheirSchemas(m_transport, m_replies, Path("run.json"));
  }

  // The id as text, ready to be spliced into a request. An unknown title throws from at() and
  // fails the test where it is misspelt, instead of sending a wrong id.
  std::string Movie(const std::string& title) const { return std::to_string(m_movies.at(title)); }

  std::map<std::string, int> m_movies;
  std::map<std::string, int> m_episodes;
  // Stays -1 until the show has been stored, which is no id SetUp would accept.
  int m_show = -1;
  JSONRPC::CLocalTransport m_transport;
  jsonrpcmethodstest::Replies m_replies;
};

} // namespace

// The read methods' filters, sorts and pages, each against what sqlite3
// finds in the library's views.
TEST_F(VideoLibraryMethodsTest, QueriesListWhatTheFiltersName)
{
  // Filters by genreid and setid need the numbers the database handed out, so these are looked up
  // by name.
  const std::string drama = Sql("SELECT genre_id FROM genre WHERE name='Drama'");
  const std::string pair = Sql("SELECT idSet FROM sets WHERE strSet='Pair'");
  // A bare member without braces, so that a case can use it alone or after a filter. Cases that
  // compare several labels mostly carry a sort, since the comparison is by order.
  const std::string byTitle = R"("sort":{"method":"title"})";
  const struct
  {
    const char* method;
    // A zero year is no filter: {"year":0} lists the seven movies although none has that year, and
    // the show is listed the same way.
    std::string params;
    const char* key;
    // Left empty when the names do not matter or there are none, and then not compared. The title
    // order keeps "The Apple" last, after the O'b% titles, so the article counts in the sort.
    std::vector<std::string> labels;
    // The number of matches before the limits cut the page. With "start":0 and "end":2 two labels
    // come back, and the total is still 7.
    int total;
  } cases[] = {
      {"VideoLibrary.GetMovies",
       "{" + byTitle + "}",
       "movies",
       {"Alpha", "Bravo", "Kilo", "Mango", "O'b% Early", "O'b% Late", "The Apple"},
       7},
      {"VideoLibrary.GetMovies",
       R"({"sort":{"method":"year","order":"descending"},"limits":{"start":0,"end":2}})",
       "movies",
       {"Mango", "O'b% Late"},
       7},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"genreid":)" + drama + "}," + byTitle + "}",
       "movies",
       {"Bravo", "O'b% Early", "O'b% Late", "The Apple"},
       4},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"genre":"Comedy"},)" + byTitle + "}",
       "movies",
       {"Alpha", "Mango"},
       2},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"year":2001},)" + byTitle + "}",
       "movies",
       {"Bravo", "Kilo"},
       2},
      {"VideoLibrary.GetMovies", R"({"filter":{"year":0}})", "movies", {}, 7},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"actor":"Ann"},)" + byTitle + "}",
       "movies",
       {"Kilo", "O'b% Late", "The Apple"},
       3},
      {"VideoLibrary.GetMovies", R"({"filter":{"director":"Dee"}})", "movies", {}, 7},
      {"VideoLibrary.GetMovies", R"({"filter":{"studio":"Studio Horror"}})", "movies", {"Kilo"}, 1},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"setid":)" + pair + "}," + byTitle + "}",
       "movies",
       {"Bravo", "Kilo"},
       2},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"set":"Saga"},)" + byTitle + "}",
       "movies",
       {"Mango", "The Apple"},
       2},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"tag":"kept"},)" + byTitle + "}",
       "movies",
       {"O'b% Late", "The Apple"},
       2},
      // The client's text reaches SQL quoted: the quote and the percent
      // sign match themselves.
      {"VideoLibrary.GetMovies",
       R"({"filter":{"and":[{"field":"title","operator":"contains","value":"o'b%"},)"
       R"({"field":"year","operator":"greaterthan","value":"2000"}]}})",
       "movies",
       {"O'b% Late"},
       1},
      {"VideoLibrary.GetMovies",
       R"({"filter":{"field":"title","operator":"is","value":"'; DROP TABLE movie; --"}})",
       "movies",
       {},
       0},
      {"VideoLibrary.GetMovieSets", R"({"sort":{"method":"label"}})", "sets", {"Pair", "Saga"}, 2},
      {"VideoLibrary.GetTVShows", R"({"filter":{"genre":"Drama"}})", "tvshows", {"Show"}, 1},
      {"VideoLibrary.GetTVShows", R"({"filter":{"year":0}})", "tvshows", {"Show"}, 1},
      {"VideoLibrary.GetSeasons",
       R"({"tvshowid":)" + std::to_string(m_show) + "}",
       "seasons",
       {},
       2},
      {"VideoLibrary.GetEpisodes",
       R"({"tvshowid":)" + std::to_string(m_show) + R"(,"season":2})",
       "episodes",
       {"2x01. Ep 2-1", "2x02. Ep 2-2", "2x03. Ep 2-3"},
       3},
      {"VideoLibrary.GetEpisodes", R"({"limits":{"start":0,"end":2}})", "episodes", {}, 6},
      {"VideoLibrary.GetMusicVideos",
       R"({"filter":{"artist":"Singer"},)" + byTitle + "}",
       "musicvideos",
       {"Clip A", "Clip B"},
       2},
      {"VideoLibrary.GetRecentlyAddedEpisodes", R"({"limits":{"end":1}})", "episodes", {}, 6},
      {"VideoLibrary.GetGenres",
       R"({"type":"tvshow","sort":{"method":"label"}})",
       "genres",
       {"Drama"},
       1},
      {"VideoLibrary.GetGenres",
       R"({"type":"movie","properties":["title"],"sort":{"method":"label"}})",
       "genres",
       {"Comedy", "Drama", "Horror"},
       3},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    const CVariant reply = Call(c.method, c.params);
    // A reply with an error has no list to read, so the test stops here and prints it.
    ASSERT_TRUE(reply.isMember("result")) << Compact(reply);
    if (!c.labels.empty())
    {
      EXPECT_EQ(c.labels, Labels(reply["result"][c.key])) << Compact(reply);
    }
    EXPECT_EQ(c.total, reply["result"]["limits"]["total"].asInteger()) << Compact(reply);
  }
  // One of the filters above carried a DROP TABLE statement as its value. The seven rows are still
  // there, so the text was compared with titles and not executed.
  EXPECT_EQ("7", Sql("SELECT count(*) FROM movie"));

  // The ids answered are the view's, with the properties asked for.
  const CVariant all = Call(
      "VideoLibrary.GetMovies",
      R"({"properties":["title","year","file","genre","art","cast","tag","resume"],)" + byTitle +
          "}");
  // Rows are compared as a set of "id|title" texts, the shape the query below builds with ||, so
  // the order of either side is of no matter.
  std::set<std::string> ids;
  for (auto it = all["result"]["movies"].arrayBegin(); it != all["result"]["movies"].arrayEnd();
       ++it)
    ids.insert(std::to_string((*it)["movieid"].asInteger()) + "|" + (*it)["title"].asString());
  std::set<std::string> rows;
  for (const std::string& line :
       TextUtils::Split(Sql("SELECT idMovie || '|' || c00 FROM movie_view"), "\n"))
    rows.insert(line);
  EXPECT_EQ(rows, ids);
  // The call sorted by title, which puts Alpha first. It is the movie with actor Bob and the
  // resume point.
  const CVariant& alpha = all["result"]["movies"][0u];
  EXPECT_EQ("Bob", alpha["cast"][0u]["name"].asString()) << Compact(alpha);
  EXPECT_EQ(60, alpha["resume"]["position"].asInteger()) << Compact(alpha);
  EXPECT_FALSE(alpha["art"]["poster"].asString().empty()) << Compact(alpha);

  // The newest first, as many as configured.
  CAdvancedSettings::GetInstance().videoLibraryRecentlyAddedItems = 3;
  // No limits are sent, so the configured 3 decides the length. Mango, Kilo and Bravo were the
  // last three stored, and newest first turns them round.
  const CVariant recent = Call("VideoLibrary.GetRecentlyAddedMovies", "{}");
  EXPECT_EQ((std::vector<std::string>{"Bravo", "Kilo", "Mango"}),
            Labels(recent["result"]["movies"]))
      << Compact(recent);

  ExpectRepliesFitTheirSchemas();
}

// Details of one item, and the requests that name none.
TEST_F(VideoLibraryMethodsTest, DetailsOfOneItem)
{
  // The set's name is a property that has to be asked for; the label comes without asking.
  const CVariant movie = Call("VideoLibrary.GetMovieDetails",
                              R"({"movieid":)" + Movie("Kilo") +
                                  R"(,"properties":["set","year"]})");
  EXPECT_EQ("Kilo", movie["result"]["moviedetails"]["label"].asString()) << Compact(movie);
  EXPECT_EQ("Pair", movie["result"]["moviedetails"]["set"].asString()) << Compact(movie);

  const std::string pair = Sql("SELECT idSet FROM sets WHERE strSet='Pair'");
  // The nested "movies" object carries its own properties and sort for the members of the set.
  // Kilo was stored before Bravo, so the expected order shows that the inner sort was applied.
  const CVariant set = Call("VideoLibrary.GetMovieSetDetails",
                            R"({"setid":)" + pair +
                                R"(,"movies":{"properties":["year"],"sort":{"method":"title"}}})");
  EXPECT_EQ("Pair", set["result"]["setdetails"]["label"].asString()) << Compact(set);
  EXPECT_EQ((std::vector<std::string>{"Bravo", "Kilo"}),
            Labels(set["result"]["setdetails"]["movies"]))
      << Compact(set);

  const int episode = m_episodes.at("Ep 2-3");
  // This reply is looked at in the last check of the test, where its file has to be the third
  // episode of season 2.
  const CVariant details = Call("VideoLibrary.GetEpisodeDetails", R"({"episodeid":)" +
                                                                      std::to_string(episode) +
                                                                      R"(,"properties":["file"]})");
  // With a single show in the library, the season number alone picks the row.
  const std::string season = Sql("SELECT idSeason FROM seasons WHERE season=2");
  const CVariant seasonDetails = Call("VideoLibrary.GetSeasonDetails",
                                      R"({"seasonid":)" + season + "}");
  EXPECT_EQ(2, seasonDetails["result"]["seasondetails"]["season"].asInteger())
      << Compact(seasonDetails);
  const CVariant show = Call("VideoLibrary.GetTVShowDetails", R"({"tvshowid":)" +
                                                                  std::to_string(m_show) +
                                                                  R"(,"properties":["episode"]})");
  // The show's episode count is over both seasons, 2 times 3.
  EXPECT_EQ(6, show["result"]["tvshowdetails"]["episode"].asInteger()) << Compact(show);

  // A library file completes with its library tag; any other path still
  // gets a label.
  auto bravo = std::make_shared<CFileItem>();
  EXPECT_TRUE(VideoLibraryMethods::CompleteItemFromLibrary(Path("films/Bravo.mkv"), bravo));
  EXPECT_EQ(2001, bravo->GetVideoInfoTag()->m_iYear);
  EXPECT_EQ("Bravo", bravo->GetLabel());
  auto stranger = std::make_shared<CFileItem>();
  // False means that the library does not know the path. The item is filled with a label even so,
  // and a caller can still show it.
  EXPECT_FALSE(VideoLibraryMethods::CompleteItemFromLibrary(Path("films/none.mkv"), stranger));
  EXPECT_FALSE(stranger->GetLabel().empty());
  // Player.Open and Playlist.Add gather the items the ids name.
  CFileItemList gathered;
  // Takes the parameter object itself and not a whole request, and adds the movie found to the
  // list.
  EXPECT_TRUE(VideoLibraryMethods::CollectParameterVideos(
      Json(R"({"movieid":)" + Movie("Kilo") + "}"), gathered));
  // The size is asserted first because the next line reads item 0.
  ASSERT_EQ(1, gathered.Size());
  EXPECT_EQ(Path("films/Kilo.mkv"), gathered.Get(0)->GetVideoInfoTag()->m_strFileNameAndPath);
  EXPECT_FALSE(VideoLibraryMethods::CollectParameterVideos(Json(R"({"movieid":9999})"), gathered));

  // Each request here must be refused with -32602, invalid params. The id 9999 lies far above what
  // the small seed hands out, and "sideways" is no value the sort order allows.
  const struct
  {
    const char* method;
    std::string params;
  } unknown[] = {
      {"VideoLibrary.GetMovieDetails", R"({"movieid":9999})"},
      {"VideoLibrary.GetMovieSetDetails", R"({"setid":9999})"},
      {"VideoLibrary.GetTVShowDetails", R"({"tvshowid":9999})"},
      {"VideoLibrary.GetSeasonDetails", R"({"seasonid":9999})"},
      {"VideoLibrary.GetEpisodeDetails", R"({"episodeid":9999})"},
      {"VideoLibrary.GetMusicVideoDetails", R"({"musicvideoid":9999})"},
      // A season, a genre or an actor needs a show.
      {"VideoLibrary.GetEpisodes", R"({"season":2})"},
      {"VideoLibrary.GetEpisodes", R"({"filter":{"genre":"Drama"}})"},
      {"VideoLibrary.GetMovies", R"({"sort":{"method":"title","order":"sideways"}})"},
      {"VideoLibrary.SetMovieDetails", R"({"movieid":9999,"title":"x"})"},
      {"VideoLibrary.SetEpisodeDetails", R"({"episodeid":9999,"title":"x"})"},
      {"VideoLibrary.RefreshMovie", R"({"movieid":9999})"},
  };
  for (const auto& c : unknown)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    EXPECT_EQ(-32602, ErrorCode(Call(c.method, c.params)));
  }
  // The refused requests above were recorded as well, so their error replies are part of this
  // check.
  ExpectRepliesFitTheirSchemas();
  EXPECT_EQ(Path("tv/Show/s2e3.mkv"), details["result"]["episodedetails"]["file"].asString())
      << Compact(details);
}

// An edit changes what the client gave and nothing else.
TEST_F(VideoLibraryMethodsTest, EditsWriteOnlyWhatIsGiven)
{
  const std::string id = Movie("Kilo");
  // The whole row, so that a column changed by accident shows up and not just the one edited.
  const std::string row = "SELECT * FROM movie WHERE idMovie = " + id;
  const std::string before = Sql(row);
  const std::string genres = "SELECT count(*) FROM genre_link WHERE media_type='movie' AND "
                             "media_id = " +
                             id;
  // Gives an empty string when the movie has no art of that type, which is how the checks below
  // see a removal.
  const auto art = [&](const char* type) {
    return Sql("SELECT url FROM art WHERE media_type='movie' AND media_id=" + id + " AND type='" +
               type + "'");
  };
  // The fields follow the movieid inside the same object, so each text passed here starts with its
  // own comma.
  const auto call = [&](const std::string& fields) {
    const CVariant reply = Call("VideoLibrary.SetMovieDetails",
                                R"({"movieid":)" + id + fields + "}");
    EXPECT_EQ("OK", reply["result"].asString()) << fields << ": " << Compact(reply);
  };

  call(R"(,"title":"Kilo Two")");
  const std::string after = Sql(row);
  EXPECT_EQ("Kilo Two", Sql("SELECT c00 FROM movie WHERE idMovie = " + id));
  // Splitting at "|" gives one entry per column as long as no stored value holds that character,
  // which is true of the seed.
  std::vector<std::string> a = TextUtils::Split(before, "|");
  std::vector<std::string> b = TextUtils::Split(after, "|");
  // The loop below indexes both lists by the size of the first, so unequal lengths must stop the
  // test.
  ASSERT_EQ(a.size(), b.size());
  // Exactly one column may differ, the title in c00. A second one would mean that the edit rewrote
  // something the client did not send.
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i)
    differing += a[i] != b[i];
  EXPECT_EQ(1, differing) << before << "\n" << after;

  // Null stands for "not given": Kilo keeps its one genre link. An empty list is a value, and the
  // next edit removes the link with it.
  call(R"(,"genre":null)");
  EXPECT_EQ("1", Sql(genres));
  call(R"(,"genre":[])");
  EXPECT_EQ("0", Sql(genres));

  // Art is merged by type. Adding a banner leaves the poster from the seed in place.
  call(R"(,"art":{"banner":"/b.png"})");
  EXPECT_EQ("/art/Kilo.jpg", art("poster"));
  call(R"(,"art":{"poster":null,"banner":"image://%2fb%2fbanner.png/"},"thumbnail":"  /t.jpg "})");
  EXPECT_EQ("", art("poster"));
  EXPECT_EQ("/b/banner.png", art("banner"));
  EXPECT_EQ("/t.jpg", art("thumb"));
  EXPECT_EQ("/f.jpg", art("fanart"));

  // Play counts and bookmarks hang on the file and not on the movie. The parentheses let this text
  // stand as a value in the queries below.
  const std::string file = "(SELECT idFile FROM movie WHERE idMovie = " + id + ")";
  call(R"(,"playcount":2,"lastplayed":"2026-01-02 03:04:05")");
  EXPECT_EQ("2|2026-01-02 03:04:05",
            Sql("SELECT playCount, lastPlayed FROM files WHERE idFile = " + file));
  // A zero count and an empty date clear the columns. The tool prints nothing for an empty column,
  // so the expected "|" also shows that no 0 was stored.
  call(R"(,"playcount":0,"lastplayed":"")");
  EXPECT_EQ("|", Sql("SELECT playCount, lastPlayed FROM files WHERE idFile = " + file));

  // Positions are numbers: their fractions stay, stored and read back, and
  // only 0 clears.
  struct Resume
  {
    const char* given;
    double position;
    const char* stored;
  };
  // A position without a total is stored with a total of 0. The 0.5 would turn into 0, and so
  // clear the point, if it were cut to a whole number on the way.
  const Resume resumes[] = {
      {R"({"position":300})", 300.0, "300.0|0.0"},
      {R"({"position":7.5,"total":60})", 7.5, "7.5|60.0"},
      {R"({"position":0.5,"total":60})", 0.5, "0.5|60.0"},
  };
  for (const Resume& r : resumes)
  {
    SCOPED_TRACE(r.given);
    call(std::string(R"(,"resume":)") + r.given);
    // One line is expected each time, so a new position replaces the one from the round before
    // instead of adding a row.
    EXPECT_EQ(r.stored, Sql("SELECT timeInSeconds, totalTimeInSeconds FROM bookmark WHERE type=1 "
                            "AND idFile = " +
                            file));
    const CVariant details = Call("VideoLibrary.GetMovieDetails",
                                  R"({"movieid":)" + id + R"(,"properties":["resume"]})");
    // Exact comparison of doubles holds here because 300, 7.5 and 0.5 have exact binary forms.
    EXPECT_EQ(r.position, details["result"]["moviedetails"]["resume"]["position"].asDouble())
        << Compact(details);
    // The list is read as well as the details, so that the fraction is shown to survive in both
    // answers.
    const CVariant listed = Call("VideoLibrary.GetMovies", R"({"properties":["resume"]})");
    const CVariant& movies = listed["result"]["movies"];
    // Starts at a value no case expects, so a list without this movie fails the comparison below.
    double listedPosition = -1.0;
    for (unsigned i = 0; i < movies.size(); ++i)
      if (std::to_string(movies[i]["movieid"].asInteger()) == id)
        listedPosition = movies[i]["resume"]["position"].asDouble();
    EXPECT_EQ(r.position, listedPosition) << Compact(listed);
  }
  call(R"(,"resume":{"position":0})");
  // The query is not narrowed by type, so a position of 0 has to leave the file with no bookmark
  // row at all.
  EXPECT_EQ("0", Sql("SELECT count(*) FROM bookmark WHERE idFile = " + file));

  // The shows keep their tags when none are given; the other kinds edit
  // once each.
  const std::string show = std::to_string(m_show);
  const CVariant showReply = Call("VideoLibrary.SetTVShowDetails",
                                  R"({"tvshowid":)" + show + R"(,"title":"Shown"})");
  EXPECT_EQ("OK", showReply["result"].asString()) << Compact(showReply);
  EXPECT_EQ("Shown", Sql("SELECT c00 FROM tvshow WHERE idShow = " + show));
  // The edit above named the title alone, and the tag from the seed must still be linked.
  EXPECT_EQ("series", Sql("SELECT t.name FROM tag t JOIN tag_link l ON t.tag_id = l.tag_id "
                          "WHERE l.media_type = 'tvshow' AND l.media_id = " +
                          show));
  const std::string episode = std::to_string(m_episodes.at("Ep 1-1"));
  const std::string season = Sql("SELECT idSeason FROM seasons WHERE season=1");
  const std::string set = Sql("SELECT idSet FROM sets WHERE strSet='Saga'");
  const std::string clip = Sql("SELECT idMVideo FROM musicvideo WHERE c00='Clip A'");
  // Each row pairs an edit with the query that reads its effect. The season's art query does not
  // name a type, so it expects the poster just written to be the season's sole art.
  const struct
  {
    const char* method;
    std::string params;
    std::string check;
    const char* stored;
  } edits[] = {
      {"VideoLibrary.SetEpisodeDetails", R"({"episodeid":)" + episode + R"(,"title":"Pilot"})",
       "SELECT c00 FROM episode WHERE idEpisode = " + episode, "Pilot"},
      {"VideoLibrary.SetSeasonDetails",
       R"({"seasonid":)" + season + R"(,"art":{"poster":"/s1.jpg"}})",
       "SELECT url FROM art WHERE media_type='season' AND media_id = " + season, "/s1.jpg"},
      {"VideoLibrary.SetMovieSetDetails", R"({"setid":)" + set + R"(,"title":"Saga II"})",
       "SELECT strSet FROM sets WHERE idSet = " + set, "Saga II"},
      {"VideoLibrary.SetMusicVideoDetails",
       R"({"musicvideoid":)" + clip + R"(,"title":"Clip Z","tag":["live"]})",
       "SELECT c00 FROM musicvideo WHERE idMVideo = " + clip, "Clip Z"},
  };
  for (const auto& e : edits)
  {
    SCOPED_TRACE(e.method);
    const CVariant reply = Call(e.method, e.params);
    EXPECT_EQ("OK", reply["result"].asString()) << Compact(reply);
    EXPECT_EQ(e.stored, Sql(e.check));
  }
  // The season kept its name unset.
  EXPECT_EQ("", Sql("SELECT ifnull(name, '') FROM seasons WHERE idSeason = " + season));
}

// A step that fails after the details were written leaves the item as it
// was: here the art table refuses every delete.
TEST_F(VideoLibraryMethodsTest, AFailedEditLeavesTheItemAsItWas)
{
  const std::string id = Movie("Alpha");
  // A trigger is part of the schema in the database file, so the program's own connection meets it
  // too. Removing the poster needs a delete in the art table, and that delete now fails.
  Sql("CREATE TRIGGER refuse BEFORE DELETE ON art BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::string row = "SELECT * FROM movie WHERE idMovie = " + id;
  const std::string before = Sql(row);
  // Title and art travel in one request: the title could be written, the poster cannot be removed.
  const CVariant reply = Call("VideoLibrary.SetMovieDetails",
                              R"({"movieid":)" + id + R"(,"title":"Gone","art":{"poster":null}})");
  // The failure is reported as an internal error and not as invalid params, since the request
  // itself was in order.
  EXPECT_EQ(-32603, ErrorCode(reply)) << Compact(reply);
  // The old title is back in the row, so the edit counts as a whole or not at all.
  EXPECT_EQ(before, Sql(row));
  EXPECT_EQ(
      "/art/Alpha.jpg",
      Sql("SELECT url FROM art WHERE media_type='movie' AND type='poster' AND media_id=" + id));
}

// Removals, and the job methods' command texts: a client's path stays one
// argument whatever it holds.
TEST_F(VideoLibraryMethodsTest, RemovalsAndJobCommands)
{
  // The rows run in this order and each count builds on the one before. Movies go from 7 to 6, and
  // the unknown id leaves 6. Episodes go from 6 to 5, and removing the show takes the remaining
  // five. Clips go from 2 to 1.
  const struct
  {
    const char* method;
    std::string params;
    std::string count;
    const char* left;
  } removals[] = {
      {"VideoLibrary.RemoveMovie", R"({"movieid":)" + Movie("Alpha") + "}",
       "SELECT count(*) FROM movie", "6"},
      {"VideoLibrary.RemoveMovie", R"({"movieid":9999})", "SELECT count(*) FROM movie", "6"},
      {"VideoLibrary.RemoveEpisode",
       R"({"episodeid":)" + std::to_string(m_episodes.at("Ep 1-1")) + "}",
       "SELECT count(*) FROM episode", "5"},
      {"VideoLibrary.RemoveTVShow", R"({"tvshowid":)" + std::to_string(m_show) + "}",
       "SELECT count(*) FROM episode", "0"},
      {"VideoLibrary.RemoveMusicVideo",
       R"({"musicvideoid":)" + Sql("SELECT min(idMVideo) FROM musicvideo") + "}",
       "SELECT count(*) FROM musicvideo", "1"},
  };
  for (const auto& r : removals)
  {
    SCOPED_TRACE(std::string(r.method) + " " + r.params);
    // Removing an id that does not exist is answered with OK too, unlike the edits and details,
    // which refuse it.
    EXPECT_EQ("OK", Call(r.method, r.params)["result"].asString());
    EXPECT_EQ(r.left, Sql(r.count));
  }

  // Runs a command text through the splitter and puts the function's name in front, so that name
  // and arguments can be compared as one list.
  const auto split = [](const std::string& command) {
    std::string function;
    std::vector<std::string> parameters;
    CUtil::SplitExecFunction(command, function, parameters);
    parameters.insert(parameters.begin(), function);
    return parameters;
  };
  using Split = std::vector<std::string>;
  // Without parameters the directory becomes an empty quoted argument, which keeps the dialogs
  // flag in third place, and the flag defaults to true.
  EXPECT_EQ("updatelibrary(video, \"\", true)", VideoLibraryMethods::ScanCommand(Json("{}")));
  EXPECT_EQ("cleanlibrary(video, false)",
            VideoLibraryMethods::CleanCommand(Json(R"({"showdialogs":false})")));
  // Without a path the command carries true as its second argument, followed by the options. With
  // a path, as in the loop below, it carries false and then the path.
  EXPECT_EQ("exportlibrary(video, true, true, false, false)",
            VideoLibraryMethods::ExportCommand(Json(R"({"options":{"images":true}})")));
  // Each path holds something the command syntax uses itself: commas, brackets, quotes, a closing
  // backslash that would run into the end quote, or an unclosed bracket.
  for (const std::string& path : {std::string("/v/a,b)/"), std::string("/v/Films, (mine)/"),
                                  std::string("C:\\films\\"), std::string("say \"hi\"), quit(")})
  {
    CVariant scan;
    scan["directory"] = path;
    scan["showdialogs"] = false;
    // The text is not compared directly but split again, and the path must come back unchanged as
    // one element.
    EXPECT_EQ((Split{"updatelibrary", "video", path, "false"}),
              split(VideoLibraryMethods::ScanCommand(scan)));
    CVariant exported;
    exported["options"]["path"] = path;
    EXPECT_EQ((Split{"exportlibrary", "video", "false", path}),
              split(VideoLibraryMethods::ExportCommand(exported)));
  }
}
