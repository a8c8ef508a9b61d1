/*
 * Tests the skin add-on from its descriptor to its use: the resolutions it offers, the file chosen
 * for a display, the window shown first, what an install triggers, and the option lists for the
 * settings. A skin is built from descriptor text, and its files are written beside it where a test
 * needs them. Start has to run before files are looked up, since the resolutions found by folder
 * and the choice for the display are made there. The option fillers take no skin argument and work
 * on the global current skin, so that one is set for them and cleared in TearDown.
 */
#include "addons/kinds/SkinInfo.h"

#include "addons/kinds/test/KindsFixture.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/lib/WindowIDs.h"
#include "paths/PathUtils.h"
#include "settings/lib/Setting.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ADDON;
using MIVO::MESSAGING::AppMessage;

namespace
{

class SkinInfoTest : public kindstest::CKindsTest
{
protected:
  void TearDown() override
  {
    // Lets go of the global reference before the base class takes down what the skin may depend
    // on.
    SetCurrentSkin(nullptr);
    CKindsTest::TearDown();
  }

  // Imports go in front of the extension element and inner goes inside it, so resolutions are
  // passed as inner and the API version as imports.
  std::shared_ptr<CSkinInfo> Skin(const std::string& id, const std::string& attributes,
                                  const std::string& inner = "", const std::string& imports = "")
  {
    return MakeAs<CSkinInfo>(id, imports + "<extension point=\"vrin.gui.skin\" " + attributes +
                                     ">" + inner + "</extension>");
  }

  // Creates the folders on the way, so "720p/Home.xml" needs no setup. The default text is enough
  // where a test just needs the file to exist.
  void Write(const std::string& id, const std::string& file, const std::string& text = "<window/>")
  {
    const std::filesystem::path path = Folder(id) + "/" + file;
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path, text);
  }
};

TEST_F(SkinInfoTest, TheDescriptorGivesResolutionsSpeedAndDebugging)
{
  // The expected resolution: folder is compared with the mode field and aspectId with id.
  struct Res
  {
    int width;
    int height;
    const char* folder;
    const char* aspectId;
    float pixelRatio;
  };
  struct Case
  {
    const char* attributes;
    const char* inner;
    std::vector<Res> resolutions;
    Res defaultRes;
    float slowdown;
    bool debugging;
  } cases[] = {
      {"effectslowdown=\"0.5\" debugging=\"true\"",
       "<res width=\"0\" height=\"720\" folder=\"zero\" default=\"true\"/>"
       "<res width=\"1920\" height=\"1080\" aspect=\"16:9\" folder=\"1080i\" default=\"true\"/>"
       "<res width=\"1280\" height=\"720\" aspect=\"16:9:1\" folder=\"720p\" default=\"yes\"/>",
       {{1920, 1080, "1080i", "16:9", 1.0f}, {1280, 720, "720p", "16:9:1", 1.0f}},
       {1920, 1080, "1080i", "16:9", 1.0f},
       0.5f,
       true},
      {"defaultresolution=\"PAL\" debugging=\"True\"",
       "",
       {},
       {720, 576, "pal", "", (720.0f / 576.0f) / (4.0f / 3.0f)},
       1.0f,
       false},
      {"defaultresolution=\"pal\" defaultwideresolution=\"NTSC16x9\"",
       "",
       {},
       {720, 480, "ntsc16x9", "", (720.0f / 480.0f) / (16.0f / 9.0f)},
       1.0f,
       false},
      {"defaultresolution=\"1080i\"",
       "<res width=\"1280\" height=\"720\" folder=\"720p\"/>",
       {{1280, 720, "720p", "", 1.0f}},
       {1280, 720, "", "", 1.0f},
       1.0f,
       false},
      {"defaultresolution=\"vga\"", "", {}, {1280, 720, "", "", 1.0f}, 1.0f, false},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.attributes);
    const auto skin = Skin("skin.d" + std::to_string(n++), c.attributes, c.inner);
    ASSERT_NE(skin, nullptr);
    // Stops the test on a different size, since the loop below indexes both lists alike.
    ASSERT_EQ(c.resolutions.size(), skin->GetResolutions().size());
    for (size_t i = 0; i < c.resolutions.size(); ++i)
    {
      const CDisplayResolution& got = skin->GetResolutions()[i];
      EXPECT_EQ(c.resolutions[i].width, got.width);
      EXPECT_EQ(c.resolutions[i].height, got.height);
      EXPECT_EQ(c.resolutions[i].folder, got.mode);
      EXPECT_EQ(c.resolutions[i].aspectId, got.id);
      EXPECT_FLOAT_EQ(c.resolutions[i].pixelRatio, got.pixelRatio);
    }
    const CDisplayResolution& def = skin->GetDefaultResolution();
    EXPECT_EQ(c.defaultRes.width, def.width);
    EXPECT_EQ(c.defaultRes.height, def.height);
    EXPECT_EQ(c.defaultRes.folder, def.mode);
    EXPECT_FLOAT_EQ(c.defaultRes.pixelRatio, def.pixelRatio);
    EXPECT_FLOAT_EQ(c.slowdown, skin->GetEffectsSlowdown());
    EXPECT_EQ(c.debugging, skin->IsDebugging());
    // The descriptors name no start-up windows, so these ten are the built-in list.
    EXPECT_EQ(10u, skin->GetStartupWindows().size());
  }

  // The API version is read from the import of vrin.gui. Without that import it is 0.0.0, and a
  // clone keeps what the original had.
  const auto versioned = Skin(
      "skin.api", "", "", "<requires><import addon=\"vrin.gui\" version=\"5.3.0\"/></requires>");
  ASSERT_NE(versioned, nullptr);
  EXPECT_EQ("5.3.0", versioned->APIVersion().asString());
  EXPECT_EQ("0.0.0", Skin("skin.noapi", "")->APIVersion().asString());
  const auto copy = std::dynamic_pointer_cast<CSkinInfo>(versioned->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ("5.3.0", copy->APIVersion().asString());
  EXPECT_EQ(10u, copy->GetStartupWindows().size());
}

