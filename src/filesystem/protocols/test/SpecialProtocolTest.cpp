#include "filesystem/protocols/SpecialProtocol.h"

#include "filesystem/protocols/SpecialPathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "paths/test/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Shared by the fixture and the service callbacks, which capture nothing and so need state they
// can reach from anywhere.
std::map<std::string, std::string>& Settings()
{
  static std::map<std::string, std::string> settings;
  return settings;
}

std::string& MusicPlaylists()
{
  static std::string location;
  return location;
}

std::string& Root()
{
  static std::string root;
  return root;
}

SpecialPathServices TestServices()
{
  SpecialPathServices services;
  // An unknown key yields an empty string, and the lookup adds it to the map.
  services.getSettingString = [](const std::string& key) { return Settings()[key]; };
  services.getUserDataFolder = [] { return std::string("special://masterprofile/"); };
  services.getDatabaseFolder = [] { return std::string("special://profile/Database/"); };
  services.getThumbnailsFolder = [] { return std::string("special://masterprofile/Thumbnails/"); };
  services.getMusicPlaylistsLocation = [] { return MusicPlaylists(); };
  services.getVideoPlaylistsLocation = [] { return std::string(); };
  services.getMediaDir = [] { return Root() + "skin/"; };
  services.getLogFolder = [] { return Root() + "home/"; };
  return services;
}

// A scratch tree with every stored root set below it and the derived roots
// answered by the test services above.
class SpecialPathsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-special-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards. The template must end in them, which is why the slash is added only later.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern + "/";
    Root() = m_root;
    CSpecialPaths::SetVrinPath(m_root + "install/");
    CSpecialPaths::SetVrinBinPath(m_root + "install/bin/");
    CSpecialPaths::SetHomePath(m_root + "home/");
    CSpecialPaths::SetMasterProfilePath(m_root + "home/userdata/");
    CSpecialPaths::SetProfilePath(m_root + "home/userdata/profiles/kid/");
    CSpecialPaths::SetTempPath(m_root + "cache");
    Settings() = {{"subtitles.custompath", m_root + "subs/"},
                  {"audiocds.recordingpath", m_root + "rips"},
                  {"debug.screenshotpath", ""},
                  {"system.playlistspath", m_root + "playlists/"}};
    // Each folder is encoded so that its own slashes can't be taken for the separators between the
    // parts of the multipath.
    MusicPlaylists() = "multipath://" + CURL::Encode(m_root + "playlists/music/") + "/" +
                       CURL::Encode(m_root + "playlists/mixed/") + "/";
    CServiceStore<SpecialPathServices>::Install(TestServices());
  }

  void TearDown() override
  {
    // The error code overload keeps a failed removal from throwing during teardown. If SetUp
    // stopped early, m_root is empty and nothing is removed.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }

  std::string m_root;
  testsupport::CScopedServices<SpecialPathServices> m_services;
};

