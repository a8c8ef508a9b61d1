// Export of a library whose rows point at real files in a temporary folder:
// the single document read back with xmllint, NFO files beside the media.
#include "VideoDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Collects the payload of each "OnExport" announcement while it is in scope. It registers itself
// on construction and unregisters on destruction, so the manager keeps no pointer to a listener
// that is gone. Tests create it before the export they watch.
class CExportListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  CExportListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CExportListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // All three must match, so that other announcements sent meanwhile do not change the counts
    // the tests check.
    if (flag == ANNOUNCEMENT::VideoLibrary && sender == "vrin" && message == "OnExport")
      exports.push_back(data);
  }
  std::vector<CVariant> exports;
};

// Answers the first question about cancelling with yes, so an export stops at whichever point it
// first asks. The two flags record that the dialog was opened and also closed again; it counts as
// running only in between.
class CancellingDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string&) override {}
  void SetText(const std::string&) override {}
  void Open(const std::string&) override { opened = true; }
  void ShowProgressBar(bool) override {}
  void SetPercentage(int) override {}
  int GetPercentage() const override { return 0; }
  void Progress() override {}
  bool IsCanceled() const override { return true; }
  bool IsDialogRunning() const override { return opened && !closed; }
  void Close(bool, int, bool, bool) override { closed = true; }

  bool opened = false;
  bool closed = false;
};

