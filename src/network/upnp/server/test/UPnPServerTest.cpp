// The media server through the program's wiring on a private link (a
// network namespace of the test thread's own: loopback and upnp0,
// 192.0.2.30, multicast on), over a video library of the test's own. The
// other side is a python3 SOAP client written with urllib and xml.etree,
// curl and ffprobe on the served URLs, and the sqlite3 tool on the
// database.

#include "network/upnp/server/UPnPServer.h"
#include "application/ServiceWiring.h"
#include "commands/AnnouncementManager.h"
#include "commands/CallerRuleServices.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "gui/lib/WindowIDs.h"
#include "music/database/MusicDatabase.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPSettings.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MulticastLink.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/SoapScript.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/UPnPServerServices.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using UPNP::CUPnP;
using namespace std::chrono_literals;

namespace
{
// Taken from the block reserved for documentation, so it cannot be the address of a real host. The
// control URL is built on it, served URLs are expected to begin with it, and the event subscriber
// is given it too.
constexpr const char* LinkAddress = "192.0.2.30";
constexpr const char* Directory = "urn:schemas-upnp-org:service:ContentDirectory:1";

// One media object of an answer, as text. Call fills it by position from columns 1 to 13 of an
// "object" row, so the order of these members must stay the order of the script's columns.
struct Object
{
  std::string id, parent, cls, title, date, refId, genre, episode, program, album;
  int resources = 0;
  std::string protocolInfo, url;
};

// What one SOAP call gave back. An error of 0 is success, a positive one is the UPnP error code,
// and -1 means that the script printed nothing at all, so a check against 0 fails in that case
// too.
struct Answer
{
  int error = 0;
  std::string errorText;
  std::map<std::string, std::string> args;
  std::vector<Object> objects;
  // Empty when the script could read the DIDL document; "?" when it reported an error without a
  // text.
  std::string didlError;
};

// Runs the whole server for each test: SetUp builds the library and the source, starts the network
// services and finds the control URL; the tests then talk to the server over HTTP through Call and
// Browse.
class UPnPServerTest : public settingstest::SpecialRootsTest
{
protected:
  // The order matters: the link and the folders come first, then the configuration, the library
  // and the sources, and the server starts last, so that it finds all of them in place.
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    // GTEST_SKIP returns from here and the test body is not run, but TearDown still is, so its
    // calls also happen when no link was entered and no service started.
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, for a private network namespace";
    // Enter returns an error text, empty on success; comparing it with "" puts the reason into the
    // failure message.
    ASSERT_EQ("", m_link.Enter(LinkAddress));
    for (const char* folder : {"settings", "library"})
      std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / folder,
                                                Path(std::string("vrin/system/") + folder));
    ASSERT_TRUE(testsupport::StartUPnPServerServices());
    // A cap of 30 lies below the 35 movies of the library, so a full listing never fits one answer
    // and the paging can be seen. It must be written before the server starts.
    Write("master/upnpserver.xml", "<upnpserver><MaxReturnedItems>30</MaxReturnedItems>"
                                   "</upnpserver>");
    FillLibrary();
    // A shared video source, and a sibling folder whose name begins with its.
    std::filesystem::create_directories(Path("media-private"));
    // Has to stay unreachable: the folder's path begins with the same characters as the shared
    // one, so a plain prefix comparison without the closing slash would let it through.
    Write("media-private/secret.mkv", "secret");
    Write("master/sources.xml", "<sources><video><source><name>Media</name><path>" + Path("media") +
                                    "/</path></source></video></sources>");
    ASSERT_TRUE(CMediaSourceSettings::Get().Load());
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
    CNetworkServices::GetInstance().Start();
    ASSERT_TRUE(CUPnP::GetInstance()->IsServerStarted());
    // The port is not fixed by the test. Once the server is up, the settings file written above
    // holds it in a Port element, so the file is read again here.
    const std::string port = testsupport::ReadFile(Path("master/upnpserver.xml"));
    const size_t at = port.find("<Port>");
    ASSERT_NE(at, std::string::npos) << port;
    // Skips the 6 characters of "<Port>"; atoi then stops by itself at the "<" of the closing tag.
    m_control = "http://" + std::string(LinkAddress) + ":" +
                std::to_string(std::atoi(port.c_str() + at + 6)) + "/ContentDirectory/control";
  }

  // Undoes SetUp backwards: the server stops while its network and files still exist, then the
  // link is left, then the base class cleans up.
  void TearDown() override
  {
    testsupport::StopUPnPServerServices();
    m_link.Leave();
    SpecialRootsTest::TearDown();
  }

  // A real movie file, a show with three episodes and many plain movies
  // for the paging.
  void FillLibrary()
  {
    m_movieFile = Path("media/Film (2010).mkv");
    std::filesystem::create_directories(Path("media"));
    // Makes one second of a test picture, ten frames of 160x120. The file has to be a real video
    // because ffprobe later reads its stream through the served URL and must find mpeg4.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=10:duration=1", "-c:v", "mpeg4",
                                       m_movieFile}));
    // Shares the movie's name up to the extension, which is how the lookup for external subtitles
    // can match it to the film.
    Write("media/Film (2010).srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag movie;
    movie.m_strTitle = "Film";
    movie.m_iYear = 2010;
    movie.m_genre = {"Drama"};
    // Text that is hard to carry in XML: the end mark of a CDATA section, two characters that need
    // escaping, and a control character XML 1.0 does not allow. The space after \x01 also ends the
    // hex escape, which would otherwise take in any hex digit that follows.
    movie.m_strPlot = "A plot with ]]> & < \x01 in it";
    m_movieId = db.SetDetailsForMovie(m_movieFile, movie, {});
    ASSERT_GT(m_movieId, 0);
    // A movie in two parts under one stack path. The part files are never created, so what is
    // served for it can come from the path alone.
    CVideoInfoTag stacked;
    stacked.m_strTitle = "Stacked";
    ASSERT_GT(db.SetDetailsForMovie("stack://" + Path("media/part1.mkv") + " , " +
                                        Path("media/part2.mkv"),
                                    stacked, {}),
              0);
    // With "Film" and "Stacked" this makes 35 movies. Numbering from 100 to 132 keeps three digits
    // in each title, so sorting by text equals sorting by number, and all of them fall between
    // "Film" and "Stacked".
    for (int i = 0; i < 33; ++i)
    {
      CVideoInfoTag other;
      // The first one also carries the awkward characters in its title, where a filter of dc:title
      // alone still has to send them.
      other.m_strTitle = "Other " + std::to_string(100 + i) + (i == 0 ? " ]]> & < \x01" : "");
      other.m_iYear = 2000;
      ASSERT_GT(db.SetDetailsForMovie(Path("media/other" + std::to_string(i) + ".mkv"), other, {}),
                0);
    }
    CVideoInfoTag show;
    show.m_strTitle = "Show";
    show.SetShowTitleUntrimmed("Show");
    const int showId = m_showId = db.SetDetailsForTvShow({{Path("show/"), Path("show/")}}, show, {},
                                                         {});
    ASSERT_GT(showId, 0);
    // Season 0 and a season of three digits are the edge cases of the episode numbers and labels
    // that the browse test expects.
    const struct
    {
      int season, episode;
      const char* title;
    } episodes[] = {{0, 5, "Special"}, {12, 3, "Twelve"}, {123, 4, "Long"}};
    for (const auto& e : episodes)
    {
      CVideoInfoTag episode;
      episode.m_strTitle = e.title;
      episode.SetShowTitleUntrimmed("Show");
      episode.SetSeason(e.season);
      episode.SetEpisode(e.episode);
      const int id = db.SetDetailsForEpisode(Path("show/" + std::string(e.title) + ".mkv"), episode,
                                             {}, showId);
      ASSERT_GT(id, 0);
      // Keeps the id of the first episode, "Special", which the announcement test reports as
      // changed.
      if (m_episodeId < 0)
        m_episodeId = id;
    }
    // One album of one song by one artist in one genre.
    CMusicDatabase music;
    ASSERT_TRUE(music.Open());
    CAlbum album;
    album.strAlbum = "Tunes";
    album.artistCredits = {CArtistCredit("Band", "", "")};
    album.genre = {"Rock"};
    CSong song;
    // These four letters are the whole file; the music test compares them with the body it
    // downloads.
    song.strFileName = Path("music/tune.mp3");
    Write("music/tune.mp3", "tune");
    song.strTitle = "Tune";
    song.iTrack = 1;
    song.artistCredits = album.artistCredits;
    song.genre = album.genre;
    // Copies the song, so its fields must be complete by now, and the id the database assigns has
    // to be read from the album's copy below, not from this variable.
    album.songs.push_back(song);
    // Fills in the ids of the album and its songs, which are read back from the same object right
    // after.
    ASSERT_TRUE(music.AddAlbum(album));
    m_albumId = album.idAlbum;
    m_songId = album.songs.front().idSong;
    m_artistId = music.GetArtistByName("Band");
  }

  // Runs one action through the SOAP script and sorts its rows by their first column: "error" with
  // code and text, "arg" with name and value, "didlerror", and "object" with 13 fields. Each
  // argument is a "Name=value" string; options of the script go in front of them.
  Answer Call(const std::string& action, const std::vector<std::string>& args) const
  {
    const std::vector<std::vector<std::string>> reply = testsupport::RunSoap(m_control, Directory,
                                                                             action, args);
    Answer answer;
    for (const std::vector<std::string>& f : reply)
    {
      if (f.empty())
        continue;
      // The size is checked before the columns are read; a row that is too short is passed over
      // instead of being indexed past its end.
      if (f[0] == "error" && f.size() >= 3)
      {
        answer.error = std::atoi(f[1].c_str());
        answer.errorText = f[2];
      }
      else if (f[0] == "arg" && f.size() >= 3)
        answer.args[f[1]] = f[2];
      else if (f[0] == "didlerror")
        answer.didlError = f.size() > 1 ? f[1] : "?";
      else if (f[0] == "object" && f.size() >= 14)
        answer.objects.push_back({f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                                  std::atoi(f[11].c_str()), f[12], f[13]});
    }
    // No row at all means that the script itself failed, which must not look like a success with
    // an empty answer.
    if (reply.empty())
      answer.error = -1;
    return answer;
  }

  // Browses one object with everything a client may send as text, so that tests can also pass
  // values that are no numbers. A count of "0" asks for as many objects as the server gives, here
  // up to its cap of 30.
  Answer Browse(const std::string& id, const std::string& flag = "BrowseDirectChildren",
                const std::string& start = "0", const std::string& count = "0",
                const std::string& filter = "*", const std::vector<std::string>& extra = {}) const
  {
    std::vector<std::string> args = extra;
    // The last element is made a std::string by hand because a braced list in a range for needs
    // one common type, and the others are strings already through the +.
    for (const std::string& arg :
         {"ObjectID=" + id, "BrowseFlag=" + flag, "Filter=" + filter, "StartingIndex=" + start,
          "RequestedCount=" + count, std::string("SortCriteria=")})
      args.push_back(arg);
    return Call("Browse", args);
  }

  // The answer's document as two other readers see it: xmllint, and
  // GUPnP-AV's parser (the objects' res counts by title, or its refusal).
  struct Parsed
  {
    bool wellFormed = false;
    std::string refused;
    // Keyed by title, so two objects of the same title would count as one; the titles in the test
    // library all differ.
    std::map<std::string, int> resources;
  };
  // Writes the Result argument to a file and has both tools read it. An answer without a Result
  // gives an empty file, which xmllint rejects, so wellFormed stays false for it.
  Parsed ParseElsewhere(const Answer& answer) const
  {
    const auto result = answer.args.find("Result");
    const std::string file = Write("result.xml", result == answer.args.end() ? "" : result->second);
    Parsed parsed;
    parsed.wellFormed = testsupport::RunTool({"xmllint", "--noout", file}) == 0;
    std::string output;
    testsupport::RunToolForOutput(
        {"/usr/bin/python3", std::string(PEMTAR_TEST_DATA) + "/didl.py", file}, output);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
      const std::vector<std::string> f = testsupport::SplitTabs(line);
      // The parser's refusal is a row of its own; otherwise each object row has the title in
      // column 2 and the number of its res elements in column 3.
      if (f.size() >= 2 && f[0] == "error")
        parsed.refused = f[1];
      else if (f.size() >= 4 && f[0] == "object")
        parsed.resources[f[2]] = std::atoi(f[3].c_str());
    }
    return parsed;
  }

  // Returns the first object whose title is equal or whose program title contains the text, so
  // "Special" would also find "S00E05 : Special"; null if there is none. The pointer goes into the
  // answer's own list and is valid only as long as that answer lives.
  static const Object* Find(const Answer& answer, const std::string& title)
  {
    for (const Object& object : answer.objects)
      if (object.title == title || object.program.find(title) != std::string::npos)
        return &object;
    return nullptr;
  }

  std::string m_control;
  std::string m_movieFile;
  // The ids the databases gave the entries, -1 until FillLibrary has stored them. Tests build
  // object ids from them instead of assuming numbers.
  int m_movieId = -1;
  int m_showId = -1;
  int m_episodeId = -1;
  int m_albumId = -1;
  int m_songId = -1;
  int m_artistId = -1;
  testsupport::CMulticastLink m_link;
};
// A fixture apart, without the link and the server: the icon test needs the special folders alone
// and so runs without root.
class UPnPServerIconsTest : public settingstest::SpecialRootsTest
{};
} // namespace

