// The video art loader over a library written with the sqlite3 tool, art
// files made by ImageMagick and a Matroska file made by ffmpeg, with the
// program's wiring of the texture cache and the file information.

#include "video/thumbs/VideoThumbLoader.h"
#include "core/Event.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "gui/windows/lib/BackgroundInfoLoader.h"
#include "items/FileItemList.h"
#include "items/StreamDetails.h"
#include "jobs/JobManager.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/PictureThumbServices.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureCache.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/database/test/VideoLibraryFixture.h"
#include "video/thumbs/VideoThumbsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A loader whose runs the test brackets itself.
class CRunLoader : public CVideoThumbLoader
{
public:
  using CVideoThumbLoader::OnLoaderFinish;
  using CVideoThumbLoader::OnLoaderStart;
};

// Keeps a copy of each reported item. Reports arrive on a job's worker while the test thread
// polls, so both sides take the mutex, and Items() hands out a copy that can be indexed without
// the lock.
class CRecordingObserver : public IBackgroundLoaderObserver
{
public:
  void OnItemLoaded(CFileItem* item) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.push_back(*item);
  }
  std::vector<CFileItem> Items()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items;
  }

private:
  std::mutex m_mutex;
  std::vector<CFileItem> m_items;
};

// Gives each test a temporary folder with its own databases, the program's wiring and both
// extraction settings off. Tests that want jobs switch them on through SetExtraction() before they
// load an item.
class VideoThumbLoaderTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CFFmpegRegistration::Register();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base class returns from its own SetUp() only, so the result has to
    // be asked for here before going on with settings that may not be loaded.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    WireVideo();
    WireVideoDatabase();
    WirePictures();
    WirePictureInfo();
    WireVideoThumbs();
    XFILE::CVideoDatabaseDirectory::Register();
    // The database manager comes up before the texture cache, and TearDown() takes them down in
    // the opposite order, so the cache is not left open over databases that are already closed.
    CDatabaseManager::GetInstance().Initialize(false);
    CTextureCache::GetInstance().Initialize();
    SetExtraction(false, false);
  }

  void TearDown() override
  {
    CTextureCache::GetInstance().Deinitialize();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // The assertions need a function returning void, and a failing one leaves this helper only: the
  // calling test carries on.
  static void SetExtraction(bool thumb, bool flags)
  {
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB, thumb));
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS, flags));
  }

  std::string Library() const { return m_folder.Path("ZeVozora100.db"); }
  void LoadLibrary()
  {
    std::string output;
    ASSERT_EQ(0, videodbtest::LoadLibrary(Library(), output)) << output;
  }
  // Returns what the tool prints. A statement that prints nothing gives "", which is why the tests
  // compare their inserts and deletes with an empty string.
  std::string Sql(const std::string& sql) const { return dbtest::Sqlite3(Library(), sql); }

  std::string MakePicture(const std::string& name)
  {
    const std::string path = m_folder.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_EQ(
        0, testsupport::RunTool({"/usr/bin/convert", "-size", "16x16", "gradient:red-blue", path}))
        << name;
    return path;
  }

  // Six seconds of test picture with a key frame every second, ac3 in
  // English (6 channels), aac in French (2) and subrip in German.
  std::string MakeMovie(const std::string& name)
  {
    const std::string subtitles = m_folder.Write("subs.srt", "1\n00:00:00,500 --> "
                                                             "00:00:02,000\nhallo\n");
    const std::string path = m_folder.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The four inputs are mapped in order, so a:0 is the 440 Hz tone, a:1 the 660 Hz one and s:0
    // the subtitles, and the codec, channel and language options refer to those positions. At 25
    // frames a second, "-g 25" puts the key frames on whole seconds, which the thumbnail test
    // relies on.
    EXPECT_EQ(0, testsupport::RunTool({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=160x120:rate=25:duration=6",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:duration=6",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=660:duration=6",
                                       "-i",
                                       subtitles,
                                       "-map",
                                       "0",
                                       "-map",
                                       "1",
                                       "-map",
                                       "2",
                                       "-map",
                                       "3",
                                       "-c:v",
                                       "mpeg4",
                                       "-g",
                                       "25",
                                       "-c:a:0",
                                       "ac3",
                                       "-ac:a:0",
                                       "6",
                                       "-c:a:1",
                                       "aac",
                                       "-ac:a:1",
                                       "2",
                                       "-c:s",
                                       "srt",
                                       "-metadata:s:a:0",
                                       "language=eng",
                                       "-metadata:s:a:1",
                                       "language=fre",
                                       "-metadata:s:s:0",
                                       "language=ger",
                                       path}));
    return path;
  }

  // Must stay declared before m_databases, which is built from it. Members are destroyed in
  // reverse, so the database folder setting is undone while the folder still exists.
  testsupport::CTempFolder m_folder{"pemtar-videothumbs"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

// Library art: an episode takes its show's and season's art, fetched once a
// run; a movie with only a poster shows it as its thumbnail.
TEST_F(VideoThumbLoaderTest, LibraryItemsTakeTheirShowsArtOnceARun)
{
  LoadLibrary();
  ASSERT_EQ("", Sql("INSERT INTO art (media_id, media_type, type, url) VALUES "
                    "(1, 'tvshow', 'poster', 'show-poster.jpg'),"
                    "(1, 'tvshow', 'fanart', 'show-fanart.jpg'),"
                    "(10, 'season', 'poster', 'season-poster.jpg'),"
                    "(11, 'season', 'poster', 'season-poster.jpg'),"
                    "(1, 'movie', 'poster', 'movie-poster.jpg');"));
  CFileItemList listed;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://tvshows/titles/1/1/", listed));
  // The episodes of season 1 (its list holds a special too).
  std::vector<CFileItemPtr> episodes;
  for (int i = 0; i < listed.Size(); ++i)
  {
    if (listed.Get(i)->GetVideoInfoTag()->GetSeasonId() == 11)
      episodes.push_back(listed.Get(i));
  }
  // Three are needed: one to fetch the show's art, one to load after the rows are deleted in the
  // same run, and one for the run after that.
  ASSERT_LE(3u, episodes.size());

  CRunLoader loader;
  loader.OnLoaderStart();
  // Loading works on copies, so the listed entries stay as the library returned them.
  CFileItem first(*episodes[0]);
  EXPECT_TRUE(loader.LoadItem(&first));
  EXPECT_EQ("show-poster.jpg", first.GetArt("tvshow.poster"));
  EXPECT_EQ("show-fanart.jpg", first.GetArt("fanart"));
  // A fallback, not art of its own.
  EXPECT_EQ(0u, first.GetArt().count("fanart"));
  // No thumb was inserted for the show, so this is its poster standing in.
  EXPECT_EQ("show-poster.jpg", first.GetArt("tvshow.thumb"));
  EXPECT_EQ("season-poster.jpg", first.GetArt("season.poster"));

  // The show's art of the same run comes from the loader, not the library.
  ASSERT_EQ("", Sql("DELETE FROM art WHERE media_type IN ('tvshow', 'season');"));
  CFileItem second(*episodes[1]);
  loader.LoadItem(&second);
  EXPECT_EQ("show-poster.jpg", second.GetArt("tvshow.poster"));
  EXPECT_EQ("season-poster.jpg", second.GetArt("season.poster"));
  loader.OnLoaderFinish();

  // A new run must not reuse the art kept by the last one. The rows are gone by now, so the third
  // episode finds no show poster, where art left over from the first run would still give
  // "show-poster.jpg".
  loader.OnLoaderStart();
  CFileItem third(*episodes[2]);
  loader.LoadItem(&third);
  EXPECT_EQ("", third.GetArt("tvshow.poster"));
  loader.OnLoaderFinish();

  CFileItemList movies;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("videodb://movies/titles/", movies));
  CFileItemPtr movie;
  for (int i = 0; i < movies.Size(); ++i)
  {
    if (movies.Get(i)->GetVideoInfoTag()->m_iDbId == 1)
      movie = movies.Get(i);
  }
  ASSERT_TRUE(movie);
  loader.LoadItem(movie.get());
  // The map without an argument holds the item's own art, while asking for a type also follows
  // fallbacks. Checking both proves that the poster is shown as the thumbnail without being stored
  // as one.
  EXPECT_EQ(0u, movie->GetArt().count("thumb"));
  EXPECT_EQ("movie-poster.jpg", movie->GetArt("thumb"));
}

