// The loader over real add-on libraries built with the project: where the
// library is found, private copies for children, creation statuses, the
// settings exchanges, announcements and the guard around a throwing
// library.
#include "addons/binary/AddonDll.h"

#include "addons/binary/test/BinaryAddonFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using binarytest::BinaryAddonTest;
using binarytest::CTestAddon;
using binarytest::ReadText;

const std::string LibraryName = std::filesystem::path(PEMTAR_TEST_BINARY_ADDON).filename().string();

// Asks the kernel's list of this process's mappings whether a file is still loaded. It is a
// substring search, so a full path should be passed.
bool Mapped(const std::string& path)
{
  return ReadText("/proc/self/maps").find(path) != std::string::npos;
}

class AddonDllTest : public BinaryAddonTest
{
protected:
  // The settings the library was sent, one id=value line each, in the order they arrived.
  std::string Received(const std::string& id) const
  {
    return ReadText(UserFolder(id) / "received");
  }
};

TEST_F(AddonDllTest, TheLibraryIsFoundAtTheAddonsPathOrUnderTheBinariesRoot)
{
  struct Case
  {
    const char* name;
    const char* root;
    bool inFolder;
    bool inBinaries;
    ADDON_STATUS status;
  };
  // A library in the add-on's own folder is used from there; without one, the folder named by the
  // id below addons in the binaries root is tried. With neither, Start reports a permanent
  // failure.
  const Case cases[] = {
      {"own folder", "home", true, false, ADDON_STATUS_OK},
      {"binaries root", "vrin", false, true, ADDON_STATUS_OK},
      {"nowhere", "vrin", false, false, ADDON_STATUS_PERMANENT_FAILURE},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    const std::string id = "screensaver.where" + std::to_string(n++);
    const std::filesystem::path folder = Install(id, PEMTAR_TEST_BINARY_ADDON,
                                                 "vrin.ui.screensaver", c.root, c.inFolder);
    const std::filesystem::path binaries = std::filesystem::path(m_folders.Root("vrinbin")) /
                                           "addons" / id;
    if (c.inBinaries)
    {
      std::filesystem::create_directories(binaries);
      std::filesystem::copy_file(PEMTAR_TEST_BINARY_ADDON, binaries / LibraryName);
    }
    auto addon = Make(id);
    ASSERT_NE(nullptr, addon) << c.name;
    // Taking the log here discards what building the add-on wrote, so the text taken after Start
    // belongs to Start alone.
    m_log.TakeText();
    EXPECT_EQ(c.status, addon->Start()) << c.name;
    const std::string log = m_log.TakeText();
    if (c.status == ADDON_STATUS_OK)
    {
      EXPECT_TRUE(addon->IsInitialized()) << c.name;
      const std::filesystem::path expected = (c.inFolder ? folder : binaries) / LibraryName;
      EXPECT_EQ(std::filesystem::weakly_canonical(expected),
                std::filesystem::weakly_canonical(CSpecialPaths::TranslatePath(addon->DllFile())))
          << c.name;
    }
    else
    {
      EXPECT_NE(std::string::npos, log.find("ADDON: Could not locate " + LibraryName)) << c.name;
      EXPECT_FALSE(addon->IsDllLoaded()) << c.name;
    }
  }
}

TEST_F(AddonDllTest, ALibraryWithoutOneExportDoesNotLoadAndIsReported)
{
  Install("screensaver.noexport", PEMTAR_TEST_BINARY_ADDON_NOEXPORT);
  auto addon = Make("screensaver.noexport");
  ASSERT_NE(nullptr, addon);
  m_log.TakeText();
  EXPECT_EQ(ADDON_STATUS_PERMANENT_FAILURE, addon->Start());
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("ADDON_HasSettings"));
  EXPECT_NE(std::string::npos, log.find("Unable to resolve exports from dll"));
  // The handler is given 4, which the table in the next test shows as ADDON_STATUS_UNKNOWN,
  // although Start itself answers ADDON_STATUS_PERMANENT_FAILURE.
  EXPECT_NE(std::string::npos,
            log.find("Called Add-on status handler for '4' of clientName:screensaver.noexport, "
                     "clientID:screensaver.noexport (same Thread=no)"));
  EXPECT_FALSE(addon->IsDllLoaded());
}