// The root, its two folders, and the movies and episodes of the library as
// media objects with their fields and served resources.
TEST_F(UPnPServerTest, TheLibraryIsBrowsedAsMediaObjects)
{
  const Answer root = Browse("0", "BrowseMetadata");
  ASSERT_EQ(root.error, 0) << root.errorText;
  ASSERT_EQ(root.objects.size(), 1u);
  EXPECT_EQ(root.objects[0].id, "0");
  // ContentDirectory gives the root object the parent id -1, as it has no container above it.
  EXPECT_EQ(root.objects[0].parent, "-1");
  EXPECT_EQ(root.objects[0].title, "Root");
  EXPECT_EQ(root.objects[0].cls, "object.container");
  EXPECT_EQ(root.args.at("NumberReturned"), "1");
  EXPECT_EQ(root.args.at("TotalMatches"), "1");
  // Nothing has been announced yet, so the id still has its starting value.
  EXPECT_EQ(root.args.at("UpdateID"), "0");

  const Answer children = Browse("0");
  // The order counts as well: the tests below take music first and video second.
  ASSERT_EQ(children.objects.size(), 2u) << children.errorText;
  EXPECT_EQ(children.objects[0].id, "musicdb://");
  EXPECT_EQ(children.objects[0].title, "Music Library");
  EXPECT_EQ(children.objects[1].id, "library://video/");
  EXPECT_EQ(children.objects[1].title, "Video Library");
  EXPECT_EQ(children.objects[1].parent, "0");

  const Answer music = Browse("musicdb://");
  ASSERT_FALSE(music.objects.empty()) << music.errorText;
  EXPECT_EQ(music.objects.back().id, "special://musicplaylists/");
  // The playlists live under another path, but their parent must be the container they were listed
  // in, or a client could not find its way back up.
  EXPECT_EQ(music.objects.back().parent, "musicdb://");

  // Asks for 100 and gets the first 30 in title order. "Film" and "Other 100" are both on that
  // page.
  const Answer movies = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100");
  ASSERT_EQ(movies.error, 0) << movies.errorText;
  EXPECT_EQ(movies.didlError, "") << "the escaped titles still parse";
  const Object* film = Find(movies, "Film");
  ASSERT_NE(film, nullptr);
  EXPECT_EQ(film->cls, "object.item.videoItem.movie");
  // The library knows just the year 2010, while dc:date needs a whole date, so the first of
  // January stands in.
  EXPECT_EQ(film->date, "2010-01-01");
  // The listing's own path is the library path: no second one as refID.
  EXPECT_EQ(film->id, "videodb://movies/titles/" + std::to_string(m_movieId));
  EXPECT_EQ(film->refId, "");
  EXPECT_EQ(film->genre, "Drama");
  EXPECT_EQ(film->resources >= 1, true);
  // A search from the end limited to position 0 matches only at the start, so this is a prefix
  // test and the flags that follow are left open. In DLNA the second digit of OP says that byte
  // ranges are supported, which the range request in a later test uses.
  EXPECT_EQ(film->protocolInfo.rfind("http-get:*:video/x-matroska:DLNA.ORG_OP=01", 0), 0u)
      << film->protocolInfo;
  EXPECT_EQ(film->url.rfind(std::string("http://") + LinkAddress + ":", 0), 0u) << film->url;
  // The title was stored as "Other 100 ]]> & < " plus \x01. The last blank is kept, as only the
  // control character may go.
  EXPECT_NE(Find(movies, "Other 100 ]]> & < "), nullptr) << "the control character is dropped";

  // The filter chooses the elements; an answer parses whatever it keeps.
  const struct
  {
    const char* filter;
    int resources;
    // Title alone drops both res and genre; naming an attribute of res brings in the element that
    // carries it, but still no genre; the star keeps both.
    bool genre;
  } filters[] = {{"dc:title", 0, false}, {"res@size", 1, false}, {"*", 1, true}};
  for (const auto& f : filters)
  {
    SCOPED_TRACE(f.filter);
    const Answer filtered = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100",
                                   f.filter);
    EXPECT_EQ(filtered.didlError, "");
    const Object* one = Find(filtered, "Film");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->resources, f.resources);
    // The genre has to be there exactly when the filter asks for it, so the test fails for a
    // missing one and for a surplus one.
    EXPECT_EQ(one->genre.empty(), !f.genre);
    // A control point on GUPnP reads the same, the escaped title included.
    const Parsed parsed = ParseElsewhere(filtered);
    EXPECT_TRUE(parsed.wellFormed);
    EXPECT_EQ(parsed.refused, "");
    // Both readers must see the same number of objects, so none is lost between them.
    EXPECT_EQ(parsed.resources.size(), filtered.objects.size());
    // -1 tells a film that was not found from one that was found with no resources, which is right
    // for the first filter.
    EXPECT_EQ(parsed.resources.count("Film") ? parsed.resources.at("Film") : -1, f.resources);
    EXPECT_EQ(parsed.resources.count("Other 100 ]]> & < "), 1u);
  }

  // 38 videos match: 35 movies and 3 episodes. Starting at 35 leaves exactly the three episodes on
  // the page, provided that the movies come first.
  const Answer episodes = Call("Search", {"ContainerID=0",
                                          "SearchCriteria=upnp:class derivedfrom "
                                          "\"object.item.videoItem\"",
                                          "Filter=*", "StartingIndex=35", "RequestedCount=0",
                                          "SortCriteria="});
  ASSERT_EQ(episodes.error, 0) << episodes.errorText;
  // The number is the season times 100 plus the episode: 12 and 3 give 1203, 123 and 4 give 12304.
  // Season 0 counts as 1 there, giving 105, but stays S00 in the label. The label keeps the last
  // two digits of the season, so 123 becomes S23.
  const struct
  {
    const char* program;
    const char* number;
  } expected[] = {
      {"S00E05 : Special", "105"}, {"S12E03 : Twelve", "1203"}, {"S23E04 : Long", "12304"}};
  for (const auto& e : expected)
  {
    const Object* episode = Find(episodes, e.program);
    ASSERT_NE(episode, nullptr) << e.program;
    EXPECT_EQ(episode->program, e.program);
    EXPECT_EQ(episode->episode, e.number) << e.program;
    EXPECT_EQ(episode->cls, "object.item.videoItem.videoBroadcast");
  }
}

