#include "application/PasswordManager.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using testsupport::CTempFolder;
using testsupport::ReadFile;

class PasswordManagerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    ASSERT_TRUE(m_temp.IsValid());
    fs::create_directories(m_temp / "profile");
    fs::create_directories(m_temp / "master");
    m_oldProfile = CSpecialPaths::GetPath("profile");
    m_oldMaster = CSpecialPaths::GetPath("masterprofile");
    CSpecialPaths::SetProfilePath(m_temp.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(m_temp.Path("master") + "/");
    Manager().Clear();
  }
  void TearDown() override
  {
    Manager().Clear();
    Manager().SetPromptHandler(nullptr);
    CSpecialPaths::SetProfilePath(m_oldProfile);
    CSpecialPaths::SetMasterProfilePath(m_oldMaster);
  }

  static CPasswordManager& Manager() { return CPasswordManager::GetInstance(); }

  // "user:password" found for url, "" when nothing answers.
  static std::string Credentials(const std::string& url)
  {
    CURL parsed(url);
    if (!Manager().AuthenticateURL(parsed))
      return "";
    return parsed.GetUserName() + ":" + parsed.GetPassWord();
  }

  static void Store(const std::string& url, bool remember)
  {
    Manager().SaveAuthenticatedURL(CURL(url), remember);
  }

  static fs::perms Mode(const fs::path& path)
  {
    return fs::status(path).permissions() & fs::perms::mask;
  }

  CTempFolder m_temp{"pemtar-passwords"};
  std::string m_oldProfile;
  std::string m_oldMaster;
};

TEST_F(PasswordManagerTest, RememberedCredentialsAreSealedPrivateAndSurviveARestart)
{
  Store("smb://alice:S3cretPw@nas/media/movies", true);
  Store("smb://bob:TempPw99@nas/music", false);
  EXPECT_EQ("bob:TempPw99", Credentials("smb://nas/music/a.flac"));

  // The profile has no file of its own, so the master profile's is used.
  const fs::path file = m_temp / "master" / "passwords.xml";
  const fs::path key = m_temp / "master" / "passwords.key";
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(fs::exists(key));
  EXPECT_FALSE(fs::exists(m_temp / "profile" / "passwords.xml"));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(file));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(key));

  const std::string text = ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("<passwords>"));
  EXPECT_NE(std::string::npos, text.find("pathversion=\"1\""));
  EXPECT_NE(std::string::npos, text.find("alice"));
  EXPECT_EQ(std::string::npos, text.find("S3cretPw"));
  EXPECT_EQ(std::string::npos, text.find("bob"));

  Manager().Clear();
  EXPECT_EQ("alice:S3cretPw", Credentials("smb://nas/media/movies/x.mkv"));
  EXPECT_EQ("", Credentials("smb://nas/music"));
}

TEST_F(PasswordManagerTest, CredentialAnswersOnlyForItsProtocolHostPortAndShare)
{
  Store("smb://alice:pw1@nas/media", false);
  Store("nfs://carl:pw2@nas:2049/export", false);

  const struct
  {
    const char* url;
    const char* expected;
  } cases[] = {
      {"smb://nas/media/sub/file.mkv", "alice:pw1"},
      {"smb://nas/music", ""},
      {"smb://nas/", ""},
      {"nfs://nas/media", ""},
      {"smb://nas:1445/media", ""},
      {"smb://other/media", ""},
      {"nfs://nas:2049/export/a", "carl:pw2"},
      {"nfs://nas/export", ""},
      {"smb://nas/export", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Credentials(c.url)) << c.url;
}

TEST_F(PasswordManagerTest, OlderFileIsReadForWhatItWasStoredForAndResealed)
{
  const std::string file = m_temp.Write(
      "master/passwords.xml",
      "<passwords>"
      "<path><from pathversion=\"1\">smb://nas/export</from>"
      "<to pathversion=\"1\">nfs://carol:OldClear1@nas/export</to></path>"
      "<path><from urlencoded=\"YES\">smb%3A%2F%2Fnas%2Fshare</from>"
      "<to urlencoded=\"YES\">smb%3A%2F%2Fdave%3AOldClear2%40nas%2Fshare</to></path>"
      "<path><from>smb://nas/broken</from><to></to></path>"
      "</passwords>");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);

  EXPECT_EQ("carol:OldClear1", Credentials("nfs://nas/export/a"));
  EXPECT_EQ("dave:OldClear2", Credentials("smb://nas/share"));
  // The old keys would have sent these passwords to other services of nas.
  EXPECT_EQ("", Credentials("smb://nas/export"));
  EXPECT_EQ("", Credentials("smb://nas/other"));
  EXPECT_EQ("", Credentials("smb://nas/broken"));

  Store("smb://erin:NewPw1@nas/new", true);
  const std::string text = ReadFile(file);
  for (const char* secret : {"OldClear1", "OldClear2", "NewPw1"})
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(file));

  Manager().Clear();
  EXPECT_EQ("carol:OldClear1", Credentials("nfs://nas/export"));
  EXPECT_EQ("erin:NewPw1", Credentials("smb://nas/new"));
}

TEST_F(PasswordManagerTest, UnreadableFileIsLoggedAndReadAgainOnNextUse)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  m_temp.Write("master/passwords.xml", "<passwords><path>");
  EXPECT_EQ("", Credentials("smb://nas/media"));
  EXPECT_TRUE(log.Has("CPasswordManager::Load - Unable to load: "));

  m_temp.Write("master/passwords.xml", "<passwords><path><from>smb://nas/media</from>"
                                       "<to>smb://ann:pw@nas/media</to></path></passwords>");
  EXPECT_EQ("ann:pw", Credentials("smb://nas/media"));
}

TEST_F(PasswordManagerTest, PromptRunsWithoutHoldingTheManager)
{
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::string shownUser;
  std::string shownUrl;
  Manager().SetPromptHandler(
      [&](std::string& user, std::string& password, const std::string& url, bool& remember) {
        shownUser = user;
        shownUrl = url;
        entered.set_value();
        released.wait_for(std::chrono::seconds(20));
        user = "frank";
        password = "FrankPw";
        remember = false;
        return true;
      });

  CURL prompted("smb://gina@nas/media/film.mkv");
  bool promptResult = false;
  std::thread worker([&] { promptResult = Manager().PromptToAuthenticateURL(prompted); });

  const bool promptOpened = entered.get_future().wait_for(std::chrono::seconds(20)) ==
                            std::future_status::ready;
  auto other = std::async(std::launch::async, [] { return Credentials("smb://nas/other"); });
  const bool otherDone = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release.set_value();
  worker.join();

  ASSERT_TRUE(promptOpened);
  EXPECT_TRUE(otherDone) << "authentication waited for another thread's prompt";
  EXPECT_EQ("", other.get());
  EXPECT_TRUE(promptResult);
  EXPECT_EQ("gina", shownUser);
  EXPECT_EQ(std::string::npos, shownUrl.find("gina"));
  EXPECT_EQ("frank", prompted.GetUserName());
  EXPECT_EQ("frank:FrankPw", Credentials("smb://nas/media"));
  EXPECT_FALSE(fs::exists(m_temp / "master" / "passwords.xml"));

  Manager().SetPromptHandler(
      [](std::string&, std::string&, const std::string&, bool&) { return false; });
  CURL cancelled("smb://nas/music");
  EXPECT_FALSE(Manager().PromptToAuthenticateURL(cancelled));
  EXPECT_EQ("", Credentials("smb://nas/music"));
}

} // namespace
