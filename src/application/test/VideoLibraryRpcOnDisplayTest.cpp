// The video library of the built program from a JSON-RPC client: a library
// the video database's writers stored in the profile over tiny ffmpeg clips
// in a source, queried, edited, scanned, exported and cleaned over the TCP
// port by the python3 client, which also hears the announcements; the
// sqlite3 tool and xmllint are the oracles, and every reply is held to its
// method's "returns" by jsonschema.

#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "core/TextUtils.h"
#include "database/Database.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/JsonRpcPort.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;

// The folder lies outside the test's root; SetUp makes it and Capture puts its screen picture
// there.
const fs::path Shots = "/tmp/shots-videolibraryrpc";
// WriteLibrary picks by i % 3, so movies 1, 4, 7 and so on are comedies: 40 of the 120 fall to
// each genre.
const char* const Genres[] = {"Drama", "Comedy", "Horror"};

// Each test gets a fresh profile from SetUp, with two video sources and settings for both ports,
// but no library and no running program. A test calls WriteLibrary first, then starts the program,
// then talks to it through Steps, Result and Bool, while Sql reads the same database file behind
// its back for comparison. What the program answers and announces through Steps gathers in
// m_replies and m_heard over the whole test.
class VideoLibraryRpcOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // The ports, passwords and sources are written to the profile before the program a test starts
  // reads them, so a setting added here must also go in before that start.
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or a fatal failure in the base class returns from its SetUp alone, so this one has to
    // look for itself before it uses the root folder or the profile.
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"sqlite3", "xmllint", "ffmpeg"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    // Exports, cleans and removals come from a client that proved itself:
    // over the web server with its password, opened after a first start.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    // This comes after the first start, which has left a profile whose settings can be changed.
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
    fs::create_directories(UserData() / "Database");
    fs::create_directories(Shots);
    // A comma and a closing parenthesis, which a command's arguments must
    // keep.
    m_videos = m_root.Path("Videos, (mine)") + "/";
    fs::create_directories(m_videos);
    // A client exports only into a source.
    m_exports = m_root.Path("Exports") + "/";
    fs::create_directories(m_exports);
    // Name and folder go into the XML as they stand, so neither may hold an ampersand or an angle
    // bracket.
    const auto source = [](const std::string& name, const std::string& folder) {
      return "<source><name>" + name + "</name><path pathversion=\"1\">" + folder +
             "</path></source>";
    };
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video>" + source("Videos", m_videos) +
                               source("Exports", m_exports) + "</video></sources>");
    // One second of 64x48 video, the same size and length that WriteLibrary stores as each movie's
    // stream details. It is encoded once here and copied for every film, episode and music video.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=blue:s=64x48:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-y", m_root.Path("clip.mkv")}));
    // A single 64x64 frame, used as every movie's poster and as the thumb of movie 12's second
    // actor.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=red:s=64x64", "-frames:v", "1", "-y",
                                       m_root.Path("poster.png")}));
  }

  // Gives the library a real file to point at: the name is relative to the video source and may
  // hold folders, which are made on the way. The path returned is the one to store in the
  // database, since the tests later look files up by it. An existing file of that name is
  // replaced.
  std::string Clip(const std::string& name)
  {
    const std::string file = m_videos + name;
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(m_root.Path("clip.mkv"), file, fs::copy_options::overwrite_existing);
    return file;
  }

  // 120 movies (two sets, genres, people, years, tags, art, stream details,
  // some watched, one resume point), 3 shows of 10 episodes, 5 music videos.
  void WriteLibrary()
  {
    // The database classes run here inside the test process, so they need the services and the
    // advanced settings that the program would otherwise have set up.
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    // Update creates the tables in the still empty folder, so it has to come before the first
    // write.
    ASSERT_TRUE(db.Update(settings));
    // All the rows go in under one transaction, which spares a commit for each of the 155 items.
    // An ASSERT that fails on the way returns from this function, hence the callers'
    // ASSERT_NO_FATAL_FAILURE.
    db.BeginTransaction();
    for (int i = 1; i <= 120; ++i)
    {
      CVideoInfoTag tag;
      // Titles 7 and 8 share the start "O'b%", with a quote and a percent sign that a query has to
      // escape, and their years 2005 and 1995 lie on either side of the year filter's 2000. Title
      // 9 sorts first or last depending on whether its article counts.
      tag.m_strTitle = i == 7   ? "O'b% Story"
                       : i == 8 ? "O'b% Old"
                       : i == 9 ? "The Apple Movie"
                                : "Movie " + std::to_string(i);
      // The other years run from 1980 to 2019 and repeat every 40 movies. 2005 therefore belongs
      // to movie 7 and also to 25, 65 and 105, where i % 40 is 25.
      tag.m_iYear = i == 7 ? 2005 : i == 8 ? 1995 : 1980 + i % 40;
      tag.m_genre = {Genres[i % 3]};
      tag.m_director = {"Director " + std::to_string(i % 4)};
      tag.m_studio = {"Studio " + std::to_string(i % 5)};
      tag.EditCastEntries() = {{"Actor " + std::to_string(i % 6), "Role", 0, {}, ""}};
      // A name that would climb out of the export's folders.
      if (i == 12)
        tag.EditCastEntries().push_back({"../../x", "Climber", 1, {}, m_root.Path("poster.png")});
      // Movies 1 to 3 form one set and 4 and 5 the other; the query for sets expects exactly these
      // two.
      if (i <= 3)
        tag.m_strSet = "Saga";
      else if (i <= 5)
        tag.m_strSet = "Pair";
      if (i % 10 == 0)
        tag.EditTags() = {"kept"};
      auto stream = std::make_unique<CStreamDetailVideo>();
      stream->m_iWidth = 64;
      stream->m_iHeight = 48;
      stream->m_iDuration = 1;
      stream->m_strCodec = "h264";
      // The tag takes ownership of the stream here, so its fields must be filled in before this
      // line.
      tag.EditStreamDetails().AddStream(std::move(stream));
      const std::string file = Clip("movies/m" + std::to_string(i) + ".mkv");
      tag.m_strFileNameAndPath = file;
      // The returned id is above 0 when the movie was stored. Movies go in by rising number, so
      // the highest id is that of movie 120.
      const int id = db.SetDetailsForMovie(file, tag, {{"poster", m_root.Path("poster.png")}});
      ASSERT_GT(id, 0);
      // Every fourth movie is marked as watched, 30 in all.
      if (i % 4 == 0)
        db.SetPlayCount(CFileItem(file, false), 1);
    }
    CBookmark resume;
    resume.timeInSeconds = 0.5;
    resume.totalTimeInSeconds = 1;
    // Movie 1 stops halfway, at 0.5 of its 1 second.
    db.AddBookMarkToFile(m_videos + "movies/m1.mkv", resume, CBookmark::RESUME);
    for (int s = 1; s <= 3; ++s)
    {
      CVideoInfoTag show;
      show.m_strTitle = "Show " + std::to_string(s);
      show.m_genre = {"Drama"};
      show.EditTags() = {"series"};
      const std::string folder = m_videos + "tv/show" + std::to_string(s) + "/";
      fs::create_directories(folder);
      // The show is tied to its own folder, with the tv folder given as that folder's parent. The
      // id it returns is what links the episodes below to it.
      const int idShow = db.SetDetailsForTvShow({{folder, m_videos + "tv/"}}, show, {}, {});
      ASSERT_GT(idShow, 0);
      for (int e = 1; e <= 10; ++e)
      {
        CVideoInfoTag episode;
        // Episodes 1 to 5 are season 1 and 6 to 10 are season 2, while their numbers run on. A
        // query for season 2 of one show thus finds five.
        episode.SetSeason(e <= 5 ? 1 : 2);
        episode.SetEpisode(e);
        episode.m_strTitle = "Episode " + std::to_string(e);
        const std::string file = Clip("tv/show" + std::to_string(s) + "/e" + std::to_string(e) +
                                      ".mkv");
        episode.m_strFileNameAndPath = file;
        ASSERT_GT(db.SetDetailsForEpisode(file, episode, {}, idShow), 0);
      }
    }
    for (int i = 1; i <= 5; ++i)
    {
      CVideoInfoTag video;
      video.m_strTitle = "Clip " + std::to_string(i);
      video.EditArtist() = {"Singer"};
      const std::string file = Clip("mv/v" + std::to_string(i) + ".mkv");
      video.m_strFileNameAndPath = file;
      ASSERT_GT(db.SetDetailsForMusicVideo(file, video, {}), 0);
    }
    // Without the commit the program would find none of these rows. The database is then closed,
    // before the program opens the same file.
    ASSERT_TRUE(db.CommitTransaction());
    db.Close();
  }

  // Builds one request as text. The params are spliced in unescaped, so they must already be valid
  // JSON, and any path in them goes through JsonText first. A notification's name in awaited adds
  // an "await" member for the python client, beside the protocol's own ones; an empty name leaves
  // it out.
  static std::string Request(const std::string& method, const std::string& params = "{}",
                             const std::string& awaited = "")
  {
    return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params +
           (awaited.empty() ? "" : R"(,"await":")" + awaited + "\"") + "}";
  }

  // The replies of the requests, sent on one connection; notifications
  // heard are kept.
  std::vector<CVariant> Steps(const std::vector<std::string>& requests)
  {
    // Replies come back in the order of the requests, which is why the tests can address them by
    // index. A later request in the same call can build on an earlier one, as reading a playlist
    // does after adding to it.
    const CVariant session = apptest::RunJsonRpcClient("session", m_port, requests,
                                                       m_root.Path("steps.json"));
    std::vector<CVariant> replies;
    for (size_t i = 0; i < requests.size(); ++i)
    {
      const std::string text = session["replies"][static_cast<unsigned>(i)].asString();
      replies.push_back(Json(text));
      // Answers with a result are kept together with their method for the schema check at the end
      // of the first test. Errors are left out, because a method's "returns" does not describe
      // them.
      if (!replies.back().isMember("error"))
      {
        CVariant entry;
        entry["method"] = Json(requests[i])["method"];
        entry["reply"] = text;
        m_replies.push_back(entry);
      }
    }
    const CVariant& heard = session["notifications"];
    // The names pile up over every call and are not cleared between them.
    for (auto it = heard.arrayBegin(); it != heard.arrayEnd(); ++it)
      m_heard.push_back((*it)["method"].asString());
    return replies;
  }

  std::string WithPassword(const std::string& request) const
  {
    return apptest::WithPassword(request, m_web);
  }

  // Shorthand for a single request that must succeed. An error fails the test with the method and
  // params named, but does not stop it, since a function that returns a value cannot use ASSERT.
  // It goes through Steps, so the answer also joins the schema check, even when it is asked for
  // again and again in a polling loop.
  CVariant Result(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = Steps({Request(method, params)}).front();
    EXPECT_TRUE(reply.isMember("result")) << method << " " << params << ": " << Compact(reply);
    return reply["result"];
  }

  // Reads the program's own database file with a separate tool, so the expected values do not come
  // from the code under test. The statement goes in as it is: text placed between single quotes
  // must not hold one. The second test also uses it to write, before the program has started.
  std::string Sql(const std::string& statement)
  {
    return testsupport::SqliteOutput((UserData() / "Database/ZeVozora100.db").string(), statement);
  }

  // How many movies the videodb.xml under the folder holds, once it is
  // whole; empty before.
  static std::string ExportedMovies(const std::string& folder)
  {
    // The export may put its file in a folder of its own below the one asked for, so the whole
    // tree is searched. The folder itself must exist, or the iterator throws.
    std::string xml;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().filename() == "videodb.xml")
        xml = entry.path().string();
    std::string movies;
    // xmllint rejects a file that is still being written, so a half-done export gives the same
    // empty answer as none at all and a polling caller simply asks again.
    if (xml.empty() || testsupport::RunTool({"xmllint", "--noout", xml}, "", "", true) != 0 ||
        testsupport::RunToolForOutput({"xmllint", "--xpath", "count(/videodb/movie)", xml}, movies,
                                      true) != 0)
      return "";
    // The tool ends its output with a line break, which would spoil the comparison with a bare
    // number such as "120".
    while (!movies.empty() && movies.back() == '\n')
      movies.pop_back();
    return movies;
  }

  // Not kept for the schema check: the description types these answers as
  // texts.
  bool Bool(const std::string& condition)
  {
    // The condition serves as both the name asked for and the key of the answer. Calling the
    // client directly, not through Steps, is what keeps this reply out of m_replies.
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {apptest::Request("VRIN.GetInfoBooleans", R"({"booleans":[")" + condition + "\"]}")},
        m_root.Path("bool.json"));
    return Json(replies[0u].asString())["result"][condition].asBoolean();
  }

  // Tells whether the notification came during any Steps call so far, not just the latest one. To
  // prove that one step caused it, the test has to be sure that no earlier step did.
  bool Heard(const std::string& method) const
  {
    return std::find(m_heard.begin(), m_heard.end(), method) != m_heard.end();
  }

  int m_port = 0;
  int m_web = 0;
  // This and m_exports end with a slash, so a file name can be appended directly.
  std::string m_videos;
  std::string m_exports;
  std::vector<CVariant> m_replies;
  std::vector<std::string> m_heard;
};