// A library listing comes in the order the user keeps for it in the video
// library window.
TEST_F(UPnPServerTest, ListingsFollowTheStoredViewOrder)
{
  // "Film" is first and "Stacked" last by label, so turning the order round swaps the two ends of
  // the list and shows that the stored order is really used.
  const struct
  {
    SortOrder order;
    const char *first, *last;
  } cases[] = {{SortOrderDescending, "Stacked", "Film"}, {SortOrderAscending, "Film", "Stacked"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first);
    CViewDatabase views;
    ASSERT_TRUE(views.Open());
    // The order is kept for a path and a window together; the server must look it up under these
    // same two to find it.
    ASSERT_TRUE(views.SetViewState("videodb://movies/titles/", WindowVideoLibrary,
                                   CViewState(0, SortByLabel, c.order), ""));
    // Closed before the browse, so the server reads what has been stored.
    views.Close();
    // The first of the first page and the last of the last: 35 movies.
    const Answer first = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "1");
    // Indexes count from 0, so the last of 35 movies is number 34.
    const Answer last = Browse("videodb://movies/titles/", "BrowseDirectChildren", "34", "1");
    ASSERT_EQ(first.objects.size(), 1u) << first.errorText;
    ASSERT_EQ(last.objects.size(), 1u) << last.errorText;
    // Counts the whole listing, not the single object on this page.
    EXPECT_EQ(last.args.at("TotalMatches"), "35");
    EXPECT_EQ(first.objects[0].title, c.first);
    EXPECT_EQ(last.objects[0].title, c.last);
  }
}