TEST_F(SkinInfoTest, TheClosestResolutionGoesByRatioThenHeightThenWidth)
{
  const std::vector<CDisplayResolution> fullAndHd = {CDisplayResolution(0.0f, 1920, 1080, "1080i"),
                                                     CDisplayResolution(0.0f, 1280, 720, "720p")};
  const std::vector<CDisplayResolution> twins = {CDisplayResolution(0.0f, 1280, 720, "first"),
                                                 CDisplayResolution(0.0f, 1280, 720, "second")};
  // These fit a ratio of width times pixel ratio over height. For pal that is 1.25 x 0.9375, about
  // 1.17, and for pal16x9 1.25 x 0.703, about 0.88. A target of 1920x1080 has 1.78 and is nearer
  // to pal, while 720x800 has 0.90 and is nearer to pal16x9.
  const std::vector<CDisplayResolution> ratios = {
      CDisplayResolution(4.0f / 3.0f, 720, 576, "pal"),
      CDisplayResolution(16.0f / 9.0f, 720, 576, "pal16x9")};
  // The first candidates share one ratio, so height decides: 768 is 48 away from 720 but 312 from
  // 1080. When everything is equal, as with the twins, the earlier candidate stays.
  struct Case
  {
    const std::vector<CDisplayResolution>* candidates;
    CDisplayResolution target;
    const char* chosen;
  } cases[] = {
      {&fullAndHd, CDisplayResolution(0.0f, 1366, 768), "720p"},
      {&fullAndHd, CDisplayResolution(0.0f, 1920, 1080), "1080i"},
      {&fullAndHd, CDisplayResolution(0.0f, 3840, 2160), "1080i"},
      {&twins, CDisplayResolution(0.0f, 1920, 1080), "first"},
      {&ratios, CDisplayResolution(0.0f, 1920, 1080), "pal"},
      {&ratios, CDisplayResolution(0.0f, 720, 800), "pal16x9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.chosen, CSkinInfo::Closest(*c.candidates, c.target).mode)
        << c.target.width << "x" << c.target.height;
}

TEST_F(SkinInfoTest, FoldersStandInForResolutionsAndFilesFallBackToTheDefault)
{
  // Two folders carry known mode names and one does not. The descriptor below lists no
  // resolutions, so Start has to find them by folder name, and notes must not become one.
  Write("skin.folders", "720p/Home.xml");
  Write("skin.folders", "PAL/Startup.xml");
  Write("skin.folders", "notes/Home.xml");
  const auto legacy = Skin("skin.folders", "");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ("", legacy->GetSkinPath("Home.xml")) << "no resolution before Start";
  legacy->Start();
  std::vector<std::string> folders;
  for (const CDisplayResolution& res : legacy->GetResolutions())
    folders.push_back(res.mode);
  // The order in which a directory is listed is not fixed, so the names are sorted before the
  // comparison.
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ((std::vector<std::string>{"720p", "pal"}), folders);

  // One folder for the display, the default one for what it lacks.
  Write("skin.fallback", "1080i/Home.xml");
  Write("skin.fallback", "720p/Home.xml");
  Write("skin.fallback", "720p/Startup.xml");
  const auto skin = Skin("skin.fallback", "",
                         "<res width=\"1920\" height=\"1080\" folder=\"1080i\"/>"
                         "<res width=\"1280\" height=\"720\" folder=\"720p\" default=\"true\"/>");
  ASSERT_NE(skin, nullptr);
  skin->Start();
  CDisplayResolution res;
  // The test works out the choice from the same display data as the skin, so it holds for whatever
  // display is set. Home.xml lies in both folders, so either choice finds it.
  const std::string chosen =
      CSkinInfo::Closest(skin->GetResolutions(), CGraphicContext::GetInstance().GetResInfo()).mode;
  EXPECT_EQ(
      PathUtils::AddFileToFolder(PathUtils::AddFileToFolder(skin->Path(), chosen), "Home.xml"),
      skin->GetSkinPath("Home.xml", &res));
  EXPECT_EQ(chosen, res.mode);
  // A file found in neither folder still gets a path, the one in the default folder, and res is
  // set to match. A path from GetSkinPath is thus no proof that the file exists; HasSkinFile
  // answers that.
  EXPECT_EQ(PathUtils::AddFileToFolder(skin->Path(), "720p/Missing.xml"),
            skin->GetSkinPath("Missing.xml", &res));
  EXPECT_EQ("720p", res.mode);
  EXPECT_FALSE(skin->HasSkinFile("Missing.xml"));
  // Present in 720p alone, so it is found either as the chosen folder or through the fallback.
  EXPECT_TRUE(skin->HasSkinFile("Startup.xml"));

  for (const int setting : {WindowVideos, 4242})
  {
    ASSERT_TRUE(CSettings::Get().SetInt("lookandfeel.startupwindow", setting));
    // A skin with its own Startup.xml opens that window whatever the setting says. The other skin
    // goes by the setting, and a value outside the start-up list, such as 4242, turns into
    // WindowHome.
    EXPECT_EQ(WindowStartup, skin->GetFirstWindow()) << setting;
    EXPECT_EQ(setting == WindowVideos ? WindowVideos : WindowHome, legacy->GetFirstWindow());
  }
}

// The skin in use is unloaded before its files are replaced and loaded again afterwards. One that
// is not in use is offered by a question after a fresh install, and left alone after an update.
TEST_F(SkinInfoTest, AnUpdatedSkinInUseIsUnloadedAndLoadedAgain)
{
  const auto skin = Skin("skin.update", "", "<res width=\"1280\" height=\"720\" folder=\"720p\"/>");
  ASSERT_NE(skin, nullptr);
  std::vector<std::string> commands;
  kindstest::Recorder(MIVO::MESSAGING::AppMsgMaskApplication).onMessage = [&](AppMessage& message) {
    // Other messages may pass under this mask, so the built-in commands are picked out, and the
    // rest are answered without being recorded.
    if (message.dwMessage == MIVO::MESSAGING::AppMsgExecuteBuiltIn)
      commands.push_back(message.strParam);
    message.SetResult(0);
  };
  int asked = 0;
  // Shared with the handler by reference, so the handler is set once and each row merely changes
  // the value.
  int answer = 0;
  kindstest::Recorder(MIVO::MESSAGING::AppMsgMaskWindowManager).onMessage =
      [&](AppMessage& message) {
        ++asked;
        const auto* options = static_cast<MIVO::MESSAGING::HELPERS::DialogYesNoMessage*>(
            message.lpVoid);
        EXPECT_EQ(skin->Name(), options->heading.asString());
        EXPECT_EQ(24099, options->text.asInteger());
        message.SetResult(answer);
      };

  struct Case
  {
    const char* inUse;
    bool update;
    bool modal;
    int answer;
    std::vector<std::string> commands;
    // The skin in use is reloaded without a question, even when modal. After a yes the setting
    // changes, yet no command is expected here.
    int asked;
    const char* skinAfter;
  } cases[] = {
      {"skin.update", true, false, 0, {"UnloadSkin", "ReloadSkin"}, 0, "skin.update"},
      {"skin.update", false, true, 0, {"UnloadSkin", "ReloadSkin"}, 0, "skin.update"},
      {"skin.pemtar", false, false, 1, {}, 1, "skin.update"},
      {"skin.pemtar", false, false, 0, {}, 1, "skin.pemtar"},
      {"skin.pemtar", true, false, 1, {}, 0, "skin.pemtar"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.inUse) + (c.update ? " update" : "") + (c.modal ? " modal" : ""));
    ASSERT_TRUE(CSettings::Get().SetString("lookandfeel.skin", c.inUse));
    commands.clear();
    asked = 0;
    answer = c.answer;
    // Both steps run in the order of an installation, so the recorded list also proves that
    // unloading comes before loading.
    skin->OnPreInstall();
    skin->OnPostInstall(c.update, c.modal);
    EXPECT_EQ(c.commands, commands);
    EXPECT_EQ(c.asked, asked);
    EXPECT_EQ(c.skinAfter, CSettings::Get().GetString("lookandfeel.skin"));
  }
}

TEST_F(SkinInfoTest, TheOptionListsComeFromTheCurrentSkin)
{
  Write("skin.lists", "720p/Home.xml");
  // Mixed case tests the sorting, and defaults.xml, the text file and the folder named like a
  // colour file must all stay out of the list.
  for (const char* colour : {"defaults.xml", "Zest.xml", "amber.xml", "Blue.xml", "notes.txt"})
    Write("skin.lists", std::string("colors/") + colour, "<colors/>");
  std::filesystem::create_directories(Folder("skin.lists") + "/colors/folder.xml");
  const auto skin = Skin("skin.lists", "", "<res width=\"1280\" height=\"720\" folder=\"720p\"/>");
  ASSERT_NE(skin, nullptr);
  skin->Start();
  SetCurrentSkin(skin);

  CSettingString colours("lookandfeel.skincolors", 0, "BLUE.xml");
  StringSettingOptions list;
  std::string current;
  SettingOptionsSkinColorsFiller(&colours, list, current, nullptr);
  std::vector<std::string> values;
  for (const auto& option : list)
    values.push_back(option.second);
  // SKINDEFAULT comes first, then the file names without their extension, sorted without regard to
  // case. Plain byte order would put Blue and Zest before amber.
  EXPECT_EQ((std::vector<std::string>{"SKINDEFAULT", "amber", "Blue", "Zest"}), values);
  // The current value comes from the setting, with its extension cut off but its case kept, and is
  // not replaced by the spelling in the list.
  EXPECT_EQ("BLUE", current);

  // Fonts: named by id or by a localized id; a broken file leaves the list.
  testsupport::CLogCapture log;
  const std::string fonts = Folder("skin.lists") + "/720p/Font.xml";
  struct Case
  {
    const char* file;
    const char* value;
    std::vector<std::string> values;
    const char* current;
    const char* logged;
  } cases[] = {
      {"<fonts><fontset id=\"Default\"/><fontset id=\"Arial\" idloc=\"31000\"/><fontset/></fonts>",
       "arial",
       {"Default", "Arial"},
       "given",
       ""},
      {"<fonts><fontset id=\"Default\"/><fontset id=\"Arial\"/></fonts>",
       "Other",
       {"Default", "Arial"},
       "Default",
       ""},
      {"<fonts><fontset/></fonts>", "Default", {""}, "", ""},
      {"<fonts><fontset id=\"a\">", "a", {"kept"}, "given", "FillInSkinFonts: Couldn't load "},
      {"<fontsets/>", "a", {"kept"}, "given", " doesn't start with <fonts>"},
      {nullptr, "a", {"kept"}, "given", "FillInSkinFonts: Couldn't load "},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
    // Clears the file of the previous row, so the nullptr row really has none. Removing a file
    // that does not exist is no error here.
    std::filesystem::remove(fonts);
    if (c.file != nullptr)
      Write("skin.lists", "720p/Font.xml", c.file);
    CSettingString font("lookandfeel.font", 0, c.value);
    StringSettingOptions fontList;
    // Rows that expect a failure start with an entry in the list, to show that the filler leaves
    // the list untouched and does not empty it first.
    if (c.logged[0] != '\0')
      fontList.emplace_back("kept", "kept");
    std::string fontCurrent = "given";
    // Throws away what earlier rows logged, so the search below sees the text of this row.
    log.TakeText();
    SettingOptionsSkinFontsFiller(&font, fontList, fontCurrent, nullptr);
    std::vector<std::string> fontValues;
    for (const auto& option : fontList)
      fontValues.push_back(option.second);
    EXPECT_EQ(c.values, fontValues);
    EXPECT_EQ(c.current, fontCurrent);
    if (c.logged[0] != '\0')
    {
      EXPECT_NE(std::string::npos, log.TakeText().find(c.logged));
    }
  }

  // Start-up windows, in their fixed order; an unknown value picks the first.
  for (const auto& [value, expected] :
       {std::pair{WindowVideos, WindowVideos}, std::pair{4242, WindowHome}})
  {
    CSettingInt window("lookandfeel.startupwindow", 0, value);
    IntegerSettingOptions windows;
    int chosen = 0;
    SettingOptionsStartupWindowsFiller(&window, windows, chosen, nullptr);
    // Has to stop the test on a wrong size, because front and back on an empty list are undefined.
    ASSERT_EQ(10u, windows.size());
    EXPECT_EQ(WindowHome, windows.front().second);
    EXPECT_EQ(WindowWeather, windows.back().second);
    EXPECT_EQ(expected, chosen);
  }
}

} // namespace