// The text as the inside of a JSON string.
std::string JsonText(const std::string& text)
{
  // Escapes quotes and backslashes: back\slash becomes back\\slash. Control characters are passed
  // through, so the text must hold none.
  std::string out;
  for (const char c : text)
  {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

// Writes each movie as "id|title", the form the SQL queries build with ||, so both sides can be
// compared. Being a set, it leaves the order out of the comparison.
std::set<std::string> IdsAndTitles(const CVariant& movies)
{
  std::set<std::string> out;
  for (auto it = movies.arrayBegin(); it != movies.arrayEnd(); ++it)
    out.insert(std::to_string((*it)["movieid"].asInteger()) + "|" + (*it)["label"].asString());
  return out;
}

// Splits the output of sqlite3 into rows. Empty text gives an empty set, which is what a query
// without matches has to equal.
std::set<std::string> Lines(const std::string& text)
{
  std::set<std::string> out;
  size_t start = 0;
  while (start < text.size())
  {
    // A last line without a line break ends at the end of the text; start then moves past it and
    // the loop stops.
    const size_t end = std::min(text.find('\n', start), text.size());
    out.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

} // namespace

// One long run against one program, and its order matters because the steps change the library
// they share. Queries come first, while all 120 movies are there; the rename, the scans and the
// exports leave that number alone; the clean brings it to 118, and the removals take the renamed
// movie, a show, an episode and a music video. A step put in between has to keep the counts that
// later ones expect.
TEST_F(VideoLibraryRpcOnDisplayTest, AClientQueriesEditsAndMaintainsTheLibrary)
{
  ASSERT_NO_FATAL_FAILURE(WriteLibrary());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // Queries: what each lists is what sqlite3 finds in the library's views.
  const std::string view = "SELECT idMovie || '|' || c00 FROM movie_view";
  // Each entry pairs a client's params with the SQL condition that should select the same movies.
  // An empty condition stands for the whole library, so a year of 0 is expected to filter nothing.
  // In the LIKE pattern the outer percent signs are wildcards and the escaped one is a literal
  // character; of "O'b% Story" and "O'b% Old", the year then leaves the first.
  const struct
  {
    std::string params;
    std::string where;
  } queries[] = {
      {"{}", ""},
      {R"({"filter":{"genre":"Comedy"}})",
       " WHERE idMovie IN (SELECT media_id FROM genre_link l JOIN genre g ON "
       "g.genre_id = l.genre_id WHERE media_type = 'movie' AND g.name = 'Comedy')"},
      {R"({"filter":{"year":2005}})", " WHERE c07 = '2005'"},
      {R"({"filter":{"year":0}})", ""},
      {R"({"filter":{"set":"Saga"}})", " WHERE strSet = 'Saga'"},
      {R"({"filter":{"actor":"Actor 2"}})",
       " WHERE idMovie IN (SELECT media_id FROM actor_link l JOIN actor a ON a.actor_id = "
       "l.actor_id WHERE media_type = 'movie' AND a.name = 'Actor 2')"},
      {R"({"filter":{"and":[{"field":"title","operator":"contains","value":"o'b%"},)"
       R"({"field":"year","operator":"greaterthan","value":"2000"}]}})",
       " WHERE c00 LIKE '%o''b\\%%' ESCAPE '\\' AND CAST(c07 AS INTEGER) > 2000"},
      {R"({"filter":{"field":"title","operator":"is","value":"'; DROP TABLE movie; --"}})",
       " WHERE 0"},
  };
  for (const auto& q : queries)
  {
    SCOPED_TRACE(q.params);
    const CVariant listed = Result("VideoLibrary.GetMovies", q.params);
    EXPECT_EQ(Lines(Sql(view + q.where)), IdsAndTitles(listed["movies"])) << Compact(listed);
    // The total is checked against a count of its own, apart from the movies listed.
    EXPECT_EQ(Sql("SELECT count(*) FROM movie_view" + q.where),
              std::to_string(listed["limits"]["total"].asInteger()));
  }
  // The title filter that holds an SQL statement was taken as plain text: it matched nothing and
  // the table still has its rows.
  EXPECT_EQ("120", Sql("SELECT count(*) FROM movie"));

  std::vector<CVariant> pages = Steps(
      {Request("VideoLibrary.GetMovies", R"({"limits":{"start":10,"end":20}})"),
       Request("VideoLibrary.GetMovies",
               R"({"sort":{"method":"year","order":"descending"},"properties":["year"]})"),
       Request("VideoLibrary.GetMovieDetails", R"({"movieid":99999})"),
       Request("VideoLibrary.GetMovies",
               R"({"sort":{"method":"title","ignorearticle":true},"limits":{"end":1}})"),
       Request("VideoLibrary.GetMovies", R"({"sort":{"method":"title"},"limits":{"end":1}})"),
       Request("VideoLibrary.GetEpisodes", R"({"season":2})"), Request("VideoLibrary.GetMovieSets"),
       Request("VideoLibrary.GetTVShows", R"({"properties":["tag"]})"),
       Request("VideoLibrary.GetEpisodes", R"({"tvshowid":1,"season":2})"),
       Request("VideoLibrary.GetMusicVideos"), Request("VideoLibrary.GetRecentlyAddedMovies"),
       Request("VideoLibrary.GetGenres", R"({"type":"movie"})")});
  // The range runs from 10 up to but not including 20, while the total still counts the movies
  // outside it.
  EXPECT_EQ(10u, pages[0]["result"]["movies"].size()) << Compact(pages[0]);
  EXPECT_EQ(120, pages[0]["result"]["limits"]["total"].asInteger());
  EXPECT_EQ(Sql("SELECT max(CAST(c07 AS INTEGER)) FROM movie"),
            std::to_string(pages[1]["result"]["movies"][0u]["year"].asInteger()));
  // An id that is not in the library is answered as invalid params, the JSON-RPC code -32602.
  EXPECT_EQ(-32602, pages[2]["error"]["code"].asInteger()) << Compact(pages[2]);
  // "The" counts for nothing when asked so.
  EXPECT_EQ("The Apple Movie", pages[3]["result"]["movies"][0u]["label"].asString())
      << Compact(pages[3]);
  // With the article counted, "The Apple Movie" sorts under T and "Movie 1" comes first.
  EXPECT_EQ("Movie 1", pages[4]["result"]["movies"][0u]["label"].asString()) << Compact(pages[4]);
  // The two title sorts are dropped once checked, so the indexes below are two less than the
  // requests' positions: the season query without a show, sent sixth, is now pages[3].
  pages.erase(pages.begin() + 3, pages.begin() + 5);
  // A season without its show is refused, as a season number alone names no single one.
  EXPECT_EQ(-32602, pages[3]["error"]["code"].asInteger()) << Compact(pages[3]);
  EXPECT_EQ(2, pages[4]["result"]["limits"]["total"].asInteger()) << Compact(pages[4]);
  EXPECT_EQ(3, pages[5]["result"]["limits"]["total"].asInteger()) << Compact(pages[5]);
  EXPECT_EQ(5, pages[6]["result"]["limits"]["total"].asInteger()) << Compact(pages[6]);
  EXPECT_EQ(5, pages[7]["result"]["limits"]["total"].asInteger()) << Compact(pages[7]);
  // The configured count, newest first.
  const CVariant& recent = pages[8]["result"]["movies"];
  EXPECT_EQ(25u, recent.size()) << Compact(pages[8]);
  // Ids rise in the order the movies were written, so the newest movie has the highest.
  EXPECT_EQ(Sql("SELECT max(idMovie) FROM movie"),
            std::to_string(recent[0u]["movieid"].asInteger()));
  EXPECT_EQ(3, pages[9]["result"]["limits"]["total"].asInteger()) << Compact(pages[9]);

  // The other namespaces take their items from the library: a folder of
  // library files lists their titles, a movie id queues that movie.
  const std::string second = Sql("SELECT idMovie FROM movie WHERE c00 = 'Movie 2'");
  // The requests share one call so that the playlist is read after the movie was added to it.
  const std::vector<CVariant> others = Steps(
      {Request("Files.GetDirectory", R"({"directory":")" + JsonText(m_videos + "movies/") +
                                         R"(","media":"video","properties":["title"]})"),
       Request("Playlist.Add", R"({"playlistid":1,"item":{"movieid":)" + second + "}}"),
       Request("Playlist.GetItems", R"({"playlistid":1,"properties":["title","file"]})")});
  std::set<std::string> titles;
  const CVariant& files = others[0]["result"]["files"];
  for (auto it = files.arrayBegin(); it != files.arrayEnd(); ++it)
    titles.insert((*it)["title"].asString());
  EXPECT_EQ(120u, titles.size()) << Compact(others[0]);
  EXPECT_EQ(1u, titles.count("O'b% Story")) << Compact(others[0]);
  EXPECT_EQ("OK", others[1]["result"].asString()) << Compact(others[1]);
  const CVariant& queued = others[2]["result"]["items"];
  ASSERT_EQ(1u, queued.size()) << Compact(others[2]);
  EXPECT_EQ("Movie 2", queued[0u]["title"].asString());
  EXPECT_EQ(m_videos + "movies/m2.mkv", queued[0u]["file"].asString());

  // An edit of one title while the Videos window lists the movies: that
  // column alone changes, the change is announced, and the window shows it.
  const std::vector<CVariant> shown = Steps({Request(
      "GUI.ActivateWindow", R"({"window":"videos","parameters":["videodb://movies/titles/"]})")});
  EXPECT_EQ("OK", shown[0]["result"].asString()) << Compact(shown[0]);
  CVariant window;
  // The window fills after the request is answered, so its item count is polled. The edit must
  // wait for this, or the list could load with the new title and prove nothing about refreshing.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        window = Result("VRIN.GetInfoLabels", R"({"labels":["Container.NumItems"]})");
        return window["Container.NumItems"].asString() == "120";
      },
      30s))
      << Compact(window);
  const std::string id = Sql("SELECT idMovie FROM movie WHERE c00 = 'Movie 11'");
  const std::string row = "SELECT * FROM movie WHERE idMovie = " + id;
  const std::string before = Sql(row);
  const std::vector<CVariant> edited = Steps(
      {Request("VideoLibrary.SetMovieDetails", R"({"movieid":)" + id + R"(,"title":"Aaa Renamed"})",
               "VideoLibrary.OnUpdate")});
  EXPECT_EQ("OK", edited[0]["result"].asString()) << Compact(edited[0]);
  EXPECT_TRUE(Heard("VideoLibrary.OnUpdate")) << Log();
  const std::string after = Sql(row);
  // sqlite3 separates columns with a bar, so comparing the pieces one by one shows how many
  // columns the edit touched. The title must not hold a bar itself, or the two rows would split
  // into different numbers of pieces.
  const std::vector<std::string> was = TextUtils::Split(before, "|");
  const std::vector<std::string> is = TextUtils::Split(after, "|");
  ASSERT_EQ(was.size(), is.size()) << before << "\n" << after;
  std::vector<size_t> changed;
  for (size_t i = 0; i < was.size(); ++i)
    if (was[i] != is[i])
      changed.push_back(i);
  EXPECT_EQ(1u, changed.size()) << before << "\n" << after;
  EXPECT_NE(std::string::npos, after.find("Aaa Renamed"));
  std::string labels;
  // Asks for positions 0 to 121, more than the 120 movies, so the renamed one is found wherever
  // the window's sorting puts it.
  for (int i = 0; i <= 121; ++i)
    labels += std::string(i ? "," : "") + "\"Container.ListItemAbsolute(" + std::to_string(i) +
              ").Label\"";
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const CVariant listed = Result("VRIN.GetInfoLabels", R"({"labels":[)" + labels + "]}");
        for (auto it = listed.memberBegin(); it != listed.memberEnd(); ++it)
          if (it->second.asString() == "Aaa Renamed")
            return true;
        return false;
      },
      30s))
      << Log();
  Capture(m_xvfb.Display(), Shots / "videos-after-edit.png");

  // Scans: the directory arrives as one argument, quote and backslash kept.
  const std::string odd = m_videos + "odd \"quote\" back\\slash/";
  // The folder is real and lies inside the video source, which a client's scan must not leave.
  fs::create_directories(odd);
  const std::vector<CVariant> scans = Steps(
      {Request("VideoLibrary.Scan", "{}", "VideoLibrary.OnScanFinished"),
       Request("VideoLibrary.Scan",
               R"({"directory":")" + JsonText(odd) + R"(","showdialogs":false})",
               "VideoLibrary.OnScanFinished")});
  EXPECT_EQ("OK", scans[0]["result"].asString()) << Compact(scans[0]);
  EXPECT_EQ("OK", scans[1]["result"].asString()) << Compact(scans[1]);
  EXPECT_TRUE(LogShows("UpdateLibrary: video scan of '" + odd + "'")) << Log();

  // Export to one file: well-formed, with the library's movies.
  const std::string exports = m_exports + "exports, (one)/";
  fs::create_directories(exports);
  // The requests with a password go over the web server, which may come up later than the TCP port
  // checked at the start.
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  const std::vector<CVariant> exported = Steps(
      {WithPassword(Request("VideoLibrary.Export",
                            R"({"options":{"path":")" + JsonText(exports) + R"("}})")),
       WithPassword(
           Request("VideoLibrary.Export", R"({"options":{"images":true,"actorthumbs":true}})"))});
  EXPECT_EQ("OK", exported[0]["result"].asString()) << Compact(exported[0]);
  EXPECT_EQ("OK", exported[1]["result"].asString()) << Compact(exported[1]);
  // Answered once they started: the files follow, and the progress goes.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        // Three signs together mean both exports are over: the single file is whole and has every
        // movie, the second export has written beside film 12, the one with the climbing actor,
        // and no dialog is left on the screen.
        return ExportedMovies(exports) == Sql("SELECT count(*) FROM movie") &&
               fs::exists(m_videos + "movies/m12.nfo") && !Bool("System.HasModalDialog");
      },
      60s))
      << Log();
  // Nothing the export wrote is named after the climbing actor outside the
  // item's actors folder.
  for (const auto& entry : fs::recursive_directory_iterator(m_root.Path("")))
    EXPECT_TRUE(entry.path().parent_path().filename() == ".actors" || entry.path().stem() != "x")
        << entry.path();

  // A client's export and scan stay inside the sources, however the folder
  // is written: the answer names the folder, and nothing is written there.
  const std::string outside = m_root.Path("outside") + "/";
  fs::create_directories(outside);
  const std::vector<CVariant> refused = Steps({
      WithPassword(
          Request("VideoLibrary.Export", R"({"options":{"path":")" + JsonText(outside) + R"("}})")),
      WithPassword(
          Request("VideoLibrary.Export",
                  R"({"options":{"path":")" + JsonText(m_exports + "../outside/") + R"("}})")),
      Request("VideoLibrary.Scan", R"({"directory":")" + JsonText(outside) + R"("})"),
  });
  for (const CVariant& reply : refused)
  {
    EXPECT_EQ(-32602, reply["error"]["code"].asInteger()) << Compact(reply);
    // The text looked for starts at the folder's last part, so it fits both the plain path and the
    // one written with "..".
    EXPECT_NE(std::string::npos, reply["error"]["data"]["message"].asString().find(
                                     "outside/ lies outside the media sources"))
        << Compact(reply);
  }
  EXPECT_TRUE(fs::is_empty(outside));

  // Two clips gone: the clean takes their movies, announced.
  fs::remove(m_videos + "movies/m20.mkv");
  fs::remove(m_videos + "movies/m21.mkv");
  // The call waits for the finishing notice, because the counts below are true only once the clean
  // is done. With showdialogs false nothing waits for a user.
  const std::vector<CVariant> cleaned = Steps({WithPassword(
      Request("VideoLibrary.Clean", R"({"showdialogs":false})", "VideoLibrary.OnCleanFinished"))});
  EXPECT_EQ("OK", cleaned[0]["result"].asString()) << Compact(cleaned[0]);
  EXPECT_TRUE(Heard("VideoLibrary.OnCleanStarted")) << Log();
  EXPECT_TRUE(Heard("VideoLibrary.OnCleanFinished")) << Log();
  EXPECT_EQ("118", Sql("SELECT count(*) FROM movie"));
  EXPECT_EQ("", Sql("SELECT idMovie FROM movie_view WHERE strFileName IN ('m20.mkv', 'm21.mkv')"));

  // Removals and refreshes.
  const std::string show = Sql("SELECT idShow FROM tvshow WHERE c00 = 'Show 2'");
  // Taken from another show, because the show's removal runs first and takes its own ten episodes
  // along.
  const std::string episode = Sql("SELECT min(idEpisode) FROM episode WHERE idShow <> " + show);
  const std::vector<CVariant> removed = Steps(
      {WithPassword(Request("VideoLibrary.RemoveMovie", R"({"movieid":)" + id + "}")),
       WithPassword(Request("VideoLibrary.RemoveMovie", R"({"movieid":99999})")),
       WithPassword(Request("VideoLibrary.RemoveTVShow", R"({"tvshowid":)" + show + "}")),
       WithPassword(Request("VideoLibrary.RemoveEpisode", R"({"episodeid":)" + episode + "}")),
       WithPassword(Request("VideoLibrary.RemoveMusicVideo", R"({"musicvideoid":1})")),
       Request("VideoLibrary.RefreshMovie", R"({"movieid":99999})"),
       Request("VideoLibrary.RefreshMovie", R"({"movieid":2})")});
  // The second of these five names a movie that does not exist: removing it still answers OK,
  // whereas refreshing it below is an error.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ("OK", removed[i]["result"].asString()) << Compact(removed[i]);
  EXPECT_EQ("", Sql(row));
  // 30 episodes, less the ten of the removed show and the single one, leave 19.
  EXPECT_EQ("19", Sql("SELECT count(*) FROM episode"));
  EXPECT_EQ("4", Sql("SELECT count(*) FROM musicvideo"));
  EXPECT_EQ(-32602, removed[5]["error"]["code"].asInteger()) << Compact(removed[5]);
  EXPECT_EQ("OK", removed[6]["result"].asString()) << Compact(removed[6]);
  EXPECT_TRUE(LogShows("VideoLibrary: refresh of 'Movie 2' queued")) << Log();

  const CVariant introspect = Steps({R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect"})"}).front();
  // The introspection's own answer was just kept as the last reply. It is the source of the
  // schemas, not one of the answers to be held to them, so it is taken out again.
  m_replies.pop_back();
  apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  // The program handles the signal as a request to quit and must end by itself with exit code 0.
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait(60s)) << Log();
}