// Runs a table of items against one folder holding a poster named after the film, a folder.jpg and
// a fanart.png. An empty string in a case means that this kind of art must stay missing. The film
// is a line of text, which is enough because extraction is off and the art is found by file name.
TEST_F(VideoThumbLoaderTest, LocalArtBesideTheMedia)
{
  m_folder.Write("films/film.mkv", "not really");
  const std::string poster = MakePicture("films/film-poster.jpg");
  const std::string folderJpg = MakePicture("films/folder.jpg");
  const std::string fanart = MakePicture("films/fanart.png");
  const std::string films = m_folder.Path("films") + "/";

  struct Case
  {
    CFileItem item;
    std::string poster, fanart, thumb;
  };
  CFileItem parent("..");
  parent.SetPath(films);
  CFileItem share(films, true);
  share.m_bIsShareOrDrive = true;
  // The item's path lies in the library, so the art beside the film can be found only through the
  // file named in its tag.
  CFileItem library("videodb://movies/titles/7", false);
  library.GetVideoInfoTag()->m_strFileNameAndPath = films + "film.mkv";
  CFileItem genre("videodb://movies/genres/1/", true);
  // The same folder gives different art to a file and to the folder itself. The film takes
  // film-poster.jpg and, having no thumb, shows that poster as its thumbnail. The folder takes
  // folder.jpg as its thumbnail and gets no poster, as film-poster.jpg belongs to the film. The
  // fanart serves both.
  std::vector<Case> cases = {
      {library, poster, fanart, poster},
      {genre, "", "", ""},
      {CFileItem(films + "film.mkv", false), poster, fanart, poster},
      {CFileItem(films, true), "", fanart, folderJpg},
      // No place of its own on disc.
      {CFileItem("plugin://plugin.video.x/" + films + "film.mkv", false), "", "", ""},
      {parent, "", "", ""},
      {share, "", "", ""},
      {CFileItem("add", true), "", "", ""},
  };
  for (Case& c : cases)
  {
    CVideoThumbLoader loader;
    // Taken before the load, which may change the item, so that a failure names the path from the
    // table.
    const std::string path = c.item.GetPath();
    loader.LoadItem(&c.item);
    EXPECT_EQ(c.poster, c.item.GetArt("poster")) << path;
    EXPECT_EQ(c.fanart, c.item.GetArt("fanart")) << path;
    EXPECT_EQ(c.thumb, c.item.GetArt("thumb")) << path;
  }
}

