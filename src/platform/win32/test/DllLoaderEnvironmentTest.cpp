/*
 * Checks the environment table that emulated libraries see in place of the process's own.
 * dll_putenv writes entries, while dll_getenv and dll_environ read them; a look-up also stores the
 * proxy variables, so reading can add entries. The table is shared by the whole process, which is
 * why both fixtures empty it before and after each test. Proxy settings travel the other way as
 * well, from the settings into the real environment.
 */
#include "platform/win32/DllLoaderEnvironment.h"

#include "core/Environment.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Keeps a missing name apart from one stored with an empty value, and avoids building a
// std::string from null.
std::string Value(const char* name)
{
  const char* value = dll_getenv(name);
  return value ? value : "<none>";
}

class DllLoaderEnvironmentTest : public ::testing::Test
{
protected:
  void SetUp() override { FreeEmulatedEnvironment(); }
  void TearDown() override { FreeEmulatedEnvironment(); }
};

TEST_F(DllLoaderEnvironmentTest, NamesAreStoredInUpperCaseAndMatchedWhole)
{
  EXPECT_EQ(dll_putenv(nullptr), -1);
  EXPECT_EQ(dll_putenv("NOEQUALS"), -1);
  // PATHEXT goes in before PATH, so a look-up comparing only the first four letters could answer
  // ".exe" for PATH.
  EXPECT_EQ(dll_putenv("pathext=.exe"), 0);
  EXPECT_EQ(dll_putenv("Path=/bin"), 0);
  EXPECT_EQ(dll_putenv("PATHX=other"), 0);
  EXPECT_EQ(Value("pAtH"), "/bin");
  EXPECT_EQ(Value("PATHEXT"), ".exe");
  EXPECT_EQ(Value("PAT"), "<none>");
  EXPECT_EQ(dll_putenv("path=/usr/bin"), 0) << "replaces the entry of any case";
  EXPECT_EQ(Value("PATH"), "/usr/bin");

  bool pathSeen = false;
  // The array ends with a null pointer, and its entries have the form NAME=value with the name in
  // upper case.
  for (char** entry = dll_environ(); *entry; ++entry)
    pathSeen = pathSeen || std::string(*entry) == "PATH=/usr/bin";
  EXPECT_TRUE(pathSeen);
}

TEST_F(DllLoaderEnvironmentTest, HundredNamesFillTheTable)
{
  // The proxy variables take two entries at the first look-up.
  EXPECT_EQ(Value("HTTP_PROXY"), "");
  // The loop adds names 2 to 99, which is 98 entries; with the two proxy entries that makes 100,
  // so the next new name is refused while a known one can still change.
  for (int i = 2; i < 100; ++i)
    ASSERT_EQ(dll_putenv(("NAME" + std::to_string(i) + "=v").c_str()), 0) << i;
  EXPECT_EQ(dll_putenv("ONEMORE=v"), -1);
  EXPECT_EQ(dll_putenv("NAME50=changed"), 0) << "a known name still finds its entry";
  EXPECT_EQ(Value("NAME50"), "changed");
}

TEST_F(DllLoaderEnvironmentTest, ReturnedValuesOutliveReplacement)
{
  // Callers may hold on to a returned pointer, as with the C library. Both pointers are read again
  // after their entries were stored anew, so the table must not free or overwrite the old text.
  const char* proxy = dll_getenv("HTTP_PROXY");
  ASSERT_NE(proxy, nullptr);
  ASSERT_EQ(dll_putenv("KEEP=first"), 0);
  const char* kept = dll_getenv("KEEP");
  ASSERT_NE(kept, nullptr);

  // Every look-up stores the proxy variables again; a value changes too.
  for (int i = 0; i < 3; ++i)
    dll_getenv("OTHER");
  ASSERT_EQ(dll_putenv("KEEP=second"), 0);
  EXPECT_STREQ(proxy, "");
  EXPECT_STREQ(kept, "first");
  EXPECT_EQ(Value("KEEP"), "second");
}

