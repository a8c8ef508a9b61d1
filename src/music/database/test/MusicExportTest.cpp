// The scraped library exported to XML (one file or NFOs beside the music)
// and such a file merged back.
#include "MusicDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "music/database/MusicDatabaseServices.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using musicdbtest::Rows;

// Records every step; cancels at the step asked for (0: never).
class RecordingDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string&) override {}
  // Only stores the text. Progress reads it later, so a step is named after the last text set
  // before it.
  void SetText(const std::string& text) override { lastText = text; }
  void Open(const std::string&) override { opened = true; }
  void ShowProgressBar(bool) override {}
  void SetPercentage(int percentage) override { m_percentage = percentage; }
  int GetPercentage() const override { return m_percentage; }
  // The last line after the first that has text: the item's title.
  void Progress() override
  {
    // Text "Heading\nArtist1\nAlbum1" gives the title "Album1": each pass takes what lies between
    // one line break and the next, and a later line with text replaces an earlier one. Text
    // without a line break leaves the title empty.
    std::string title;
    size_t start = lastText.find('\n');
    while (start != std::string::npos)
    {
      const size_t end = lastText.find('\n', start + 1);
      // The last line has no break after it, so the cut runs to the end of the text. Otherwise end
      // - start - 1 leaves out both breaks.
      const std::string line = lastText.substr(
          start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      if (!line.empty())
        title = line;
      start = end;
    }
    // The percentage is the one last set, so a step such as "Album51@41" ties the title to the
    // value shown at that moment.
    steps.push_back(title + "@" + std::to_string(m_percentage));
  }
  // With cancelAt at 1 this is false until the first step is recorded and true from then on, as
  // nothing here removes steps. Work done before the first Progress therefore runs uncancelled.
  bool IsCanceled() const override { return cancelAt > 0 && steps.size() >= cancelAt; }
  // Open does not clear closed, so after its first Close a dialog object no longer reports itself
  // as running.
  bool IsDialogRunning() const override { return opened && !closed; }
  void Close(bool, int, bool, bool) override { closed = true; }

  size_t cancelAt = 0;
  bool opened = false;
  bool closed = false;
  std::string lastText;
  std::vector<std::string> steps;

private:
  int m_percentage = 0;
};

// Hears announcements for as long as it lives, so a test has to create it before the export it
// wants to observe.
class ExportRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  ExportRecorder() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  // The manager was given a plain pointer to this object, so it must be taken back before the
  // object goes.
  ~ExportRecorder() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string&, const std::string& message,
                const CVariant& data) override
  {
    // Other library messages are ignored. An announcement without data is kept as "null", which
    // tells an export to separate files from one to a single file, whose data names that file.
    if (flag == ANNOUNCEMENT::AudioLibrary && message == "OnExport")
      exports.push_back(data.isNull() ? "null" : data["file"].asString());
  }
  std::vector<std::string> exports;
};