TEST_F(VideoThumbLoaderTest, ArtTypesAndEmbeddedUrls)
{
  using Types = std::vector<std::string>;
  // The vectors are compared element by element, so the order of the types counts as well as their
  // presence. An empty media type gives the full set of four, while a kind without art types, such
  // as "actor", gives an empty list.
  EXPECT_EQ(Types({"thumb"}), CVideoThumbLoader::ArtTypesFor("episode"));
  EXPECT_EQ(Types({"banner", "poster", "fanart"}), CVideoThumbLoader::ArtTypesFor("season"));
  EXPECT_EQ(Types({"poster", "fanart"}), CVideoThumbLoader::ArtTypesFor("set"));
  EXPECT_EQ(Types({"poster", "banner", "thumb", "fanart"}), CVideoThumbLoader::ArtTypesFor(""));
  EXPECT_EQ(Types(), CVideoThumbLoader::ArtTypesFor("actor"));

  CFileItem stack("stack:///m/a-cd1.mkv , /m/a-cd2.mkv", false);
  CFileItem library("videodb://movies/titles/4", false);
  library.GetVideoInfoTag()->m_strFileNameAndPath = "/m/b.mkv";
  for (const CFileItem* item : {&stack, &library})
  {
    const std::string url = CVideoThumbLoader::EmbeddedThumbUrl(*item);
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // the URL has this prefix; anything else gives npos. The next check makes sure that the
    // stack's own path was replaced by that of a part.
    EXPECT_EQ(0u, url.rfind("image://video@", 0)) << url;
    EXPECT_EQ(std::string::npos, url.find("stack")) << url;
  }

  // Archive members are asked for once, and a path keeps options it has.
  CFileItem member("rar://%2fm%2fa.rar/film.mkv", false);
  CVideoThumbLoader::SetupArchiveOptions(member, member.GetPath());
  EXPECT_EQ("rar://%2fm%2fa.rar/film.mkv?flags=8", member.GetPath());
  CVideoThumbLoader::SetupArchiveOptions(member, member.GetPath());
  EXPECT_EQ("rar://%2fm%2fa.rar/film.mkv?flags=8", member.GetPath());
}

