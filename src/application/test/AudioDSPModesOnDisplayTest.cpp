// A DSP add-on's own modes in the running program: with audio DSP on, the
// installed add-on registers a master and a post-process mode as it is
// created; the DSP manager dialog lists the active master mode under the
// name from the add-on's strings, and after a restart the "ADSP" database
// still holds both under the same ids.
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

using namespace playbacktest;

namespace
{

// A fixed folder outside the test's own root, which keeps the screenshots apart from the program's
// home.
const fs::path Shots = "/tmp/shots-adspmodes";

class AudioDSPModesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // Lays the add-on out as an installed one in the home folder, so it must run before the program
  // starts.
  void InstallAddon()
  {
    const fs::path folder = m_root / "home/.local/share/Mivo/addons/adsp.tone.test";
    fs::create_directories(folder / "resources/language/resource.language.en_gb");
    // The copied name has to match library_linux in the addon.xml written below.
    fs::copy_file(PEMTAR_TEST_AUDIO_ADDON, folder / "tone.so");
    testsupport::WriteFile(
        folder / "addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"adsp.tone.test\" "
        "version=\"1.0.0\" name=\"Tone DSP\" provider-name=\"Tester\"><extension "
        "point=\"mivo.adsp\" library_linux=\"tone.so\"/><extension "
        "point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
    // The names the test looks for come from here; with an empty msgstr the msgid is the text.
    testsupport::WriteFile(folder / "resources/language/resource.language.en_gb/strings.po",
                           "msgid \"\"\nmsgstr \"\"\n\n"
                           "msgctxt \"#30011\"\nmsgid \"Tone Master\"\nmsgstr \"\"\n\n"
                           "msgctxt \"#30012\"\nmsgid \"Tone Post\"\nmsgstr \"\"\n");
    fs::create_directories(UserData() / "addon_data/adsp.tone.test");
  }

  // Edits the file as text: everything from the opening tag up to the closing tag is replaced,
  // attributes included. For example <dspaddonsenabled default="true">false becomes
  // <dspaddonsenabled>true, and the old closing tag stays.
  void SetSetting(const std::string& section, const std::string& name, const std::string& value)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t at = settings.find("<" + name, settings.find("<" + section + ">"));
    const size_t end = settings.find("</" + name + ">", at);
    // One check covers each failed search: a missing section or opening tag yields npos, and
    // searching from npos yields npos again.
    ASSERT_NE(std::string::npos, end) << section << "." << name;
    settings.replace(at, end - at, "<" + name + ">" + value);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // Asks the running program for one info label. The text goes into the JSON unescaped, so it must
  // hold no quotes or backslashes; the result object is keyed by the same text.
  std::string Label(const std::string& info)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoLabels","params":{"labels":[")" + info +
         "\"]}}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"][info].asString();
  }

  // Ends the program with SIGTERM and waits up to 60 seconds, so that the database is read only
  // after the process has been told to finish and waited for.
  void Quit(std::optional<CRunning>& program)
  {
    ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
    EXPECT_TRUE(program->Wait(60s).has_value()) << Log();
    program.reset();
  }

  // Returns one line per mode with columns parted by "|". Ordering by id makes the output of two
  // runs comparable as plain strings.
  std::string Modes() const
  {
    return testsupport::SqliteOutput((UserData() / "Database/ADSP.db").string(),
                                     "SELECT idMode, iType, sAddonModeName, bIsEnabled FROM modes "
                                     "ORDER BY idMode");
  }

  int m_port = 0;
};

TEST_F(AudioDSPModesOnDisplayTest, TheManagerListsTheModesAnAddonRegisteredItself)
{
  fs::create_directories(Shots);
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  // Port, setting, add-on and key map are all put in place before the first start; the second run
  // reuses the same home unchanged.
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  ASSERT_NO_FATAL_FAILURE(SetSetting("audiooutput", "dspaddonsenabled", "true"));
  ASSERT_NO_FATAL_FAILURE(InstallAddon());
  testsupport::WriteFile(UserData() / "keymaps/dsp.xml",
                         "<keymap><global><keyboard>"
                         "<f12>ActivateWindow(audiodspmanager)</f12>"
                         "</keyboard></global></keymap>");

  std::string stored;
  for (int run = 0; run < 2; ++run)
  {
    SCOPED_TRACE(run == 0 ? "first start" : "after the restart");
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
    // Waits for the registration in the log before the dialog is opened, since the dialog can only
    // list modes that exist by then.
    ASSERT_TRUE(LogShows("successfull registered mode Tone Post of Tone DSP adsp-addon")) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    Key("F12");
    ASSERT_TRUE(LogShows("------ Window Init (DialogAudioDSPManager.xml) ------")) << Log();

    // Master processing shows first: the master mode starts active.
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Label("Container(21).ListItem(0).Property(Name)") == "Tone Master"; }, 20s))
        << Label("Container(21).NumItems");
    EXPECT_EQ("Tone DSP", Label("Container(21).ListItem(0).Property(AddonName)"));
    // The label reply does not tell whether the list has been drawn, so the picture is taken a
    // little later.
    std::this_thread::sleep_for(1s);
    Capture(m_xvfb.Display(), m_root / "shot.png");
    // Gives manager0.png and manager1.png; without overwriting, copy_file would fail on files left
    // by an earlier execution.
    fs::copy_file(m_root / "shot.png", Shots / ("manager" + std::to_string(run) + ".png"),
                  fs::copy_options::overwrite_existing);
    Quit(program);

    // The same rows, with the same ids, in both runs.
    if (run == 0)
      stored = Modes();
    else
      EXPECT_EQ(stored, Modes());
  }
  // The leading "|" ends the id column, so the check does not depend on the id's value. The master
  // mode is stored enabled with type 2, the post-process mode disabled with type 3.
  EXPECT_NE(std::string::npos, stored.find("|2|Tone Master|1")) << stored;
  EXPECT_NE(std::string::npos, stored.find("|3|Tone Post|0")) << stored;
}

} // namespace