// Replaces the callbacks through which the database reaches images, toasts, dialogs and the
// progress window with ones that write to the members below. Tests run an export or import and
// then compare those members.
class MusicExportTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    // Ends in a separator, so tests can append "Artist1/Album1/" directly and compare the result
    // with stored paths.
    m_music = m_folder.Path("music") + "/";
    MusicDatabaseServices services;
    // The image's source name is written as the picture's content, so reading the destination
    // tells which image landed there. The list also keeps the order of the calls.
    services.exportImage = [this](const std::string& image, const std::string& destination) {
      images.push_back(image + " > " + destination);
      testsupport::WriteFile(destination, image);
      return true;
    };
    // Keeps the type number and the text, as in "3 <path>"; the title and the timing are dropped.
    services.queueNotification = [this](int type, const std::string&, const std::string& text,
                                        unsigned int, bool, unsigned int) {
      toasts.push_back(std::to_string(type) + " " + text);
    };
    services.showOkDialog = [this](int heading, const std::string& text) {
      okDialogs.push_back(std::to_string(heading) + " " + text);
    };
    services.resetLibraryBools = [this] { ++resets; };
    // The callbacks capture this fixture, so the installed services must not outlive it; TearDown
    // drops them.
    m_services = std::make_unique<testsupport::CScopedServices<MusicDatabaseServices>>(services);
    ProgressJobServices progress;
    // Hands out the fixture's own dialog, so its steps can still be read when the job is over.
    // Runs within one test share it, and their steps add up.
    progress.getProgressDialog = [this]() -> IProgressDialog* { return &dialog; };
    m_progress = std::make_unique<testsupport::CScopedServices<ProgressJobServices>>(progress);
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp, with the base class last.
    m_progress.reset();
    m_services.reset();
    MusicDatabaseFixture::TearDown();
  }

  // Album "Album<i>" by "Artist<i>" in music/Artist<i>/Album<i>/, scraped,
  // with a review, a mood and a rating; its folder made when asked.
  void AddAlbums(int count, bool makeFolders = true)
  {
    for (int i = 1; i <= count; ++i)
    {
      const std::string n = std::to_string(i);
      // One artist folder per album: for i = 2 the song lies in Artist2/Album2/, which makes
      // Artist2/ the artist's folder.
      const std::string folder = m_music + "Artist" + n + "/Album" + n + "/";
      if (makeFolders)
        fs::create_directories(folder);
      CAlbum album;
      album.strAlbum = "Album" + n;
      album.artistCredits = {CArtistCredit("Artist" + n, "")};
      CSong song;
      song.strFileName = folder + "1.mp3";
      song.strTitle = "Song" + n;
      song.iTrack = 1;
      song.artistCredits = album.artistCredits;
      album.songs.push_back(song);
      // A failed assertion leaves only this helper, not the test that called it.
      ASSERT_TRUE(Db().AddAlbum(album));
    }
    // Runs over all rows at once, and each review is built from its own title, such as "Review
    // Album1". The scrape date matters most: rows without one are left out of the export.
    ASSERT_EQ("", Run("UPDATE album SET lastScraped='2020-01-01 00:00:00', strReview='Review '||"
                      "strAlbum, strMoods='Calm', iRating=4;"
                      "UPDATE artist SET lastScraped='2020-01-01 00:00:00', strBiography='Bio '||"
                      "strArtist;"));
  }

  // Asks a separate tool for the value of one expression, so the exported file is judged by a
  // parser other than the exporter's.
  std::string XPath(const std::string& file, const std::string& xpath)
  {
    std::string output;
    testsupport::RunToolForOutput({"xmllint", "--xpath", xpath, file}, output);
    // The tool ends its output with a line break, which would make "2" differ from the expected
    // text.
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  }

  std::string m_music;
  RecordingDialog dialog;
  std::vector<std::string> images;
  std::vector<std::string> toasts;
  std::vector<std::string> okDialogs;
  int resets = 0;
  // Declared after the recorders that the callbacks write to, so both scoped objects are destroyed
  // before them.
  std::unique_ptr<testsupport::CScopedServices<MusicDatabaseServices>> m_services;
  std::unique_ptr<testsupport::CScopedServices<ProgressJobServices>> m_progress;
};