// The file's streams, read by an extraction job and shown as properties,
// equal what ffprobe reads from the same file.
TEST_F(VideoThumbLoaderTest, StreamPropertiesMatchFfprobe)
{
  if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("ffprobe"))
    GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  const std::string movie = MakeMovie("films/movie.mkv");
  std::string expected;
  // The script prints one property a line and numbers audio and subtitle streams separately from
  // 1, in file order. For this film it starts with AudioChannels.1=6, AudioCodec.1=ac3 and
  // AudioLanguage.1=eng. The text built further down must keep the same names and order, because
  // the two are compared as whole strings.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import json, subprocess, sys\n"
                    "out = subprocess.run(['ffprobe', '-v', 'error', '-show_streams', '-of', "
                    "'json', sys.argv[1]], capture_output=True, check=True).stdout\n"
                    "a = s = 0\n"
                    "for st in json.loads(out)['streams']:\n"
                    "  lang = st.get('tags', {}).get('language', '')\n"
                    "  if st['codec_type'] == 'audio':\n"
                    "    a += 1\n"
                    "    print('AudioChannels.%d=%d' % (a, st['channels']))\n"
                    "    print('AudioCodec.%d=%s' % (a, st['codec_name']))\n"
                    "    print('AudioLanguage.%d=%s' % (a, lang))\n"
                    "  elif st['codec_type'] == 'subtitle':\n"
                    "    s += 1\n"
                    "    print('SubtitleLanguage.%d=%s' % (s, lang))\n",
                    movie},
                   expected));

  SetExtraction(false, true);
  CRecordingObserver observer;
  {
    CVideoThumbLoader loader;
    loader.SetObserver(&observer);
    CFileItem item(movie, false);
    loader.LoadItem(&item);
    // The job runs on a worker, so its report has to be awaited. Leaving the block earlier would
    // destroy the loader and cancel a job that is still waiting, and the details would not reach
    // the library.
    ASSERT_TRUE(testsupport::Eventually([&] { return !observer.Items().empty(); }));
  }
  EXPECT_EQ(movie, observer.Items()[0].GetPath());
  // The number of stored rows after the first job, compared again at the end to show that a
  // refused job adds none.
  const std::string rows = Sql("SELECT count(*) FROM streamdetails;");

  CVideoThumbLoader loader;
  CFileItem item(movie, false);
  // With extraction off, no new job can supply the details, so the properties checked below come
  // from what the first loader's job stored.
  SetExtraction(false, false);
  loader.LoadItem(&item);
  ASSERT_TRUE(item.HasVideoInfoTag());
  std::string actual;
  for (int i = 1; i <= 2; ++i)
  {
    const std::string n = std::to_string(i);
    actual += "AudioChannels." + n + "=" +
              std::to_string(item.GetProperty("AudioChannels." + n).asInteger()) + "\n";
    actual += "AudioCodec." + n + "=" + item.GetProperty("AudioCodec." + n).asString() + "\n";
    actual += "AudioLanguage." + n + "=" + item.GetProperty("AudioLanguage." + n).asString() + "\n";
  }
  actual += "SubtitleLanguage.1=" + item.GetProperty("SubtitleLanguage.1").asString() + "\n";
  EXPECT_EQ(expected, actual);
  EXPECT_EQ("mono", item.GetProperty("stereomode").asString());

  // Details stored already: the job refuses and writes nothing.
  CThumbExtractor again(item, movie, false);
  EXPECT_FALSE(again.DoWork());
  EXPECT_EQ(rows, Sql("SELECT count(*) FROM streamdetails;"));
}

