/*
 * Exercises CMediaSourceSettings, which keeps lists of media sources by type and stores them in an
 * XML file, against real files under the roots of the base fixture. The cases start from the
 * sample document or from empty lists, edit through AddShare, UpdateSource and DeleteSource, and
 * then compare the lists, the files on disk and the captured log. AddShare writes the sources file
 * by itself, so a look at the folder is enough to see a save. The object is a singleton, which is
 * why SetUp empties it before each case.
 */
#include "settings/MediaSourceSettings.h"

#include "core/TextUtils.h"
#include "settings/MediaSourceSettingsServices.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

class MediaSourceSettingsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    m.Clear();
    // The default names are emptied one by one after Clear, so a name read by an earlier case
    // can't show up in the next.
    for (const char* type : {"programs", "music", "pictures", "files"})
      m.SetDefaultSource(type, "");
  }

  // A reference to the shared object, not a fresh one: changes stay after the fixture is gone,
  // until the next SetUp.
  CMediaSourceSettings& m = CMediaSourceSettings::Get();
};

// Programs and files hold sources with several paths, where a single one is accepted; video allows
// several. Video also has a default to be ignored, an old-style bookmark, a stack path and a
// source without a name.
const char* const kSources = R"(<sources>
  <programs>
    <default pathversion="1">Apps</default>
    <source><name>Apps</name><path>/opt/apps/</path><path>smb://far/apps/</path></source>
    <source><name>Remote</name><path>smb://a/x/</path><path>nfs://b/y/</path></source>
  </programs>
  <video>
    <default pathversion="1">ignored</default>
    <source><name>Movies</name><path>/media/a</path><path>/media/b/</path>
      <lockmode>1</lockmode><thumbnail>/t.png</thumbnail></source>
    <bookmark><name>Old</name><path>/media/old/</path><allowsharing>false</allowsharing></bookmark>
    <source><name>Stack</name><path>stack:///a.avi , /b.avi</path></source>
    <source><path>/nameless/</path></source>
  </video>
  <files>
    <source><name>F</name><path>/f1/</path><path>/f2/</path><path>/f3/</path>
      <lockmode>2</lockmode><lockcode>abcdef</lockcode><badpwdcount>3</badpwdcount></source>
  </files>
</sources>)";

TEST_F(MediaSourceSettingsTest, ReadsPathsLocksAndBookmarks)
{
  CaptureLog();
  ASSERT_TRUE(m.Load(Write("master/sources.xml", kSources)));
  const std::string log = LogText();

  // GetSources accepts "myprograms" for "programs" and "videos" for "video". It returns a pointer
  // that is null for an unknown type, so dereferencing is fine for known names alone.
  const MediaSourceList& programs = *m.GetSources("myprograms");
  // Apps keeps its first path and loses the smb one. Remote loses both, is left without a path and
  // is refused.
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].path, "/opt/apps/");
  EXPECT_EQ(m.GetDefaultSource("programs"), "Apps");
  // One dropped path for Apps, two for Remote, then Remote is refused.
  size_t multipath = 0;
  for (size_t at = log.find("for multipath source"); at != std::string::npos;
       at = log.find("for multipath source", at + 1))
    ++multipath;
  EXPECT_EQ(multipath, 3u);
  EXPECT_NE(log.find("missing or invalid <name> and/or <path> in source"), std::string::npos);
  EXPECT_NE(log.find("invalid path type (stack://"), std::string::npos);

  const MediaSourceList& video = *m.GetSources("videos");
  // Two of the four entries remain: the stack path and the nameless source are refused, and the
  // bookmark is read like a source.
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].paths, (std::vector<std::string>{"/media/a/", "/media/b/"}));
  EXPECT_TRUE(TextUtils::StartsWith(video[0].path, "multipath://"));
  EXPECT_EQ(video[0].hasLock, CMediaSource::LockStateLocked);
  EXPECT_EQ(video[0].lockMode, 1);
  // A lock mode without a code gives the code "0", and the source still counts as locked.
  EXPECT_EQ(video[0].lockCode, "0");
  EXPECT_EQ(video[0].thumbnail, "/t.png");
  EXPECT_EQ(video[1].name, "Old");
  EXPECT_FALSE(video[1].allowSharing);
  EXPECT_EQ(m.GetDefaultSource("video"), "");

  const MediaSourceList& files = *m.GetSources("files");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, "/f1/");
  EXPECT_EQ(files[0].lockCode, "abcdef");
  EXPECT_EQ(files[0].badPasswordCount, 3);
  EXPECT_TRUE(m.GetSources("music")->empty());
  // Type names are case-sensitive: "Music" is unknown and gives null, while "music" is known and
  // gives an empty list.
  EXPECT_EQ(m.GetSources("Music"), nullptr);
}