// Paging against the cap of 30, and the arguments and ids a client may
// not use.
TEST_F(UPnPServerTest, PagesAndRefusals)
{
  // The first row asks for no limit and the second for 500; both get 30. From 30 on, 35 - 30 = 5
  // are left, and a start past the end is a success with no objects. Negative, non-numeric and too
  // large numbers (99999999999 does not fit in 32 bits) give 402. The ids that follow give 701:
  // paths outside the shared source, and ways out of it by "..", plain or percent-encoded. The
  // last row shows that the source itself opens, with its one video and not the subtitle beside
  // it.
  const struct
  {
    const char* id;
    const char* start;
    const char* count;
    int error;
    size_t returned;
    const char* total;
  } cases[] = {
      {"videodb://movies/titles/", "0", "0", 0, 30, "35"},
      {"videodb://movies/titles/", "0", "500", 0, 30, "35"},
      {"videodb://movies/titles/", "30", "10", 0, 5, "35"},
      {"videodb://movies/titles/", "1000", "10", 0, 0, "35"},
      {"videodb://movies/titles/", "-1", "10", 402, 0, ""},
      {"videodb://movies/titles/", "0", "-5", 402, 0, ""},
      {"videodb://movies/titles/", "0", "99999999999", 402, 0, ""},
      {"videodb://movies/titles/", "x", "1", 402, 0, ""},
      {"/etc/", "0", "0", 701, 0, ""},
      {"special://profile/", "0", "0", 701, 0, ""},
      {"file:///", "0", "0", 701, 0, ""},
      {"sources://video/../", "0", "0", 701, 0, ""},
      {"sources://video/%2e%2e/", "0", "0", 701, 0, ""},
      {"@/media-private/", "0", "0", 701, 0, ""},
      {"@/media/../media-private/", "0", "0", 701, 0, ""},
      {"@/media/", "0", "0", 0, 1, "1"},
  };
  for (const auto& c : cases)
  {
    // "@" stands for the test's folder.
    const std::string id = c.id[0] == '@' ? Path("") + (c.id + 2) : c.id;
    // The id skips the "@/" of the table, since the test's folder already ends in a slash:
    // "@/media/" turns into that folder plus "media/".
    SCOPED_TRACE(id + " " + c.start + " " + c.count);
    const Answer answer = Browse(id, "BrowseDirectChildren", c.start, c.count);
    EXPECT_EQ(answer.error, c.error) << answer.errorText;
    if (c.error == 701)
    {
      EXPECT_EQ(answer.errorText, "Incorrect ObjectID.");
    }
    // An answer with an error has no arguments, and at() would throw on it.
    if (c.error == 0)
    {
      EXPECT_EQ(answer.objects.size(), c.returned);
      EXPECT_EQ(answer.args.at("TotalMatches"), c.total);
    }
  }
}

