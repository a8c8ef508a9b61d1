/*
 * Runs the process-wide CDisplaySettings against a small made-up monitor, with the window system,
 * the confirmation dialog and the video switch replaced by callbacks that report to one shared
 * recorder. SetUp fills the mode table in a fixed order, because the cases quote the resulting
 * indices 17 to 21 as literals. Cases that work on stored settings call StartSettings first; from
 * then on a changed setting travels from CSettings to CDisplaySettings, on to the recorder, and
 * comes back as a return value and a stored text. The singletons outlive a test, so TearDown takes
 * the settings down and empties the table again.
 */
#include "settings/DisplaySettings.h"

#include "core/LocalizedStringServices.h"
#include "core/VRINTinyXML.h"
#include "gui/lib/GraphicContextLink.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A window system with one monitor offering a few modes.
CDisplayResolution Mode(int screen, int width, int height, float rate, unsigned int flags = 0,
                        const std::string& text = "")
{
  // Without a text the name is built from the size, so Mode(0, 1280, 720, 60.0f) is named
  // "1280x720". The desktop and modes 17, 18, 20 and 21 all end up as "1920x1080", which the
  // calibration case relies on to show that the first match wins.
  CDisplayResolution record(0.0f, width, height,
                            text.empty() ? std::to_string(width) + "x" + std::to_string(height)
                                         : text);
  record.screen = screen;
  record.refreshRate = rate;
  record.flags = flags;
  // Right and bottom are edges, not margins: an uncalibrated 1920x1080 mode has {0, 0, 1920,
  // 1080}.
  record.overscan = {0, 0, width, height};
  return record;
}

// RecordSwitch and Confirm get no context argument, so what they observe and the answer they give
// have to live in a global of this type. Assigning a fresh Recorder resets counts and answers
// together.
struct Recorder
{
  // Resolution index and force flag in call order. Cases compare the whole list, so an extra,
  // missing or reordered switch fails them.
  std::vector<std::pair<int, bool>> switches;
  int dialogs = 0;
  // Refusal is the default: after a reset, a dialog that appears unexpectedly also turns the
  // change down.
  bool answer = false;
  bool canWindow = true;
};
Recorder g_recorder;

void RecordSwitch(int resolution, bool force)
{
  g_recorder.switches.emplace_back(resolution, force);
}

bool Confirm(uint32_t heading, uint32_t text, uint32_t autoClose)
{
  // Checked inside the callback, so wrong arguments fail whichever case reaches the dialog instead
  // of needing a case of their own.
  EXPECT_EQ(heading, 13110u);
  EXPECT_EQ(text, 13111u);
  EXPECT_EQ(autoClose, 10000u);
  ++g_recorder.dialogs;
  return g_recorder.answer;
}

class TestStrings
{
public:
  std::string Get(uint32_t id) const
  {
    // An id without a text gives an empty string; find leaves the map unchanged, which the const
    // method requires.
    const auto it = texts.find(id);
    return it != texts.end() ? it->second : std::string();
  }
  std::map<uint32_t, std::string> texts;
};

class DisplaySettingsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    // The base fixture is set up first and torn down last, so the roots behind Path are there for
    // the whole life of the display state.
    SpecialRootsTest::SetUp();
    g_recorder = Recorder();
    CDisplaySettings& display = CDisplaySettings::Get();
    // Clear leaves the fixed slots up to ResDesktop, so the first mode added below gets index 17.
    // Leftovers from an earlier case would shift all the literal indices.
    display.Clear();
    // Desktop first, then the further modes of the monitor.
    display.SetResolutionInfo(ResDesktop, Mode(0, 1920, 1080, 60.0f));
    // Only 0.05994 Hz away from the desktop's rate, so the matching cases can tell a nearest-rate
    // choice from a rounded one.
    display.AddResolutionInfo(Mode(0, 1920, 1080, 59.94006f)); // 17
    display.AddResolutionInfo(Mode(0, 1920, 1080, 50.0f)); // 18
    display.AddResolutionInfo(Mode(0, 1280, 720, 60.0f)); // 19
    // Same size and rate as the desktop; the interlaced flag alone keeps the two apart.
    display.AddResolutionInfo(Mode(0, 1920, 1080, 60.0f, PresentFlagInterlaced)); // 20
    // The table's single 3D mode, and a progressive one, so a request for interlaced side-by-side
    // has nothing to match.
    display.AddResolutionInfo(Mode(0, 1920, 1080, 24.0f, PresentFlagMode3DSbs)); // 21
    display.SetCurrentResolution(ResDesktop);

    // The lambda reads canWindow when it is called, so a case can flip the flag later without
    // installing the service again.
    m_display.Update([](DisplaySettingsServices& services) {
      services.canDoWindowed = [] { return g_recorder.canWindow; };
    });
  }

  void TearDown() override
  {
    // Cases that never called StartSettings have nothing initialized to take down.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    // Replaces the components StartSettings registered, after Uninitialize has finished with them,
    // so the next case starts with none.
    CSettings::SetComponents({});
    CDisplaySettings::Get().Clear();
    SpecialRootsTest::TearDown();
  }

  // A failing ASSERT_TRUE returns from this helper alone; gtest records the fatal failure and the
  // calling case goes on running.
  void StartSettings()
  {
    // Links the real settings folder under the test root, so the cases run against the shipped
    // definitions, for example the default of videoscreen.vsync. This overload throws when the
    // link can't be made.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CDisplaySettings::AddToComponents(components);
    // Registered before Initialize, so CDisplaySettings already takes part while the settings come
    // up.
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    // Hooked in last: switches made during initialization don't reach the recorder, and the first
    // recorded entry belongs to the case itself.
    m_link.Update([](GraphicContextLink& link) { link.setVideoResolution = RecordSwitch; });
  }

  // Sets the answer and installs the dialog, and both are needed. Resetting g_recorder afterwards
  // turns the answer back to no while Confirm stays installed.
  void AcceptEveryChange()
  {
    g_recorder.answer = true;
    m_display.Update(
        [](DisplaySettingsServices& services) { services.confirmModeChange = Confirm; });
  }

  static std::string ScreenMode() { return CSettings::Get().GetString("videoscreen.screenmode"); }

  // As fixture members, both sets of replaced services are still alive while TearDown runs
  // Uninitialize.
  testsupport::CScopedServices<GraphicContextLink> m_link;
  testsupport::CScopedServices<DisplaySettingsServices> m_display;
};