// The thumbnail lands in the texture cache under the target's own file,
// half "imageres" wide, close to ffmpeg's picture of the same moment.
TEST_F(VideoThumbLoaderTest, ExtractedThumbnailMatchesFfmpeg)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is needed";
  const std::string movie = MakeMovie("films/movie.mkv");
  CFileItem item(movie, false);
  const std::string target = CVideoThumbLoader::EmbeddedThumbUrl(item);
  // The picture shown is the key picture before the position (one a second).
  CThumbExtractor job(item, movie, true, target, 2500);
  ASSERT_TRUE(job.DoWork());
  EXPECT_EQ(target, job.m_item.GetArt("thumb"));
  EXPECT_TRUE(job.m_item.GetProperty("HasAutoThumb").asBoolean());
  EXPECT_TRUE(CTextureCache::GetInstance().HasCachedImage(target));

  // The cache file's name comes without an extension, so the one for JPEG is added before it is
  // turned into a full path.
  const std::string cached = CTextureCache::GetCachedPath(CTextureCache::GetCacheFile(target) +
                                                          ".jpg");
  ASSERT_TRUE(std::filesystem::exists(cached)) << cached;
  // The film is 160x120, so the height is three quarters of the width: an imageRes of 720 would
  // give 360 by 270. The height is allowed to be one off below, since rounding may go either way.
  const int width = static_cast<int>(CAdvancedSettings::GetInstance().imageRes / 2);
  const int height = width * 120 / 160;
  std::string size;
  testsupport::RunToolForOutput({"identify", "-format", "%w %h", cached}, size);
  int cachedWidth = 0;
  int cachedHeight = 0;
  ASSERT_EQ(2, std::sscanf(size.c_str(), "%d %d", &cachedWidth, &cachedHeight)) << size;
  EXPECT_EQ(width, cachedWidth);
  EXPECT_NEAR(height, cachedHeight, 1);
  // Decodes one frame of the given input, scales it to the thumbnail's size and returns it as bare
  // RGB, three bytes a pixel. The cached picture and the film go through the same filter, so their
  // bytes can be compared position by position.
  auto raw = [&](const std::vector<std::string>& input, const std::string& name) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
    args.insert(args.end(), input.begin(), input.end());
    const std::string out = m_folder.Path(name);
    args.insert(args.end(), {"-frames:v", "1", "-vf",
                             "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                 ":flags=fast_bilinear",
                             "-pix_fmt", "rgb24", "-f", "rawvideo", out});
    EXPECT_EQ(0, testsupport::RunTool(args));
    return testsupport::ReadFile(out);
  };
  const std::string ours = raw({"-i", cached}, "ours.rgb");
  ASSERT_EQ(static_cast<size_t>(width) * height * 3, ours.size());
  // The mean absolute difference per colour byte, from 0 for equal pictures up to 255. The bytes
  // pass through uint8_t first because char may be signed: 200 would otherwise count as -56 and
  // spoil the sum.
  auto differenceAt = [&](const char* second) {
    const std::string theirs = raw({"-ss", second, "-i", movie}, "theirs.rgb");
    EXPECT_EQ(ours.size(), theirs.size());
    double difference = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
      difference += std::abs(static_cast<int>(static_cast<uint8_t>(ours[i])) -
                             static_cast<int>(static_cast<uint8_t>(theirs[i])));
    return difference / ours.size();
  };
  // A position of 2500 ms lies between the key frames at 2 and 3 seconds, and the earlier one is
  // taken, so the frame at 2 seconds must be close. The limit of 8 leaves room for JPEG loss and
  // scaling. The frame at 4 seconds must be further off, which shows that the measure tells
  // moments of the film apart.
  const double same = differenceAt("2");
  EXPECT_LT(same, 8.0);
  EXPECT_LT(same, differenceAt("4"));
}