TEST_F(MusicExportTest, OneFileHoldsEveryScrapedAlbumAndArtist)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint missing";
  AddAlbums(2);
  // The album is inserted without a scrape date, so the count of 2 below shows that it stays out.
  // The art rows name their artist by id 1, which the checks expect to be Artist1.
  ASSERT_EQ("", Run("INSERT INTO album (strAlbum) VALUES ('Unscraped');"
                    "INSERT INTO art (media_id, media_type, type, url) VALUES "
                    "(1, 'artist', 'thumb', 'http://x/t.jpg'), (1, 'artist', 'fanart', "
                    "'http://x/f.jpg')"));
  ExportRecorder recorder;
  const std::string file = m_folder.Path("musicdb.xml");
  // The three flags ask for one file, for images, and against overwriting.
  Db().ExportToXML(file, true, true, false);

  ASSERT_EQ(testsupport::RunTool({"xmllint", "--noout", file}), 0);
  // Searching backwards from position 0 can match only at the very start, so 0 means the file
  // begins with this declaration.
  EXPECT_EQ(testsupport::ReadFile(file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                              "standalone=\"yes\" ?>",
                                              0),
            0u);
  struct Field
  {
    const char* xpath;
    std::string value;
  };
  // The thumb is inserted before the fanart but expected second, so the order of the art elements
  // does not follow insertion. An artist without art gets no art element at all.
  const Field fields[] = {
      {"count(/musicdb/album)", "2"},
      {"count(/musicdb/artist)", "2"},
      {"string(/musicdb/album[1]/title)", "Album1"},
      {"string(/musicdb/album[1]/review)", "Review Album1"},
      {"string(/musicdb/album[1]/path)", m_music + "Artist1/Album1/"},
      {"string(/musicdb/artist[1]/path)", m_music + "Artist1/"},
      {"string(/musicdb/artist[1]/art/fanart)", "http://x/f.jpg"},
      {"name(/musicdb/artist[1]/art/*[2])", "thumb"},
      {"count(/musicdb/artist[2]/art)", "0"},
  };
  for (const Field& field : fields)
    EXPECT_EQ(XPath(file, field.xpath), field.value) << field.xpath;
  // Comparing the whole list also proves that the export was announced just once.
  EXPECT_EQ(recorder.exports, (std::vector<std::string>{file}));
  EXPECT_TRUE(images.empty()) << "images go beside the music only";
  EXPECT_TRUE(okDialogs.empty());
  EXPECT_TRUE(dialog.closed);
}

TEST_F(MusicExportTest, AnEmptyLibraryStillWritesTheFileAndAnnouncesIt)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint missing";
  ExportRecorder recorder;
  const std::string file = m_folder.Path("musicdb.xml");
  Db().ExportToXML(file, true, false, false);
  ASSERT_EQ(testsupport::RunTool({"xmllint", "--noout", file}), 0);
  // The root element is written even when it has nothing to hold, which is what keeps the file
  // loadable as XML.
  EXPECT_EQ(XPath(file, "count(/musicdb/*)"), "0");
  EXPECT_EQ(recorder.exports, (std::vector<std::string>{file}));
}

// A link in the file's place refuses the export with a toast: the file it
// leads to stays as it was, and nothing is announced.
TEST_F(MusicExportTest, ALinkInTheFilesPlaceRefusesTheExport)
{
  ExportRecorder recorder;
  const std::string mine = m_folder.Path("mine.txt");
  testsupport::WriteFile(mine, "mine");
  const std::string file = m_folder.Path("musicdb.xml");
  std::filesystem::create_symlink(mine, file);
  EXPECT_FALSE(Db().ExportToXML(file, true, false, false));
  EXPECT_EQ(testsupport::ReadFile(mine), "mine");
  // The link itself has to survive too: replacing it with a regular file would leave the content
  // check above satisfied.
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(recorder.exports.empty());
}