// Searches by class: music ones browse the music library (empty here),
// pictures answer nothing with success, an unknown class fails.
TEST_F(UPnPServerTest, SearchesByClass)
{
  const struct
  {
    const char* container;
    const char* criteria;
    int error;
    const char* browsed; // "" none
    const char* total; // the library's one song where the browse reaches it
  } cases[] = {
      {"musicdb://genres/", "upnp:class derivedfrom \"object.item.audioItem\"", 0,
       "musicdb://genres/-1/-1/-1/", "1"},
      {"musicdb://genres/5", "upnp:class derivedfrom \"object.item.audioItem\"", 0,
       "musicdb://genres/5/-1/-1/", "0"},
      {"0", "upnp:class = \"object.item.audioItem\" and upnp:artist = \"Nobody\"", 0,
       "musicdb://artists/-1/-1/", "1"},
      {"0", "upnp:class = \"object.item.audioItem\" and upnp:artist contains \"No\"", 0,
       "musicdb://songs/", "1"},
      {"0", "upnp:class derivedfrom \"object.item.imageItem\"", 0, "", "0"},
      {"0", "upnp:class derivedfrom \"object.item.textItem\"", 501, "", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.criteria);
    // The answer does not tell which path a search was turned into; the server's log line does, so
    // it is captured for each case.
    testsupport::CLogCapture log;
    const Answer answer = Call("Search", {std::string("ContainerID=") + c.container,
                                          std::string("SearchCriteria=") + c.criteria, "Filter=*",
                                          "StartingIndex=0", "RequestedCount=0", "SortCriteria="});
    EXPECT_EQ(answer.error, c.error) << answer.errorText;
    if (c.error == 0)
    {
      EXPECT_EQ(answer.args.at("TotalMatches"), c.total);
      EXPECT_EQ(answer.didlError, "");
      // Runs zero times for the cases with a total of 0, so these checks concern the one song.
      for (const Object& object : answer.objects)
      {
        EXPECT_EQ(object.cls, "object.item.audioItem.musicTrack");
        EXPECT_EQ(object.title, "Tune");
        EXPECT_EQ(object.genre, "Rock");
      }
    }
    if (*c.browsed)
    {
      EXPECT_TRUE(
          log.Has(std::string("Browse DirectChildren request for object '") + c.browsed + "'"))
          << log.Text();
    }
  }
  // The parser by itself: the value comes back for the "=" form even as the second condition, and
  // any other operator gives an empty string.
  EXPECT_EQ(
      UPNP::CUPnPServer::FindCriterionValue(
          "upnp:class = \"object.item.audioItem\" and upnp:artist = \"Nobody\"", "upnp:artist"),
      "Nobody");
  EXPECT_EQ(UPNP::CUPnPServer::FindCriterionValue("upnp:artist contains \"No\"", "upnp:artist"),
            "");
}

// Music nodes asked for by id alone take their tags from the music
// database: a song, an album, an artist; listed they are music rows.
TEST_F(UPnPServerTest, MusicNodesWithoutTagsAreFilledFromTheLibrary)
{
  const std::string album = "musicdb://albums/" + std::to_string(m_albumId) + "/";
  // An empty genre in a row means that it is not checked. The song's id is its album's path plus
  // the song id and the file's extension; the album reports its own title as its album too.
  const struct
  {
    std::string id, cls, title, album, genre;
  } cases[] = {
      {album + std::to_string(m_songId) + ".mp3", "object.item.audioItem.musicTrack", "Tune",
       "Tunes", "Rock"},
      {album, "object.container.album.musicAlbum", "Tunes", "Tunes", ""},
      {"musicdb://artists/" + std::to_string(m_artistId) + "/",
       "object.container.person.musicArtist", "Band", "", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.id);
    const Answer answer = Browse(c.id, "BrowseMetadata");
    ASSERT_EQ(answer.error, 0) << answer.errorText;
    ASSERT_EQ(answer.objects.size(), 1u);
    EXPECT_EQ(answer.objects[0].cls, c.cls);
    EXPECT_EQ(answer.objects[0].title, c.title);
    EXPECT_EQ(answer.objects[0].album, c.album);
    if (!c.genre.empty())
    {
      EXPECT_EQ(answer.objects[0].genre, c.genre);
    }
  }
  // Listed, the same nodes are music rows.
  const struct
  {
    std::string folder, cls, title;
  } listings[] = {{"musicdb://genres/", "object.container.genre.musicGenre", "Rock"},
                  {album, "object.item.audioItem.musicTrack", "Tune"}};
  for (const auto& l : listings)
  {
    SCOPED_TRACE(l.folder);
    const Answer listed = Browse(l.folder);
    ASSERT_EQ(listed.error, 0) << listed.errorText;
    const Object* row = Find(listed, l.title);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cls, l.cls);
    // The parent is the folder that was browsed, not one worked out from the row's own path.
    EXPECT_EQ(row->parent, l.folder);
  }
  // The song's res serves its file.
  const Answer song = Browse(cases[0].id, "BrowseMetadata");
  ASSERT_EQ(song.objects.size(), 1u);
  std::string body;
  // With -f curl turns an HTTP error into a failing exit code, and --noproxy keeps a proxy set in
  // the environment from taking the request.
  ASSERT_EQ(0, testsupport::RunToolForOutput({"curl", "-sf", "--noproxy", "*", song.objects[0].url},
                                             body))
      << song.objects[0].url;
  EXPECT_EQ(body, "tune");
}