// A mode text is fixed width: one screen digit, five digits each for width and height, nine
// characters of rate, a scan letter and three letters for the 3D layout. Mode 17 reads 0, 01920,
// 01080, 059.94006, p, std, 24 characters in all; without the last four it is the 20-character
// form refused further down.
TEST_F(DisplaySettingsTest, ScreenModeTextsRoundTrip)
{
  const CDisplaySettings& display = CDisplaySettings::Get();
  struct Case
  {
    ResolutionIndex index;
    // Zero means the record's own rate. For the desktop, 0 and its own 60 Hz both give "DESKTOP";
    // another rate is spelled out.
    float refreshRate;
    const char* text;
  } cases[] = {
      {ResWindow, 0.0f, "WINDOW"},
      {ResDesktop, 0.0f, "DESKTOP"},
      {ResDesktop, 60.0f, "DESKTOP"},
      {17, 0.0f, "00192001080059.94006pstd"},
      {18, 0.0f, "00192001080050.00000pstd"},
      {19, 0.0f, "00128000720060.00000pstd"},
      {20, 0.0f, "00192001080060.00000istd"},
      {21, 0.0f, "00192001080024.00000psbs"},
  };
  for (const auto& c : cases)
  {
    const std::string text = display.GetStringFromResolution(c.index, c.refreshRate);
    EXPECT_EQ(text, c.text) << c.index;
    EXPECT_EQ(display.GetResolutionFromString(text), c.index) << text;
  }

  // The desktop at another rate than its own is written out and then found
  // as the mode with that rate.
  const std::string desktopAt50 = display.GetStringFromResolution(ResDesktop, 50.0f);
  EXPECT_EQ(desktopAt50, "00192001080050.00000pstd");
  EXPECT_EQ(display.GetResolutionFromString(desktopAt50), 18);
  // The spelled-out form of the desktop's own mode leads back to ResDesktop, since the desktop
  // record has that very size, rate and layout.
  EXPECT_EQ(display.GetResolutionFromString("00192001080060.00000pstd"), ResDesktop);

  // Texts that are no modes, or no modes here, select the desktop.
  // A 20-character text is not parsed, even though it would match 18.
  for (const char* text : {"", "desktop", "00192001080050.00000", "10192001080060.00000pstd",
                           "00384002160060.00000ptab", "garbage text!!!!!!!!!!"})
    EXPECT_EQ(display.GetResolutionFromString(text), ResDesktop) << text;
  // Out of the table: the desktop text.
  EXPECT_EQ(display.GetStringFromResolution(99), "DESKTOP");
  // An invalid index gets the same answer as one past the end, so a caller always has a text that
  // can be parsed again.
  EXPECT_EQ(display.GetStringFromResolution(ResInvalid), "DESKTOP");

  // With false as second argument a 2D mode gives the scan letter and a space, not the "pstd" of a
  // stored text. The space shows up again in list labels such as "1920x1080p ".
  EXPECT_EQ(CDisplaySettings::ModeFlagsToString(0, false), "p ");
  EXPECT_EQ(CDisplaySettings::ModeFlagsToString(PresentFlagInterlaced | PresentFlagMode3DTb, false),
            "i tab");
}