// Three albums stand for three cases: the first gets everything, the second has lost its folder,
// and the third already has files of its own.
TEST_F(MusicExportTest, SeparateFilesGoBesideTheMusicAndKeepWhatIsThere)
{
  AddAlbums(3);
  ASSERT_EQ("", Run("INSERT INTO art (media_id, media_type, type, url) VALUES "
                    "(1, 'album', 'thumb', 'album-thumb'), (3, 'album', 'thumb', 'thumb3'),"
                    "(1, 'artist', 'thumb', 'artist-thumb'), (1, 'artist', 'fanart', 'fan')"));
  // Album 2's folder is gone; album 3 has its own NFO and picture.
  fs::remove_all(m_music + "Artist2/Album2");
  const std::string keptNfo = m_music + "Artist3/Album3/album.nfo";
  const std::string keptJpg = m_music + "Artist3/Album3/folder.jpg";
  testsupport::WriteFile(keptNfo, "mine");
  testsupport::WriteFile(keptJpg, "my picture");
  // The time shows whether the file was touched, even if the same content had been written again.
  const auto keptTime = fs::last_write_time(keptNfo);

  ExportRecorder recorder;
  Db().ExportToXML("", false, true, false);

  const std::string nfo1 = m_music + "Artist1/Album1/album.nfo";
  CVRINTinyXML doc;
  ASSERT_TRUE(doc.LoadFile(nfo1));
  ASSERT_NE(doc.RootElement(), nullptr);
  EXPECT_EQ(doc.RootElement()->ValueStr(), "album");
  // An NFO holds one element at its top level, unlike the single file with its enclosing root.
  EXPECT_EQ(doc.RootElement()->NextSiblingElement(), nullptr);
  EXPECT_TRUE(fs::exists(m_music + "Artist1/artist.nfo"));
  EXPECT_TRUE(fs::exists(m_music + "Artist2/artist.nfo")) << "the artist folder is still there";
  // The export does not create a missing music folder again.
  EXPECT_FALSE(fs::exists(m_music + "Artist2/Album2"));
  EXPECT_EQ(testsupport::ReadFile(keptNfo), "mine");
  EXPECT_EQ(fs::last_write_time(keptNfo), keptTime);
  EXPECT_EQ(testsupport::ReadFile(keptJpg), "my picture");
  // Thumbs become folder.jpg and fanart becomes fanart.jpg, with albums handled before artists.
  // The exact list also shows that thumb3 was not exported, because album 3 already had a picture.
  EXPECT_EQ(images,
            (std::vector<std::string>{"album-thumb > " + m_music + "Artist1/Album1/folder.jpg",
                                      "artist-thumb > " + m_music + "Artist1/folder.jpg",
                                      "fan > " + m_music + "Artist1/fanart.jpg"}));
  EXPECT_EQ(recorder.exports, (std::vector<std::string>{"null"}));

  // The next export with overwrite replaces both.
  images.clear();
  Db().ExportToXML("", false, true, true);
  EXPECT_NE(testsupport::ReadFile(keptNfo).find("<title>Album3</title>"), std::string::npos);
  // The replaced image callback writes the source's name, so this content means the picture came
  // from album 3's art row.
  EXPECT_EQ(testsupport::ReadFile(keptJpg), "thumb3");
  // Album 2's missing folder is not counted as a failure in either run.
  EXPECT_TRUE(okDialogs.empty());
}

// With music sources set, an artist's folder (the common start of its
// albums' folders) gets its files only inside one of them.
TEST_F(MusicExportTest, AnArtistFolderAboveTheMusicSourcesGetsNoFiles)
{
  const auto add = [this](const std::string& artist, const std::string& album,
                          const std::string& folder) {
    fs::create_directories(folder);
    CAlbum stored;
    stored.strAlbum = album;
    stored.artistCredits = {CArtistCredit(artist, "")};
    CSong song;
    song.strFileName = folder + "1.mp3";
    song.strTitle = album;
    song.artistCredits = stored.artistCredits;
    stored.songs.push_back(song);
    ASSERT_TRUE(Db().AddAlbum(stored));
  };
  // East and West share only the music folder itself, which lies above both sources, while the two
  // albums of Near share One/Near/, inside the first source.
  add("Wide", "East", m_music + "One/Wide/East/");
  add("Wide", "West", m_music + "Two/Wide/West/");
  add("Near", "Home", m_music + "One/Near/Home/");
  add("Near", "Away", m_music + "One/Near/Away/");
  ASSERT_EQ("", Run("UPDATE album SET lastScraped='2020-01-01 00:00:00';"
                    "UPDATE artist SET lastScraped='2020-01-01 00:00:00';"));
  for (const char* name : {"One", "Two"})
  {
    CMediaSource source;
    source.FromNameAndPaths("music", name, {m_music + name + "/"});
    CMediaSourceSettings::Get().GetSources("music")->push_back(source);
  }

  Db().ExportToXML("", false, false, false);
  // The settings are reached through a shared object that outlives this test, so the sources are
  // removed before the checks.
  CMediaSourceSettings::Get().Clear();
  EXPECT_TRUE(fs::exists(m_music + "One/Wide/East/album.nfo"));
  EXPECT_TRUE(fs::exists(m_music + "Two/Wide/West/album.nfo"));
  EXPECT_FALSE(fs::exists(m_music + "artist.nfo")) << "the folder above both sources";
  EXPECT_TRUE(fs::exists(m_music + "One/Near/artist.nfo"));
}