TEST_F(DllLoaderEnvironmentTest, StartsFromTheProcessEnvironmentPlusTheLibraryVariables)
{
  testsupport::CTempFolder temp("pemtar-env");
  CSpecialPaths::SetVrinPath(temp.Folder());
  setenv("pemtar_lower_name", "1", 1);
  // The variable is removed from the process right after this call, so the "1" found below must
  // come from the table's own copy, stored under the upper-case name.
  InitializeEmulatedEnvironment();
  unsetenv("pemtar_lower_name");

  EXPECT_EQ(Value("PEMTAR_LOWER_NAME"), "1");
  EXPECT_EQ(Value("OS"), "win32");
  EXPECT_EQ(Value("PYTHONHOME"), temp.Folder() + "system/python");
  // The folder already ends in a slash: "/tmp/e/" gives ".;/tmp/e/;/tmp/e/system/python".
  EXPECT_EQ(Value("PATH"), ".;" + temp.Folder() + ";" + temp.Folder() + "system/python");
  EXPECT_EQ(Value("TEMP"), "special://temp/temp");
  EXPECT_EQ(Value("DVDCSS_CACHE"), "special://masterprofile/cache");
  EXPECT_EQ(Value("PYTHONOPTIMIZE"), "1");
  CSpecialPaths::SetVrinPath("");
}

class DllLoaderProxyTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    FreeEmulatedEnvironment();
    LoadedSettingsTest::SetUp();
    // A fatal failure inside the base SetUp only returns from that function, so it has to be
    // tested for here.
    if (HasFatalFailure())
      return;
    unsetenv("HTTP_PROXY");
    unsetenv("HTTPS_PROXY");
  }
  void TearDown() override
  {
    LoadedSettingsTest::TearDown();
    unsetenv("HTTP_PROXY");
    unsetenv("HTTPS_PROXY");
    CSpecialPaths::SetVrinPath("");
    CSpecialPaths::SetMasterProfilePath("");
    CSpecialPaths::SetProfilePath("");
    CSpecialPaths::SetHomePath("");
    CSpecialPaths::SetTempPath("");
    FreeEmulatedEnvironment();
  }
};

TEST_F(DllLoaderProxyTest, ProxyGoesToTheProcessWithoutItsCredentials)
{
  CSettings& settings = CSettings::Get();
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_NETWORK_USEHTTPPROXY, true));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_NETWORK_HTTPPROXYSERVER, "proxy.example"));
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_NETWORK_HTTPPROXYPORT, 3128));
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_NETWORK_HTTPPROXYTYPE, 0));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_NETWORK_HTTPPROXYUSERNAME, "user"));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_NETWORK_HTTPPROXYPASSWORD, "secret"));

  ASSERT_EQ(dll_putenv("HTTP_PROXY="), 0);
  UpdateEmulatedProxyEnvironment();
  EXPECT_EQ(CEnvironment::getenv("HTTP_PROXY"), "http://proxy.example:3128");
  EXPECT_EQ(CEnvironment::getenv("HTTPS_PROXY"), "http://proxy.example:3128");
  EXPECT_EQ(Value("HTTP_PROXY"), "") << "the library table keeps its own value";

  // Any other kind of proxy, or none, leaves the process alone.
  unsetenv("HTTP_PROXY");
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_NETWORK_HTTPPROXYTYPE, 1));
  // The earlier update left HTTP_PROXY set in the process, so it was unset first; otherwise the
  // old address would be mistaken for a new export.
  UpdateEmulatedProxyEnvironment();
  EXPECT_EQ(CEnvironment::getenv("HTTP_PROXY"), "");
  ASSERT_TRUE(settings.SetInt(CSettings::SETTING_NETWORK_HTTPPROXYTYPE, 0));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_NETWORK_USEHTTPPROXY, false));
  UpdateEmulatedProxyEnvironment();
  EXPECT_EQ(CEnvironment::getenv("HTTP_PROXY"), "");
  EXPECT_EQ(Value("HTTPS_PROXY"), "");
}

} // namespace
