// The weather in the built program: a weather add-on the test writes runs
// for the chosen location and leaves its raw values on the weather window;
// Home's labels and the weather window show them in the user's units and
// language.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "weather";

class WeatherOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be looked at again
    // here. Without the check the preparation below would go on for a test that has nothing to run
    // on.
    if (IsSkipped())
      return;
    fs::create_directories(Work());
    fs::create_directories(Shots());
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    // The ASSERT inside SetSetting leaves only SetSetting itself. The wrapper turns that into a
    // return from the caller as well, so no test goes on with a setting that was not written.
    ASSERT_NO_FATAL_FAILURE(SetSetting("weather", "addon", "weather.probe"));
    InstallAddon("weather.probe", Data / "default.py");
    fs::create_directories(UserData() / "keymaps");
    // F5 opens the weather window and F6 runs the script that writes the labels, with Work() as
    // its argument. Both keys are in the global section, so they work on Home and on the weather
    // window alike.
    testsupport::WriteFile(
        UserData() / "keymaps/weather.xml",
        "<keymap><global><keyboard><f5>ActivateWindow(Weather)</f5><f6>"
        "RunScript(" +
            (apptest::ScriptAddonOf(m_root / "home", "script.test.labels", Data) / "labels.py")
                .string() +
            "," + Work().string() + ")</f6></keyboard></global></keymap>");
  }

  fs::path Work() const { return m_root / "work"; }
  // A fixed folder outside m_root, shared by the tests here, so each capture needs a file name of
  // its own.
  static fs::path Shots() { return "/tmp/shots-weather"; }

  // A weather add-on of the user's whose script is that file.
  void InstallAddon(const std::string& id, const fs::path& script)
  {
    // The id can be installed once in a test: copy_file throws when default.py is already there.
    // SetUp has taken weather.probe, so a test that needs another script installs it under a new
    // id and points the "addon" setting at it.
    const fs::path folder = m_root / "home/.local/share/Mivo/addons" / id;
    fs::create_directories(folder);
    fs::copy_file(script, folder / "default.py");
    // Arguments() looks for the script's argv files in Work(), so the path of that folder is laid
    // beside the script.
    testsupport::WriteFile(folder / "work.txt", Work().string());
    testsupport::WriteFile(
        folder / "addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id +
            "\" version=\"1.0.0\" name=\"Probe weather\" provider-name=\"Tester\"><requires>"
            "<import addon=\"vrin.python\" version=\"2.0\"/></requires><extension "
            "point=\"vrin.python.weather\" library=\"default.py\"/><extension "
            "point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
  }

  // The user's value of a setting in guisettings.xml.
  void SetSetting(const std::string& section, const std::string& name, const std::string& value)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    // The section is found first, so an element of the same name in an earlier section is passed
    // over. The name is searched without its closing bracket, which lets an opening tag with
    // attributes match too.
    const size_t at = settings.find("<" + name, settings.find("<" + section + ">"));
    const size_t end = settings.find("</" + name + ">", at);
    // One check covers all three lookups: a find that starts at npos gives npos again, so a
    // missing section or element ends up here as well.
    ASSERT_NE(std::string::npos, end) << section << "." << name;
    // The range runs from the opening tag up to the closing one, which stays. The old value and
    // any attributes of the opening tag go, and a plain tag with the new value takes their place.
    settings.replace(at, end - at, "<" + name + ">" + value);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // The labels as the window on top reads them, once `done` holds of them.
  CVariant Labels(const std::function<bool(const CVariant&)>& done)
  {
    CVariant labels;
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          // The last answer is deleted before the key is pressed, so a file that exists afterwards
          // can only come from a script run that wrote it since.
          fs::remove(Work() / "labels");
          Key("F6");
          // No answer within 10 s counts as a failed round, and the outer wait presses F6 again
          // until its 60 s are over.
          if (!testsupport::Eventually([&] { return fs::exists(Work() / "labels"); }, 10s))
            return false;
          const std::string text = ReadFile(Work() / "labels");
          labels = CJsonParser::Parse(text.data(), text.size());
          return done(labels);
        },
        60s))
        << Log();
    // After a timeout the failure is recorded but not fatal: the caller gets the last labels read,
    // or a null variant if there were none, and its own comparisons still run.
    return labels;
  }

  // The labels read until the log shows the text: a read before the first
  // frame is drawn is answered from what is there and starts no fetch.
  bool AskedUntilTheLogShows(const std::string& text)
  {
    return testsupport::Eventually(
        [&] {
          Key("F6");
          return LogShows(text, 1, 5s);
        },
        60s);
  }

  // The script's arguments for one location, read from the JSON array in argv-1, argv-2 and so on,
  // and joined by single spaces. An array of the script's path and "1" becomes the path, a space
  // and 1.
  std::string Arguments(const std::string& location)
  {
    const fs::path file = Work() / ("argv-" + location);
    EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 30s)) << Log();
    const std::string text = ReadFile(file);
    const CVariant argv = CJsonParser::Parse(text.data(), text.size());
    std::string joined;
    for (auto it = argv.arrayBegin(); it != argv.arrayEnd(); ++it)
    {
      const CVariant& each = *it;
      joined += (joined.empty() ? "" : " ") + each.asString();
    }
    return joined;
  }

  void Quit()
  {
    Key("ctrl+q");
    // Wait() gives an optional, and an empty one is not equal to 0. A program that has not ended
    // therefore fails here just like one with another exit code.
    EXPECT_EQ(0, m_program->Wait()) << Log();
  }

  // Empty until StartOnHome, because settings, add-ons and languages have to be on the disk before
  // the program starts.
  std::optional<CRunning> m_program;
};