// Screen, scan type and 3D layout act as filters; size and rate then rank what is left, size
// first. When the filters leave nothing, the desktop is the answer.
TEST_F(DisplaySettingsTest, BestMatchWeighsSizeAndRateAndKeepsTheLayout)
{
  const CDisplaySettings& display = CDisplaySettings::Get();
  struct Case
  {
    const char* text;
    // For 25 Hz the nearest rate is 24 Hz, but mode 21 is 3D, so the 50 Hz mode 18 wins. For
    // 1280x720 at 50 Hz, mode 19 is 10 Hz off and still beats mode 18, whose rate fits but whose
    // size doesn't.
    ResolutionIndex expected;
  } cases[] = {
      {"00192001080059.94000pstd", 17}, // nearest rate, not the whole 60
      {"00192001080060.00000pstd", ResDesktop}, {"00192001080025.00000pstd", 18},
      {"00128000720050.00000pstd", 19}, // size outweighs rate
      {"00192001080060.00000psbs", 21}, // never a 2D mode for a 3D request
      {"00192001080060.00000isbs", ResDesktop}, // no interlaced 3D mode at all
  };
  for (const auto& c : cases)
    EXPECT_EQ(display.GetResolutionFromString(c.text), c.expected) << c.text;

  // Equal scores: the lowest index wins.
  std::map<ResolutionIndex, CDisplayResolution> twins = {{30, Mode(0, 800, 600, 60.0f)},
                                                         {31, Mode(0, 800, 600, 60.0f)}};
  EXPECT_EQ(CDisplaySettings::FindBestMatchingResolution(twins, 0, 800, 600, 60.0f, 0), 30);
  // Neither twin is on screen 1. ResDesktop comes back although the map passed in doesn't contain
  // it, so a caller can't assume the result is a key of its map.
  EXPECT_EQ(CDisplaySettings::FindBestMatchingResolution(twins, 1, 800, 600, 60.0f, 0), ResDesktop);
}

// Frame-packed modes are recognized by their height, which holds two pictures and the gap between
// them: 2205 = 2 * 1080 + 45 and 1470 = 2 * 720 + 30. The gap is what ends up in blanking, and the
// record is marked as top-and-bottom 3D.
TEST_F(DisplaySettingsTest, TableRecordsAndFramePacking)
{
  CDisplaySettings& display = CDisplaySettings::Get();
  // Taken before the additions, so the new records sit at size, size + 1 and size + 2 however many
  // modes SetUp adds.
  const size_t size = display.ResolutionInfoSize();
  display.AddResolutionInfo(Mode(0, 1920, 2205, 24.0f));
  display.AddResolutionInfo(Mode(0, 1280, 1470, 60.0f));
  CDisplayResolution packed = Mode(0, 1920, 2205, 24.0f, PresentFlagMode3DTb);
  // A value the detection wouldn't produce (it gives 45 for this size), so finding it again proves
  // the record was not recalculated.
  packed.blanking = 7;
  display.AddResolutionInfo(packed);
  EXPECT_EQ(display.GetResolutionInfo(size).blanking, 45);
  EXPECT_EQ(display.GetResolutionInfo(size).flags, unsigned(PresentFlagMode3DTb));
  EXPECT_EQ(display.GetResolutionInfo(size + 1).blanking, 30);
  EXPECT_EQ(display.GetResolutionInfo(size + 2).blanking, 7) << "already marked: left alone";

  // Three records were added, so size + 3 is the first index past the end.
  const int past = static_cast<int>(size) + 3;
  for (const ResolutionIndex outside : {static_cast<int>(ResInvalid), -100, past})
  {
    // Reading outside the table gives a stand-alone 1280x720 record without a mode text; writing
    // there is refused with false.
    const CDisplayResolution record = display.GetResolutionInfo(outside);
    EXPECT_EQ(record.width, 1280);
    EXPECT_EQ(record.height, 720);
    EXPECT_TRUE(record.mode.empty());
    EXPECT_FALSE(display.SetResolutionInfo(outside, Mode(0, 1, 1, 1.0f)));
  }

  // Clearing keeps the fixed slots, the windowed mode and the desktop.
  display.Clear();
  EXPECT_EQ(display.ResolutionInfoSize(), size_t(ResDesktop + 1));
}