std::string ReadFile(const std::string& path)
{
  // A file that cannot be opened gives an empty string, so comparing with a non-empty text also
  // checks that the file exists.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class VideoExportTest : public videodbtest::VideoDatabaseFixture
{
protected:
  // Builds the media tree and the services before the database is opened. The callbacks only
  // record into the members below, which lets tests compare what the export asked for, and in
  // which order.
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    m_media = m_folder.Path("media") + "/";
    m_target = m_folder.Path("out/deep") + "/";
    fs::create_directories(m_target);
    for (const char* dir : {"films/sub", "clips", "tv/Show"})
      fs::create_directories(m_media + dir);
    for (const char* file :
         {"films/here.mkv", "films/x.mkv", "clips/clip.mkv", "tv/Show/e12.mkv", "tv/Show/e3.mkv"})
      std::ofstream(m_media + file) << "x";

    VideoDatabaseServices services;
    // Only this id counts as enabled; it is the scraper FillLibrary gives the films folder.
    services.isScraperEnabled = [](const std::string& id) { return id == "scraper.films"; };
    // Records "image > destination", with " !" added when overwriting is asked for. It also writes
    // a small real file and returns its name with ".jpg", so nothing is downloaded but later
    // checks find the images on disk.
    services.exportImage = [this](const std::string& image, const std::string& destination,
                                  bool overwrite) {
      exported.push_back(image + " > " + destination + (overwrite ? " !" : ""));
      std::ofstream(destination + ".jpg") << image;
      return destination + ".jpg";
    };
    // Kept as type and text, for example "3 " followed by the path of the NFO that failed.
    services.queueNotification = [this](int type, const std::string&, const std::string& text,
                                        unsigned int, bool, unsigned int) {
      toasts.push_back(std::to_string(type) + " " + text);
    };
    services.showOkDialog = [this](int heading, const std::string& text) {
      okDialogs.push_back(std::to_string(heading) + " " + text);
      return true;
    };
    // The callbacks capture this fixture, so they must be taken out again before it is destroyed;
    // TearDown does that.
    m_services = std::make_unique<testsupport::CScopedServices<VideoDatabaseServices>>(services);
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    // The reverse of SetUp: the database closes while the services are still installed, and the
    // base fixture goes last.
    m_db.Close();
    m_services.reset();
    VideoDatabaseFixture::TearDown();
  }

  // Movies "Here" (2010, two art types, a trailer in its folder) and
  // "../../x"; a music video; show "Show" with a file holding episodes 1 and
  // 2 and another with episode 3, season art for -1, 0 and 3. The films
  // folder has its own scraper, its sub folder inherits it.
  void FillLibrary()
  {
    const std::string m = m_media;
    // Run gives back an empty text on success. Values the tests lean on: movie 2 has year 0, so
    // its exported names carry no year; the trailer of movie 1 is stored with its full path;
    // episodes 1 and 2 share file 4; all three episodes belong to season 3, and only the third has
    // art.
    ASSERT_EQ("", Run("BEGIN;"
                      "INSERT INTO path (idPath, strPath, strContent, strScraper, scanRecursive, "
                      "useFolderNames, idParentPath) VALUES "
                      "(1, '" +
                      m +
                      "films/', 'movies', 'scraper.films', 2147483647, 1, NULL),"
                      "(2, '" +
                      m + "films/sub/', '', '', 0, 0, 1);" +
                      "INSERT INTO path (idPath, strPath) VALUES (3, '" + m + "clips/'), (4, '" +
                      m + "tv/Show/');" +
                      "INSERT INTO files (idFile, idPath, strFilename) VALUES "
                      "(1, 1, 'here.mkv'), (2, 1, 'x.mkv'), (3, 3, 'clip.mkv'), (4, 4, "
                      "'e12.mkv'), (5, 4, 'e3.mkv');"
                      "INSERT INTO movie (idMovie, idFile, c00, c07, c19) VALUES "
                      "(1, 1, 'Here', 2010, '" +
                      m +
                      "films/here-trailer.mkv'),"
                      "(2, 2, '../../x', 0, '');"
                      "INSERT INTO musicvideo (idMVideo, idFile, c00, c07, c10) VALUES "
                      "(1, 3, 'Song Title', 1999, 'Band');"
                      "INSERT INTO tvshow (idShow, c00) VALUES (1, 'Show');"
                      "INSERT INTO tvshowlinkpath VALUES (1, 4);"
                      "INSERT INTO seasons (idSeason, idShow, season) VALUES "
                      "(1, 1, -1), (2, 1, 0), (3, 1, 3);"
                      "INSERT INTO episode (idEpisode, idFile, c00, c12, c13, idShow, idSeason) "
                      "VALUES (1, 4, 'One', 3, 1, 1, 3), (2, 4, 'Two', 3, 2, 1, 3), "
                      "(3, 5, 'Three', 3, 3, 1, 3);"
                      "INSERT INTO art (media_id, media_type, type, url) VALUES "
                      "(1, 'movie', 'poster', 'http://img/p.jpg'),"
                      "(1, 'movie', 'fanart', 'http://img/f.jpg'),"
                      "(2, 'movie', 'poster', 'http://img/x.jpg'),"
                      "(1, 'musicvideo', 'thumb', 'http://img/m.jpg'),"
                      "(1, 'tvshow', 'banner', 'http://img/b.jpg'),"
                      "(1, 'season', 'poster', 'http://img/all.jpg'),"
                      "(2, 'season', 'poster', 'http://img/sp.jpg'),"
                      "(3, 'season', 'poster', 'http://img/s3.jpg'),"
                      "(3, 'episode', 'thumb', 'http://img/e3.jpg');"
                      "COMMIT;"));
  }

  // Ends in a slash so that names can be appended directly. Code that needs the folder itself, for
  // example to put a link in its place, has to strip the slash first.
  std::string ExportRoot() const
  {
    return m_target + "vrin_videodb_" + CDateTime::GetCurrentDateTime().GetAsDBDate() + "/";
  }
  // Expressions are wrapped in string(), name() or count() so that xmllint prints a plain value
  // and not a node.
  std::string XPath(const std::string& file, const std::string& expression) const
  {
    std::string output;
    testsupport::RunToolForOutput({"xmllint", "--xpath", expression, file}, output, true);
    // xmllint ends its answer with a line break, which would spoil the comparison with the
    // expected text.
    if (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  }
  // Every file below the temporary folder outside the export folder and the
  // media as they were filled.
  std::vector<std::string> StrayFiles() const
  {
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.Path("")))
    {
      const std::string path = entry.path().string();
      // rfind with position 0 looks only at the start of the path, which makes it a prefix test.
      // Folders are skipped, so only regular files are reported.
      if (!entry.is_regular_file() || path.rfind(ExportRoot(), 0) == 0 ||
          path.rfind(m_media, 0) == 0 || path.find("ZeVozora") != std::string::npos)
        continue;
      stray.push_back(path);
    }
    return stray;
  }

  // Both folders end in a slash.
  std::string m_media;
  std::string m_target;
  CVideoDatabase m_db;
  // In the order of the calls; tests compare the whole list, so a changed export order fails them
  // too.
  std::vector<std::string> exported;
  std::vector<std::string> toasts;
  std::vector<std::string> okDialogs;
  // A pointer, so that SetUp can install the services and TearDown can remove them at a chosen
  // moment, before the members the callbacks use are destroyed.
  std::unique_ptr<testsupport::CScopedServices<VideoDatabaseServices>> m_services;
};

