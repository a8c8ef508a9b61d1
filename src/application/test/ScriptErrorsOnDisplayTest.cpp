// A script that fails in the built program: its report reaches the log in
// the one report form and the error toast shows on screen.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

using ScriptErrorsOnDisplayTest = PlaybackOnDisplayTest;

TEST_F(ScriptErrorsOnDisplayTest, AFailingAutoexecIsReportedAndToasted)
{
  fs::create_directories(UserData() / "keymaps");
  // Any other script's toast has the general caption.
  const fs::path addon = apptest::ScriptAddonOf(m_root / "home", "script.test.fails");
  testsupport::WriteFile(addon / "b.py", "raise ValueError('y')\n");
  testsupport::WriteFile(UserData() / "keymaps/scripts.xml", "<keymap><global><keyboard>"
                                                             "<f5>RunScript(" +
                                                                 (addon / "b.py").string() +
                                                                 ")</f5>"
                                                                 "</keyboard></global></keymap>");
  testsupport::WriteFile(UserData() / "autoexec.py", "def fail():\n"
                                                     "    raise ValueError('x')\n"
                                                     "fail()\n");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(LogShows("Error Contents: x", 1, 60s)) << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Error Type: <class 'ValueError'>")) << log;
  // The traceback as the traceback module formats it, the failing line last.
  EXPECT_NE(std::string::npos, log.find("line 3, in <module>")) << log;
  EXPECT_NE(std::string::npos, log.find("line 2, in fail")) << log;
  EXPECT_NE(std::string::npos, log.find("ValueError: x")) << log;
  EXPECT_TRUE(LogShows("------ Window Init (DialogKaiToast.xml) ------", 1, 20s)) << Log();
  EXPECT_TRUE(ShowsAToast(20s));
  EXPECT_TRUE(CaptionReads("Error in autoexec.py", 20s));
  // The first toast leaves after its five seconds before the next is asked for.
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogKaiToast.xml) ------", 1, 30s)) << Log();
  Key("F5");
  ASSERT_TRUE(LogShows("Error Contents: y", 1, 60s)) << Log();
  EXPECT_TRUE(CaptionReads("A script failed", 20s));
  EXPECT_EQ(std::string::npos, Log().find("script successfully run"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