// Known clients get what they can show: classes and album by User-Agent.
TEST_F(UPnPServerTest, ClientQuirksFollowTheUserAgent)
{
  // The third agent holds two known names and gets both effects: the plain video class of one and
  // the placeholder album of the other. The last row has just the second name, so the movie class
  // stays. The folder class is the same for all four.
  const struct
  {
    const char* agent;
    const char* movieClass;
    const char* album;
    const char* folderClass;
  } cases[] = {
      {"", "object.item.videoItem.movie", "", "object.container.storageFolder"},
      {"Xenon", "object.item.videoItem", "", "object.container.storageFolder"},
      {"Xbox Windows-Media-Player", "object.item.videoItem", "[Unknown Series]",
       "object.container.storageFolder"},
      {"Windows-Media-Player", "object.item.videoItem.movie", "[Unknown Series]",
       "object.container.storageFolder"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.agent);
    std::vector<std::string> headers;
    // Without an agent no header is passed, which leaves the script's default and shows what an
    // unknown client gets.
    if (*c.agent)
      headers = {"-H", std::string("User-Agent:") + c.agent};
    const Answer movies = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100",
                                 "*", headers);
    const Object* film = Find(movies, "Film");
    ASSERT_NE(film, nullptr) << movies.errorText;
    EXPECT_EQ(film->cls, c.movieClass);
    EXPECT_EQ(film->album, c.album);
    const Answer folders = Browse("videodb://", "BrowseDirectChildren", "0", "0", "*", headers);
    ASSERT_FALSE(folders.objects.empty()) << folders.errorText;
    EXPECT_EQ(folders.objects[0].cls, c.folderClass);
  }
}