TEST_F(VideoExportTest, SingleFileHoldsTheLibraryAndItsArt)
{
  FillLibrary();
  CExportListener listener;
  // The third argument is false and the art is still exported, while the last is true and still no
  // recorded image is marked " !": in single-file mode neither changes how images are handled.
  m_db.ExportToXML(m_target, true, false, false, true);

  const std::string root = ExportRoot();
  const std::string xml = root + "videodb.xml";
  ASSERT_EQ(0, testsupport::RunTool({"xmllint", "--noout", xml}));
  // Position 0 means that the file starts with this text; a missing file would give npos and fail.
  EXPECT_EQ(0u, ReadFile(xml).find(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<videodb>"));
  // The actors folder is expected although FillLibrary adds no actors.
  for (const char* dir : {"actors", "movies", "musicvideos", "tvshows"})
    EXPECT_TRUE(fs::is_directory(root + dir)) << dir;

  // Each expression with the text it must print. The trailer is stored as a full path inside the
  // movie's own folder and comes out as the bare file name. Seasons appear in the order -1, 0, 3.
  const struct
  {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"string(/videodb/*[1])", "1"},
      {"name(/videodb/*[1])", "version"},
      {"count(/videodb/movie)", "2"},
      {"count(/videodb/musicvideo)", "1"},
      {"count(/videodb/tvshow)", "1"},
      {"count(/videodb/tvshow/episodedetails)", "3"},
      {"string(/videodb/movie[1]/trailer)", "here-trailer.mkv"},
      // Art types in name order, the art element last.
      {"name(/videodb/movie[1]/art/*[1])", "fanart"},
      {"name(/videodb/movie[1]/art/*[2])", "poster"},
      {"name(/videodb/movie[1]/*[last()])", "art"},
      {"count(/videodb/movie[2]/art/*)", "1"},
      {"string(/videodb/musicvideo/art/thumb)", "http://img/m.jpg"},
      {"string(/videodb/tvshow/art/banner)", "http://img/b.jpg"},
      {"string(/videodb/tvshow/art/season[1]/@num)", "-1"},
      {"string(/videodb/tvshow/art/season[2]/@num)", "0"},
      {"string(/videodb/tvshow/art/season[3]/@num)", "3"},
      {"count(/videodb/tvshow/episodedetails[art])", "1"},
      // Only the folder with a scraper of its own; the inheriting one has none.
      {"count(/videodb/paths/path)", "1"},
      {"name(/videodb/*[last()])", "paths"},
      {"string(/videodb/paths/path/content)", "movies"},
      {"string(/videodb/paths/path/scraperpath)", "scraper.films"},
      {"string(/videodb/paths/path/usefoldernames)", "true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, XPath(xml, c.expression)) << c.expression;
  // Checked apart from the table because the value depends on the temporary folder.
  EXPECT_EQ(m_media + "films/", XPath(xml, "string(/videodb/paths/path/url)"));

  // Single-file mode never overwrites; names are legal and stay inside the
  // export folder, whatever the title says.
  const std::vector<std::string> expected = {
      "http://img/f.jpg > " + root + "movies/Here_2010-fanart",
      "http://img/p.jpg > " + root + "movies/Here_2010-poster",
      "http://img/x.jpg > " + root + "movies/.._.._x-poster",
      "http://img/m.jpg > " + root + "musicvideos/Band.Song_Title_1999-thumb",
      "http://img/b.jpg > " + root + "tvshows/Show/banner",
      "http://img/all.jpg > " + root + "tvshows/Show/season-all-poster",
      "http://img/sp.jpg > " + root + "tvshows/Show/season-specials-poster",
      "http://img/s3.jpg > " + root + "tvshows/Show/season03-poster",
      "http://img/e3.jpg > " + root + "tvshows/Show/s03e03-thumb",
  };
  // Slashes and spaces become underscores, so "../../x" turns into ".._.._x" and cannot climb.
  // Season -1 is named "all", 0 "specials" and 3 "03"; the episode is named by season and number,
  // s03e03.
  EXPECT_EQ(expected, exported);
  EXPECT_EQ(std::vector<std::string>{}, StrayFiles());

  ASSERT_EQ(1u, listener.exports.size());
  // The announced root has no trailing slash.
  EXPECT_EQ(root.substr(0, root.size() - 1), listener.exports[0]["root"].asString());
  EXPECT_EQ(xml, listener.exports[0]["file"].asString());
  // With no failures the key is left out altogether, not sent as 0.
  EXPECT_FALSE(listener.exports[0].isMember("failcount"));
  EXPECT_TRUE(okDialogs.empty());
}

// The day's second export removes what the first one wrote and nothing
// else: a file the user put there stays.
TEST_F(VideoExportTest, ExportingAgainRemovesOnlyWhatTheLastExportWrote)
{
  FillLibrary();
  // With the default arguments the export writes the single document, as the checks on videodb.xml
  // below show.
  ASSERT_TRUE(m_db.ExportToXML(m_target));
  ASSERT_TRUE(fs::exists(ExportRoot() + "movies/.._.._x-poster.jpg"));
  // Lies among the exported images and has the same extension, so neither folder nor name type
  // tells it apart from them.
  std::ofstream(ExportRoot() + "movies/left-over.jpg") << "mine";
  // Without this the second export would write the poster of movie 2 again, and its removal could
  // not be seen.
  ASSERT_EQ("", Run("DELETE FROM movie WHERE idMovie=2"));
  ASSERT_TRUE(m_db.ExportToXML(m_target));
  EXPECT_FALSE(fs::exists(ExportRoot() + "movies/.._.._x-poster.jpg"));
  EXPECT_TRUE(fs::exists(ExportRoot() + "movies/Here_2010-poster.jpg"));
  EXPECT_EQ("mine", ReadFile(ExportRoot() + "movies/left-over.jpg"));
  EXPECT_EQ("1", XPath(ExportRoot() + "videodb.xml", "count(/videodb/movie)"));
  // No temporary document may remain beside the finished one.
  EXPECT_FALSE(fs::exists(ExportRoot() + "videodb.xml.tmp"));
}

// A link in the place of the dated folder or of one of its folders refuses
// the export, with a toast: the folder it leads to keeps all it holds. A
// list the export left that names places outside removes nothing there.
TEST_F(VideoExportTest, AnExportWritesAndRemovesNothingThroughALink)
{
  FillLibrary();
  const std::string precious = m_folder.Path("precious") + "/";
  fs::create_directories(precious + "inner");
  std::ofstream(precious + "letter.txt") << "dear";
  std::ofstream(precious + "inner/photo.jpg") << "pixels";
  std::ofstream(precious + "videodb.xml") << "mine";
  // Checks the contents and also the number of entries: letter.txt, inner, inner/photo.jpg and
  // videodb.xml make 4. A file added through the link is therefore noticed as well as one changed
  // or removed.
  const auto intact = [&] {
    return ReadFile(precious + "letter.txt") == "dear" &&
           ReadFile(precious + "inner/photo.jpg") == "pixels" &&
           ReadFile(precious + "videodb.xml") == "mine" &&
           std::distance(fs::recursive_directory_iterator(precious),
                         fs::recursive_directory_iterator()) == 4;
  };
  std::string root = ExportRoot();
  // The link has to take the place of the folder itself, so the path must not end in a slash.
  root.pop_back();
  fs::create_directory_symlink(precious, root);
  EXPECT_FALSE(m_db.ExportToXML(m_target));
  EXPECT_TRUE(intact());
  EXPECT_EQ(1u, toasts.size());

  // Removes the link only; the folder it leads to stays.
  fs::remove(root);
  fs::create_directories(root);
  // Now the dated folder is real and one of the folders inside it is the link.
  fs::create_directory_symlink(precious, root + "/movies");
  EXPECT_FALSE(m_db.ExportToXML(m_target));
  EXPECT_TRUE(intact());
  // Toasts add up over the test, so this is one for each refused export.
  EXPECT_EQ(2u, toasts.size());
  EXPECT_TRUE(exported.empty());

  fs::remove(root + "/movies");
  // The list holds one path on each line. These try a relative climb, an absolute path, a climb
  // that starts in a folder of the export, and a folder name. No link is left, so this export must
  // succeed and still leave the other folder alone.
  std::ofstream(root + "/.vrin_export_files")
      << "../precious/letter.txt\n" + precious + "videodb.xml\nmovies/../../precious/\n"
      << "inner/\n";
  ASSERT_TRUE(m_db.ExportToXML(m_target));
  EXPECT_TRUE(intact());
  EXPECT_TRUE(fs::exists(ExportRoot() + "videodb.xml"));
}

TEST_F(VideoExportTest, SafeFilePathStaysInItsFolder)
{
  // Each character that is not allowed becomes one underscore: "a:b*c?" gives "a_b_c_". Dots may
  // stay within a longer name, since without slashes they do not climb. A name that is just ".."
  // or empty becomes "_", so the result never means the folder itself or its parent.
  const struct
  {
    const char* name;
    const char* file;
  } cases[] = {
      {"A Title", "A_Title"},
      {"../../x", ".._.._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"..", "_"},
      {"", "_"},
      {"a:b*c?", "a_b_c_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string("/out/") + c.file, CVideoDatabase::SafeFilePath("/out/", c.name))
        << c.name;
}

TEST_F(VideoExportTest, NfoFilesGoBesideTheMedia)
{
  FillLibrary();
  CExportListener listener;
  // An NFO already there must survive the first export, whose last argument is false, and be
  // replaced by the one at the end, where it is true.
  std::ofstream(m_media + "films/here.nfo") << "mine";
  m_db.ExportToXML(m_target, false, false, false, false);

  EXPECT_EQ("mine", ReadFile(m_media + "films/here.nfo"));
  const std::string x = m_media + "films/x.nfo";
  ASSERT_EQ(0, testsupport::RunTool({"xmllint", "--noout", x}));
  EXPECT_EQ("../../x", XPath(x, "string(/movie/title)"));
  // Without image export the movie's NFO names no art, although the movie has a poster in the
  // library.
  EXPECT_EQ("0", XPath(x, "count(//art)"));
  EXPECT_EQ("1", XPath(m_media + "clips/clip.nfo", "count(/musicvideo)"));
  EXPECT_EQ("1", XPath(m_media + "tv/Show/tvshow.nfo", "count(/tvshow)"));
  // Both episodes of one file sit side by side at the top of its NFO.
  const std::string both = ReadFile(m_media + "tv/Show/e12.nfo");
  // Searched as text because two elements side by side at the top are not a well-formed document
  // for xmllint. The second search starts one character after the first hit, so it finds the next
  // element.
  const size_t second = both.find("<episodedetails>", both.find("<episodedetails>") + 1);
  ASSERT_NE(std::string::npos, second);
  EXPECT_NE(std::string::npos, both.find("<title>Two</title>", second));
  EXPECT_EQ("Three", XPath(m_media + "tv/Show/e3.nfo", "string(/episodedetails/title)"));
  // This mode creates no dated folder and exports no images, and its announcement carries no data.
  EXPECT_FALSE(fs::exists(ExportRoot()));
  EXPECT_TRUE(exported.empty());
  ASSERT_EQ(1u, listener.exports.size());
  EXPECT_TRUE(listener.exports[0].isNull());

  m_db.ExportToXML(m_target, false, false, false, true);
  EXPECT_EQ("Here", XPath(m_media + "films/here.nfo", "string(/movie/title)"));
}

TEST_F(VideoExportTest, UnwritableFolderCountsOneFailureAndTheRestGoOn)
{
  FillLibrary();
  // A folder in the NFO's place fails the write even for root.
  fs::create_directories(m_media + "clips/clip.nfo");
  ASSERT_EQ(0, chmod((m_media + "clips").c_str(), 0555));
  LocalizedStringServices strings;
  // Text 15011 gets a format with a place for the count, so the dialog shows how many failed. The
  // others become "#" and their id.
  strings.getLocalizedString = [](uint32_t id) {
    return id == 15011 ? std::string("%i failed") : "#" + std::to_string(id);
  };
  testsupport::CScopedServices<LocalizedStringServices> scoped(strings);
  m_db.ExportToXML(m_target, false, false, false, true);
  // Write permission comes back before the checks, so the folder can be cleaned up whatever they
  // find.
  chmod((m_media + "clips").c_str(), 0755);

  // Nothing was written into the folder standing in the NFO's place, while the items before and
  // after it still got theirs.
  EXPECT_TRUE(fs::is_empty(m_media + "clips/clip.nfo"));
  EXPECT_TRUE(fs::exists(m_media + "films/x.nfo"));
  EXPECT_TRUE(fs::exists(m_media + "tv/Show/e3.nfo"));
  EXPECT_EQ(std::vector<std::string>{"3 " + m_media + "clips/clip.nfo"}, toasts);
  EXPECT_EQ(std::vector<std::string>{"647 1 failed"}, okDialogs);
}

TEST_F(VideoExportTest, NfoModeWithImagesPutsArtBesideTheItems)
{
  FillLibrary();
  m_db.ExportToXML(m_target, false, true, false, false);
  const std::string m = m_media;
  // Names follow the media file and not the title: here.mkv gives "here-poster", and the episode
  // gives "e3-thumb" where the single-file export uses s03e03. Show and season art goes into the
  // show's folder. No entry ends in " !", as overwriting is off.
  const std::vector<std::string> expected = {
      "http://img/f.jpg > " + m + "films/here-fanart",
      "http://img/p.jpg > " + m + "films/here-poster",
      "http://img/x.jpg > " + m + "films/x-poster",
      "http://img/m.jpg > " + m + "clips/clip-thumb",
      "http://img/b.jpg > " + m + "tv/Show/banner",
      "http://img/all.jpg > " + m + "tv/Show/season-all-poster",
      "http://img/sp.jpg > " + m + "tv/Show/season-specials-poster",
      "http://img/s3.jpg > " + m + "tv/Show/season03-poster",
      "http://img/e3.jpg > " + m + "tv/Show/e3-thumb",
  };
  EXPECT_EQ(expected, exported);
}

TEST_F(VideoExportTest, CancelledExportWritesAndAnnouncesNothing)
{
  FillLibrary();
  // Declared before the scoped services, and so destroyed after them: the callback hands out a
  // pointer to this dialog.
  CancellingDialog dialog;
  ProgressJobServices progress;
  progress.getProgressDialog = [&dialog]() -> IProgressDialog* { return &dialog; };
  testsupport::CScopedServices<ProgressJobServices> scoped(progress);
  CExportListener listener;
  m_db.ExportToXML(m_target);
  EXPECT_TRUE(dialog.opened);
  EXPECT_TRUE(dialog.closed);
  EXPECT_FALSE(fs::exists(ExportRoot() + "videodb.xml"));
  EXPECT_TRUE(listener.exports.empty());
}

} // namespace