TEST_F(AddonDllTest, EachCreationStatusLeavesTheAddonAsItsReactionSays)
{
  struct Case
  {
    int answer;
    ADDON_STATUS status;
    bool running;
    bool announced;
  };
  // Answers 0, 3 and 5 make a running add-on, and Start turns each of them into OK; the others
  // come back unchanged and leave it unusable. Of the three, just 0 also makes the add-on hear
  // announcements. Even 7, which has no name here, is passed on as it is.
  const Case cases[] = {
      {0, ADDON_STATUS_OK, true, true},
      {1, ADDON_STATUS_LOST_CONNECTION, false, false},
      {2, ADDON_STATUS_NEED_RESTART, false, false},
      {3, ADDON_STATUS_OK, true, false},
      {4, ADDON_STATUS_UNKNOWN, false, false},
      {5, ADDON_STATUS_OK, true, false},
      {6, ADDON_STATUS_PERMANENT_FAILURE, false, false},
      {7, static_cast<ADDON_STATUS>(7), false, false},
  };
  Install("screensaver.status", PEMTAR_TEST_BINARY_ADDON);
  for (const Case& c : cases)
  {
    Switches("screensaver.status", "create " + std::to_string(c.answer) + "\n");
    // Left over from answer 0, this file would make the later answers look announced.
    std::filesystem::remove(UserFolder("screensaver.status") / "announced");
    auto addon = Make("screensaver.status");
    m_log.TakeText();
    EXPECT_EQ(c.status, addon->Start()) << c.answer;
    EXPECT_EQ(c.running, addon->IsInitialized()) << c.answer;
    // A bad status leaves the library loaded; the object destroys it.
    EXPECT_TRUE(addon->IsDllLoaded()) << c.answer;
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin",
                                                               "OnPlay");
    EXPECT_EQ(c.announced ? "Player|vrin|OnPlay\n" : "",
              ReadText(UserFolder("screensaver.status") / "announced"))
        << c.answer;
    const std::string log = m_log.TakeText();
    const bool bad = !c.running;
    // Comparing the flag with the search result checks both ways: the message must appear for a
    // bad status and must be missing for a good one.
    EXPECT_EQ(bad, log.find("ADDON: Dll screensaver.status - Client returned bad status (" +
                            std::to_string(c.answer) + ") from Create and is not usable") !=
                       std::string::npos)
        << c.answer;
    EXPECT_EQ(bad, log.find("Called Add-on status handler for '" + std::to_string(c.answer) +
                            "'") != std::string::npos)
        << c.answer;
    const std::string file = CSpecialPaths::TranslatePath(addon->DllFile());
    addon.reset();
    EXPECT_FALSE(Mapped(file)) << c.answer;
  }
}

TEST_F(AddonDllTest, CreatingTwiceLeavesOneRunningAddon)
{
  Install("screensaver.twice", PEMTAR_TEST_BINARY_ADDON);
  auto addon = Make("screensaver.twice");
  ASSERT_EQ(ADDON_STATUS_OK, addon->Start());
  m_log.TakeText();
  ASSERT_EQ(ADDON_STATUS_OK, addon->Start());
  // The second Start tears down the running instance, hence exactly one destruction in the log
  // since it was emptied, and leaves a new one running.
  EXPECT_EQ(1u, testsupport::CountOf(m_log.TakeText(), "ADDON: Dll Destroyed - screensaver.twice"));
  EXPECT_TRUE(addon->IsInitialized());
  EXPECT_EQ(ADDON_STATUS_OK, addon->GetStatus());
  addon->Destroy();
  // Without a loaded library there is nobody to ask, and the status falls back to unknown.
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, addon->GetStatus());
}