TEST_F(WeatherOnDisplayTest, HomeAndTheWeatherWindowShowTheAddOnsWeatherInTheUsersUnits)
{
  ASSERT_NO_FATAL_FAILURE(SetSetting("locale", "temperatureunit", "f"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("locale", "speedunit", "mps"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  const std::string script =
      (m_root / "home/.local/share/Mivo/addons/weather.probe/default.py").string();

  // On Home the labels ask, and the add-on runs for location 1.
  const CVariant home = Labels(
      [](const CVariant& labels) { return labels["fetched"].asBoolean(); });
  // The same script shows 20°C in the German test: 20 * 9 / 5 + 32 = 68.
  EXPECT_EQ("68°F", home["Weather.Temperature"].asString());
  EXPECT_EQ("Partly Cloudy", home["Weather.Conditions"].asString());
  EXPECT_EQ("Springfield", home["Weather.Location"].asString());
  EXPECT_EQ(script + " 1", Arguments("1"));
  EXPECT_TRUE(LogShows("WEATHER: Downloading weather"));

  Key("F5");
  // The labels are read from the window on top, so the weather window has to be open before the
  // next F6. Otherwise the control numbers would be looked up on Home.
  ASSERT_TRUE(LogShows("------ Window Init (MyWeather.xml) ------")) << Log();
  const CVariant shown = Labels(
      [](const CVariant& labels) { return labels["Control.GetLabel(23)"].asString() == "68°F"; });
  EXPECT_EQ("Springfield", shown["Control.GetLabel(10)"].asString());
  EXPECT_EQ("Partly Cloudy", shown["Control.GetLabel(22)"].asString());
  // This property is written by the program, not the add-on: the job converts the raw Current.Wind
  // and puts the result on the window. 36 km/h are 10 m/s.
  EXPECT_EQ("10 m/s", shown["Window(Weather).Property(Current.WindSpeed)"].asString());
  // Only the direction is looked for, as the words around it come from a translated sentence.
  EXPECT_NE(std::string::npos, shown["Control.GetLabel(26)"].asString().find("NNW"))
      << shown["Control.GetLabel(26)"].asString();
  EXPECT_EQ("80%", shown["Control.GetLabel(28)"].asString());
  Capture(m_xvfb.Display(), Shots() / "fahrenheit.png");

  // The second location from the location choice beside the refresh button.
  Key("Right");
  Key("Return");
  // Each location has an argv file of its own, so the run for location 1 cannot satisfy this wait.
  EXPECT_EQ(script + " 2", Arguments("2"));
  const CVariant second = Labels([](const CVariant& labels) {
    return labels["Weather.Location"].asString() == "Shelbyville";
  });
  EXPECT_EQ("68°F", second["Weather.Temperature"].asString());
  Quit();
}

TEST_F(WeatherOnDisplayTest, TheConditionsComeInTheUsersLanguage)
{
  // A language of the test's own: German words for two of the tokens.
  const fs::path german = m_root / "home/.local/share/Mivo/addons/resource.language.de_de";
  // Creates the add-on's folder along with its subfolder, so it has to come before the first file
  // is written.
  fs::create_directories(german / "resources");
  testsupport::WriteFile(
      german / "addon.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"resource.language.de_de\" "
      "version=\"1.0.0\" name=\"German\" provider-name=\"Tester\"><requires><import "
      "addon=\"mivo.resource\" version=\"1.0.0\"/></requires><extension "
      "point=\"mivo.resource.language\" locale=\"de_DE\"/><extension "
      "point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
  testsupport::WriteFile(german / "langinfo.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language "
                         "locale=\"de_DE\"><regions><region name=\"Deutschland\" "
                         "locale=\"DE\"><dateshort>DD.MM.YYYY</dateshort><datelong>DDDD, D. "
                         "MMMM YYYY</datelong><time symbolAM=\"\" "
                         "symbolPM=\"\">H:mm:ss</time><tempunit>C</tempunit><speedunit>kmh</"
                         "speedunit></region></regions></language>");
  // The conditions are translated word by word: "Partly" is text 370 and "Cloudy" text 89, which
  // together give the "Teilweise Bewölkt" expected below.
  testsupport::WriteFile(german / "resources/strings.po",
                         "msgid \"\"\nmsgstr \"\"\n\"Language: de_DE\\n\"\n\n"
                         "msgctxt \"#89\"\nmsgid \"Cloudy\"\nmsgstr \"Bewölkt\"\n\n"
                         "msgctxt \"#370\"\nmsgid \"Partly\"\nmsgstr \"Teilweise\"\n\n");
  ASSERT_NO_FATAL_FAILURE(SetSetting("locale", "language", "resource.language.de_de"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("locale", "temperatureunit", "c"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));

  const CVariant labels = Labels(
      [](const CVariant& labels) { return labels["fetched"].asBoolean(); });
  EXPECT_EQ("Teilweise Bewölkt", labels["Weather.Conditions"].asString()) << Log();
  EXPECT_EQ("20°C", labels["Weather.Temperature"].asString());
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyWeather.xml) ------")) << Log();
  // The labels returned are not needed. The call fails the test if the German text does not come,
  // and holds the capture back until it is there.
  Labels([](const CVariant& labels) {
    return labels["Control.GetLabel(22)"].asString() == "Teilweise Bewölkt";
  });
  Capture(m_xvfb.Display(), Shots() / "german.png");
  Quit();
}

// What the add-on did not report stays empty: no "0°C" for a day it left
// out or for the felt temperature, no wind of 0.
TEST_F(WeatherOnDisplayTest, ValuesTheAddOnDidNotReportAreEmpty)
{
  InstallAddon("weather.partial", Data / "partial.py");
  ASSERT_NO_FATAL_FAILURE(SetSetting("weather", "addon", "weather.partial"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("locale", "temperatureunit", "c"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyWeather.xml) ------")) << Log();
  // Waiting for a value the add-on does report proves that its weather has arrived. Before that
  // every label could be empty, and the checks for empty ones would pass for the wrong reason.
  const CVariant shown = Labels(
      [](const CVariant& labels) { return labels["Control.GetLabel(23)"].asString() == "20°C"; });
  // Day 0's high and low (controls 32, 33), day 3's (62, 63), the felt
  // temperature (24) and the wind (26).
  EXPECT_EQ("20°C", shown["Control.GetLabel(32)"].asString());
  EXPECT_EQ("10°C", shown["Control.GetLabel(33)"].asString());
  // A day's controls start at 30 + 10 * day, so the high of day 3 is 30 + 30 + 2 = 62 and its low
  // 63.
  for (const char* empty : {"Control.GetLabel(62)", "Control.GetLabel(63)", "Control.GetLabel(24)",
                            "Control.GetLabel(26)", "Window(Weather).Property(Day3.HighTemp)"})
    EXPECT_EQ("", shown[empty].asString()) << empty;
  std::this_thread::sleep_for(2s);
  Capture(m_xvfb.Display(), Shots() / "partial.png");
  Quit();
}

TEST_F(WeatherOnDisplayTest, AnAddOnThatDoesNotEndIsStoppedAndLeavesTheLabelsEmpty)
{
  InstallAddon("weather.hung", Data / "hung.py");
  ASSERT_NO_FATAL_FAILURE(SetSetting("weather", "addon", "weather.hung"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  ASSERT_TRUE(AskedUntilTheLogShows("WEATHER: Downloading weather")) << Log();
  // The program gives the script 60 s, so the wait has to be clearly longer than that.
  EXPECT_TRUE(LogShows("WEATHER: weather.hung did not end within 60 s, stopped", 1, 120s)) << Log();
  // "Busy" stands in for the conditions while a fetch is under way. The labels count only once it
  // is gone.
  const CVariant labels = Labels(
      [](const CVariant& labels) { return labels["Weather.Conditions"].asString() != "Busy"; });
  EXPECT_FALSE(labels["fetched"].asBoolean());
  EXPECT_EQ("", labels["Weather.Conditions"].asString());
  Quit();
}

TEST_F(WeatherOnDisplayTest, AScriptThatCannotStartIsLoggedAndLeavesTheLabelsEmpty)
{
  // Any script would do here, as it is deleted on the next line. What remains is an add-on whose
  // addon.xml names a default.py that is not there.
  InstallAddon("weather.broken", Data / "hung.py");
  fs::remove(m_root / "home/.local/share/Mivo/addons/weather.broken/default.py");
  ASSERT_NO_FATAL_FAILURE(SetSetting("weather", "addon", "weather.broken"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  // F6 is pressed repeatedly, because a single read might come too early to start the fetch that
  // has to fail.
  EXPECT_TRUE(AskedUntilTheLogShows("WEATHER: Weather download failed!")) << Log();
  const CVariant labels = Labels(
      [](const CVariant& labels) { return labels["Weather.Conditions"].asString() != "Busy"; });
  EXPECT_FALSE(labels["fetched"].asBoolean());
  Quit();
}

} // namespace