TEST_F(SpecialPathsTest, TranslatesRootsToRealFolders)
{
  const std::string profile = m_root + "home/userdata/profiles/kid/";
  const std::pair<std::string, std::string> cases[] = {
      {"special://profile", profile},
      {"special://profile/", profile},
      {"special://profile/guisettings.xml", profile + "guisettings.xml"},
      {"special://temp", m_root + "cache/"},
      {"Special://temp/a", m_root + "cache/a"},
      {"special://home/addons\\packages\\x.zip", m_root + "home/addons/packages/x.zip"},
      {"special://vrin/system/", m_root + "install/system/"},
      {"special://vrinbin/tool", m_root + "install/bin/tool"},
      {"special://masterprofile/sources.xml", m_root + "home/userdata/sources.xml"},
      // Derived roots, some leading back to stored ones.
      {"special://userdata/keymaps/", m_root + "home/userdata/keymaps/"},
      {"special://database/MyVideos99.db", profile + "Database/MyVideos99.db"},
      {"special://thumbnails/0/abc.jpg", m_root + "home/userdata/Thumbnails/0/abc.jpg"},
      {"special://subtitles/a.srt", m_root + "subs/a.srt"},
      {"special://recordings/disc/1.flac", m_root + "rips/disc/1.flac"},
      {"special://cdrips/disc/1.flac", m_root + "rips/disc/1.flac"},
      {"special://screenshots/shot.png", "shot.png"},
      {"special://skin/media/bg.png", m_root + "skin/media/bg.png"},
      {"special://logpath/pemtar.log", m_root + "home/pemtar.log"},
      {"special://videoplaylists/a.xsp", "a.xsp"},
      // No location.
      {"special://Temp/a", ""},
      {"special://x/foo", ""},
      {"special://a/b", ""},
      {"special://nosuchroot/file", ""},
      {"special://userhome/x", ""},
      {"special://frameworks/", ""},
      {"special://", ""},
      // Not special: byte for byte.
      {m_root + "plain/file", m_root + "plain/file"},
      {"C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
      {"smb://Host/share/a\\b", "smb://Host/share/a\\b"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases)
  {
    EXPECT_EQ(CSpecialPaths::TranslatePath(path), expected) << path;
    // The native form is expected to equal the plain one for each row, including those that keep
    // backslashes.
    EXPECT_EQ(CSpecialPaths::TranslatePathNative(path), expected) << path;
  }
}

// The folder a root maps to decides the separator for the whole result. A drive or server path
// with backslashes turns "a/b.srt" into "a\b.srt", and a URL base turns "a\b.srt" into "a/b.srt".
TEST_F(SpecialPathsTest, ResultSeparatorsFollowTheBase)
{
  struct Case
  {
    const char* setting;
    const char* path;
    // Null marks the row whose result depends on the scratch folder, which is known only at run
    // time.
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Subs", "special://subtitles/a/b.srt", "C:\\Subs\\a\\b.srt"},
      {"\\\\server\\subs\\", "special://subtitles/a/b.srt", "\\\\server\\subs\\a\\b.srt"},
      {"smb://srv/subs", "special://subtitles/a\\b.srt", "smb://srv/subs/a/b.srt"},
      {"special://temp/subs/", "special://subtitles/a.srt", nullptr},
  };
  for (const Case& c : cases)
  {
    // The new value must count for the very next translation, so a derived root can't be
    // remembered from an earlier row.
    Settings()["subtitles.custompath"] = c.setting;
    const std::string expected = c.expected ? c.expected : m_root + "cache/subs/a.srt";
    EXPECT_EQ(CSpecialPaths::TranslatePath(c.path), expected) << c.setting;
  }
}

TEST_F(SpecialPathsTest, PlaylistLocationJoinsInsideTheMultiPath)
{
  const std::string result = CSpecialPaths::TranslatePath("special://musicplaylists/a.xsp");
  // The expected value comes from the same join helper used for ordinary folders. The two checks
  // after it fix the scheme and the plain, unencoded ending independently of that helper.
  EXPECT_EQ(result, PathUtils::AddFileToFolder(MusicPlaylists(), "a.xsp"));
  EXPECT_TRUE(result.starts_with("multipath://")) << result;
  EXPECT_TRUE(result.ends_with("/a.xsp")) << result;
}

TEST_F(SpecialPathsTest, TranslatePathCoreTakesParsedUrls)
{
  EXPECT_EQ(CSpecialPaths::TranslatePathCore(CURL("special://temp/x")), m_root + "cache/x");
  // A URL with another scheme comes back as its own text.
  EXPECT_EQ(CSpecialPaths::TranslatePathCore(CURL("smb://h/s/x")), "smb://h/s/x");
}

TEST_F(SpecialPathsTest, RootsLeadingBackToThemselvesEndEmpty)
{
  // The shortest loop, a root that names itself, must end with an empty result and not recurse
  // without end.
  CSpecialPaths::SetProfilePath("special://profile/");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://profile/a"), "");
  CSpecialPaths::SetHomePath("special://masterprofile/");
  // This closes a loop of two: home leads to masterprofile, which leads to home again. The
  // userdata check enters the same loop from outside, through its callback.
  CSpecialPaths::SetMasterProfilePath("special://home/");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://home/a"), "");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://userdata/a"), "");
}

TEST_F(SpecialPathsTest, DerivedRootsWithoutTheirServiceHaveNoLocation)
{
  // Installs a services object with no callbacks set, so each derived root has to notice that its
  // callback is absent before using it.
  CServiceStore<SpecialPathServices>::Install({});
  for (const char* path :
       {"special://subtitles/a.srt", "special://userdata/", "special://database/x",
        "special://thumbnails/x", "special://recordings/x", "special://cdrips/x",
        "special://screenshots/x", "special://musicplaylists/x", "special://videoplaylists/x",
        "special://skin/x", "special://logpath/x"})
    EXPECT_EQ(CSpecialPaths::TranslatePath(path), "") << path;
  // Stored roots don't depend on the services and go on working.
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://temp/x"), m_root + "cache/x");
}

TEST_F(SpecialPathsTest, SettersStoreExactlyAndProfileChangesAreLogged)
{
  // Has to exist before the profile path changes, because that setter writes the first line
  // expected below.
  CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // The leading space, doubled slash and closing backslash would each be lost if the setter tidied
  // its input.
  CSpecialPaths::SetTempPath(" odd//value\\");
  EXPECT_EQ(CSpecialPaths::GetPath("temp"), " odd//value\\");
  EXPECT_EQ(CSpecialPaths::GetPath("userhome"), "");
  EXPECT_EQ(CSpecialPaths::GetPath("nosuchroot"), "");
  CSpecialPaths::SetProfilePath("/profiles/p2/");
  CSpecialPaths::LogPaths();

  const std::string text = log.Text();
  const std::string lines[] = {
      "special://profile/ is mapped to: /profiles/p2/",
      "special://vrin/ is mapped to: " + m_root + "install/",
      "special://vrinbin/ is mapped to: " + m_root + "install/bin/",
      "special://masterprofile/ is mapped to: " + m_root + "home/userdata/",
      "special://home/ is mapped to: " + m_root + "home/",
      "special://temp/ is mapped to:  odd//value\\",
  };
  // Each search starts where the previous match ended, so the lines must appear in this order,
  // with the profile line ahead of those from LogPaths. The two spaces in the temp line are the
  // separator and the stored value's own leading space.
  size_t from = 0;
  for (const std::string& line : lines)
  {
    const size_t at = text.find(line, from);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    from = at + line.size();
  }
}

TEST_F(SpecialPathsTest, ConcurrentReadersSeeWholeValuesWhileOneWrites)
{
  // Long enough that the strings live on the heap.
  const std::string first = m_root + std::string(200, 'a') + "/";
  // The two values differ in both length and letter, so a mixture of them would equal neither
  // expected result.
  const std::string second = m_root + std::string(300, 'b') + "/";
  // Set before the readers start. Otherwise their first translations could still return the folder
  // from SetUp and count as wrong.
  CSpecialPaths::SetTempPath(first);

  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
  {
    readers.emplace_back([&] {
      while (!done.load())
      {
        const std::string result = CSpecialPaths::TranslatePath("special://temp/f");
        // Readers only count mismatches, and the single assertion runs after they have been
        // joined.
        if (result != first + "f" && result != second + "f")
          ++wrong;
      }
    });
  }
  for (int i = 0; i < 5000; ++i)
  {
    // Even rounds store the second value and odd rounds the first, with the master profile taking
    // the opposite one. Writes to another root thus run alongside the reads too.
    CSpecialPaths::SetTempPath(i % 2 ? first : second);
    CSpecialPaths::SetMasterProfilePath(i % 2 ? second : first);
  }
  // Must come before the joins, since the readers loop until they see it.
  done = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Environment variables the default layout reads, restored afterwards.
class SpecialPathDefaultsTest : public testing::Test
{
protected:
  // Tests here should change only these variables, as no others are saved and restored.
  static constexpr const char* Variables[] = {"MIVO_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                              "HOME"};

  void SetUp() override
  {
    for (const char* name : Variables)
    {
      const char* value = std::getenv(name);
      // The text is copied because a later setenv may invalidate the pointer from getenv. An empty
      // optional records that the variable was unset, which is different from being set to an
      // empty string.
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override
  {
    for (const auto& [name, value] : m_saved)
      Set(name.c_str(), value ? value->c_str() : nullptr);
  }
  // A null value removes the variable, while an empty string leaves it set but empty. The layout
  // table relies on both.
  static void Set(const char* name, const char* value)
  {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(SpecialPathDefaultsTest, LinuxLayout)
{
  struct Case
  {
    const char* mivoHome;
    const char* dataHome;
    const char* cacheHome;
    bool portable;
    SpecialPathRoots expected;
  };
  // MIVO_HOME replaces the installation folder passed in, and ".." in it is resolved:
  // "/usr/lib/pemtar/../share/pemtar" gives "/usr/lib/share/pemtar/". An empty cache variable
  // falls back to the folder below HOME, just like an unset one. In portable mode the data and
  // cache folders go below the installation folder, even when the XDG variables are set.
  const Case cases[] = {
      {nullptr,
       nullptr,
       nullptr,
       false,
       {"/opt/pemtar/", "/home/u/.local/share/pemtar/", "/home/u/.local/share/pemtar/userdata/",
        "/home/u/.cache/pemtar/"}},
      {nullptr,
       "/data",
       "/fast/cache",
       false,
       {"/opt/pemtar/", "/data/pemtar/", "/data/pemtar/userdata/", "/fast/cache/pemtar/"}},
      // Relative XDG values are to be ignored.
      {nullptr,
       "rel/data",
       "",
       false,
       {"/opt/pemtar/", "/home/u/.local/share/pemtar/", "/home/u/.local/share/pemtar/userdata/",
        "/home/u/.cache/pemtar/"}},
      {"/usr/share/pemtar",
       "/data",
       nullptr,
       false,
       {"/usr/share/pemtar/", "/data/pemtar/", "/data/pemtar/userdata/", "/home/u/.cache/pemtar/"}},
      {"/usr/lib/pemtar/../share/pemtar",
       nullptr,
       nullptr,
       false,
       {"/usr/lib/share/pemtar/", "/home/u/.local/share/pemtar/",
        "/home/u/.local/share/pemtar/userdata/", "/home/u/.cache/pemtar/"}},
      {nullptr,
       "/data",
       "/fast/cache",
       true,
       {"/opt/pemtar/", "/opt/pemtar/portable_data/", "/opt/pemtar/portable_data/userdata/",
        "/opt/pemtar/portable_data/cache/"}},
      {"/media/stick/pemtar",
       nullptr,
       nullptr,
       true,
       {"/media/stick/pemtar/", "/media/stick/pemtar/portable_data/",
        "/media/stick/pemtar/portable_data/userdata/", "/media/stick/pemtar/portable_data/cache/"}},
  };
  for (const Case& c : cases)
  {
    // A fixed home folder makes the fallback paths independent of the account running the test.
    Set("HOME", "/home/u");
    Set("MIVO_HOME", c.mivoHome);
    Set("XDG_DATA_HOME", c.dataHome);
    Set("XDG_CACHE_HOME", c.cacheHome);
    const SpecialPathRoots roots = CSpecialPaths::GetDefaultRoots("/opt/pemtar", c.portable);
    // A dash stands in for null, since a string can't be built from a null pointer.
    const std::string label = std::string(c.mivoHome ? c.mivoHome : "-") + " " +
                              (c.dataHome ? c.dataHome : "-") + (c.portable ? " portable" : "");
    EXPECT_EQ(roots.installation, c.expected.installation) << label;
    EXPECT_EQ(roots.home, c.expected.home) << label;
    EXPECT_EQ(roots.masterProfile, c.expected.masterProfile) << label;
    EXPECT_EQ(roots.temp, c.expected.temp) << label;
  }
}

TEST_F(SpecialPathDefaultsTest, SetDefaultRootsStoresThem)
{
  Set("HOME", "/home/u");
  // All overrides are cleared so that only HOME and the argument decide the result.
  Set("MIVO_HOME", nullptr);
  Set("XDG_DATA_HOME", nullptr);
  Set("XDG_CACHE_HOME", nullptr);
  // The argument already ends in a slash here, and the results must not contain a second one. Both
  // the vrin and vrinbin roots end up at this folder.
  CSpecialPaths::SetDefaultRoots("/opt/pemtar/", false);
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://vrin/system/"), "/opt/pemtar/system/");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://vrinbin/"), "/opt/pemtar/");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://home/addons"),
            "/home/u/.local/share/pemtar/addons");
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://masterprofile/"),
            "/home/u/.local/share/pemtar/userdata/");
  // Only the first "temp" is the root name. The second is an ordinary folder below it and is kept.
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://temp/temp"), "/home/u/.cache/pemtar/temp");
}

} // namespace
