// The callback table as a C add-on library sees it: the library calls every
// entry of the add-on library group while it is created and writes what it
// got; the test reads that and the log.
#include "addons/binary/AddonCallbacks.h"

#include "addons/binary/AddonCallbacksAddon.h"
#include "addons/binary/BinaryAddonServices.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

using binarytest::BinaryAddonTest;
using binarytest::ReadText;

// "get ID=..." and "key=value" lines of the library's report.
std::map<std::string, std::string> Report(const std::string& text)
{
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    // The split is at the first equals sign, so a value may hold more of them; a line without one
    // is dropped, and a repeated key keeps its last value.
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      lines[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return lines;
}

// Answers every id with "own" and the number, while the program's table set in SetUp says
// "program", so a reported string shows which table it came from.
class CAddonStrings : public ILocalizedStringTable
{
public:
  std::string Get(uint32_t id) const override { return "own " + std::to_string(id); }
};

class AddonCallbacksTest : public BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return "program " + std::to_string(id); };
      strings.loadStringTable = [](const std::string&, const std::string&) {
        return std::make_shared<const CAddonStrings>();
      };
    });
    m_binary.Update([](BinaryAddonServices& services) {
      services.getRegionLanguageCode = [] { return std::string("de"); };
    });
  }

  // Writes the switches, starts the add-on and returns what the library reported. The switches
  // must be in place before Start because the callbacks run during creation. The add-on lives
  // until this method returns, and the report is read before that.
  std::map<std::string, std::string> Run(const std::string& id, const std::string& switches,
                                         bool stopping = false)
  {
    // The inner lambda copies the flag, as the service outlives this call's parameters.
    m_messenger.Update([stopping](MIVO::MESSAGING::MessengerServices& services) {
      services.isStopping = [stopping] { return stopping; };
    });
    Switches(id, "callbacks\n" + switches);
    auto addon = Make(id);
    EXPECT_EQ(ADDON_STATUS_OK, addon->Start());
    // Every group the add-on registered is released again.
    EXPECT_EQ(nullptr, addon->Callbacks()->GetHelperAddon());
    return Report(ReadText(UserFolder(id) / "callbacks.txt"));
  }

  // Members rather than locals, so that the functions put in by SetUp and Run stay in force for
  // the whole test.
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<BinaryAddonServices> m_binary;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(AddonCallbacksTest, SettingsAreWrittenAsTheirTypeSays)
{
  const std::filesystem::path folder = Install("screensaver.get", PEMTAR_TEST_BINARY_ADDON);
  std::filesystem::create_directories(folder / "resources");
  // Longer than the text buffer: the expected value is ADDON_SETTING_TEXT_MAX - 1 characters, one
  // place being kept for the terminator.
  const std::string longText(1500, 'z');
  std::ofstream(folder / "resources/settings.xml")
      << "<settings><category>"
         "<setting id=\"only_video\" type=\"video\" default=\"v\"/>"
         "<setting id=\"s_text\" type=\"text\" default=\"hello\"/>"
         "<setting id=\"s_long\" type=\"text\" default=\""
      << longText
      << "\"/>"
         "<setting id=\"s_label\" type=\"labelenum\" default=\"two\"/>"
         "</category><category>"
         "<setting id=\"s_number\" type=\"number\" default=\"42\"/>"
         "<setting id=\"s_enum\" type=\"enum\" default=\"3\"/>"
         "<setting id=\"s_bool\" type=\"bool\" default=\"true\"/>"
         "<setting id=\"s_false\" type=\"bool\" default=\"1\"/>"
         "<setting id=\"s_slider\" type=\"slider\" default=\"2.5\"/>"
         "<setting id=\"s_sliderint\" type=\"slider\" option=\"Int\" default=\"2.5\"/>"
         "<setting id=\"s_twice\" type=\"video\" default=\"1\"/>"
         "<setting id=\"s_twice\" type=\"number\" default=\"9\"/>"
         "</category></settings>";
  // A bool counts as set for the word true, so the default 1 gives 0. The slider with option Int
  // is cut from 2.5 to 2, the case of the option being ignored. The type video isn't handled and
  // is reported as false, but the search goes on past it: the second s_twice, a number, answers 9.
  const std::map<std::string, std::string> expected = {
      {"get only_video", "false"}, {"get s_text", "hello"},
      {"get s_label", "two"},      {"get s_long", std::string(ADDON_SETTING_TEXT_MAX - 1, 'z')},
      {"get s_number", "42"},      {"get s_enum", "3"},
      {"get s_bool", "1"},         {"get s_false", "0"},
      {"get s_slider", "2.5"},     {"get s_sliderint", "2"},
      {"get s_twice", "9"},        {"get s_missing", "false"},
  };
  std::string switches;
  for (const auto& [key, value] : expected)
  {
    const std::string id = key.substr(4);
    // The letter tells the library which kind of variable to read into: f, i, b or t. only_video
    // and s_missing fall through to t, although neither yields a value.
    const char kind = id == "s_slider" ? 'f'
                      : (id == "s_number" || id == "s_enum" || id == "s_sliderint" ||
                         id == "s_twice")
                          ? 'i'
                      : (id == "s_bool" || id == "s_false") ? 'b'
                                                            : 't';
    switches += "get " + id + " " + kind + "\n";
  }
  const auto report = Run("screensaver.get", switches);
  for (const auto& [key, value] : expected)
  {
    const auto found = report.find(key);
    // Asserted, since the next line would otherwise dereference the end iterator.
    ASSERT_NE(report.end(), found) << key;
    EXPECT_EQ(value, found->second) << key;
  }
  // addonpath isn't among the settings in the file, yet it is answered with the add-on's path. A
  // second object is built just to ask for that path, as the one inside Run is gone.
  EXPECT_EQ("1:" + Make("screensaver.get")->Path(), report.at("addonpath"));
  EXPECT_TRUE(m_log.Has("CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::GetAddonSetting - "
                        "can't find setting 'only_video' in 'screensaver.get'"));
  EXPECT_TRUE(m_log.Has("add-on 'screensaver.get' requests setting 's_text'"));
}

