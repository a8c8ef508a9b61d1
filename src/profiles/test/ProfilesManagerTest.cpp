/*
 * Tests how the profiles list is read, repaired, saved and turned into folders, using real files
 * below the test's own special roots. The fixture writes master/profiles.xml, a manager separate
 * from the process-wide one loads it, and the tests then question the manager or read back what it
 * wrote. Most tests walk a table of cases with one manager, so a load also has to replace
 * everything the case before it left. Lock validation and folder confinement are tested without
 * any file. The check of the saved file's layout runs xmllint and Python.
 */
#include "profiles/ProfilesManager.h"
#include "core/PasswordHash.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "profiles/ProfilesWiring.h"
#include "settings/Settings.h"
#include "settings/SettingsServices.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
using settingstest::SpecialRootsTest;

std::string ProfileXml(const std::string& children)
{
  return "<profile>" + children + "</profile>";
}

// The name and directory go into the XML unescaped, so they must not hold markup characters.
std::string Named(int id, const std::string& name, const std::string& directory)
{
  return ProfileXml("<id>" + std::to_string(id) + "</id><name>" + name + "</name><directory>" +
                    directory + "</directory>");
}

class ProfilesFileTest : public SpecialRootsTest
{
protected:
  std::string Fixture(const std::string& content) { return Write("master/profiles.xml", content); }
  CProfilesManager m_manager;
};

// Covers which profile becomes current. The login screen comes first and gives 0, then a valid
// autologin, then a valid lastloaded; an index outside the list falls back to 0. A missing file is
// a success, while one that cannot be parsed or has the wrong root is a failure, yet all three end
// with one master profile.
TEST_F(ProfilesFileTest, ReadsEachCaseOfTheFile)
{
  const std::string two = Named(0, "Master user", "special://masterprofile/") +
                          Named(1, "Kids", "profiles/kids/");
  struct Case
  {
    const char* what;
    // An empty string means the file is built from extra inside a <profiles> root; other text is
    // written as it stands.
    const char* content; // nullptr: no file
    std::string extra;
    bool result;
    size_t count;
    size_t current;
    // The autologin index is kept even when the login screen overrides it: that case expects
    // current 0 and autologin 1. Index 4 in a list of two becomes -1.
    int autoLogin;
    // One above the highest id in use. With ids 3, 7 and none, the third profile takes 8 and the
    // next is 9.
    int nextId;
  };
  // The master profile made in place of a file holds id 0, so the next is 1.
  const Case cases[] = {
      {"missing file", nullptr, "", true, 1, 0, -1, 1},
      {"unparseable", "<profiles><profile>", "", false, 1, 0, -1, 1},
      {"wrong root", "<settings/>", "", false, 1, 0, -1, 1},
      {"lastloaded out of range", "", "<lastloaded>5</lastloaded>" + two, true, 2, 0, -1, 2},
      {"lastloaded negative", "", "<lastloaded>-1</lastloaded>" + two, true, 2, 0, -1, 2},
      {"lastloaded in range", "", "<lastloaded>1</lastloaded>" + two, true, 2, 1, -1, 2},
      {"autologin wins", "", "<lastloaded>0</lastloaded><autologin>1</autologin>" + two, true, 2, 1,
       1, 2},
      {"login screen wins", "",
       "<useloginscreen>true</useloginscreen><autologin>1</autologin>" + two, true, 2, 0, 1, 2},
      {"autologin out of range", "", "<autologin>4</autologin>" + two, true, 2, 0, -1, 2},
      {"ids 3, 7 and none", "",
       Named(3, "a", "a/") + Named(7, "b", "b/") + ProfileXml("<name>c</name>"), true, 3, 0, -1, 9},
  };
  // The case without an id has to stay last, because the check after the loop reads the profiles
  // it left in the manager.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Removed so that a case with no content really finds no file; the error is ignored because
    // there may be nothing to remove.
    std::filesystem::remove(Path("master/profiles.xml"), ignored);
    if (c.content != nullptr)
      Fixture(*c.content != 0 ? c.content : "<profiles>" + c.extra + "</profiles>");
    // The capture starts again for each case, or the error of an earlier failed load would be
    // found in the log of a later good one.
    CaptureLog();
    EXPECT_EQ(m_manager.Load("special://masterprofile/profiles.xml"), c.result);
    const std::string log = LogText();
    EXPECT_EQ(m_manager.GetNumberOfProfiles(), c.count);
    EXPECT_EQ(m_manager.GetCurrentProfileIndex(), c.current);
    EXPECT_EQ(m_manager.GetAutoLoginProfileId(), c.autoLogin);
    EXPECT_EQ(m_manager.GetNextProfileId(), c.nextId);
    // Checked both ways: the error is logged exactly when the load fails, so a missing file must
    // not log it.
    EXPECT_EQ(log.find("CProfilesManager: error loading") != std::string::npos, !c.result) << log;
    // Only the three cases without a usable file leave a single profile, so this looks at the
    // master made in place of one: full rights and no lock.
    if (c.count == 1)
    {
      const CProfile& master = m_manager.GetMasterProfile();
      EXPECT_EQ(master.getName(), "Master user");
      EXPECT_EQ(master.getDirectory(), "special://masterprofile/");
      EXPECT_EQ(master.getId(), 0);
      EXPECT_TRUE(master.hasDatabases() && master.canWriteDatabases() && master.hasSources() &&
                  master.canWriteSources());
      EXPECT_EQ(master.getLockMode(), 0);
    }
  }
  // The profile without an id took the next id then: 8.
  EXPECT_EQ(m_manager.GetProfile(2)->getId(), 8);
}