TEST_F(AddonDllTest, ChildrenLoadPrivateCopiesThatGoWithThem)
{
  Install("screensaver.child", PEMTAR_TEST_BINARY_ADDON);
  auto parent = Make("screensaver.child");
  // Each clone is a child that loads its own copy of the library from the temporary folder.
  // Loading the same file twice would hand both children one library with shared globals. The copy
  // is named after the id and a number: -000 for the first child, then -001 for the second, since
  // -000 is taken.
  auto first = std::dynamic_pointer_cast<CTestAddon>(parent->Clone());
  auto second = std::dynamic_pointer_cast<CTestAddon>(parent->Clone());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->IsChild());
  EXPECT_EQ(ADDON_STATUS_OK, first->Start());
  EXPECT_EQ(ADDON_STATUS_OK, second->Start());
  const std::filesystem::path copy0 = Temp() / ("screensaver.child-000" + std::string(".so"));
  const std::filesystem::path copy1 = Temp() / ("screensaver.child-001" + std::string(".so"));
  EXPECT_TRUE(std::filesystem::exists(copy0));
  EXPECT_TRUE(std::filesystem::exists(copy1));
  EXPECT_TRUE(Mapped(copy0.string()));
  EXPECT_TRUE(Mapped(copy1.string()));
  // A copy of a running child starts without its library.
  auto grandChild = std::dynamic_pointer_cast<CTestAddon>(first->Clone());
  EXPECT_FALSE(grandChild->IsDllLoaded());
  EXPECT_TRUE(first->IsInitialized());

  // Destroy removes the first child's copy and leaves the second running; below, letting go of the
  // second object cleans up in the same way.
  first->Destroy();
  EXPECT_FALSE(std::filesystem::exists(copy0));
  EXPECT_FALSE(Mapped(copy0.string()));
  EXPECT_TRUE(second->IsInitialized());
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(copy1));

  // Every name taken: nothing to load.
  for (int i = 0; i <= 100; ++i)
  {
    // The loop takes the 101 names from -000 to -100. The child then finds no free one and fails
    // without loading anything.
    char name[64];
    std::snprintf(name, sizeof(name), "screensaver.child-%03d.so", i);
    std::ofstream(Temp() / name) << "taken";
  }
  auto third = std::dynamic_pointer_cast<CTestAddon>(parent->Clone());
  EXPECT_EQ(ADDON_STATUS_PERMANENT_FAILURE, third->Start());
  EXPECT_FALSE(third->IsDllLoaded());
}

TEST_F(AddonDllTest, AChildWhoseLibraryFailsToLoadLeavesNoCopy)
{
  // A file that is no library, and a library without one of its exports.
  const std::filesystem::path garbage = Temp().parent_path() / "garbage.so";
  // Kept one level above the folder the copies go to, which is searched for leftovers below.
  std::ofstream(garbage) << "not a library";
  // The two fail at different points: the first can't be loaded as a library at all, the second
  // lacks an export the loader needs. Either way the copy made for the child has to be deleted.
  for (const auto& [id, library] :
       {std::pair{"screensaver.garbage", garbage.string()},
        std::pair{"screensaver.lacking", std::string(PEMTAR_TEST_BINARY_ADDON_NOEXPORT)}})
  {
    Install(id, library);
    auto parent = Make(id);
    ASSERT_NE(nullptr, parent) << id;
    // Ten tries in a row show that failures don't use up the limited supply of numbered names.
    for (int i = 0; i < 10; ++i)
    {
      auto child = std::dynamic_pointer_cast<CTestAddon>(parent->Clone());
      EXPECT_EQ(ADDON_STATUS_PERMANENT_FAILURE, child->Start()) << id;
    }
    for (const auto& entry : std::filesystem::directory_iterator(Temp()))
      EXPECT_EQ(std::string::npos, entry.path().filename().string().find(id))
          << entry.path() << " left by " << id;
  }
}