// Two stores are involved: the calibration list as read from the file, and the mode table with the
// bounded values in use. Load fills both, Save writes the list, and UpdateCalibrations carries
// table values back into the list.
TEST_F(DisplaySettingsTest, CalibrationsLoadBoundedAndSaveBack)
{
  CDisplaySettings& display = CDisplaySettings::Get();
  CVRINTinyXML document;
  // The entries are, in turn: values out of bounds, a twin differing just in letter case, values
  // within bounds, and a mode this monitor doesn't have and that carries no values.
  document.Parse(R"(<settings><resolutions>
  <resolution>
    <description>1920x1080</description>
    <subtitles>5000</subtitles>
    <pixelratio>3.0</pixelratio>
    <overscan><left>-1000</left><top>10</top><right>1900</right><bottom>100</bottom></overscan>
  </resolution>
  <resolution>
    <description>1920X1080</description>
    <subtitles>1000</subtitles>
  </resolution>
  <resolution>
    <description>1280x720</description>
    <subtitles>650</subtitles>
    <pixelratio>0.9</pixelratio>
    <overscan><left>4</left><top>-3</top><right>1270</right><bottom>715</bottom></overscan>
  </resolution>
  <resolution><description>unknown mode</description></resolution>
</resolutions></settings>)");
  ASSERT_TRUE(display.Load(document.RootElement()));

  // The desktop is the first 1920x1080 record: it takes the calibration.
  const CDisplayResolution desktop = display.GetResolutionInfo(ResDesktop);
  // Left is raised from -1000 to -480, a quarter of the width beyond the edge, and bottom from 100
  // to 540, half the height. Top 10 and right 1900 are within bounds and stay.
  EXPECT_EQ(desktop.overscan, (DisplayOverscan{-480, 10, 1900, 540}));
  // 5000 is cut to 1350, which is 1080 * 1.25. The twin's 1000 would have fitted, so this also
  // shows that the first entry was the one applied.
  EXPECT_EQ(desktop.subtitles, 1350);
  EXPECT_FLOAT_EQ(desktop.pixelRatio, 2.0f);
  // Mode 17 has the same description but comes after the desktop, so it keeps its full area.
  EXPECT_EQ(display.GetResolutionInfo(17).overscan, (DisplayOverscan{0, 0, 1920, 1080}));
  const CDisplayResolution small = display.GetResolutionInfo(19);
  EXPECT_EQ(small.overscan, (DisplayOverscan{4, -3, 1270, 715}));
  EXPECT_EQ(small.subtitles, 650);
  EXPECT_FLOAT_EQ(small.pixelRatio, 0.9f);

  // Saved as read, in list order; the letter-case twin never entered.
  CVRINTinyXML saved;
  // Save adds its section to an existing element, so the document needs a root first.
  saved.Parse("<settings/>");
  ASSERT_TRUE(display.Save(saved.RootElement()));
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, which allows comparing the output with
  // one plain string.
  printer.SetStreamPrinting();
  saved.Accept(&printer);
  // The list keeps the raw 5000, 3.0 and -1000: bounding touches the table and not what is saved.
  // The entry without values is written with the defaults 0 and 1.000000, and it survives although
  // no mode here uses it.
  EXPECT_EQ(std::string(printer.CStr()),
            "<settings><resolutions>"
            "<resolution><description>1920x1080</description><subtitles>5000</subtitles>"
            "<pixelratio>3.000000</pixelratio><overscan><left>-1000</left><top>10</top>"
            "<right>1900</right><bottom>100</bottom></overscan></resolution>"
            "<resolution><description>1280x720</description><subtitles>650</subtitles>"
            "<pixelratio>0.900000</pixelratio><overscan><left>4</left><top>-3</top>"
            "<right>1270</right><bottom>715</bottom></overscan></resolution>"
            "<resolution><description>unknown mode</description><subtitles>0</subtitles>"
            "<pixelratio>1.000000</pixelratio><overscan><left>0</left><top>0</top>"
            "<right>0</right><bottom>0</bottom></overscan></resolution>"
            "</resolutions></settings>");

  // The calibration window's result replaces the stored entry of its mode.
  CDisplayResolution calibrated = display.GetResolutionInfo(19);
  calibrated.overscan = {1, 2, 1279, 719};
  // The table has to be changed before UpdateCalibrations runs, as that call reads the new edges
  // from there.
  display.SetResolutionInfo(19, calibrated);
  display.UpdateCalibrations();
  CVRINTinyXML updated;
  updated.Parse("<settings/>");
  ASSERT_TRUE(display.Save(updated.RootElement()));
  TiXmlPrinter updatedPrinter;
  updatedPrinter.SetStreamPrinting();
  updated.Accept(&updatedPrinter);
  const std::string text = updatedPrinter.CStr();
  EXPECT_NE(text.find("<description>1280x720</description><subtitles>650</subtitles>"
                      "<pixelratio>0.900000</pixelratio><overscan><left>1</left><top>2</top>"
                      "<right>1279</right><bottom>719</bottom>"),
            std::string::npos)
      << text;
  // Searches again from one past the first hit; finding nothing shows that the entry was replaced
  // and not added a second time.
  EXPECT_EQ(text.find("1280x720", text.find("1280x720") + 1), std::string::npos) << text;

  // Without the section: reported, and the list is empty; the rest of the
  // file still loads.
  CVRINTinyXML empty;
  empty.Parse("<settings/>");
  CaptureLog();
  EXPECT_TRUE(display.Load(empty.RootElement()));
  EXPECT_NE(LogText().find("CDisplaySettings: settings file doesn't contain <resolutions>"),
            std::string::npos);
  CVRINTinyXML none;
  none.Parse("<settings/>");
  ASSERT_TRUE(display.Save(none.RootElement()));
  // The section is still written when the list is empty, just without children, so a later load
  // finds it.
  EXPECT_EQ(none.RootElement()->FirstChildElement("resolutions")->FirstChild(), nullptr);
}