// Extractions wait while pausable jobs are held, then run one at a time,
// the newest waiting one first.
TEST_F(VideoThumbLoaderTest, ExtractionsArePausableAndRunNewestFirst)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is needed";
  std::vector<std::string> movies;
  for (const char* name : {"a/first.mkv", "b/second.mkv", "c/third.mkv"})
    movies.push_back(MakeMovie(name));
  SetExtraction(true, true);

  // Resumes the jobs in its destructor, so a failed assertion that leaves the block early does not
  // keep the job manager paused for the tests that follow.
  struct Paused
  {
    Paused() { CJobManager::GetInstance().PauseJobs(); }
    ~Paused() { CJobManager::GetInstance().UnPauseJobs(); }
  };
  // Declared before the loader and so destroyed after it: a report made while the loader shuts
  // down still finds a living observer.
  CRecordingObserver observer;
  CVideoThumbLoader loader;
  loader.SetObserver(&observer);
  {
    Paused paused;
    for (const std::string& movie : movies)
    {
      CFileItem item(movie, false);
      loader.LoadItem(&item);
    }
    // Nothing can be awaited when nothing should happen, so the pause gives a job that ignored the
    // hold time to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(observer.Items().empty());
  }
  ASSERT_TRUE(testsupport::Eventually([&] { return observer.Items().size() == 3; }));
  // The first was handed to the job manager at once; of the two waiting,
  // the newer runs first.
  const std::vector<CFileItem> reported = observer.Items();
  EXPECT_EQ(movies[0], reported[0].GetPath());
  EXPECT_EQ(movies[2], reported[1].GetPath());
  EXPECT_EQ(movies[1], reported[2].GetPath());
}

// The library window gives every entry of a listing outside the library
// empty video details, the entries that make something new too: the loader
// takes no thumbnail from them, which could only fail to open.
TEST_F(VideoThumbLoaderTest, EntriesThatMakeSomethingNewAreNotExtracted)
{
  // Both settings are on, so they are not what keeps these entries from being extracted.
  SetExtraction(true, true);
  testsupport::CLogCapture log;
  CVideoThumbLoader loader;
  for (const char* path : {"newsmartplaylist://video", "newplaylist://", "newtag://movies", "add"})
  {
    CFileItem item(path, false);
    // Called for its side effect: asking a changeable item for its tag creates an empty one, and
    // that makes the entry count as video, as the next line confirms.
    item.GetVideoInfoTag();
    ASSERT_TRUE(item.IsVideo()) << path;
    EXPECT_FALSE(loader.LoadItemLookup(&item)) << path;
  }
  // A wrongly queued job would fail on a worker some time after the lookup returned, so the log is
  // counted after a wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(0u, log.Count("ERROR")) << log.Text();
}

