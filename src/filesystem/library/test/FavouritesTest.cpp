/*
 * Runs the favourites code against real files in a temporary tree. The fixture points the vrin and
 * profile special paths into that tree; the tests write XML there or let AddOrRemove create it,
 * then compare labels, execute strings or the bytes on disk. Special paths and advanced settings
 * outlive a single test, so whatever changes them has to put them back.
 */
#include "filesystem/library/Favourites.h"
#include "filesystem/library/FavouritesDirectory.h"

#include "core/LiteralMarks.h"
#include "filesystem/Directory.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

// special://vrin/ and special://profile/ in a temporary tree.
class FavouritesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    XFILE::CFavouritesDirectory::Register();
    // The old paths must be read before the setters below replace them, as TearDown restores from
    // these copies.
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    m_savedProfile = CSpecialPaths::GetPath("profile");
    CSpecialPaths::SetVrinPath(m_tree.Path("vrin") + "/");
    CSpecialPaths::SetProfilePath(m_tree.Path("profile") + "/");
    // Makes the profile folder exist without a favourites.xml in it, so each test starts with no
    // profile list.
    m_tree.Write("profile/.keep", "");
  }
  void TearDown() override
  {
    CSpecialPaths::SetVrinPath(m_savedVrin);
    CSpecialPaths::SetProfilePath(m_savedProfile);
  }

  void WriteSystem(const std::string& xml) { m_tree.Write("vrin/system/favourites.xml", xml); }
  void WriteProfile(const std::string& xml) { m_tree.Write("profile/favourites.xml", xml); }

  // Gives the labels in list order, so that one comparison checks content, order and count.
  static std::vector<std::string> Labels(const CFileItemList& items)
  {
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items[i]->GetLabel());
    return labels;
  }

  testsupport::CTempFolder m_tree{"pemtar-favourites"};
  std::string m_savedVrin;
  std::string m_savedProfile;
};

TEST_F(FavouritesTest, ProfileFileIsTheWholeListOnceItExists)
{
  // Two of the five entries survive: the third repeats the execute string of the first, the fourth
  // has no name and the fifth no content.
  WriteSystem("<favourites>"
              "<favourite name=\"Films\" thumb=\"films.png\">ActivateWindow(10025,\"/srv/films/\","
              "return)</favourite>"
              "<favourite name=\"Radio\">PlayMedia(\"http://radio/stream\")</favourite>"
              "<favourite name=\"Films again\">ActivateWindow(10025,\"/srv/films/\",return)"
              "</favourite>"
              "<favourite>no name</favourite><favourite name=\"empty\"/>"
              "</favourites>");

  CFileItemList items;
  ASSERT_TRUE(CFavourites::Load(items));
  EXPECT_EQ(Labels(items), (std::vector<std::string>{"Films", "Radio"}));
  EXPECT_EQ(items[0]->GetArt("thumb"), "films.png");

  // The first change seeds the profile's file with the whole list.
  CFileItem song("/music/song.mp3", false);
  song.SetLabel("Song");
  // No profile file exists yet, so this loads the two system entries, appends the song and saves
  // all three to the profile.
  ASSERT_TRUE(CFavourites::AddOrRemove(&song, 10502));
  ASSERT_TRUE(CFavourites::Load(items));
  EXPECT_EQ(Labels(items), (std::vector<std::string>{"Films", "Radio", "Song"}));

  // A system favourite the user removes stays removed.
  CFileItem radio("http://radio/stream", false);
  // This item has neither label nor thumb: it matches by its execute string alone, and as it is a
  // file, window 0 makes no difference.
  EXPECT_TRUE(CFavourites::IsFavourite(&radio, 0));
  ASSERT_TRUE(CFavourites::AddOrRemove(&radio, 0));
  ASSERT_TRUE(CFavourites::Load(items));
  // The system file still lists Radio, but it is no longer read now that the profile's file
  // exists.
  EXPECT_EQ(Labels(items), (std::vector<std::string>{"Films", "Song"}));
  EXPECT_FALSE(CFavourites::IsFavourite(&radio, 0));
}