// OnSettingUpdate is called directly on free-standing settings that carry the real ids, so the
// settings system needn't be started. It rewrites the value in place and returns whether it did.
TEST_F(DisplaySettingsTest, StoredValuesAreMigrated)
{
  CDisplaySettings& display = CDisplaySettings::Get();
  struct Case
  {
    // Missing parts are filled in from the right: 20 characters get "pstd", 21 characters already
    // end in the scan letter and get "std". Complete texts and the word "DESKTOP" pass unchanged.
    const char* before;
    const char* after;
    bool changed;
  } cases[] = {
      {"00192001080050.00000", "00192001080050.00000pstd", true},
      {"00192001080050.00000i", "00192001080050.00000istd", true},
      {"00192001080060.00000pstd", "00192001080060.00000pstd", false},
      {"DESKTOP", "DESKTOP", false},
  };
  for (const auto& c : cases)
  {
    CSettingString screenMode("videoscreen.screenmode");
    screenMode.SetValue(c.before);
    CSetting* setting = &screenMode;
    EXPECT_EQ(display.OnSettingUpdate(setting, nullptr, nullptr), c.changed) << c.before;
    EXPECT_EQ(screenMode.GetValue(), c.after);
  }
  // A stored 20-character mode, migrated, finds its progressive 2D mode.
  EXPECT_EQ(display.GetResolutionFromString("00192001080050.00000pstd"), 18);

  struct IntCase
  {
    const char* id;
    int before;
    // A vsync of 3 becomes 2. A preferred stereoscopic mode of 0 or 9 becomes 100, the value that
    // heads the preferred list in the OptionLists case.
    int after;
  } ints[] = {
      {"videoscreen.vsync", 3, 2},
      {"videoscreen.vsync", 1, 1},
      {"videoscreen.preferedstereoscopicmode", 0, 100},
      {"videoscreen.preferedstereoscopicmode", 9, 100},
      {"videoscreen.preferedstereoscopicmode", 2, 2},
  };
  for (const auto& c : ints)
  {
    CSettingInt value(c.id);
    value.SetValue(c.before);
    CSetting* setting = &value;
    EXPECT_EQ(display.OnSettingUpdate(setting, nullptr, nullptr), c.before != c.after) << c.id;
    EXPECT_EQ(value.GetValue(), c.after) << c.id << " " << c.before;
  }
}

// A change is applied first and questioned afterwards. On refusal the handler returns false, the
// settings put the old value back, and that triggers the handler again; this second pass must
// switch back without asking, or the user would have to confirm the revert.
TEST_F(DisplaySettingsTest, RefusedModeChangeIsRevertedWithoutASecondDialog)
{
  StartSettings();
  const std::string desktop = ScreenMode();
  ASSERT_EQ(desktop, "DESKTOP");
  const std::string mode19 = CDisplaySettings::Get().GetStringFromResolution(19);

  struct Case
  {
    const char* name;
    // Without a dialog nobody can confirm, so the change counts as refused.
    bool installDialog;
    bool answer;
  } cases[] = {
      {"refused", true, false},
      {"no dialog to ask", false, false},
  };
  for (const auto& c : cases)
  {
    // Counts are checked per round, so both rounds have to start from zero.
    g_recorder = Recorder();
    g_recorder.answer = c.answer;
    // The first round leaves Confirm installed, so the second has to reset the service explicitly.
    m_display.Update([&c](DisplaySettingsServices& services) {
      if (c.installDialog)
        services.confirmModeChange = Confirm;
      else
        services.confirmModeChange.Reset();
    });

    EXPECT_FALSE(CSettings::Get().SetString("videoscreen.screenmode", mode19)) << c.name;
    EXPECT_EQ(ScreenMode(), desktop) << c.name;
    EXPECT_EQ(CDisplaySettings::Get().GetCurrentResolution(), ResDesktop) << c.name;
    EXPECT_EQ(g_recorder.dialogs, c.installDialog ? 1 : 0) << c.name;
    // One switch to try mode 19 and one back to the desktop, neither of them forced.
    const std::vector<std::pair<int, bool>> switches = {{19, false}, {ResDesktop, false}};
    EXPECT_EQ(g_recorder.switches, switches) << c.name;

    // The same through the current resolution with saving.
    CDisplaySettings::Get().SetCurrentResolution(19, true);
    // Saving goes through the same setting, so a refusal undoes the stored text and the current
    // resolution alike.
    EXPECT_EQ(ScreenMode(), desktop) << c.name;
    EXPECT_EQ(CDisplaySettings::Get().GetCurrentResolution(), ResDesktop) << c.name;
  }

  // Accepted: kept. The revert state of the last refusal does not leak into it.
  g_recorder = Recorder();
  g_recorder.answer = true;
  m_display.Update([](DisplaySettingsServices& services) { services.confirmModeChange = Confirm; });
  EXPECT_TRUE(CSettings::Get().SetString("videoscreen.screenmode", mode19));
  EXPECT_EQ(ScreenMode(), mode19);
  EXPECT_EQ(CDisplaySettings::Get().GetCurrentResolution(), 19);
  EXPECT_EQ(g_recorder.dialogs, 1);

  // To and from the window: no question asked.
  g_recorder.answer = false;
  // The answer is now no, so a question asked here would make SetString fail as well as raise the
  // dialog count.
  EXPECT_TRUE(CSettings::Get().SetString("videoscreen.screenmode", "WINDOW"));
  EXPECT_EQ(CDisplaySettings::Get().GetCurrentResolution(), ResWindow);
  EXPECT_TRUE(CSettings::Get().SetString("videoscreen.screenmode", "DESKTOP"));
  EXPECT_EQ(g_recorder.dialogs, 1);
}