// A folder whose NFO cannot be written (read-only, or a folder standing
// where the file goes, which stops root as well).
TEST_F(MusicExportTest, AnUnwritableNfoCountsOneFailureAndTheRestGoesOn)
{
  AddAlbums(2);
  const std::string locked = m_music + "Artist1/Album1";
  // Has to come before the permissions change, since nothing can be created in the folder
  // afterwards.
  fs::create_directory(locked + "/album.nfo");
  // Read and execute still let the folder be listed and entered, but no file can be created in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  testsupport::CLogCapture log;
  // Overwriting is asked for, because without it an NFO that already exists is left alone and no
  // write would be tried.
  Db().ExportToXML("", false, false, true);
  // Restored before the checks, as the assertion below may end the test early and a locked folder
  // would hinder the clean-up.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_TRUE(log.Has("Album nfo export failed!")) << log.Text();
  EXPECT_EQ(toasts, (std::vector<std::string>{"3 " + locked + "/album.nfo"}));
  // Guards the index on the next line. The dialog comes once for the whole run, while the toast
  // names the single file.
  ASSERT_EQ(okDialogs.size(), 1u);
  EXPECT_EQ(okDialogs[0].rfind("20196 ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(locked + "/album.nfo"));
  EXPECT_TRUE(fs::exists(m_music + "Artist2/Album2/album.nfo"));
  // The artist's file goes one level above the locked folder, so it can still be written.
  EXPECT_TRUE(fs::exists(m_music + "Artist1/artist.nfo"));
}

TEST_F(MusicExportTest, ProgressEveryFiftyAlbumsAndCancelEndsAtOnce)
{
  AddAlbums(120, false);
  // Leaves only the 120 albums to export, so they alone make up the total behind the percentages.
  ASSERT_EQ("", Run("UPDATE artist SET lastScraped = NULL"));
  const std::string file = m_folder.Path("musicdb.xml");
  Db().ExportToXML(file, true, false, false);
  // Steps come at indexes 0, 50 and 100 of 120, and whole-number division gives 50 * 100 / 120 =
  // 41 and 100 * 100 / 120 = 83.
  EXPECT_EQ(dialog.steps, (std::vector<std::string>{"Album1@0", "Album51@41", "Album101@83"}));

  // Without this the file from the first run would hide whether the cancelled run wrote one.
  fs::remove(file);
  // A fresh dialog is needed, as the fixture's one already holds three steps and is closed.
  RecordingDialog cancelling;
  cancelling.cancelAt = 1;
  ProgressJobServices progress;
  progress.getProgressDialog = [&cancelling]() -> IProgressDialog* { return &cancelling; };
  testsupport::CScopedServices<ProgressJobServices> scoped(progress);
  ExportRecorder recorder;
  Db().ExportToXML(file, true, false, false);
  // A full run makes three steps, so a single one shows that the work stopped at the first chance
  // to cancel.
  EXPECT_EQ(cancelling.steps.size(), 1u);
  EXPECT_TRUE(cancelling.closed);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(recorder.exports.empty());
}

TEST_F(MusicExportTest, ImportMergesMatchingAlbumsAndArtistsOnly)
{
  AddAlbums(2);
  // Clears what AddAlbums stored, so values found after the import can only come from the file.
  ASSERT_EQ("", Run("UPDATE album SET strReview='', strMoods='', iRating=0;"
                    "UPDATE artist SET strBiography=''"));
  const std::string file = m_folder.Path("import.xml");
  // The root's name does not matter and upper-case ALBUM is accepted. The second album has a known
  // title but another artist, so it must not match the stored Album2.
  testsupport::WriteFile(
      file, "<anything><artistinfo><name>Artist1</name><biography>Back</biography></artistinfo>"
            "<ALBUM><title>Album1</title><artist>Artist1</artist><review>Restored</review>"
            "<mood>Warm</mood><rating>5</rating></ALBUM>"
            "<album><title>Album2</title><artist>Nobody</artist><review>No</review></album>"
            "<track><title>Album2</title></track></anything>");
  Db().ImportFromXML(file);
  EXPECT_EQ(Sql("SELECT strAlbum, strReview, strMoods, iRating FROM album ORDER BY idAlbum"),
            (Rows{{"Album1", "Restored", "Warm", "5"}, {"Album2", "", "", "0"}}));
  EXPECT_EQ(Sql("SELECT strArtist, strBiography FROM artist ORDER BY idArtist"),
            (Rows{{"Artist1", "Back"}, {"Artist2", ""}}));
  EXPECT_EQ(resets, 1);
  // Three items count, including the album that matches nothing: 1 * 100 / 3 = 33, then 66, then
  // 100. Unlike the export, the percentage includes the item just named.
  EXPECT_EQ(dialog.steps, (std::vector<std::string>{"Artist1@33", "Album1@66", "Album2@100"}))
      << "the track element does not count";
}

TEST_F(MusicExportTest, ACancelledOrBrokenImportChangesNothing)
{
  AddAlbums(2);
  ASSERT_EQ("", Run("UPDATE album SET strReview=''"));
  const std::string file = m_folder.Path("import.xml");
  testsupport::WriteFile(file, "<musicdb><album><title>Album1</title><artist>Artist1</artist>"
                               "<review>One</review></album><album><title>Album2</title>"
                               "<artist>Artist2</artist><review>Two</review></album></musicdb>");
  // The cancel takes effect at the second album, when the first has had its step. An empty review
  // on Album1 therefore shows that nothing of a partial import is kept.
  dialog.cancelAt = 2;
  Db().ImportFromXML(file);
  EXPECT_EQ(Sql("SELECT strReview FROM album ORDER BY idAlbum"), (Rows{{""}, {""}}));
  EXPECT_TRUE(dialog.closed);
  // The library state is reset only after an import that went through.
  EXPECT_EQ(resets, 0);

  struct Case
  {
    std::string content;
    const char* logged;
  };
  // The first text lacks its closing tags. The second is well formed, with 65 * 1024 * 1024 spaces
  // inside its root, so size alone can be the reason to refuse it.
  const Case cases[] = {
      {"<musicdb><album><title>Album1</title>", "does not load as XML"},
      {"<musicdb>" + std::string(65u * 1024 * 1024, ' ') + "</musicdb>", "is too large"},
  };
  for (const Case& c : cases)
  {
    testsupport::WriteFile(file, c.content);
    testsupport::CLogCapture log;
    Db().ImportFromXML(file);
    // The dialog still reports a cancel from the run above, so unchanged rows alone would not tell
    // why the import stopped; the logged reason does.
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    EXPECT_EQ(Sql("SELECT strReview FROM album ORDER BY idAlbum"), (Rows{{""}, {""}}));
  }
}

} // namespace