// The served URL of a movie gives its bytes, ranges and streams; an
// unknown key is not found; the subtitle travels in the caption header.
TEST_F(UPnPServerTest, ServedFilesComeFromTheFileMapOnly)
{
  // Switched on before the first browse, because publishing the film is when its subtitle is
  // looked up.
  ASSERT_TRUE(
      CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPLOOKFOREXTERNALSUBTITLES, true));
  const Answer first = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100");
  const Answer second = Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100");
  const Object* film = Find(first, "Film");
  ASSERT_NE(film, nullptr);
  ASSERT_NE(Find(second, "Film"), nullptr);
  // The key is made from the path, so browsing again gives the same URL and one that a client has
  // kept stays good.
  EXPECT_EQ(film->url, Find(second, "Film")->url);

  const std::string whole = Path("whole.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"curl", "-sf", "--noproxy", "*", "-o", whole, film->url}));
  EXPECT_EQ(testsupport::ReadFile(whole), testsupport::ReadFile(m_movieFile));
  std::string part;
  // Both ends of an HTTP range are included, so 0-99 means 100 bytes.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"curl", "-sf", "--noproxy", "*", "-r", "0-99", film->url}, part));
  EXPECT_EQ(part, testsupport::ReadFile(m_movieFile).substr(0, 100));
  std::string streams;
  testsupport::RunToolForOutput(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", film->url},
      streams);
  EXPECT_EQ(streams, "mpeg4\n");

  std::string headers;
  // Prints the response headers to the output and throws the body away. The request header asks
  // for the caption; the server answers in CaptionInfo.sec with the subtitle's URL.
  testsupport::RunToolForOutput({"curl", "-s", "--noproxy", "*", "-D", "-", "-o", "/dev/null", "-H",
                                 "getCaptionInfo.sec: 1", film->url},
                                headers);
  EXPECT_NE(headers.find("CaptionInfo.sec: http://"), std::string::npos) << headers;
  EXPECT_NE(headers.find(".srt"), std::string::npos) << headers;

  // With several subtitles the one in the user's subtitle language wins,
  // whichever the scan lists first.
  Write("media/Film (2010).de.srt", "1\n00:00:00,000 --> 00:00:01,000\nHallo\n");
  Write("media/Film (2010).fr.srt", "1\n00:00:00,000 --> 00:00:01,000\nSalut\n");
  // Trying both languages matters: a server that took whichever file the scan found first could
  // pass for one of them, but not for both.
  for (const auto& [language, wanted] : {std::pair{"French", ".fr.srt"}, {"German", ".de.srt"}})
  {
    SCOPED_TRACE(language);
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE, language));
    // The browse is repeated so that the server chooses the subtitle again under the new language.
    // Its URLs are not needed, as the film's has not changed.
    ASSERT_NE(Find(Browse("videodb://movies/titles/", "BrowseDirectChildren", "0", "100"), "Film"),
              nullptr);
    testsupport::RunToolForOutput({"curl", "-s", "--noproxy", "*", "-D", "-", "-o", "/dev/null",
                                   "-H", "getCaptionInfo.sec: 1", film->url},
                                  headers);
    const size_t at = headers.find("CaptionInfo.sec: ");
    ASSERT_NE(at, std::string::npos) << headers;
    // Cuts the header's line at its carriage return and decodes it, since the file name is
    // percent-encoded inside the URL.
    const std::string caption = CURL::Decode(headers.substr(at, headers.find('\r', at) - at));
    EXPECT_NE(caption.find(wanted), std::string::npos) << caption;
  }

  // Last in title order, on the second page.
  const Answer rest = Browse("videodb://movies/titles/", "BrowseDirectChildren", "30", "100");
  const Object* stacked = Find(rest, "Stacked");
  ASSERT_NE(stacked, nullptr);
  std::string playlist;
  ASSERT_EQ(
      0, testsupport::RunToolForOutput({"curl", "-sf", "--noproxy", "*", stacked->url}, playlist));
  // A stack is served as a playlist with one entry for each part, in order and each with its own
  // URL. The -1 is the playlist format's way of giving no length.
  EXPECT_EQ(playlist.rfind("#EXTM3U\r\n#EXTINF:-1,part1.mkv\r\nhttp://", 0), 0u) << playlist;
  EXPECT_NE(playlist.find("\r\n#EXTINF:-1,part2.mkv\r\nhttp://"), std::string::npos) << playlist;

  std::string code;
  // Keeps the real URL up to and including "%25/", hence the + 4, and puts after it a key that no
  // browse has handed out. Only the key is wrong, so the 404 comes from the file map.
  const std::string unknown = film->url.substr(0, film->url.find("%25/") + 4) +
                              "00000000000000000000000000000000/passwd";
  // No -f this time, because the status of the failed request is just what is to be read.
  testsupport::RunToolForOutput(
      {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", unknown}, code);
  EXPECT_EQ(code, "404");
}

// UpdateObject writes the resume point and the play count into the video
// database; bad values are refused.
TEST_F(UPnPServerTest, UpdateObjectWritesThePlayState)
{
  const std::string id = "videodb://movies/titles/" + std::to_string(m_movieId);
  const std::string database = Path("master/Database/ZeVozora100.db");
  // The sqlite3 tool creates a database that does not exist, so a wrong name would otherwise show
  // up only as confusing results below.
  ASSERT_TRUE(std::filesystem::exists(database)) << database;
  // Gives "position|total" for each resume point. No file is named in the query, as this test
  // stores a single one; an empty text means there is none.
  auto resume = [&] {
    return testsupport::SqliteOutput(
        database, "SELECT timeInSeconds, totalTimeInSeconds FROM bookmark WHERE type = 1;");
  };
  // Sends the old and the new value as the action's two tag lists; without an object it means the
  // film.
  auto update = [&](const std::string& current, const std::string& next,
                    const std::string& object = "") {
    return Call("UpdateObject", {"ObjectID=" + (object.empty() ? id : object),
                                 "CurrentTagValue=" + current, "NewTagValue=" + next});
  };
  Answer answer = update("<upnp:lastPlaybackPosition>0</upnp:lastPlaybackPosition>",
                         "<upnp:lastPlaybackPosition>600</upnp:lastPlaybackPosition>");
  EXPECT_EQ(answer.error, 0) << answer.errorText;
  // The action carries the position alone. The total stored with it comes out 100 seconds above
  // it, so 600 gives 700.
  EXPECT_EQ(resume(), "600.0|700.0");
  answer = update("<upnp:lastPlaybackPosition>600</upnp:lastPlaybackPosition>",
                  "<upnp:lastPlaybackPosition>abc</upnp:lastPlaybackPosition>");
  EXPECT_EQ(answer.error, 402);
  EXPECT_EQ(answer.errorText, "Invalid args");
  answer = update("<upnp:lastPlaybackPosition>600</upnp:lastPlaybackPosition>",
                  "<upnp:lastPlaybackPosition>0</upnp:lastPlaybackPosition>");
  EXPECT_EQ(answer.error, 0);
  // A position of 0 removes the resume point instead of storing one at the start.
  EXPECT_EQ(resume(), "");
  answer = update("<upnp:playCount>0</upnp:playCount>", "<upnp:playCount>3</upnp:playCount>");
  EXPECT_EQ(answer.error, 0);
  // The count is stored as sent: 3, not one more than before.
  EXPECT_EQ(testsupport::SqliteOutput(database, "SELECT playCount FROM files WHERE strFilename = "
                                                "'Film (2010).mkv';"),
            "3");
  // An object of the music library is answered with success, but the film's own file path is
  // refused, even though it lies in the shared source that Browse opens.
  EXPECT_EQ(update("", "<upnp:playCount>1</upnp:playCount>", "musicdb://songs/").error, 0);
  EXPECT_EQ(update("", "<upnp:playCount>1</upnp:playCount>", m_movieFile).error, 701);
}

// A library change raises the update ids of its containers, which a
// subscriber receives only with announcing on and once a scan is over;
// other senders change nothing.
TEST_F(UPnPServerTest, LibraryChangesReachSubscribers)
{
  const std::string events = Path("events.txt");
  std::string url = m_control;
  // Replaces the 8 characters of "/control", the last part of the URL, to get the address for
  // subscriptions to the same service.
  url.replace(url.rfind("/control"), 8, "/event");
  testsupport::CServerProcess subscriber;
  ASSERT_TRUE(subscriber.Spawn(
      {"/usr/bin/python3", std::string(PEMTAR_TEST_DATA) + "/gena.py", LinkAddress, url, "30"},
      events));
  // Collects the values of one variable from the subscriber's file in the order they arrived. The
  // file is read afresh on every call, so it can be polled while the subscriber is still writing.
  auto receivedIn = [&](const std::string& file, const std::string& name) {
    std::vector<std::string> values;
    std::istringstream lines(testsupport::ReadFile(file));
    std::string line;
    while (std::getline(lines, line))
    {
      const std::vector<std::string> f = testsupport::SplitTabs(line);
      if (f.size() >= 4 && f[0] == "event" && f[2] == name)
        values.push_back(f[3]);
    }
    return values;
  };
  auto received = [&](const std::string& name) { return receivedIn(events, name); };
  auto systemId = [&] { return Call("GetSystemUpdateID", {}).args["Id"]; };
  // The first event carries every evented variable.
  ASSERT_TRUE(testsupport::Eventually([&] { return !received("SystemUpdateID").empty(); }, 10s))
      << testsupport::ReadFile(events);

  CVariant data;
  data["id"] = m_episodeId;
  data["type"] = "episode";
  auto& announcements = ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  const std::string show = "videodb://tvshows/titles/" + std::to_string(m_showId) + "/";
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPANNOUNCE, true));
  // Each container goes out as it changes: the events since a point.
  auto since = [&](size_t count) {
    std::string all;
    const std::vector<std::string> values = received("ContainerUpdateIDs");
    for (size_t i = count; i < values.size(); ++i)
      all += values[i] + ";";
    return all;
  };
  // A container's id begins at 0 with its first change and goes up by one each time, so two
  // announcements of the same episode give the show 0 and then 1.
  for (const char* id : {"0", "1"})
  {
    SCOPED_TRACE(id);
    const size_t before = received("ContainerUpdateIDs").size();
    announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnUpdate", data);
    // Events reach the subscriber over HTTP some time after the call, so the check is repeated for
    // up to ten seconds.
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return since(before).find(show + "," + id) != std::string::npos; }, 10s))
        << since(before);
  }

  // A music scan tells of a stored album: its container and the song list.
  {
    CVariant album;
    album["id"] = m_albumId;
    album["type"] = "album";
    const size_t before = received("ContainerUpdateIDs").size();
    announcements.Announce(ANNOUNCEMENT::AudioLibrary, "vrin", "OnUpdate", album);
    // Ends at the comma, since the test asks whether the container was reported and not under
    // which number.
    const std::string container = "musicdb://albums/" + std::to_string(m_albumId) + ",";
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          // Hides the path of the same name from the enclosing test; here it is the text of the
          // events.
          const std::string events = since(before);
          return events.find(container) != std::string::npos &&
                 events.find("musicdb://songs/,") != std::string::npos;
        },
        10s))
        << since(before);
  }

  // Others' announcements, a running scan and announcing off send nothing.
  const std::string base = systemId();
  const size_t sent = received("ContainerUpdateIDs").size();
  // The other sender changes nothing. During the scan the two updates raise the show's id from 1
  // to 2 and 3, but they are held back, so the system id stays where it was.
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "other", "OnUpdate", data);
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnScanStarted");
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnUpdate", data);
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnUpdate", data);
  EXPECT_EQ(systemId(), base);
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnScanFinished");
  // The end of the scan sends everything that was held back at once: the system id goes up by one,
  // and the show appears a single time, with its latest id 3.
  EXPECT_EQ(systemId(), std::to_string(std::atoi(base.c_str()) + 1)) << "one event for the scan";
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return since(sent).find(show + ",3") != std::string::npos; }, 10s))
      << since(sent);
  // Checked after the event has arrived, so that a second one sent for the same scan would have a
  // chance to show.
  EXPECT_EQ(received("ContainerUpdateIDs").size(), sent + 1) << since(sent);

  // One that subscribes after the changes (a client again after the
  // server's first byebye) learns them from its first event.
  const std::string late = Path("late.txt");
  testsupport::CServerProcess again;
  ASSERT_TRUE(again.Spawn(
      {"/usr/bin/python3", std::string(PEMTAR_TEST_DATA) + "/gena.py", LinkAddress, url, "30"},
      late));
  ASSERT_TRUE(
      testsupport::Eventually([&] { return !receivedIn(late, "ContainerUpdateIDs").empty(); }, 10s))
      << testsupport::ReadFile(late);
  // The first event has to hold the containers changed so far, not just the last one, or a client
  // that joins late would keep stale lists.
  const std::string first = receivedIn(late, "ContainerUpdateIDs").front();
  EXPECT_NE(std::string::npos, first.find(show + ",3")) << first;
  EXPECT_NE(std::string::npos, first.find("videodb://recentlyaddedepisodes/,")) << first;

  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPANNOUNCE, false));
  const std::string quiet = systemId();
  // With announcing off again the same update must leave the system id alone.
  announcements.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnUpdate", data);
  EXPECT_EQ(systemId(), quiet);
}