TEST_F(DisplaySettingsTest, ScreenAndMonitorChangesSelectTheirModes)
{
  StartSettings();
  // Static, so the lambda can count without a capture. It keeps its value when the case is
  // repeated in one process, hence the assignment that follows.
  static int updates = 0;
  updates = 0;
  m_display.Update([](DisplaySettingsServices& services) {
    services.getNumScreens = [] { return 1; };
    services.updateResolutions = [] { ++updates; };
    services.confirmModeChange = Confirm;
  });
  CDisplaySettings& display = CDisplaySettings::Get();

  // The window as the screen: the windowed mode.
  ASSERT_TRUE(CSettings::Get().SetInt("videoscreen.screen", -1));
  EXPECT_EQ(display.GetCurrentResolution(), ResWindow);
  EXPECT_EQ(ScreenMode(), "WINDOW");
  // The screen change rewrites the stored mode text to "WINDOW" as well, yet the video is switched
  // once, not once for each setting.
  EXPECT_EQ(g_recorder.switches, (std::vector<std::pair<int, bool>>{{ResWindow, false}}));
  // Back to the monitor: its desktop.
  ASSERT_TRUE(CSettings::Get().SetInt("videoscreen.screen", 0));
  EXPECT_EQ(display.GetCurrentResolution(), ResDesktop);
  EXPECT_EQ(ScreenMode(), "DESKTOP");
  EXPECT_EQ(g_recorder.dialogs, 0);

  // Another monitor: the modes are enumerated again and the change is
  // confirmed; refusing it passes the revert without a second question.
  g_recorder = Recorder();
  // Leaves the desktop, so that the return to it below can be seen. The list checked further down
  // holds no entry for 19: this call alone doesn't reach the video switch.
  display.SetCurrentResolution(19);
  // Not the registered setting, so no automatic revert follows a refusal. The case makes the
  // follow-up calls itself and can look at the state between them.
  CSettingString monitor("videoscreen.monitor");
  EXPECT_FALSE(display.OnSettingChanging(&monitor));
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(display.GetCurrentResolution(), ResDesktop);
  // A new monitor forces the switch, unlike a changed screen or mode, where the flag is false.
  EXPECT_EQ(g_recorder.switches, (std::vector<std::pair<int, bool>>{{ResDesktop, true}}));
  EXPECT_EQ(g_recorder.dialogs, 1);
  EXPECT_TRUE(display.OnSettingChanging(&monitor));
  EXPECT_EQ(g_recorder.dialogs, 1);
  g_recorder.answer = true;
  // The revert pass was used up by the previous call, so this one is an ordinary change again and
  // asks.
  EXPECT_TRUE(display.OnSettingChanging(&monitor));
  EXPECT_EQ(g_recorder.dialogs, 2);

  // A missing setting is refused, while a setting this handler has no rule for is let through.
  EXPECT_FALSE(display.OnSettingChanging(nullptr));
  CSettingString other("videoscreen.vsync");
  EXPECT_TRUE(display.OnSettingChanging(&other));
}

