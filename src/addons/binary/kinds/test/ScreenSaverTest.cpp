#include "addons/binary/kinds/ScreenSaver.h"

#include "addons/binary/kinds/test/KindsFixture.h"
#include "core/Util.h"
#include "gui/GraphicContext.h"
#include "jobs/services/AlarmClock.h"
#include "windows/TopWindowsServices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CScreenSaver;

class ScreenSaverTest : public kindstest::KindsTest
{};

// The window's add-on, as the wiring hands it: created with the whole
// screen, started, drawn, stopped and destroyed, the library gone after.
TEST_F(ScreenSaverTest, BinaryScreensaverCoversTheScreenAndGoesWithDestroy)
{
  InstallKind("screensaver.test", PEMTAR_TEST_SCREENSAVER, "vrin.ui.screensaver");
  auto addon = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.test");
  ASSERT_NE(nullptr, addon);
  ASSERT_TRUE(addon->Create());
  ASSERT_TRUE(addon->IsLibraryLoaded());
  addon->Start();
  addon->Render();
  addon->Render();
  addon->Stop();
  addon->Destroy();
  EXPECT_FALSE(addon->IsLibraryLoaded());

  const CGraphicContext& context = CGraphicContext::GetInstance();
  const std::vector<std::string> got = Lines(UserFolder("screensaver.test") / "got.txt");
  ASSERT_EQ(4u, got.size());
  EXPECT_EQ(0u, got[0].find("props 0 0 " + std::to_string(context.GetWidth()) + " " +
                            std::to_string(context.GetHeight()) + " "))
      << got[0];
  EXPECT_NE(std::string::npos,
            got[0].find("screensaver.test|" + m_folders.Root("home") + "addons/screensaver.test|" +
                        m_folders.Root("profile") + "addon_data/screensaver.test/"))
      << got[0];
  EXPECT_EQ((std::vector<std::string>{"start", "render", "stop"}),
            std::vector<std::string>(got.begin() + 1, got.end()));
  EXPECT_TRUE(m_log.Has("ADDON: Dll Destroyed - screensaver.test"));
}

TEST_F(ScreenSaverTest, UnknownOrBuiltInIdsGiveNoAddon)
{
  for (const char* id : {"", "screensaver.missing"})
    EXPECT_EQ(nullptr, GetServices<TopWindowsServices>()->getScreensaverAddon(id)) << id;
}

// The stop command's one parameter is the path, whatever it holds.
TEST(ScreenSaverStopCommand, QuotesThePathForTheCommandParser)
{
  for (const std::string path :
       {"/addons/a/default.py", "/addons/a,b/x).py", "/addons/\"q\"/s\\t.py", "/x (1)/y.py"})
  {
    std::string function;
    std::vector<std::string> parameters;
    CUtil::SplitExecFunction(CScreenSaver::StopCommand(path), function, parameters);
    EXPECT_EQ("StopScript", function);
    EXPECT_EQ(std::vector<std::string>{path}, parameters) << path;
  }
}

// With no invoker for ".py" a script screensaver does not start, and it is
// not loaded as a library either: one line in the log, no status report.
TEST_F(ScreenSaverTest, ScriptWithoutAnInvokerDoesNotStart)
{
  const auto folder = m_folders.AddAddon(
      "home", "screensaver.script",
      addonstest::Descriptor("screensaver.script",
                             "<extension point=\"vrin.ui.screensaver\" library=\"default.py\"/>" +
                                 std::string(addonstest::AllPlatforms())));
  testsupport::WriteFile(std::filesystem::path(folder) / "default.py", "pass\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  auto addon = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.script");
  ASSERT_NE(nullptr, addon);
  EXPECT_FALSE(addon->Create());
  EXPECT_FALSE(addon->IsLibraryLoaded());
  EXPECT_EQ(1u, m_log.Count("screensaver screensaver.script: no invoker runs"));
  EXPECT_FALSE(m_log.Has("Can't load Dll"));
  EXPECT_FALSE(m_log.Has("Could not locate"));
  // Its window closing puts off the stop of a script that may run.
  addon->Destroy();
  EXPECT_TRUE(CAlarmClock::GetInstance().HasAlarm(CScreenSaver::StopAlarm));
  CAlarmClock::GetInstance().Stop(CScreenSaver::StopAlarm, true);
}

} // namespace