TEST_F(MediaSourceSettingsTest, SaveRoundTrips)
{
  ASSERT_TRUE(m.Load(Write("master/sources.xml", kSources)));
  CMediaSource hidden;
  hidden.FromNameAndPaths("Hidden", {"/hidden/"});
  // An ignored source can be added and stays in memory, but is left out when saving.
  hidden.ignore = true;
  ASSERT_TRUE(m.AddShare("music", hidden));
  ASSERT_TRUE(m.Save(Path("master/out.xml")));

  const std::string text = Read("master/out.xml");
  // Bookmarks are accepted on reading and written back as sources, so a saved file no longer has
  // the old element.
  EXPECT_EQ(text.find("bookmark"), std::string::npos);
  EXPECT_EQ(text.find("Hidden"), std::string::npos);
  EXPECT_NE(text.find("<default pathversion=\"1\">Apps</default>"), std::string::npos);
  // A type without a default still gets the element, with nothing in it.
  EXPECT_NE(text.find("<default pathversion=\"1\"></default>"), std::string::npos);
  EXPECT_NE(text.find("<path pathversion=\"1\">/media/b/</path>"), std::string::npos);
  EXPECT_NE(text.find("<lockcode>abcdef</lockcode>"), std::string::npos);
  EXPECT_LT(text.find("<programs>"), text.find("<video>"));
  EXPECT_LT(text.find("<pictures>"), text.find("<files>"));

  // Copies, because Load refills the lists these pointers lead to. The list after loading can be a
  // reference, as nothing changes it any more.
  const MediaSourceList before = *m.GetSources("video");
  const MediaSourceList filesBefore = *m.GetSources("files");
  ASSERT_TRUE(m.Load(Path("master/out.xml")));
  const MediaSourceList& after = *m.GetSources("video");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
  {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].paths, before[i].paths);
    EXPECT_EQ(after[i].hasLock, before[i].hasLock);
    EXPECT_EQ(after[i].lockCode, before[i].lockCode);
    EXPECT_EQ(after[i].thumbnail, before[i].thumbnail);
    EXPECT_EQ(after[i].allowSharing, before[i].allowSharing);
  }
  EXPECT_EQ(m.GetSources("files")->at(0).badPasswordCount, filesBefore[0].badPasswordCount);
  EXPECT_TRUE(m.GetSources("music")->empty());
}

// A profile with sources of its own keeps them in its folder; every save
// queues the wake-on-access discovery.
TEST_F(MediaSourceSettingsTest, ProfileOfItsOwnAndDiscoveryOnSave)
{
  static int discoveries = 0;
  discoveries = 0;
  testsupport::CScopedServices<MediaSourceSettingsServices> services;
  services.Update([](MediaSourceSettingsServices& table) {
    table.currentProfileHasOwnSources = [] { return true; };
    table.queueMACDiscoveryForAllRemotes = [] { ++discoveries; };
  });
  EXPECT_EQ(CMediaSourceSettings::GetSourcesFile(), "special://profile/sources.xml");

  CMediaSource home;
  home.FromNameAndPaths("Home", {"/movies/"});
  ASSERT_TRUE(m.AddShare("video", home));
  EXPECT_TRUE(std::filesystem::exists(Path("profile/sources.xml")));
  EXPECT_FALSE(std::filesystem::exists(Path("master/sources.xml")));
  EXPECT_EQ(discoveries, 1);
}