// When the window system can't show a window, ResWindow is replaced by the desktop in what is
// remembered, both as the current resolution and as the stored text.
TEST_F(DisplaySettingsTest, WindowedModeNeedsAWindowSystemThatCanShowIt)
{
  StartSettings();
  AcceptEveryChange();
  g_recorder.canWindow = false;
  CDisplaySettings& display = CDisplaySettings::Get();

  display.SetCurrentResolution(ResWindow, true);
  EXPECT_EQ(display.GetCurrentResolution(), ResDesktop);
  EXPECT_EQ(ScreenMode(), "DESKTOP");

  // A stored "WINDOW" is applied as asked but remembered as the desktop.
  display.SetCurrentResolution(19, true);
  EXPECT_EQ(ScreenMode(), display.GetStringFromResolution(19));
  // Drops the switches made so far, so the size check below counts the one change to "WINDOW".
  g_recorder.switches.clear();
  EXPECT_TRUE(CSettings::Get().SetString("videoscreen.screenmode", "WINDOW"));
  EXPECT_EQ(display.GetCurrentResolution(), ResDesktop);
  ASSERT_EQ(g_recorder.switches.size(), 1u);
  // The video switch still receives ResWindow, although the current resolution is already
  // ResDesktop.
  EXPECT_EQ(g_recorder.switches[0].first, ResWindow);

  g_recorder.canWindow = true;
  display.SetCurrentResolution(ResWindow, true);
  EXPECT_EQ(display.GetCurrentResolution(), ResWindow);
  EXPECT_EQ(ScreenMode(), "WINDOW");
  EXPECT_EQ(display.GetDisplayResolution(), ResWindow);
}

