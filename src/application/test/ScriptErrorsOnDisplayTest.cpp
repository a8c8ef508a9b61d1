// A script that fails in the built program: its report reaches the log in
// the one report form and the error toast shows on screen.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace playbacktest;

namespace
{

class ScriptErrorsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // Whether the toast's caption reads `expected`: the caption row of the
  // screen (1280x720) inverted and enlarged, read by tesseract. Spaces do
  // not count: the clock behind the toast splits words where its digits
  // cross them. A toast stays five seconds and reading a shot can take
  // longer on a busy machine, so shots are taken in bursts and read after.
  bool CaptionReads(const std::string& expected, std::chrono::milliseconds limit)
  {
    const auto squeezed = [](std::string text) {
      std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
      return text;
    };
    std::string read;
    int taken = 0;
    const bool seen = testsupport::Eventually(
        [&] {
          std::vector<fs::path> shots;
          for (int i = 0; i < 8; ++i)
          {
            std::this_thread::sleep_for(250ms);
            shots.push_back(m_root / ("caption" + std::to_string(taken++) + ".png"));
            testsupport::RunTool({"/usr/bin/import", "-display", m_xvfb.Display(), "-window",
                                  "root", "-crop", "380x40+875+40", "+repage", "-colorspace",
                                  "Gray", "-negate", "-resize", "300%", shots.back().string()},
                                 "", "", true);
          }
          for (const fs::path& shot : shots)
          {
            read.clear();
            testsupport::RunToolForOutput({"/usr/bin/env", "OMP_THREAD_LIMIT=1",
                                           "/usr/bin/tesseract", shot.string(), "-", "--psm", "7",
                                           "quiet"},
                                          read, true);
            if (squeezed(read).find(squeezed(expected)) != std::string::npos)
              return true;
          }
          return false;
        },
        limit);
    if (!seen)
      ADD_FAILURE() << "the caption read \"" << read << "\", not \"" << expected << "\"";
    return seen;
  }
};

TEST_F(ScriptErrorsOnDisplayTest, AFailingAutoexecIsReportedAndToasted)
{
  fs::create_directories(UserData() / "keymaps");
  // Any other script's toast has the general caption.
  testsupport::WriteFile(UserData() / "b.py", "raise ValueError('y')\n");
  testsupport::WriteFile(UserData() / "keymaps/scripts.xml",
                         "<keymap><global><keyboard>"
                         "<f5>RunScript(special://profile/b.py)</f5>"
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