// The file map keeps the most recently used keys up to its bound; a dropped
// key is not found until a browse publishes it again.
TEST(UPnPServerFileMapTest, TheMapIsBounded)
{
  // No source here is locked: the map alone decides what is served.
  CallerRuleServices open;
  // Set for this test only; the scoped object below puts the rule in place for as long as it
  // lives.
  open.isInLockedSource = [](const std::string&) { return false; };
  testsupport::CScopedServices<CallerRuleServices> rule(std::move(open));
  // The server is never started: the test calls it directly, so it needs neither the link nor
  // root.
  UPNP::CUPnPServer server("test", "", 0);
  server.SetMaxServedFiles(2);
  // Cuts the URL after the 5 characters of "/%25/" and decodes the rest, because the request below
  // takes the key in its plain form.
  auto keyOf = [](const std::string& url) {
    return CURL::Decode(url.substr(url.find("/%25/") + 5));
  };
  // Asks for a file the way the kit does and returns the path that would be sent, empty if the key
  // is not in the map. A hit also counts as a use and moves the key to the front.
  auto served = [&](const std::string& key) {
    PLT_HttpRequestContext request;
    request.localAddress = "127.0.0.1";
    PLT_HttpResponse response;
    server.FileRequestFromKit(request, response, key);
    return response.filePath;
  };
  const std::string root = "http://127.0.0.1:1/";
  const std::string a = keyOf(server.BuildSafeResourceUri(root, "127.0.0.1", "/m/a.mkv"));
  const std::string b = keyOf(server.BuildSafeResourceUri(root, "127.0.0.1", "/m/b.mkv"));
  // Publishing a and b leaves b in front; serving a puts it before b, so b is the one to go when c
  // needs room.
  EXPECT_EQ(served(a), "/m/a.mkv");
  // a was used last: c drops b.
  const std::string c = keyOf(server.BuildSafeResourceUri(root, "127.0.0.1", "/m/c.mkv"));
  EXPECT_EQ(served(b), "");
  EXPECT_EQ(served(a), "/m/a.mkv");
  EXPECT_EQ(served(c), "/m/c.mkv");
  // The same path gives the same key as before. The map was full with c and a, c being used last,
  // so b's return drops a.
  EXPECT_EQ(keyOf(server.BuildSafeResourceUri(root, "127.0.0.1", "/m/b.mkv")), b);
  EXPECT_EQ(served(b), "/m/b.mkv");
}

// Both devices list only the icon files the installation has, largest first.
TEST_F(UPnPServerIconsTest, OnlyInstalledIconsAreListed)
{
  // The icons are looked for through the program's file system layer, which has to be set up
  // first.
  testsupport::WireVfs();
  for (const char* name : {"icon16x16.png", "icon120x120.png", "icon64x64.png"})
    Write(std::string("vrin/media/") + name, "png");
  const auto icons = UPNP::CUPnPServer::InstalledIcons();
  // Three files are written but two come back: the 64x64 one is on disk and still not listed, so a
  // file alone is not enough.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].first.url, "/icon120x120.png");
  EXPECT_EQ(icons[0].first.width, 120);
  EXPECT_EQ(icons[0].first.mimeType, "image/png");
  // The first half of a pair is what clients are told, with a URL on the server; the second is the
  // real file behind it.
  EXPECT_EQ(icons[0].second, Path("vrin/media/icon120x120.png"));
  EXPECT_EQ(icons[1].first.url, "/icon16x16.png");
}