TEST_F(AddonCallbacksTest, LogNotesStringsAndNullHandles)
{
  Install("screensaver.calls", PEMTAR_TEST_BINARY_ADDON);
  const auto report = Run("screensaver.calls", "");
  const std::string log = m_log.Text();
  // 30010 is looked up in the add-on's own table and 31000 in the program's. With a null handle a
  // read answers 0, while a write and a stat answer -1.
  const std::map<std::string, std::string> expected = {
      {"s30010", "own 30010"},
      {"s31000", "program 31000"},
      {"snull", "1"},
      {"utf8", "gr\xc3\xbc\xc3\x9f"},
      {"utf8null", "[]"},
      {"region", "de"},
      {"nullRegister", "1"},
      {"guiRegister", "1"},
      {"wol", "0"},
      {"nullread", "0"},
      {"nullwrite", "-1"},
      {"nullopen", "1"},
      {"nullstat", "-1"},
      {"nullsetting", "0"},
  };
  // Calling at for a key the library didn't write would throw; the placeholder turns that into a
  // readable mismatch and lets the loop go on.
  for (const auto& [key, value] : expected)
    EXPECT_EQ(value, report.count(key) ? report.at(key) : "<none>") << key;
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://vrinbin/addons"), report.at("libBasePath"));

  // The %s %d of the first line must come out as written: the library's text isn't used as a
  // format a second time.
  const char* lines[] = {
      "ERROR: AddOnLog: screensaver.calls: an error line %s %d",
      "DEBUG: AddOnLog: screensaver.calls: a debug line",
      "WARNING: AddOnLog: screensaver.calls: a warning line",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::AddOnLog - called with a null pointer",
      "CAddonCallbacks - ADDON::CAddonCallbacks::GUILib_RegisterMe - called with a null pointer",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::QueueNotification - screensaver.calls "
      "- Info Message : 'note info'",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::QueueNotification - screensaver.calls "
      "- Warning Message: 'note warning'",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::QueueNotification - screensaver.calls "
      "- Error Message : 'note error'",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::ReadFile - called with a null pointer",
      "CAddonCallbacksAddon - ADDON::CAddonCallbacksAddon::OpenFile - called with a null pointer",
  };
  for (const char* line : lines)
    EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST_F(AddonCallbacksTest, StringsAreNotHandedOutWhileTheProgramStops)
{
  Install("screensaver.stopping", PEMTAR_TEST_BINARY_ADDON);
  // Same ids as in the previous test, but with the stop flag on: neither table's text is handed
  // out and the library reports null for both.
  const auto report = Run("screensaver.stopping", "", true);
  EXPECT_EQ("(null)", report.at("s30010"));
  EXPECT_EQ("(null)", report.at("s31000"));
}

TEST_F(AddonCallbacksTest, FilesAndFoldersGoThroughTheFileLayer)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  std::filesystem::create_directories(nginx.Root());
  std::ofstream(nginx.Root() / "note.txt") << "served over http";

  Install("screensaver.files", PEMTAR_TEST_BINARY_ADDON);
  const std::filesystem::path doomed = m_folders.Root("home") + "doomed";
  std::filesystem::create_directories(doomed);
  // The files make the folder non-empty, so removing it has to take its contents along.
  for (const char* name : {"a.txt", "b.bin", "c"})
    std::ofstream(doomed / name) << name;

  const auto report = Run("screensaver.files",
                          "url " + nginx.Url("note.txt") + "\nfolder " + doomed.string() + "\n");
  // "served over http" is 16 bytes, which the read and the length both report. The position equals
  // the 12 bytes just written; exists is asked before the delete and existsafter once it is done.
  const std::map<std::string, std::string> expected = {
      {"http", "16:served over http"},
      {"httplength", "16"},
      {"write", "12"},
      {"position", "12"},
      {"seek", "0"},
      {"truncate", "0"},
      {"exists", "1"},
      {"stat", "0"},
      {"readline", "1:hello"},
      {"length", "8"},
      {"chunk", "1"},
      {"delete", "1"},
      {"existsafter", "0"},
      {"mkdir", "1"},
      {"direxists", "1"},
      {"canopen", "1"},
      {"rmdir", "1"},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(value, report.count(key) ? report.at(key) : "<none>") << key;
  EXPECT_FALSE(std::filesystem::exists(doomed));
  // The server's own log shows that the text came through a real request.
  EXPECT_NE(std::string::npos, nginx.AccessLog().find("/note.txt"));
}

} // namespace
