// A DVD-Video image with a menu, played by the built program on a display of
// its own: the menu's sub-picture over the video, its highlight following the
// arrow keys.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// Two buttons drawn white over a blue still, the selected one red; a title
// behind them that the menu would jump to. The image's path.
std::string MenuDisc(const testsupport::CTempFolder& root)
{
  const std::string f = root.Folder();
  // spumux and dvdauthor read the files named in their XML from the working
  // folder: every name is a full path.
  const std::string images = root.Write("images.py",
                                        "import sys\nfrom PIL import Image, ImageDraw\n"
                                        "def draw(name, colour):\n"
                                        "  im = Image.new('P', (720, 576), 0)\n"
                                        "  im.putpalette([0, 0, 0] + colour + [0] * 762)\n"
                                        "  d = ImageDraw.Draw(im)\n"
                                        "  for b in [[100, 100, 300, 150], [100, 250, 300, 300]]:\n"
                                        "    d.rectangle(b, fill=1)\n"
                                        "  im.save(sys.argv[1] + name, transparency=0)\n"
                                        "draw('buttons.png', [255, 255, 255])\n"
                                        "draw('highlight.png', [255, 0, 0])\n");
  const std::string menu = root.Write(
      "menu.xml", "<subpictures><stream><spu force=\"yes\" start=\"00:00:00.00\" image=\"" + f +
                      "buttons.png\" highlight=\"" + f +
                      "highlight.png\" autooutline=\"infer\" autoorder=\"rows\"/>"
                      "</stream></subpictures>");
  const std::string dvd = root.Write(
      "dvd.xml", "<dvdauthor dest=\"" + f +
                     "disc\"><vmgm><menus><pgc entry=\"title\"><vob file=\"" + f +
                     "menu.mpg\" pause=\"inf\"/><button>jump title 1;</button>"
                     "<button>jump title 1;</button></pgc></menus></vmgm><titleset><titles>"
                     "<pgc><vob file=\"" +
                     f + "title.mpg\"/></pgc></titles></titleset></dvdauthor>");
  const auto still = [&](const std::string& colour, const std::string& out) {
    return testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                 "color=c=" + colour + ":size=720x576:rate=25", "-f", "lavfi", "-i",
                                 "anullsrc=r=48000:cl=stereo", "-t", "2", "-target", "pal-dvd",
                                 "-aspect", "4:3", "-y", out},
                                "", "", false, 60s) == 0;
  };
  const bool made = testsupport::RunTool({"/usr/bin/python3", images, f}) == 0 &&
                    still("blue", f + "blank.mpg") && still("lime", f + "title.mpg") &&
                    testsupport::RunTool({"spumux", "-m", "dvd", menu}, f + "blank.mpg",
                                         f + "menu.mpg", true, 60s) == 0 &&
                    // dvdauthor takes the video standard from the environment only.
                    testsupport::RunTool({"env", "VIDEO_FORMAT=PAL", "dvdauthor", "-x", dvd}, "",
                                         "", true, 60s) == 0 &&
                    testsupport::RunTool({"genisoimage", "-quiet", "-dvd-video", "-V",
                                          "PEMTAR_MENU", "-o", f + "menu.iso", f + "disc"},
                                         "", "", false, 60s) == 0;
  return made ? f + "menu.iso" : "";
}

} // namespace

// The 4:3 picture fills the 1280x720 screen's height, 960 pixels wide from
// x 160; the buttons are at x 100-300 and y 100-150 and 250-300 of 720x576.
TEST_F(PlaybackOnDisplayTest, ADvdMenuShowsItsButtonsAndTheArrowKeysMoveTheHighlight)
{
  for (const char* tool : {"dvdauthor", "spumux", "genisoimage"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  const std::string disc = MenuDisc(m_root);
  ASSERT_FALSE(disc.empty()) << "the menu disc could not be authored";
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, disc));

  const auto button = [&](int top) {
    return ColourOf(m_screen.At((160 + (200 * 960.0 / 720)) / 1280, (top + 25) / 576.0));
  };
  const auto shown = [&](const std::string& first, const std::string& second) {
    return Shows(
        [&](const CScreen&) {
          return button(100) == first && button(250) == second && Centre() == "blue";
        },
        20s);
  };
  const auto white = [](const Rgb& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  EXPECT_TRUE(shown("red", "other"))
      << button(100) << " " << button(250) << " " << Centre() << Log();
  EXPECT_TRUE(white(m_screen.At(0.3, 275 / 576.0))) << Log();

  Key("Down");
  EXPECT_TRUE(shown("other", "red")) << button(100) << " " << button(250) << Log();
  EXPECT_TRUE(white(m_screen.At(0.3, 125 / 576.0))) << Log();
  Key("Up");
  EXPECT_TRUE(shown("red", "other")) << button(100) << " " << button(250) << Log();

  Key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}