TEST_F(VideoThumbLoaderTest, ExtractorRefusesWhatItCannotRead)
{
  const char* refused[] = {
      "pvr://channels/tv/all/1.pvr", "upnp://server/1/film.mkv", "bluray://%2fdisc%2f/BDMV/",
      "/disc/BDMV/index.bdmv",       "/disc/film.iso",           "/disc/VIDEO_TS/VIDEO_TS.IFO",
      "http://example.com/film.mkv", "/films/film.disc",         "/films/list.m3u",
      "ftp://example.com/film.mkv",
  };
  for (const char* path : refused)
  {
    // Each path is tried in both modes, since taking a frame and reading the stream details must
    // refuse it alike.
    CThumbExtractor thumb(CFileItem(path, false), path, true, "image://video@x/");
    EXPECT_FALSE(thumb.DoWork()) << path;
    CThumbExtractor details(CFileItem(path, false), path, false);
    EXPECT_FALSE(details.DoWork()) << path;
  }

  CThumbExtractor a(CFileItem("/m/a.mkv", false), "/m/a.mkv", true, "t1");
  CThumbExtractor same(CFileItem("/m/a.mkv", false), "/m/a.mkv", false, "t1");
  CThumbExtractor other(CFileItem("/m/a.mkv", false), "/m/a.mkv", true, "t2");
  // Wrapped in a string so that the text is compared and not the pointers.
  EXPECT_EQ("mediaflags", std::string(a.GetType()));
  // The two jobs differ in mode and are still equal, while another target for the same file makes
  // them differ.
  EXPECT_TRUE(a == &same);
  EXPECT_FALSE(a == &other);
}

// Which jobs the settings let the loader queue, seen from what the jobs
// report to the observer; a loader deleted with a job under way is never
// called back.
TEST_F(VideoThumbLoaderTest, SettingsGateTheJobsAndADeletedLoaderHearsNothing)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is needed";
  const std::string movie = MakeMovie("films/movie.mkv");
  struct Case
  {
    bool thumb, flags;
    bool reported, withThumb;
  };
  // The last row shows that the thumbnail setting alone brings no report for this file, while the
  // flags setting alone brings one without a thumbnail.
  const Case cases[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, false, false},
  };
  for (const Case& c : cases)
  {
    SetExtraction(c.thumb, c.flags);
    // Clears what the row before left behind. With a cached thumbnail and stored details the
    // loader would have nothing to extract, and a missing report would say nothing about the
    // settings.
    CTextureCache::GetInstance().ClearCachedImage(
        CVideoThumbLoader::EmbeddedThumbUrl(CFileItem(movie, false)));
    ASSERT_EQ("", Sql("DELETE FROM streamdetails;"));
    CRecordingObserver observer;
    {
      CVideoThumbLoader loader;
      loader.SetObserver(&observer);
      CFileItem item(movie, false);
      loader.LoadItem(&item);
      // The outcome of the wait is itself the thing compared. An expected report gets up to 20
      // seconds, as it ends the wait when it comes; an unexpected one gets 2, because that time is
      // spent in full whenever the test passes.
      EXPECT_EQ(c.reported, testsupport::Eventually([&] { return !observer.Items().empty(); },
                                                    std::chrono::seconds(c.reported ? 20 : 2)))
          << c.thumb << c.flags;
    }
    if (c.reported)
    {
      EXPECT_EQ(c.withThumb, observer.Items()[0].HasArt("thumb")) << c.thumb << c.flags;
    }
  }

  SetExtraction(true, true);
  // Shared by the three rounds, so each round compares the count with its own earlier value and
  // not with zero.
  CRecordingObserver observer;
  for (int i = 0; i < 3; ++i)
  {
    auto loader = std::make_unique<CVideoThumbLoader>();
    loader->SetObserver(&observer);
    CFileItem item(movie, false);
    CTextureCache::GetInstance().ClearCachedImage(CVideoThumbLoader::EmbeddedThumbUrl(item));
    loader->LoadItem(&item);
    // Waits 0, 20 and 40 ms in turn, so that the loader is deleted at different stages of the job.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
    loader.reset();
    // The destructor has waited for a report in progress, so the count is final from here on. The
    // pause that follows gives a late report the chance to show up as a higher number.
    const size_t heard = observer.Items().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(heard, observer.Items().size());
  }
}

} // namespace