TEST_F(DisplaySettingsTest, OptionLists)
{
  StartSettings();
  m_display.Update([](DisplaySettingsServices& services) {
    services.getNumScreens = [] { return 1; };
    services.screenResolutions = [](int screen, float) {
      EXPECT_EQ(screen, 0);
      // 1920x1080 appears twice, progressive and interlaced, so the labels must include the scan
      // letter to be told apart.
      return std::vector<DisplayScreenMode>{
          {1920, 1080, 0, ResDesktop}, {1280, 720, 0, 19}, {1920, 1080, PresentFlagInterlaced, 20}};
    };
    services.refreshRates = [](int, int width, int height, unsigned int flags) {
      // These checks show that the filler asks for the rates of the current mode's size and flags,
      // here those of mode 17.
      EXPECT_EQ(width, 1920);
      EXPECT_EQ(height, 1080);
      EXPECT_EQ(flags, 0u);
      return std::vector<DisplayRefreshRate>{{50.0f, 18}, {59.94006f, 17}, {60.0f, ResDesktop}};
    };
    services.defaultRefreshRate = [](int, const std::vector<DisplayRefreshRate>& rates) {
      return rates.back();
    };
    // Even modes alone are supported, so gaps in the lists below come from this answer and not
    // from the range the fillers walk.
    services.supportsStereoMode = [](int mode) { return mode % 2 == 0; };
    services.stereoModeLabel = [](int mode) { return "mode " + std::to_string(mode); };
  });
  AcceptEveryChange();
  CDisplaySettings::Get().SetCurrentResolution(17, true);

  IntegerSettingOptions resolutions;
  // Starts at a value no entry has, so the check further down proves the filler set it.
  int currentResolution = -5;
  CDisplaySettings::SettingOptionsResolutionsFiller(nullptr, resolutions, currentResolution,
                                                    nullptr);
  const IntegerSettingOptions expectedResolutions = {
      {"1920x1080p ", ResDesktop}, {"1280x720p ", 19}, {"1920x1080i ", 20}};
  EXPECT_EQ(resolutions, expectedResolutions);
  // Mode 17 is current but not in the list. The entry of the same size and scan type, ResDesktop,
  // is selected in its place.
  EXPECT_EQ(currentResolution, ResDesktop);

  StringSettingOptions rates;
  // Not among the offered rates, so it has to be replaced; the 50 Hz text used afterwards is among
  // them and is kept.
  std::string currentRate = "no such text";
  CDisplaySettings::SettingOptionsRefreshRatesFiller(nullptr, rates, currentRate, nullptr);
  const StringSettingOptions expectedRates = {{"50.00", "00192001080050.00000pstd"},
                                              {"59.94", "00192001080059.94006pstd"},
                                              {"60.00", "DESKTOP"}};
  EXPECT_EQ(rates, expectedRates);
  EXPECT_EQ(currentRate, "00192001080060.00000pstd") << "the monitor's default rate";
  rates.clear();
  currentRate = "00192001080050.00000pstd";
  CDisplaySettings::SettingOptionsRefreshRatesFiller(nullptr, rates, currentRate, nullptr);
  EXPECT_EQ(currentRate, "00192001080050.00000pstd");

  IntegerSettingOptions screens;
  // There is one monitor, numbered 0, so the 7 can't stay and is brought back to 0.
  int currentScreen = 7;
  CDisplaySettings::SettingOptionsScreensFiller(nullptr, screens, currentScreen, nullptr);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].second, -1);
  EXPECT_EQ(screens[1].second, 0);
  EXPECT_EQ(currentScreen, 0);

  IntegerSettingOptions stereo;
  int unused = 0;
  CDisplaySettings::SettingOptionsStereoscopicModesFiller(nullptr, stereo, unused, nullptr);
  const IntegerSettingOptions expectedStereo = {
      {"mode 0", 0}, {"mode 2", 2}, {"mode 4", 4}, {"mode 6", 6}, {"mode 8", 8}};
  EXPECT_EQ(stereo, expectedStereo);
  IntegerSettingOptions preferred;
  CDisplaySettings::SettingOptionsPreferredStereoscopicViewModesFiller(nullptr, preferred, unused,
                                                                       nullptr);
  // The preferred list puts 100 where the plain list has 0; the other entries are the same.
  const IntegerSettingOptions expectedPreferred = {
      {"mode 100", 100}, {"mode 2", 2}, {"mode 4", 4}, {"mode 6", 6}, {"mode 8", 8}};
  EXPECT_EQ(preferred, expectedPreferred);

  // The shipped vertical-sync default is one of the choices the row shows.
  IntegerSettingOptions syncs;
  CDisplaySettings::SettingOptionsVerticalSyncsFiller(nullptr, syncs, unused, nullptr);
  const auto* vsync = dynamic_cast<const CSettingInt*>(
      CSettings::Get().GetSetting("videoscreen.vsync"));
  // The cast gives null when the setting is missing or of another type, and stopping here keeps
  // the next lines from using it.
  ASSERT_NE(vsync, nullptr);
  EXPECT_TRUE(std::any_of(syncs.begin(), syncs.end(), [vsync](const auto& option) {
    return option.second == vsync->GetDefault();
  })) << vsync->GetDefault();

  // Language texts are filled in, never used as formats.
  TestStrings strings;
  // Declared after strings and so destroyed before it; the callback holds a reference to strings.
  testsupport::CScopedServices<LocalizedStringServices> installedStrings;
  installedStrings.Update([&strings](LocalizedStringServices& table) {
    table.getLocalizedString = [&strings](uint32_t id) { return strings.Get(id); };
  });
  struct LabelCase
  {
    const char* text;
    const char* first;
    const char* last;
  } labels[] = {
      {"%.1f s", "0.1 s", "20.0 s"},
      {"%s%n %d%% %2.2f!", "%s%n %d%% 0.10!", "%s%n %d%% 20.00!"},
      {"no number", "no number", "no number"},
  };
  for (const auto& c : labels)
  {
    strings.texts = {{13551, "off"}, {13553, c.text}};
    IntegerSettingOptions delays;
    CDisplaySettings::SettingOptionsRefreshChangeDelaysFiller(nullptr, delays, unused, nullptr);
    // Entries run from 0 to 200 in tenths of a second: 0 is "off", 1 is 0.1 s and 200 is 20.0 s.
    ASSERT_EQ(delays.size(), 201u);
    EXPECT_EQ(delays.front(), (IntegerSettingOption{"off", 0}));
    // Just the floating-point placeholder is filled in, with its own precision: "%2.2f" gives
    // 0.10. "%s", "%n" and even "%%" stay as they are, so a faulty translation can't make the code
    // read arguments that were not passed.
    EXPECT_EQ(delays[1], (IntegerSettingOption{c.first, 1})) << c.text;
    EXPECT_EQ(delays.back(), (IntegerSettingOption{c.last, 200})) << c.text;
  }
  strings.texts = {{241, "Screen #%d %s"}, {242, "Windowed"}};
  screens.clear();
  CDisplaySettings::SettingOptionsScreensFiller(nullptr, screens, currentScreen, nullptr);
  // Monitor 0 is shown as number 1 and takes the place of "%d"; the "%s" stays in the label.
  const IntegerSettingOptions expectedScreens = {{"Windowed", -1}, {"Screen #1 %s", 0}};
  EXPECT_EQ(screens, expectedScreens);

  // The window alone offers itself.
  CDisplaySettings::Get().SetCurrentResolution(ResWindow, true);
  resolutions.clear();
  CDisplaySettings::SettingOptionsResolutionsFiller(nullptr, resolutions, currentResolution,
                                                    nullptr);
  ASSERT_EQ(resolutions.size(), 1u);
  EXPECT_EQ(resolutions[0].second, ResWindow);
  EXPECT_EQ(currentResolution, ResWindow);
  rates.clear();
  CDisplaySettings::SettingOptionsRefreshRatesFiller(nullptr, rates, currentRate, nullptr);
  ASSERT_EQ(rates.size(), 1u);
  // The 50 Hz text from before is no longer offered in windowed mode, so the value moves to the
  // one entry left.
  EXPECT_EQ(currentRate, "WINDOW");
}

} // namespace
