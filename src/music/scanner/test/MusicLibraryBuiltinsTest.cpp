// The exportlibrary forms remote clients send, through the scanner's
// wiring and the registered command.
#include "music/scanner/MusicLibraryBuiltins.h"
#include "commands/Builtins.h"
#include "music/database/test/MusicDatabaseFixture.h"
#include "music/scanner/MusicScannerWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Runs export commands as text through CBuiltins and checks the return value and the files that
// appear on disk. SetUp() registers the operations and stores one album with one song, so each
// command has something to export.
class MusicLibraryBuiltinsTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    WireMusicScanner();
    // The application's dispatcher hands the music forms to these.
    CBuiltins::GetInstance().RegisterCommands(CMusicLibraryBuiltins::GetOperations());
    // The closing slash lets file names be appended directly, as in m_album + "1.mp3".
    m_album = m_folder.Path("music/Band/Blue") + "/";
    fs::create_directories(m_album);
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Band", "")};
    CSong song;
    song.strFileName = m_album + "1.mp3";
    song.strTitle = "One";
    song.artistCredits = album.artistCredits;
    album.songs = {song};
    ASSERT_TRUE(Db().AddAlbum(album));
    // The updates come after AddAlbum(), since before it there would be no rows to date.
    ASSERT_EQ("", Run("UPDATE album SET lastScraped='2020-01-01 00:00:00';"
                      "UPDATE artist SET lastScraped='2020-01-01 00:00:00'"));
  }

  std::string m_album;
};

TEST_F(MusicLibraryBuiltinsTest, TheClientFormsWriteWhatTheyName)
{
  // The name holds a comma, a space and parentheses, which also shape a command's text, so the
  // export succeeds only if the quotes keep it one parameter.
  const std::string out = m_folder.Path("out, (one)");
  fs::create_directories(out);
  struct Case
  {
    std::string command;
    int result;
    std::string written;
  };
  const Case cases[] = {
      {"exportlibrary(music, false, \"" + out + "\")", 0, out + "/musicdb.xml"},
      {"exportlibrary(music, true, false, false)", 0, m_album + "album.nfo"},
      {"exportlibrary(video, false, \"" + out + "\")", -1, ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(CBuiltins::GetInstance().Execute(c.command), c.result) << c.command;
    // The video form is expected to return -1 and names no file, so its result alone is checked.
    if (!c.written.empty())
    {
      EXPECT_TRUE(fs::exists(c.written)) << c.command;
    }
  }
  // This lies one folder above album.nfo and is checked apart, as a table row holds a single path.
  EXPECT_TRUE(fs::exists(m_folder.Path("music/Band/artist.nfo")));
}

} // namespace