TEST_F(MediaSourceSettingsTest, EditingOperations)
{
  const std::string file = CMediaSourceSettings::GetSourcesFile();
  EXPECT_EQ(file, "special://masterprofile/sources.xml");

  CMediaSource home;
  home.FromNameAndPaths("Home", {"$home/movies"});
  ASSERT_TRUE(m.AddShare("video", home));
  EXPECT_EQ(m.GetSources("video")->back().path, "special://home/MOVIES");
  EXPECT_TRUE(std::filesystem::exists(Path("master/sources.xml")));

  CMediaSource empty;
  // A source without name and paths is refused, as is a type that doesn't exist.
  EXPECT_FALSE(m.AddShare("video", empty));
  EXPECT_FALSE(m.AddShare("nosuchtype", home));

  struct Case
  {
    const char* key;
    const char* value;
    // False is expected for an unknown key. The rename has to be the last row, since the rows find
    // their source by the name "Home".
    bool applied;
  } cases[] = {{"lockmode", "2", true},    {"lockcode", "c0de", true},
               {"badpwdcount", "4", true}, {"thumbnail", "/x.png", true},
               {"path", "/new/", true},    {"colour", "red", false},
               {"name", "Renamed", true}};
  for (const Case& c : cases)
    EXPECT_EQ(m.UpdateSource("video", "Home", c.key, c.value), c.applied) << c.key;
  const CMediaSource& updated = m.GetSources("video")->back();
  EXPECT_EQ(updated.name, "Renamed");
  EXPECT_EQ(updated.lockMode, 2);
  EXPECT_EQ(updated.lockCode, "c0de");
  EXPECT_EQ(updated.badPasswordCount, 4);
  EXPECT_EQ(updated.paths, std::vector<std::string>{"/new/"});
  // The old name no longer finds anything, so UpdateSource reports failure.
  EXPECT_FALSE(m.UpdateSource("video", "Home", "name", "x"));

  // The file is removed first, so that its absence after the deletion shows that passing true
  // deletes from the list without saving.
  std::filesystem::remove(Path("master/sources.xml"));
  EXPECT_TRUE(m.DeleteSource("video", "Renamed", "/new/", true));
  EXPECT_TRUE(m.GetSources("video")->empty());
  EXPECT_FALSE(std::filesystem::exists(Path("master/sources.xml")));
  EXPECT_FALSE(m.DeleteSource("video", "Renamed", "/new/", true));
}

TEST_F(MediaSourceSettingsTest, MissingAndMalformedFiles)
{
  ASSERT_TRUE(m.Load(Write("master/sources.xml", kSources)));
  // A failed load doesn't keep the previous lists: the video sources read just before are gone.
  EXPECT_FALSE(m.Load(Path("master/none.xml")));
  EXPECT_TRUE(m.GetSources("video")->empty());

  CaptureLog();
  EXPECT_FALSE(m.Load(Write("bad.xml", "<sources><video>")));
  // A wrong root element is logged, but its sections are read all the same and Load returns true.
  EXPECT_TRUE(m.Load(Write("other.xml", "<other><music><source><name>M</name>"
                                        "<path>/m/</path></source></music></other>")));
  const std::string log = LogText();
  EXPECT_NE(log.find("CMediaSourceSettings: error loading"), std::string::npos);
  EXPECT_NE(log.find("does not contain <sources>"), std::string::npos);
  EXPECT_EQ(m.GetSources("music")->size(), 1u);
}

// Adding a source after a start that could not read the file writes the
// new list: the sources of the old file are kept beside it, once.
TEST_F(MediaSourceSettingsTest, UnreadableFileIsKeptBeforeTheFirstSave)
{
  const std::string whole = kSources;
  // A file cut off in the middle, a well-formed one under the wrong root, and bytes that are no
  // XML. The last needs the explicit length 7, as its leading zero byte would otherwise end the
  // string. The wrong root counts as unreadable here although Load accepts it.
  const std::string cases[] = {
      whole.substr(0, whole.size() / 2),
      "<other>" + whole + "</other>",
      std::string("\x00\x9c\xffjunk", 7),
  };
  for (const std::string& content : cases)
  {
    SCOPED_TRACE(content.substr(0, 20));
    std::error_code ignored;
    // With an error code the call doesn't throw when the folder can't be removed.
    std::filesystem::remove_all(Path("master"), ignored);
    Write("master/sources.xml", content);
    CaptureLog();
    m.Load();
    CMediaSource home;
    home.FromNameAndPaths("Home", {"/movies/"});
    ASSERT_TRUE(m.AddShare("video", home));
    // A second save: the copy set aside by the first must not be joined by another.
    ASSERT_TRUE(m.AddShare("music", home));

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
    {
      if (entry.path().filename() != "sources.xml")
        aside.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(aside.size(), 1u) << "set aside once, not at every save";
    // Searching backwards from position 0 tests for a prefix; what follows it in the name is left
    // open.
    EXPECT_EQ(aside[0].rfind("sources.xml.unreadable-", 0), 0u) << aside[0];
    // The copy matches the old file byte for byte, including the case with the zero byte.
    EXPECT_EQ(Read("master/" + aside[0]), content);
    EXPECT_NE(LogText().find("kept the unreadable sources file as"), std::string::npos);
    EXPECT_NE(Read("master/sources.xml").find("<name>Home</name>"), std::string::npos);
  }

  // A file that reads well is saved over in place.
  std::error_code ignored;
  std::filesystem::remove_all(Path("master"), ignored);
  Write("master/sources.xml", kSources);
  m.Load();
  CMediaSource home;
  home.FromNameAndPaths("Home", {"/movies/"});
  ASSERT_TRUE(m.AddShare("video", home));
  // One entry means sources.xml alone, so a readable file leaves no copy behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("master")),
                          std::filesystem::directory_iterator()),
            1);
}

} // namespace