// A clean that asks on the screen answers its client once it has started,
// not when the user answers; an export asked for meanwhile is answered and
// done while the question still stands, and Back takes the question away.
TEST_F(VideoLibraryRpcOnDisplayTest, MaintenanceAnswersWhileTheScreenAsks)
{
  ASSERT_NO_FATAL_FAILURE(WriteLibrary());
  {
    // The source's content is set and the films are its, as a scan leaves
    // them; then its folder goes: the clean asks whether to keep them.
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    SetMovieScraper(db, m_videos, "metadata.pemtar.local.movies");
    db.Close();
  }
  // The scraper call above has given the source its row in the path table, so this has an id to
  // find. The update needs that order, and the program must not be running yet.
  Sql("UPDATE movie SET c23 = (SELECT idPath FROM path WHERE strPath = '" + m_videos + "')");
  const std::string moved = m_root.Path("moved");
  fs::rename(m_videos, moved);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  // No one has answered the question when this reply arrives; a clean that held its reply back
  // would leave the client waiting here.
  EXPECT_EQ("OK", Steps({WithPassword(Request("VideoLibrary.Clean", R"({"showdialogs":true})"))})
                      .front()["result"]
                      .asString());
  // The export may start only once the question is on the screen, or the test would not show that
  // the two overlap.
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(yesnodialog)"); }, 60s))
      << Log();

  const std::string exports = m_exports;
  EXPECT_EQ("OK",
            Steps({WithPassword(Request("VideoLibrary.Export",
                                        R"({"options":{"path":")" + JsonText(exports) + R"("}})"))})
                .front()["result"]
                .asString());
  // All 120 movies are exported although their files are gone, since the waiting clean has not
  // removed any row yet.
  EXPECT_TRUE(testsupport::Eventually([&] { return ExportedMovies(exports) == "120"; }, 60s))
      << Log();
  // Checked after the export's file is whole, which shows that the export neither closed the
  // question nor waited for it.
  EXPECT_TRUE(Bool("Window.IsActive(yesnodialog)"));

  EXPECT_EQ("OK", Result("Input.Back").asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return !Bool("System.HasModalDialog"); }, 60s))
      << Log();
  // The key reaches the program once no dialog is left to take it.
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}