// An unreadable file leaves the master profile alone, which the next save
// writes over it: the profiles the file held are kept beside it.
TEST_F(ProfilesFileTest, UnreadableFileIsKeptBesideTheNewOne)
{
  // A good file with two profiles. The cases spoil it by cutting it in half or wrapping it in
  // another root, and the last check loads it unchanged.
  const std::string whole = "<profiles><lastloaded>1</lastloaded>" +
                            Named(0, "Master user", "special://masterprofile/") +
                            Named(1, "Kids", "profiles/kids/") + "</profiles>";
  struct Case
  {
    const char* what;
    std::string content;
  };
  // The binary case gives its length because its first byte is zero; without it the string would
  // end up empty and repeat the last case. The 12 counts the eleven bytes written out and the
  // literal's closing zero.
  const Case cases[] = {
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"wrong root", "<settings>" + whole + "</settings>"},
      {"binary", std::string("\x00\xff\x13garbage\x80", 12)},
      {"empty", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Clears what the previous case kept aside; otherwise the second case would find two such
    // files and the count of one would fail.
    std::filesystem::remove_all(Path("master"), ignored);
    Fixture(c.content);
    CaptureLog();
    EXPECT_FALSE(m_manager.Load());
    EXPECT_TRUE(m_manager.Save());
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
    {
      // Only the start of the name is compared, as the part after the dash is left open.
      if (entry.path().filename().string().rfind("profiles.xml.unreadable-", 0) == 0)
        aside.push_back(entry.path().filename().string());
    }
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(aside.size(), 1u);
    // The kept file must equal the original byte for byte, including the empty and the binary one.
    EXPECT_EQ(Read("master/" + aside[0]), c.content);
    EXPECT_NE(LogText().find("kept the unreadable profiles file as"), std::string::npos);
    EXPECT_NE(Read("master/profiles.xml").find("<name>Master user</name>"), std::string::npos);
  }

  // A file that reads well stays where it is.
  std::error_code ignored;
  std::filesystem::remove_all(Path("master"), ignored);
  Fixture(whole);
  EXPECT_TRUE(m_manager.Load());
  // One entry in the whole folder means that loading left neither a kept copy nor any other file
  // beside profiles.xml.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("master")),
                          std::filesystem::directory_iterator()),
            1);
}

// The name marked urlencoded is decoded, so A%20b reads as "A b". Lock mode 7 comes back as 0,
// while the settings level 3 is kept.
TEST_F(ProfilesFileTest, ReadsFieldsAsStoredAndKeepsModesInRange)
{
  Fixture("<profiles>" +
          ProfileXml("<id>0</id><name urlencoded=\"yes\">A%20b</name>"
                     "<directory>special://masterprofile/</directory>"
                     "<hasdatabases>false</hasdatabases><lockmode>7</lockmode>"
                     "<locksettings>3</locksettings><lockmusic>true</lockmusic>") +
          "</profiles>");
  ASSERT_TRUE(m_manager.Load("special://masterprofile/profiles.xml"));
  const CProfile& master = m_manager.GetMasterProfile();
  EXPECT_EQ(master.getName(), "A b");
  EXPECT_FALSE(master.hasDatabases());
  // The file does not mention this right, so it keeps its default of true although hasdatabases is
  // false.
  EXPECT_TRUE(master.canWriteDatabases());
  EXPECT_EQ(master.getLockMode(), 0);
  EXPECT_EQ(master.GetLocks().settings, 3);
  EXPECT_TRUE(master.GetLocks().music);
}