TEST_F(AddonDllTest, SettingsTravelAsTheirTypeSays)
{
  const std::filesystem::path folder = Install("screensaver.types", PEMTAR_TEST_BINARY_ADDON);
  std::filesystem::create_directories(folder / "resources");
  // The letter before the underscore names the form the value is expected to travel in: t text, i
  // integer, f float, b bool.
  std::ofstream(folder / "resources/settings.xml")
      << "<settings><category label=\"1\">"
         "<setting id=\"t_label\" type=\"labelenum\" default=\"x y\"/>"
         "<setting type=\"sep\"/>"
         "<setting id=\"i_range\" type=\"rangeofnum\" default=\"7\"/>"
         "<setting id=\"f_slider\" type=\"slider\" default=\"2.7\"/>"
         "<setting id=\"i_sliderint\" type=\"slider\" option=\"INT\" default=\"2.7\"/>"
         "<setting id=\"i_numberneg\" type=\"number\" option=\"int\" default=\"-0.5\"/>"
         "<setting id=\"f_number\" type=\"number\" default=\"1.5\"/>"
         "<setting id=\"i_notanumber\" type=\"enum\" default=\"abc\"/>"
         "<setting id=\"b_on\" type=\"bool\" default=\"true\"/>"
         "<setting id=\"b_off\" type=\"bool\" default=\"yes\"/>"
         "<setting id=\"t_weird\" type=\"weird\" default=\"w\"/>"
         "<setting id=\"t_untyped\" type=\"\" default=\"u\"/>"
         "</category><category label=\"2\">"
         "<setting id=\"f_missing\" type=\"slider\"/>"
         "</category></settings>";
  // With this answer to the creation, Start still sends the settings and ends in OK.
  Switches("screensaver.types", "create 3\n");
  auto addon = Make("screensaver.types");
  EXPECT_EQ(ADDON_STATUS_OK, addon->Start());
  EXPECT_TRUE(addon->IsInitialized());
  // Lines follow the order of the file. Integers are rounded down: 2.7 becomes 2 and -0.5 becomes
  // -1. The text abc and a missing default both give 0, and yes isn't true, so b_off is 0. The
  // unknown type weird is sent as text with a log line, while the separator and the setting with
  // an empty type aren't sent.
  EXPECT_EQ("t_label=x y\ni_range=7\nf_slider=2.7\ni_sliderint=2\ni_numberneg=-1\nf_number=1.5\n"
            "i_notanumber=0\nb_on=1\nb_off=0\nt_weird=w\nf_missing=0\n",
            Received("screensaver.types"));
  EXPECT_TRUE(m_log.Has("Unknown setting type 'weird' for screensaver.types"));
  // No setting asked for more: no status handler.
  EXPECT_FALSE(m_log.Has("Called Add-on status handler"));
}

TEST_F(AddonDllTest, OneStatusHandlerGetsTheStrongestAnswerOfTheSettings)
{
  struct Case
  {
    const char* switches;
    const char* handled;
  };
  // An answer of 0 calls for no handler. A 4 gives way to the 2 and to the 1, whether it comes
  // before or after: the answers 4, 2, 4 end in a single handler for 2, and 4, 1 in a single one
  // for 1.
  const Case cases[] = {
      {"set t_a 4\nset i_b 2\nset t_c 4\n", "'2'"},
      {"set t_a 4\nset i_b 1\n", "'1'"},
      {"set t_a 0\n", nullptr},
  };
  const std::filesystem::path folder = Install("screensaver.answers", PEMTAR_TEST_BINARY_ADDON);
  std::filesystem::create_directories(folder / "resources");
  std::ofstream(folder / "resources/settings.xml")
      << "<settings><setting id=\"t_a\" type=\"text\" default=\"a\"/>"
         "<setting id=\"i_b\" type=\"integer\" default=\"1\"/>"
         "<setting id=\"t_c\" type=\"text\" default=\"c\"/></settings>";
  for (const Case& c : cases)
  {
    Switches("screensaver.answers", std::string("create 5\n") + c.switches);
    auto addon = Make("screensaver.answers");
    m_log.TakeText();
    EXPECT_EQ(ADDON_STATUS_OK, addon->Start()) << c.switches;
    const std::string log = m_log.TakeText();
    EXPECT_EQ(c.handled != nullptr ? 1u : 0u,
              testsupport::CountOf(log, "Called Add-on status handler"))
        << c.switches;
    if (c.handled != nullptr)
    {
      EXPECT_NE(std::string::npos,
                log.find(std::string("Called Add-on status handler for ") + c.handled +
                         " of clientName:screensaver.answers, clientID:screensaver.answers "
                         "(same Thread=yes)"))
          << c.switches;
    }
  }
}