// A server's title is saved as written and, read back, drawn as written
// again; a local name keeps its markup.
TEST_F(FavouritesTest, ARemoteTitleIsSavedAsWrittenAndReadBackAsWritten)
{
  // The tags are left unclosed on purpose of the check: they must survive as plain characters of
  // the title.
  const std::string title = "[B]ad [COLOR red]title";
  CFileItem remote("upnp://uuid-1/64%24/", false);
  remote.SetLabel(LiteralMarks::Mark(title));
  CFileItem local("/music/bold.mp3", false);
  local.SetLabel("[B]Bold[/B]");
  ASSERT_TRUE(CFavourites::AddOrRemove(&remote, 10025));
  ASSERT_TRUE(CFavourites::AddOrRemove(&local, 10502));

  // The raw file is read because loading it would put the marks back and hide whether they had
  // been saved.
  const std::string written = testsupport::ReadFile(m_tree.Path("profile/favourites.xml"));
  EXPECT_EQ(written.find(LiteralMarks::Utf8), std::string::npos) << written;
  EXPECT_NE(written.find("name=\"" + title + "\""), std::string::npos) << written;
  CFileItemList items;
  ASSERT_TRUE(CFavourites::Load(items));
  // The remote entry regains its marks on loading because its execute string holds a upnp object
  // path; the local one comes back as it was set.
  EXPECT_EQ(Labels(items), (std::vector<std::string>{remote.GetLabel(), local.GetLabel()}));
}

TEST_F(FavouritesTest, ListingThroughTheFolder)
{
  CFileItemList items;
  // Exists and GetDirectory differ here: without a file the folder does not exist, yet listing it
  // succeeds.
  EXPECT_FALSE(XFILE::CDirectory::Exists("favourites://"));
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("favourites://", items));
  EXPECT_EQ(items.Size(), 0) << "no file: nothing, and success";

  WriteProfile("<favourites><favourite name=\"A\">PlayMedia(\"/a.mkv\")</favourite>"
               "</favourites>");
  EXPECT_TRUE(XFILE::CDirectory::Exists("favourites://"));
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("favourites://", items));
  EXPECT_EQ(Labels(items), std::vector<std::string>{"A"});
}

TEST_F(FavouritesTest, BrokenFilesCostOnlyThemselves)
{
  testsupport::CLogCapture log;
  const std::string broken = m_tree.Write("broken.xml", "<favourites><favourite name=");
  const std::string wrongRoot = m_tree.Write("wrong.xml", "<shortcuts/>");
  CFileItemList items;
  // LoadFile reports both kinds of failure, each with its own log line: text that does not parse,
  // and a well-formed file with the wrong root.
  EXPECT_FALSE(CFavourites::LoadFile(broken, items));
  EXPECT_EQ(log.Count("Unable to load"), 1u);
  EXPECT_FALSE(CFavourites::LoadFile(wrongRoot, items));
  EXPECT_EQ(log.Count("doesn't contain the <favourites> root element"), 1u);

  WriteProfile("<favourites><favourite name=");
  // Load, unlike LoadFile, still returns true for a broken profile file and just gives an empty
  // list.
  EXPECT_TRUE(CFavourites::Load(items));
  EXPECT_EQ(items.Size(), 0);
}