// A lock survives only with both a mode other than 0 and a code. Mode 2 with "-", which stands for
// no code, becomes mode 0, and so does mode 1 with an empty code; mode 0 with 1234 loses the code
// and gets "-".
TEST(ProfileLockTest, ValidatesWhenGivenToAProfile)
{
  struct Case
  {
    int mode;
    const char* code;
    // The mode and code expected back from the profile after SetLocks.
    int mode2;
    const char* code2;
  };
  const Case cases[] = {
      {2, "-", 0, "-"}, {0, "1234", 0, "-"}, {1, "", 0, "-"}, {1, "$argon2id$x", 1, "$argon2id$x"},
      {0, "", 0, "-"},
  };
  for (const Case& c : cases)
  {
    CProfile profile("p/", "p", 1);
    profile.SetLocks(CProfile::CLock(c.mode, c.code));
    EXPECT_EQ(profile.getLockMode(), c.mode2) << c.mode << " " << c.code;
    EXPECT_EQ(profile.getLockCode(), c.code2) << c.mode << " " << c.code;
  }
}

TEST_F(ProfilesFileTest, WritesTheFileInOrderSecretAndHashesCodesInClear)
{
  const std::string legacy = "81DC9BDB52D04DC20036DBD8313ED055";
  Fixture("<profiles><lastloaded>0</lastloaded>" +
          Named(0, "Master user", "special://masterprofile/") +
          ProfileXml("<id>4</id><name>Kids</name><directory>profiles/kids/</directory>"
                     "<lockmode>1</lockmode><lockcode>1234</lockcode>") +
          ProfileXml("<id>5</id><name>Old</name><directory>profiles/old/</directory>"
                     "<lockmode>1</lockmode><lockcode>" +
                     legacy + "</lockcode>") +
          "</profiles>");
  ASSERT_TRUE(m_manager.Load("special://masterprofile/profiles.xml"));

  // The code in clear was rewritten at once; the old digest waits for its
  // first correct entry.
  const std::string kidsCode = m_manager.GetProfile(1)->getLockCode();
  // Verified rather than compared with a fixed text: what matters is that the stored code still
  // accepts 1234.
  EXPECT_TRUE(CPasswordHash::Verify(kidsCode, "1234").matches);
  EXPECT_EQ(m_manager.GetProfile(2)->getLockCode(), legacy);
  // Read before any call to Save, so it shows that loading alone rewrote the file.
  const std::string text = Read("master/profiles.xml");
  // The angle brackets limit the search to a whole element text, so the same digits inside a
  // longer value do not count.
  EXPECT_EQ(text.find(">1234<"), std::string::npos);
  struct stat info = {};
  ASSERT_EQ(stat(Path("master/profiles.xml").c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits; 0600 lets only the owner read and
  // write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Makes the third profile current so that the save has a lastloaded other than the 0 in the
  // fixture; the script's last line and the second manager both check for 2.
  m_manager.SetCurrentProfileId(2);
  ASSERT_TRUE(m_manager.Save());
  // Skipping leaves the test here, so without xmllint the layout and the reload below are not
  // checked, while the checks above have already run.
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint missing";
  EXPECT_EQ(testsupport::RunTool({"xmllint", "--noout", Path("master/profiles.xml")}), 0);
  // Prints four lines: the tags under the root other than profile, the tags inside the second
  // profile, the pathversion of its directory and thumbnail, and the text of lastloaded. Tags are
  // printed in document order, so comparing the text also checks the order of the elements.
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "print(' '.join(c.tag for c in r if c.tag != 'profile'))\n"
      "p = r.findall('profile')[1]\n"
      "print(' '.join(c.tag for c in p))\n"
      "print(p.find('directory').get('pathversion'), p.find('thumbnail').get('pathversion'))\n"
      "print(r.find('lastloaded').text)\n";
  Write("order.py", script);
  ASSERT_EQ(
      testsupport::RunTool({"/usr/bin/python3", Path("order.py"), Path("master/profiles.xml")}, "",
                           Path("order.txt")),
      0);
  EXPECT_EQ(Read("order.txt"),
            "lastloaded useloginscreen autologin nextIdProfile\n"
            "id name directory thumbnail hasdatabases canwritedatabases hassources "
            "canwritesources lockaddonmanager locksettings lockfiles lockmusic lockvideo "
            "lockpictures lockprograms lockmode lockcode lastdate\n"
            "1 1\n"
            "2\n");

  // Saved from the current profile, so loading resumes with it.
  CProfilesManager again;
  ASSERT_TRUE(again.Load("special://masterprofile/profiles.xml"));
  EXPECT_EQ(again.GetCurrentProfileIndex(), 2u);
  // The same text after a second load shows that a code already hashed is not hashed again.
  EXPECT_EQ(again.GetProfile(1)->getLockCode(), kidsCode);
}

// A profile without its own databases takes the database, thumbnail and library folders from the
// master but keeps its own user data folder and settings file. "Own" leaves hasdatabases out,
// which counts as true; "Shared" sets it to false.
TEST_F(ProfilesFileTest, FoldersFollowTheProfileAndItsOwnDatabases)
{
  Fixture("<profiles>" + Named(0, "Master user", "special://masterprofile/") +
          Named(1, "Own", "profiles/own/") +
          ProfileXml("<id>2</id><name>Shared</name><directory>profiles/shared/</directory>"
                     "<hasdatabases>false</hasdatabases>") +
          "</profiles>");
  ASSERT_TRUE(m_manager.Load("special://masterprofile/profiles.xml"));

  struct Case
  {
    size_t index;
    const char* userData;
    const char* database;
    const char* thumbnails;
    const char* library;
    const char* settingsFile;
  };
  const Case cases[] = {
      {0, "special://masterprofile/", "special://masterprofile/Database",
       "special://masterprofile/Thumbnails", "special://masterprofile/library",
       "special://masterprofile/guisettings.xml"},
      {1, "special://masterprofile/profiles/own/", "special://masterprofile/profiles/own/Database",
       "special://masterprofile/profiles/own/Thumbnails",
       "special://masterprofile/profiles/own/library", "special://profile/guisettings.xml"},
      {2, "special://masterprofile/profiles/shared/", "special://masterprofile/Database",
       "special://masterprofile/Thumbnails", "special://masterprofile/library",
       "special://profile/guisettings.xml"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.index);
    // The folder getters take no index and answer for the current profile, so it has to be set
    // first.
    m_manager.SetCurrentProfileId(c.index);
    EXPECT_EQ(m_manager.GetProfileUserDataFolder(), c.userData);
    EXPECT_EQ(m_manager.GetDatabaseFolder(), c.database);
    EXPECT_EQ(m_manager.GetThumbnailsFolder(), c.thumbnails);
    EXPECT_EQ(m_manager.GetLibraryFolder(), c.library);
    EXPECT_EQ(m_manager.GetSettingsFile(), c.settingsFile);
    EXPECT_EQ(CSpecialPaths::TranslatePath("special://profile/"),
              CSpecialPaths::TranslatePath(c.userData));
  }

  // sources.xml: the master's while the profile has none of its own.
  m_manager.SetCurrentProfileId(1);
  // Only the master's file exists at the first question; the profile's own is written afterwards,
  // and the same question then gives the other answer.
  Write("master/sources.xml", "<sources/>");
  EXPECT_EQ(m_manager.GetUserDataItem("sources.xml"), "special://masterprofile/sources.xml");
  Write("master/profiles/own/sources.xml", "<sources/>");
  EXPECT_EQ(m_manager.GetUserDataItem("sources.xml"), "special://profile/sources.xml");

  // Profile 1 is still current from the step above, so the folders appear below profiles/own.
  m_manager.CreateProfileFolders();
  std::string listing;
  // Lists directories only, so the sources.xml written above does not show up. Paths are printed
  // relative to the start folder, which is itself left out by the minimum depth; the doubled
  // backslash lets find, not C++, turn \n into a line end.
  ASSERT_EQ(testsupport::RunToolForOutput({"find", Path("master/profiles/own"), "-mindepth", "1",
                                           "-type", "d", "-printf", "%P\\n"},
                                          listing),
            0);
  // A set, because find promises no order.
  std::set<std::string> found;
  for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
       start = end + 1)
    found.insert(listing.substr(start, end - start));
  std::set<std::string> expected = {"Database",   "Database/CDDB",    "library",
                                    "Thumbnails", "Thumbnails/Video", "Thumbnails/Video/Bookmarks",
                                    "addon_data", "keymaps"};
  // Sixteen thumbnail folders, one for each hex digit, make 24 with the eight above. The sets are
  // compared for equality, so an extra folder fails the test just as a missing one does.
  for (const char* hex :
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"})
    expected.insert(std::string("Thumbnails/") + hex);
  EXPECT_EQ(found, expected);
}

TEST(ProfileFolderTest, DeletesOnlyFoldersInsideTheMastersFolder)
{
  struct Case
  {
    const char* directory;
    const char* folder;
  };
  const Case cases[] = {
      {"profiles/kids/", "special://masterprofile/profiles/kids/"},
      {"profiles/../../etc", ""},
      {"..", ""},
      {"/etc/", ""},
      {"special://home/", ""},
      {"", ""},
      {"./", ""},
      {"profiles\\..\\x", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CProfilesManager::ConfinedProfileFolder("special://masterprofile/", c.directory),
              c.folder)
        << c.directory;
}
} // namespace