TEST_F(AddonDllTest, TheLibrarysSettingRecordsBecomeTheDefinition)
{
  Install("screensaver.records", PEMTAR_TEST_BINARY_ADDON);
  Switches("screensaver.records", "settings\n");
  auto addon = Make("screensaver.records");
  ASSERT_EQ(ADDON_STATUS_OK, addon->Start());
  // Asks the library for its setting records and builds the definition from them; the test writes
  // no settings.xml for this add-on.
  ASSERT_TRUE(addon->LoadDllSettings());
  const TiXmlElement* root = addon->GetSettingsXML();
  ASSERT_NE(nullptr, root);
  TiXmlPrinter printer;
  // Drops line breaks and indentation, so the document can be compared as one string.
  printer.SetStreamPrinting();
  root->Accept(&printer);
  EXPECT_EQ("<settings><setting id=\"b_flag\" type=\"bool\" label=\"Flag\" />"
            "<setting id=\"i_choice\" type=\"enum\" label=\"Choice\" values=\"a|b|\" />"
            "</settings>",
            std::string(printer.CStr()));
}

TEST_F(AddonDllTest, TheSettingRecordBuilderTakesTheTypesItKnows)
{
  char id[] = "s";
  char label[] = "L";
  char a[] = "one";
  // The null in the middle must be skipped and not end the list: the values come out as one|one|,
  // each followed by a bar.
  char* three[] = {a, nullptr, a};
  struct Case
  {
    int32_t type;
    char** entries;
    unsigned int count;
    const char* xml;
  };
  // An enum without entries still gets an empty values attribute. Type 9 isn't known, and its
  // setting stays bare, without even id and label.
  const Case cases[] = {
      {1, nullptr, 0, "<setting id=\"s\" type=\"bool\" label=\"L\" />"},
      {2, three, 3, "<setting id=\"s\" type=\"enum\" label=\"L\" values=\"one|one|\" />"},
      {2, nullptr, 0, "<setting id=\"s\" type=\"enum\" label=\"L\" values=\"\" />"},
      {9, three, 3, "<setting />"},
  };
  for (const Case& c : cases)
  {
    ADDON_StructSetting record{c.type, id, label, 0, c.entries, c.count};
    TiXmlElement element("x");
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    ADDON::CAddonDllBase::MakeSetting(element, record)->Accept(&printer);
    EXPECT_EQ(c.xml, std::string(printer.CStr())) << c.type;
  }
}

TEST_F(AddonDllTest, SavedSettingsAreFetchedOnStopAndBothBuffersEndInTheProgram)
{
  struct Case
  {
    const char* switches;
    std::vector<std::string> saved;
  };
  // 63 and 1023 characters are the most that buffers of 64 and 1024 bytes can hold with a
  // terminator. In the unterminated case the program has to set the last byte itself before it
  // uses the text, and everything before that byte must survive.
  const std::string longId(63, 'x');
  const std::string longValue(1023, 'y');
  const Case cases[] = {
      {"saved s_one v1\nsaved s_two v2\n",
       {"id=\"s_one\" value=\"v1\"", "id=\"s_two\" value=\"v2\""}},
      {"unterminated\n", {"id=\"" + longId + "\" value=\"" + longValue + "\""}},
      {"savedfail\nsaved s_one v1\n", {}},
  };
  Install("screensaver.saved", PEMTAR_TEST_BINARY_ADDON);
  const std::filesystem::path user = UserFolder("screensaver.saved") / "settings.xml";
  for (const Case& c : cases)
  {
    // The file from the previous case would make the failing fetch look as if it had stored s_one.
    std::filesystem::remove(user);
    Switches("screensaver.saved", std::string("create 5\n") + c.switches);
    auto addon = Make("screensaver.saved");
    ASSERT_EQ(ADDON_STATUS_OK, addon->Start()) << c.switches;
    // Stop is what fetches the saved settings from the library and writes them to the user's
    // settings.xml.
    addon->Stop();
    EXPECT_TRUE(m_log.Has("ADDON: Dll Stopped - screensaver.saved"));
    const std::string written = ReadText(user);
    for (const std::string& pair : c.saved)
      EXPECT_NE(std::string::npos, written.find(pair)) << c.switches << written;
    // The loop above checks nothing for an empty list, so the failing fetch needs its own test:
    // s_one must not be written although the switches name it.
    if (c.saved.empty())
    {
      EXPECT_EQ(std::string::npos, written.find("s_one")) << c.switches;
    }
  }
}