// A change after the profile's file failed to read writes the new list
// over it: the favourites the file held are kept beside it.
TEST_F(FavouritesTest, ChangeKeepsAnUnreadableProfileFile)
{
  const std::string whole = "<favourites><favourite name=\"A\">PlayMedia(\"/a.mkv\")"
                            "</favourite><favourite name=\"B\">PlayMedia(\"/b.mkv\")"
                            "</favourite></favourites>";
  // Three ways to be unreadable: cut off halfway, well-formed under the wrong root, and bytes that
  // are not XML. The last needs its length of 7 spelled out, since it begins with a zero byte that
  // would otherwise end the string.
  const std::string cases[] = {
      whole.substr(0, whole.size() / 2),
      "<shortcuts>" + whole + "</shortcuts>",
      std::string("\x00\x9c\xffjunk", 7),
  };
  for (const std::string& content : cases)
  {
    SCOPED_TRACE(content.substr(0, 20));
    std::error_code ignored;
    // Clears the file set aside in the previous round, which would otherwise be counted in this
    // one.
    std::filesystem::remove_all(m_tree.Path("profile"), ignored);
    WriteProfile(content);
    testsupport::CLogCapture log;
    CFileItem song("/music/song.mp3", false);
    song.SetLabel("Song");
    ASSERT_TRUE(CFavourites::AddOrRemove(&song, 10502));
    CFileItem other("/music/other.mp3", false);
    // The second change finds the readable file written by the first, so it must not set anything
    // aside.
    ASSERT_TRUE(CFavourites::AddOrRemove(&other, 10502));

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(m_tree.Path("profile")))
    {
      if (entry.path().filename() != "favourites.xml")
        aside.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(aside.size(), 1u) << "set aside once, not at every change";
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(aside[0].rfind("favourites.xml.unreadable-", 0), 0u) << aside[0];
    EXPECT_EQ(testsupport::ReadFile(m_tree.Path("profile/" + aside[0])), content);
    EXPECT_TRUE(log.Has("kept the unreadable favourites file as"));
    CFileItemList items;
    ASSERT_TRUE(CFavourites::Load(items));
    // Nothing is recovered from the unreadable file into the new list. The second item had no
    // label, so it takes "other.mp3" from its path.
    EXPECT_EQ(Labels(items), (std::vector<std::string>{"Song", "other.mp3"}));
  }
}

TEST_F(FavouritesTest, ExecuteStrings)
{
  CFileItem folder("/srv/films/", true);
  CFileItem quoted("/music/say \"hi\"\\there.mp3", false);
  CFileItem script("script://script.weather/", false);
  CFileItem picture("/pictures/a.jpg", false);
  CFileItem playlist("/lists/best.xsp", false);
  // With the folder flag set, playlistAsFolders alone decides between opening and playing this
  // playlist.
  playlist.m_bIsFolder = true;

  EXPECT_EQ(CFavourites::MakeExecuteString(folder, 10025),
            "ActivateWindow(10025,\"/srv/films/\",return)");
  EXPECT_EQ(CFavourites::MakeExecuteString(folder, ""), "") << "no window, no string";
  // Each quote and each backslash of the path gains one backslash in front.
  EXPECT_EQ(CFavourites::MakeExecuteString(quoted, 0),
            "PlayMedia(\"/music/say \\\"hi\\\"\\\\there.mp3\")");
  EXPECT_EQ(CFavourites::MakeExecuteString(script, 0), "RunScript(\"script.weather/\")");
  EXPECT_EQ(CFavourites::MakeExecuteString(picture, 0), "ShowPicture(\"/pictures/a.jpg\")");

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // The settings object is shared by the whole process. The checks up to the restoring line are
  // EXPECT, which carries on after a failure, so that line is still reached.
  const bool saved = advanced.playlistAsFolders;
  advanced.playlistAsFolders = false;
  EXPECT_EQ(CFavourites::MakeExecuteString(playlist, 10025), "PlayMedia(\"/lists/best.xsp\")");
  advanced.playlistAsFolders = true;
  EXPECT_EQ(CFavourites::MakeExecuteString(playlist, 10025),
            "ActivateWindow(10025,\"/lists/best.xsp\",return)");
  advanced.playlistAsFolders = saved;
}

// Changes from several threads at once all land.
TEST_F(FavouritesTest, ChangesFromSeveralThreadsAllLand)
{
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    // t is captured by value, because the loop goes on changing it while the thread runs.
    threads.emplace_back([t] {
      for (int i = 0; i < 5; ++i)
      {
        // Each thread and round gives its own path, from "/media/0-0.mkv" to "/media/3-4.mkv"; a
        // repeated one would remove the entry instead of adding it.
        CFileItem item("/media/" + std::to_string(t) + "-" + std::to_string(i) + ".mkv", false);
        item.SetLabel(item.GetPath());
        EXPECT_TRUE(CFavourites::AddOrRemove(&item, 0));
      }
    });
  }
  // Load takes no lock, so all threads must have finished before the list is read.
  for (std::thread& thread : threads)
    thread.join();
  CFileItemList items;
  ASSERT_TRUE(CFavourites::Load(items));
  // 4 threads with 5 items each make 20; a smaller number would mean that one save overwrote
  // another's entry.
  EXPECT_EQ(items.Size(), 20);
}

} // namespace