TEST_F(AddonDllTest, AnnouncementsCarryTheFlagsName)
{
  struct Case
  {
    int flag;
    const char* name;
  };
  // The flag is matched as a whole value and not bit by bit: 0x001 and 0x002 have names, but
  // together as 0x003 they are Unknown.
  const Case cases[] = {{0x001, "Player"},      {0x002, "Playlist"},     {0x004, "GUI"},
                        {0x008, "System"},      {0x010, "VideoLibrary"}, {0x020, "AudioLibrary"},
                        {0x040, "Application"}, {0x080, "Input"},        {0x100, "PVR"},
                        {0x200, "Other"},       {0x300, "Unknown"},      {0x003, "Unknown"}};
  Install("screensaver.announce", PEMTAR_TEST_BINARY_ADDON);
  auto addon = Make("screensaver.announce");
  ASSERT_EQ(ADDON_STATUS_OK, addon->Start());
  std::string expected;
  for (const Case& c : cases)
  {
    addon->Announce(static_cast<ANNOUNCEMENT::AnnouncementFlag>(c.flag), "sender", "message",
                    CVariant(1));
    expected += std::string(c.name) + "|sender|message\n";
  }
  EXPECT_EQ(expected, ReadText(UserFolder("screensaver.announce") / "announced"));
}

TEST_F(AddonDllTest, AThrowingLibraryIsLoggedOnceAndUnloaded)
{
  const std::string file =
      std::filesystem::path(PEMTAR_TEST_BINARY_ADDON_THROWS).filename().string();
  const std::filesystem::path folder = Install("screensaver.throws",
                                               PEMTAR_TEST_BINARY_ADDON_THROWS);
  auto addon = Make("screensaver.throws");
  m_log.TakeText();
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, addon->Start());
  const std::string log = m_log.TakeText();
  // The unloading that follows the exception must not log a second one.
  EXPECT_EQ(1u, testsupport::CountOf(log, "throws an exception"));
  EXPECT_NE(std::string::npos,
            log.find("ADDON: Dll screensaver.throws, throws an exception 'the library refuses to "
                     "start' during m_pDll->Create. Contact developer 'Tester' with bug reports"));
  EXPECT_FALSE(addon->IsInitialized());
  EXPECT_FALSE(addon->IsDllLoaded());
  EXPECT_FALSE(Mapped((folder / file).string()));
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, addon->GetStatus());
  // The next creation starts from nothing and fails the same way.
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, addon->Start());

  // Created, then failing in a later call: the same reaction.
  setenv("PEMTAR_TEST_ADDON_CREATES", "1", 1);
  EXPECT_EQ(ADDON_STATUS_OK, addon->Start());
  unsetenv("PEMTAR_TEST_ADDON_CREATES");
  EXPECT_TRUE(addon->IsInitialized());
  m_log.TakeText();
  // With the library loaded, GetStatus asks it, and that call throws "no status". The wrapper
  // catches it, answers unknown and unloads the library, just as after the failed creation.
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, addon->GetStatus());
  const std::string later = m_log.TakeText();
  EXPECT_EQ(1u, testsupport::CountOf(later, "throws an exception"));
  EXPECT_NE(std::string::npos, later.find("'no status' during m_pDll->GetStatus()"));
  EXPECT_FALSE(addon->IsInitialized());
  EXPECT_FALSE(addon->IsDllLoaded());
  EXPECT_FALSE(Mapped((folder / file).string()));
}

} // namespace
