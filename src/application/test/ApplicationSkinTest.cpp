/*
 * Runs the application's skin, language and settings code on add-ons that each test writes into
 * its own folders, through the program's real service wiring. A test first writes add-on files,
 * then sets the setting that names them and calls LoadLanguage, LoadSkin, LoadStartupSkin or
 * ReloadSkin, and looks at the windows, strings and files that result. Where a reload asks the
 * user, a second thread plays the user and answers through the messenger. Windows, skin, strings
 * and receivers live in singletons, so the fixture takes them down in a set order after each test.
 */
#include "addons/AddonMgr.h"
#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationServices.h"
#include "application/Autorun.h"
#include "application/LangInfo.h"
#include "application/LanguageAddons.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "core/TextUtils.h"
#include "database/DatabaseQueryRule.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/LocalizeStrings.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "settings/SkinBuiltins.h"
#include "settings/SkinSettings.h"
#include "settings/lib/Setting.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using MIVO::MESSAGING::CAppMessenger;
using MIVO::MESSAGING::MessengerServices;
namespace fs = std::filesystem;

namespace
{

// Records the application messages posted while it is the receiver.
class CMessageRecorder : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(MIVO::MESSAGING::AppMsgMaskApplication); }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    // A message with text is kept as that text, for example "ReloadSkin"; one without is kept as
    // its number, so that an unexpected message still shows up.
    messages.push_back(message->strParam.empty() ? std::to_string(message->dwMessage)
                                                 : message->strParam);
  }
  std::vector<std::string> messages;
};

class ApplicationSkinTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs before the first fixture object is made. The fixture's members copy the wired service
  // tables while they are constructed, so the tables must be in place by then.
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    RegisterGUIControls();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // Drops a lookup set earlier, so that what is found below comes from this test's folders.
    ADDON::SetAddonLookup(nullptr);
    // Over the test's folders: the lookup answers from the manager.
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
    // Kept by value so that the thread running the test counts as the application's. The thread
    // made by Answer does not, and its messages take the way of those from another thread.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    // Notices go into the same list as the questions, so one comparison shows what the user saw
    // and in which order.
    m_application.Update([this](ApplicationServices& table) {
      table.showErrorNotification = [this](int heading, int text) {
        m_questions.push_back("toast " + std::to_string(heading) + "/" + std::to_string(text));
      };
    });
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // The skin loads its files into windows that exist already, so home and the yes/no dialog are
    // added before any test loads one.
    windows.Add(new CGUIWindow(10000, "Home.xml"));
    windows.Add(new CGUIDialogYesNo());
  }

  void TearDown() override
  {
    // The windows go first, while the skin they were loaded from is still set; the skin, the
    // add-on manager and the strings follow.
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    windows.SetCallback(nullptr);
    windows.DeInitialize();
    windows.Delete(10000);
    windows.Delete(WindowDialogYesNo);
    windows.ClearWindowHistory();
    ADDON::SetCurrentSkin(nullptr);
    ADDON::SetAddonLookup(nullptr);
    ADDON::CAddonMgr::GetInstance().DeInit();
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    // A test may have registered a recorder that lives on its stack. The application takes its
    // place again before the base's TearDown runs.
    CAppMessenger::Get().RegisterReceiver(&CApplication::GetInstance());
    LoadedSettingsTest::TearDown();
  }

  fs::path Addons() const { return Path("vrin/addons"); }
  // The shipped English add-on installed and loaded as the interface language.
  void LoadShippedEnglish()
  {
    fs::create_directories(Addons());
    fs::copy(fs::path(PEMTAR_DATA_DIR) / "addons/resource.language.en_gb",
             Addons() / "resource.language.en_gb", fs::copy_options::recursive);
    // The files were copied behind the manager's back; without the scan it would not know the
    // add-on the setting names next.
    testsupport::RescanAddons();
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_LOCALE_LANGUAGE, "resource.language.en_gb"));
    ASSERT_TRUE(App().LoadLanguage(false));
  }
  // An add-on here hides one of the same id in Addons().
  fs::path UserAddons() const { return Path("home/addons"); }
  static CApplication& App() { return CApplication::GetInstance(); }

  // Each table starts as a copy of the wired one, so Update replaces single functions and the
  // others keep working.
  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};
  testsupport::CScopedServices<GUIWindowManagerServices> m_windows{
      GUIWindowManagerServices(*CServiceStore<GUIWindowManagerServices>::Get())};
  testsupport::CScopedServices<ApplicationServices> m_application{
      ApplicationServices(*CServiceStore<ApplicationServices>::Get())};
  // A user at the screen: once the yes/no question shows, reads it and
  // answers through the messenger, as a key would reach it.
  std::thread Answer(bool yes)
  {
    return std::thread([this, yes] {
      auto* question = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(
          WindowDialogYesNo);
      // 4000 rounds of 5 ms are a limit of about 20 seconds. If no question shows by then, the
      // thread ends without an answer and "asked" is missing from the list.
      for (int i = 0; i < 4000; ++i)
      {
        {
          // The dialog belongs to the thread that runs the test, so its state is read under the
          // graphics lock.
          CScopedLock lock(CGraphicContext::GetInstance());
          // The test's application draws no frames, so only the question's
          // being open is seen.
          if (question->IsDialogRunning())
          {
            m_questions.push_back("asked");
            // 11 is the button for yes and 10 the one for no; a skin used with Answer has to
            // define both in its DialogYesNo.xml.
            CAppMessenger::Get().SendGUIMessage(
                CGUIMessage(GuiMsgClicked, yes ? 11 : 10, WindowDialogYesNo), WindowDialogYesNo);
            return;
          }
        }
        // Sleeps outside the block above, with the lock released, so the other thread can get on
        // and open the dialog.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }

  std::vector<std::string> m_questions;
};

TEST_F(ApplicationSkinTest, AddonsAreFoundByIdAndTypeInTheUserFolderFirst)
{
  testsupport::WriteSkin(Addons(), "skin.shipped");
  testsupport::WriteSkin(Addons(), "skin.both");
  // The user folder's copy gets version 9.0, while WriteSkin gives 1.2.3. The version found
  // therefore tells which folder won.
  testsupport::WriteAddonFile(UserAddons() / "skin.both/addon.xml",
                              "<addon id=\"skin.both\" version=\"9.0\"><extension "
                              "point=\"vrin.gui.skin\"/>" +
                                  testsupport::MetadataExtension() + "</addon>");
  testsupport::WriteLanguage(Addons(), "resource.language.en_gb", "en_GB", {{1, "One"}});
  testsupport::WriteAddonFile(Addons() / "skin.broken/addon.xml", "<addon id=\"skin.broken\"");
  // The folder is called skin.renamed but the id inside is skin.other. It is found under neither:
  // the lookup by folder name fails, and the list of skins below does not show the other id.
  testsupport::WriteAddonFile(Addons() / "skin.renamed/addon.xml",
                              "<addon id=\"skin.other\"><extension point=\"vrin.gui.skin\"/>" +
                                  testsupport::MetadataExtension() + "</addon>");
  // Made for another platform only: the add-on system makes nothing of it.
  testsupport::WriteAddonFile(
      Addons() / "skin.elsewhere/addon.xml",
      "<addon id=\"skin.elsewhere\"><extension point=\"vrin.gui.skin\"/><extension "
      "point=\"vrin.addon.metadata\"><platform>osx</platform></extension></addon>");

  const auto lookup = ADDON::GetAddonLookup();
  struct Case
  {
    const char* id;
    int type;
    const char* version; // nullptr: not found
  };
  // An id must match the type too, so a language asked for as a skin is not found. The rows with
  // dots would reach existing folders if the id were used as a path.
  const Case cases[] = {
      {"skin.shipped", ADDON::ADDON_SKIN, "1.2.3"},
      {"skin.both", ADDON::ADDON_SKIN, "9.0"},
      {"resource.language.en_gb", ADDON::ADDON_RESOURCE_LANGUAGE, "1.0.0"},
      {"resource.language.en_gb", ADDON::ADDON_SKIN, nullptr},
      {"skin.shipped", ADDON::ADDON_RESOURCE_LANGUAGE, nullptr},
      {"skin.missing", ADDON::ADDON_SKIN, nullptr},
      {"skin.broken", ADDON::ADDON_SKIN, nullptr},
      {"skin.renamed", ADDON::ADDON_SKIN, nullptr},
      {"skin.elsewhere", ADDON::ADDON_SKIN, nullptr},
      {"../addons/skin.shipped", ADDON::ADDON_SKIN, nullptr},
      {"..", ADDON::ADDON_SKIN, nullptr},
      {"", ADDON::ADDON_SKIN, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.type));
    const ADDON::AddonDescriptorPtr found = lookup->GetAddon(c.id, c.type, true);
    if (c.version == nullptr)
    {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->version, c.version);
    EXPECT_EQ(found->type, c.type);
  }

  std::vector<std::string> skins;
  for (const auto& skin : lookup->GetAddons(ADDON::ADDON_SKIN, true))
    skins.push_back(skin->id + "@" + skin->version);
  // An id in both folders is listed once, with the user folder's version, and the list comes
  // sorted by id.
  EXPECT_EQ(skins, (std::vector<std::string>{"skin.both@9.0", "skin.shipped@1.2.3"}));

  // What was read before gives way to the file as it is now, once the
  // folders are scanned again.
  testsupport::WriteAddonFile(UserAddons() / "skin.both/addon.xml",
                              "<addon id=\"skin.both\" version=\"10.0\"><extension "
                              "point=\"vrin.gui.skin\"/>" +
                                  testsupport::MetadataExtension() + "</addon>");
  const ADDON::AddonDescriptorPtr changed = lookup->GetAddon("skin.both", ADDON::ADDON_SKIN, true);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->version, "10.0");
  fs::remove(UserAddons() / "skin.both/addon.xml");
  // The file was removed without the manager knowing. After the scan the shipped copy, hidden
  // until now, is found again.
  testsupport::RescanAddons();
  const ADDON::AddonDescriptorPtr shipped = lookup->GetAddon("skin.both", ADDON::ADDON_SKIN, true);
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(shipped->version, "1.2.3");
}

TEST_F(ApplicationSkinTest, LanguagesLoadTheirStringsWithEnglishFilling)
{
  testsupport::WriteLanguage(Addons(), "resource.language.en_gb", "en_GB",
                             {{1, "One"}, {2, "Two"}});
  const fs::path german = testsupport::WriteLanguage(Addons(), "resource.language.de_de", "de_DE",
                                                     {});
  // Replaces the strings file with one that translates number 1 alone, so number 2 has to come
  // from English.
  testsupport::WriteAddonFile(
      german / "resources/strings.po",
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; "
      "charset=UTF-8\\n\"\n\nmsgctxt \"#1\"\nmsgid \"One\"\nmsgstr \"Eins\"\n");

  const auto addon = ADDON::CLanguageAddons::Find("resource.language.de_de");
  ASSERT_NE(addon, nullptr);
  // The locale, the font choice and the DVD language are taken from the add-on's own description,
  // before the language is loaded.
  EXPECT_EQ(addon->locale.ToShortName(), "de_DE");
  EXPECT_TRUE(addon->forceUnicodeFont);
  EXPECT_EQ(addon->dvdMenuLanguage, "de");
  EXPECT_EQ(ADDON::CLanguageAddons::Installed().size(), 2u);
  // The language list shows each add-on's name and stores its id, as the
  // setting holds it.
  CLangInfo::Options languages;
  std::string current;
  CLangInfo::FillLanguageNameOptions(nullptr, languages, current, nullptr);
  EXPECT_EQ(languages, (CLangInfo::Options{{"Language de_DE", "resource.language.de_de"},
                                           {"Language en_GB", "resource.language.en_gb"}}));

  ASSERT_TRUE(
      CSettings::Get().SetString(CSettings::SETTING_LOCALE_LANGUAGE, "resource.language.de_de"));
  // Setting the language does not fill the string table in this test; LoadLanguage does. Then 1 is
  // the German "Eins" and 2 the English "Two".
  ASSERT_TRUE(App().LoadLanguage(false));
  const CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  EXPECT_EQ(strings.Get(1), "Eins");
  EXPECT_EQ(strings.Get(2), "Two");

  // A file of the add-on never reaches outside its resources.
  const auto descriptor = ADDON::GetAddonLookup()->GetAddon("resource.language.de_de",
                                                            ADDON::ADDON_RESOURCE_LANGUAGE, true);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(ADDON::CLanguageAddons::GetFullPath(*descriptor, "../addon.xml"), "");
}

// The database layer reads its labels from the strings the application
// loaded, through the program's own wiring: the shipped English add-on.
TEST_F(ApplicationSkinTest, DatabaseLabelsReadTheLoadedLanguage)
{
  ASSERT_NO_FATAL_FAILURE(LoadShippedEnglish());

  // The label is looked up when it is asked for, so the language must be loaded before this line.
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(CDatabaseQueryRule::OPERATOR_STARTS_WITH),
            "starts with");
  // 16018 is the one "none" label: an operator outside the table, a list
  // without a sort method and the audio CD's "no action" all show it.
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(0), "None");
  EXPECT_EQ(CLocalizeStrings::GetApplicationStrings().Get(SortUtils::GetSortLabel(SortByNone)),
            "None");
  IntegerSettingOptions actions;
  int current = 0;
  // The filler gets no setting here, so the list may not depend on one.
  MEDIA_DETECT::CAutorun::SettingOptionAudioCdActionsFiller(nullptr, actions, current, nullptr);
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front().first, "None");
}

// A subtitle or audio file beside the video is named as one in the stream
// lists, in the loaded language.
TEST_F(ApplicationSkinTest, StreamsFromFilesBesideTheVideoAreNamedSo)
{
  ASSERT_NO_FATAL_FAILURE(LoadShippedEnglish());
  const std::string name =
      CUtil::GetExternalStreamDetailsFromFilename("/v/film.mkv", "/v/film.srt").name;
  // Only the ending is compared, as the words before it depend on what the file name tells.
  EXPECT_TRUE(TextUtils::EndsWith(name, " (External)")) << name;
}

// The preferred stream languages come with the interface language; "original"
// prefers none, and subtitles then follow the interface language.
TEST_F(ApplicationSkinTest, LoadLanguageAlsoSetsTheStreamLanguages)
{
  CSettings& settings = CSettings::Get();
  // Both are set before the language is loaded, because LoadLanguage is what turns the names into
  // codes: German to "ger", French to "fre".
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE, "German"));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE, "French"));
  ASSERT_NO_FATAL_FAILURE(LoadShippedEnglish());
  const CLangInfo& info = CLangInfo::GetInstance();
  EXPECT_EQ(info.GetAudioLanguage(), "ger");
  EXPECT_EQ(info.GetSubtitleLanguage(), "fre");

  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE, "original"));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE, "original"));
  // Loading again takes over the changed settings. Audio then has no preferred code, while the
  // subtitles get the interface language's.
  ASSERT_TRUE(App().LoadLanguage(false));
  EXPECT_EQ(info.GetAudioLanguage(), "");
  EXPECT_EQ(info.GetSubtitleLanguage(), info.GetLanguageCode());
}

TEST_F(ApplicationSkinTest, SkinFilesComeFromTheClosestFolderElseTheDefault)
{
  // The first entry has a width of 0 and must be dropped although it is marked as default; that
  // leaves two resolutions. The aspect of the last has three parts, which cannot be read as a
  // ratio.
  testsupport::WriteAddonFile(Addons() / "skin.multi/addon.xml",
                              "<addon id=\"skin.multi\" version=\"1\"><extension "
                              "point=\"vrin.gui.skin\">"
                              "<res width=\"0\" height=\"720\" folder=\"zero\" default=\"true\"/>"
                              "<res width=\"1920\" height=\"1080\" folder=\"1080i\"/>"
                              "<res width=\"1280\" height=\"720\" aspect=\"1:2:3\" folder=\"720p\" "
                              "default=\"true\"/>"
                              "</extension>" +
                                  testsupport::MetadataExtension() + "</addon>");
  testsupport::WriteAddonFile(Addons() / "skin.multi/720p/Home.xml", "<window/>");
  testsupport::WriteAddonFile(Addons() / "skin.multi/720p/Startup.xml", "<window/>");
  testsupport::WriteAddonFile(Addons() / "skin.multi/1080i/Only.xml", "<window/>");
  testsupport::WriteAddonFile(Addons() / "skin.multi/720p/Includes.xml", "<includes/>");
  const auto descriptor = ADDON::GetAddonLookup()->GetAddon("skin.multi", ADDON::ADDON_SKIN, true);
  ASSERT_NE(descriptor, nullptr);
  // made owns the skin and has to outlive the reference taken from it.
  const auto made = ADDON::SkinFromDescriptor(*descriptor);
  ADDON::CSkinInfo& skin = *made;
  // The resolutions are checked after Start, which also prepares the skin for the path lookups
  // below.
  skin.Start();
  ASSERT_EQ(skin.GetResolutions().size(), 2u);

  // A 1366x768 display: both have its display ratio, 720 is the nearer height.
  std::vector<CDisplayResolution> candidates = skin.GetResolutions();
  // 768 is 48 lines from 720 and 312 from 1080, so 720p is closer.
  EXPECT_EQ(ADDON::CSkinInfo::Closest(candidates, CDisplayResolution(0.0f, 1366, 768)).mode,
            "720p");
  EXPECT_EQ(ADDON::CSkinInfo::Closest(candidates, CDisplayResolution(0.0f, 1920, 1080)).mode,
            "1080i");
  // Index 1 is the 720p entry, since the two that remain keep the order of the file. Its
  // unreadable aspect leaves square pixels.
  EXPECT_EQ(candidates[1].pixelRatio, 1.0f); // three-part aspect: none

  // GetSkinPath picks a folder by the current video resolution, so this is set before any path is
  // asked for.
  CGraphicContext::GetInstance().SetVideoResolution(ResDesktop, true);
  CDisplayResolution res;
  const std::string only = skin.GetSkinPath("Only.xml", &res);
  const std::string home = skin.GetSkinPath("Home.xml", &res);
  // The last call found Home.xml in 720p and wrote that folder's resolution into res, replacing
  // what the call before had put there.
  EXPECT_EQ(res.mode, "720p");
  EXPECT_NE(home.find("skin.multi/720p/Home.xml"), std::string::npos) << home;
  EXPECT_TRUE(skin.HasSkinFile("Home.xml"));
  // A file the skin names in another case is found as it is written.
  EXPECT_NE(skin.GetSkinPath("includes.xml").find("720p/Includes.xml"), std::string::npos);
  EXPECT_EQ(skin.GetFirstWindow(), 12999);
  (void)only;
}

TEST_F(ApplicationSkinTest, UserWindowsGetTheirIdsAndBadFilesAreSkipped)
{
  // A window's id is its number in the file plus 10000, so 1107 becomes 11107. Two files claim
  // 1107, id and type may be attributes or elements, and one name starts with a capital. The last
  // five rows hold four that must be skipped: no id, broken XML, a wrong root element and a name
  // without "custom".
  testsupport::WriteSkin(
      Addons(), "skin.custom",
      {
          {"720p/custom_a.xml", "<window type=\"dialog\" id=\"1107\"><controls/></window>"},
          {"720p/custom_b.xml", "<window type=\"dialog\" id=\"1107\"/>"},
          {"720p/Custom_c.xml",
           "<window><type>dialog</type><id>1108</id><visible>true</visible></window>"},
          {"720p/custom_d.xml", "<window id=\"20\"/>"},
          {"720p/custom_noid.xml", "<window type=\"dialog\"/>"},
          {"720p/custom_broken.xml", "<window id=\"30\"><unclosed></window>"},
          {"720p/custom_root.xml", "<dialog id=\"31\"/>"},
          {"720p/other.xml", "<window id=\"32\"/>"},
      });
  // Set up before the skin loads, as the complaints about bad files are written during LoadSkin.
  testsupport::CLogCapture log;
  ASSERT_TRUE(App().LoadSkin("skin.custom"));

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const CGUIWindow* modal = windows.GetWindow(11107);
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(modal->IsDialog());
  // Both are dialogs; the one without a visible condition is modal, and the one with a condition
  // is not.
  EXPECT_TRUE(modal->IsModalDialog());
  const CGUIWindow* modeless = windows.GetWindow(11108);
  ASSERT_NE(modeless, nullptr);
  EXPECT_FALSE(modeless->IsModalDialog());
  const CGUIWindow* plain = windows.GetWindow(10020);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsDialog());
  EXPECT_EQ(plain->GetLoadType(), CGUIWindow::KEEP_IN_MEMORY);
  // 10030 to 10032 are where the broken file, the wrong root and other.xml would have ended up.
  for (int absent : {10030, 10031, 10032, 19999})
    EXPECT_EQ(windows.GetWindow(absent), nullptr) << absent;
  EXPECT_TRUE(log.Has("unable to load: ")) << log.Text();
  EXPECT_TRUE(log.Has("file: custom_root.xml doesnt contain <window>")) << log.Text();

  // The skin's windows go with the skin.
  App().UnloadSkin();
  EXPECT_EQ(windows.GetWindow(11107), nullptr);
}

TEST_F(ApplicationSkinTest, AReloadRestoresTheWindowAndItsFocus)
{
  testsupport::WriteSkin(Addons(), "skin.pemtar");
  // Written without a Home.xml, for the refusal at the end of the test.
  testsupport::WriteSkin(Addons(), "skin.nohome", {}, false);
  ASSERT_TRUE(App().LoadStartupSkin());
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.ActivateWindow(10000);
  ASSERT_EQ(windows.GetActiveWindow(), 10000);
  // Moves the focus by message, away from where activating the window put it, so that the check
  // after the reload proves it was restored and not just set anew.
  CGUIMessage focus(GuiMsgSetfocus, 10000, 3);
  windows.GetWindow(10000)->OnMessage(focus);
  ASSERT_EQ(windows.GetWindow(10000)->GetFocusedControlID(), 3);

  // With false nobody is asked, so this needs no Answer thread.
  App().ReloadSkin(false);
  EXPECT_EQ(windows.GetActiveWindow(), 10000);
  EXPECT_EQ(windows.GetWindow(10000)->GetFocusedControlID(), 3);
  ASSERT_NE(ADDON::CurrentSkin(), nullptr);
  EXPECT_EQ(ADDON::CurrentSkin()->ID(), "skin.pemtar");

  // A skin without Home.xml is refused before anything is unloaded.
  EXPECT_FALSE(App().LoadSkin("skin.nohome"));
  EXPECT_EQ(ADDON::CurrentSkin()->ID(), "skin.pemtar");
  EXPECT_EQ(windows.GetActiveWindow(), 10000);
}

TEST_F(ApplicationSkinTest, AStartWithoutAnyUsableSkinFails)
{
  // The default skin is not written yet either, so both the requested one and the fallback fail
  // and LoadStartupSkin returns false.
  ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, "skin.gone"));
  testsupport::CLogCapture log;
  EXPECT_FALSE(App().LoadStartupSkin());
  EXPECT_TRUE(log.Has("failed to load requested skin 'skin.gone'"));
  EXPECT_TRUE(log.Has("Default skin 'skin.pemtar' not found! Terminating.."));

  testsupport::WriteSkin(Addons(), "skin.pemtar");
  // The setting still names the skin that does not exist; success now comes from falling back to
  // the default.
  EXPECT_TRUE(App().LoadStartupSkin());
  EXPECT_EQ(ADDON::CurrentSkin()->ID(), "skin.pemtar");
}

TEST_F(ApplicationSkinTest, AChangedSkinStaysOnlyWhenTheUserKeepsIt)
{
  // The buttons carry the ids that Answer clicks. Both skins get the dialog, since the question is
  // drawn with whichever one is loaded when it is asked.
  const std::map<std::string, std::string> question = {
      {"720p/DialogYesNo.xml",
       "<window><controls><control type=\"label\" id=\"1\"/><control type=\"textbox\" "
       "id=\"9\"/><control type=\"button\" id=\"10\"/><control type=\"button\" id=\"11\"/>"
       "</controls></window>"}};
  testsupport::WriteSkin(Addons(), "skin.pemtar", question);
  testsupport::WriteSkin(Addons(), "skin.other", question);
  ASSERT_TRUE(App().LoadStartupSkin());
  CSettings& settings = CSettings::Get();

  // Declined (or left to time out): the old skin's id comes back.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, "skin.other"));
  // Started first, because ReloadSkin(true) waits for the answer and this thread could not give
  // it.
  std::thread no = Answer(false);
  App().ReloadSkin(true);
  no.join();
  // Declining changes the setting back, but the new skin is still the loaded one when ReloadSkin
  // returns. Setting and loaded skin therefore differ here.
  EXPECT_EQ(ADDON::CurrentSkin()->ID(), "skin.other");
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKIN), "skin.pemtar");
  EXPECT_EQ(m_questions, (std::vector<std::string>{"asked"}));

  // Kept.
  m_questions.clear();
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, "skin.other"));
  std::thread yes = Answer(true);
  App().ReloadSkin(true);
  yes.join();
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKIN), "skin.other");
  EXPECT_EQ(m_questions.size(), 1u);

  // A skin that does not load falls back to the default with a notice.
  m_questions.clear();
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, "skin.gone"));
  // Runs without an Answer thread: a skin that fails to load raises no question, so the notice is
  // the one entry in the list.
  App().ReloadSkin(true);
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKIN), "skin.pemtar");
  EXPECT_EQ(m_questions, (std::vector<std::string>{"toast 24102/24103"}));
}

TEST_F(ApplicationSkinTest, LookAndFeelChangesPostOneReload)
{
  CMessageRecorder recorder;
  // The recorder replaces the application as receiver, so a posted reload is written down and not
  // carried out.
  CAppMessenger::Get().RegisterReceiver(&recorder);
  CSettings& settings = CSettings::Get();
  // Clears the record, tells the application of a change directly and works off the queue. What it
  // returns is a copy of the messages that this one change posted.
  const auto changed = [&](const char* id) {
    recorder.messages.clear();
    App().OnSettingChanged(settings.GetSetting(id));
    CAppMessenger::Get().ProcessMessages();
    return recorder.messages;
  };

  // The old skin's font goes back to its default without a reload of its own.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_FONT, "Arial"));
  EXPECT_EQ(changed(CSettings::SETTING_LOOKANDFEEL_SKIN),
            (std::vector<std::string>{"ReloadSkin(confirm)"}));
  EXPECT_TRUE(settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_FONT)->IsDefault());
  EXPECT_EQ(changed(CSettings::SETTING_LOOKANDFEEL_FONT), (std::vector<std::string>{"ReloadSkin"}));

  struct Theme
  {
    const char* value;
    const char* colors; // nullptr: back to the default
  };
  // A theme file names its colours by its name without the ending: "Blue.xbt" gives "Blue".
  // "textures.xbt" sets them back to their default.
  for (const Theme& theme : {Theme{"Blue.xbt", "Blue"}, Theme{"textures.xbt", nullptr}})
  {
    SCOPED_TRACE(theme.value);
    // "Red" fits neither expected result, so both rows need a real change of the colours.
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS, "Red"));
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKINTHEME, theme.value));
    EXPECT_EQ(changed(CSettings::SETTING_LOOKANDFEEL_SKINTHEME),
              (std::vector<std::string>{"ReloadSkin"}));
    if (theme.colors != nullptr)
      EXPECT_EQ(settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS), theme.colors);
    else
      EXPECT_TRUE(settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS)->IsDefault());
  }
  EXPECT_TRUE(changed(CSettings::SETTING_LOOKANDFEEL_SKINZOOM).empty());
}

// Skin.ToggleSetting reaches the loaded skin's settings through the
// built-ins; the settings file keeps the value for the next start, and the
// skin's condition sees it before and after.
TEST_F(ApplicationSkinTest, AToggledSkinSettingSurvivesARestart)
{
  // Without this the built-ins would not know the Skin commands that Execute is given below.
  CSkinBuiltins::Register();
  testsupport::WriteSkin(Addons(), "skin.pemtar");
  ASSERT_TRUE(App().LoadStartupSkin());
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  const auto clockHidden = [&info] {
    // The info manager keeps results it has worked out; dropping them makes the condition read the
    // setting as it is now.
    info.ResetCache();
    return info.EvaluateBool("Skin.HasSetting(HideClock)");
  };
  // The settings and the skin are read again, as at the next start.
  const auto restart = [] {
    CSettings& settings = CSettings::Get();
    settings.Uninitialize();
    ASSERT_TRUE(CSkinSettings::GetInstance().GetRecords().empty());
    ASSERT_TRUE(settings.Initialize());
    ASSERT_TRUE(settings.Load());
    settings.SetLoaded();
    ASSERT_TRUE(App().LoadStartupSkin());
  };
  // The skin keeps its settings in its own user settings file.
  const std::string skinFile = "profile/addon_data/skin.pemtar/settings.xml";
  // Searched for together with the value, "true<" or "false<", which checks name, type and value
  // in one go.
  const std::string record = "<setting id=\"HideClock\" type=\"bool\">";

  EXPECT_FALSE(clockHidden());
  ASSERT_EQ(0, CBuiltins::GetInstance().Execute("Skin.ToggleSetting(HideClock)"));
  EXPECT_TRUE(clockHidden());
  EXPECT_NE(std::string::npos, Read(skinFile).find(record + "true<")) << Read(skinFile);
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(clockHidden());

  // Written in lower case on purpose: names match regardless of case, and the record keeps its
  // first spelling, as the search for HideClock below shows.
  ASSERT_EQ(0, CBuiltins::GetInstance().Execute("Skin.ToggleSetting(hideclock)"));
  EXPECT_FALSE(clockHidden());
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_FALSE(clockHidden());
  EXPECT_NE(std::string::npos, Read(skinFile).find(record + "false<"));
  // The application's own file must stay free of it, or the setting would be kept in two places.
  EXPECT_EQ(std::string::npos, Read("master/guisettings.xml").find("HideClock"));

  ASSERT_EQ(0, CBuiltins::GetInstance().Execute("Skin.SetString(foo,bar)"));
  ASSERT_NO_FATAL_FAILURE(restart());
  info.ResetCache();
  EXPECT_EQ("bar", info.GetLabel(info.TranslateString("Skin.String(foo)")));
  // Where the tool is installed, a second XML reader checks the file, independent of the program's
  // own. It ends its output with a newline.
  if (testsupport::HaveTool("xmllint"))
  {
    const std::string out = Path("xpath.out");
    ASSERT_EQ(
        0, testsupport::RunTool(
               {"xmllint", "--xpath", "string(//setting[@id=\"foo\"])", Path(skinFile)}, "", out));
    EXPECT_EQ("bar\n", Read("xpath.out"));
  }
}

// Skin settings of older versions lie among the application's settings:
// they move into the skin's own file once and leave the application's.
TEST_F(ApplicationSkinTest, OldSkinSettingsMoveIntoTheSkinsFileOnce)
{
  CSkinBuiltins::Register();
  testsupport::WriteSkin(Addons(), "skin.pemtar");
  CSettings& settings = CSettings::Get();
  // The settings are taken out of memory before their file is edited, so the following load reads
  // the edited text.
  settings.Uninitialize();
  std::string old = Read("master/guisettings.xml");
  if (old.empty())
    old = "<settings version=\"2\"></settings>";
  // Searched from the end, so the block goes in just before the closing tag of the root element.
  const size_t end = old.rfind("</settings>");
  ASSERT_NE(std::string::npos, end) << old;
  // The old form puts the skin's id before the name. The move takes that prefix off, so
  // skin.pemtar.Title becomes Title in the skin's file. The third entry belongs to another skin
  // and must stay.
  old.insert(end, "<skinsettings>"
                  "<setting id=\"skin.pemtar.Shown\" type=\"bool\">true</setting>"
                  "<setting id=\"skin.pemtar.Title\" type=\"string\">Old</setting>"
                  "<setting id=\"skin.other.Title\" type=\"string\">Other</setting>"
                  "</skinsettings>");
  testsupport::WriteFile(Path("master/guisettings.xml"), old);
  ASSERT_TRUE(settings.Initialize());
  ASSERT_TRUE(settings.Load());
  settings.SetLoaded();
  ASSERT_TRUE(App().LoadStartupSkin());

  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  info.ResetCache();
  EXPECT_TRUE(info.EvaluateBool("Skin.HasSetting(shown)"));
  EXPECT_EQ("Old", info.GetLabel(info.TranslateString("Skin.String(Title)")));
  const std::string skinFile = Read("profile/addon_data/skin.pemtar/settings.xml");
  EXPECT_NE(std::string::npos, skinFile.find("<setting id=\"Shown\" type=\"bool\">true<"))
      << skinFile;
  EXPECT_NE(std::string::npos, skinFile.find("<setting id=\"Title\" type=\"string\">Old<"));
  const std::string application = Read("master/guisettings.xml");
  EXPECT_EQ(std::string::npos, application.find("skin.pemtar.")) << application;
  EXPECT_NE(std::string::npos, application.find("skin.other.Title")) << "another skin's stay";

  // A second load finds nothing more to move: the skin's own value holds.
  ASSERT_EQ(0, CBuiltins::GetInstance().Execute("Skin.SetString(Title,New)"));
  ASSERT_TRUE(App().LoadStartupSkin());
  info.ResetCache();
  EXPECT_EQ("New", info.GetLabel(info.TranslateString("Skin.String(Title)")));
}

// The info manager's container infos ask the window's list as the control
// factory made it (two rows in view): its count, its pages and its items'
// labels; without a container id they read the focused container, and
// there is none while a button has the focus.
TEST_F(ApplicationSkinTest, ContainerInfosReadTheListsOfTheWindow)
{
  // Used for both the plain and the focused row. Each is 40 high in a list of 80, which puts two
  // of the three items in view.
  const std::string layout = R"(<control type="label"><width>400</width><height>40</height>
        <label>$INFO[ListItem.Label]</label></control>)";
  testsupport::WriteSkin(Addons(), "skin.pemtar", {{"720p/Home.xml", R"(<window>
    <defaultcontrol>50</defaultcontrol><controls>
      <control type="button" id="2"/>
      <control type="list" id="50"><width>400</width><height>80</height>
        <itemlayout width="400" height="40">)" + layout + R"(</itemlayout>
        <focusedlayout width="400" height="40">)" + layout + R"(</focusedlayout>
        <content><item id="1" label="Films">a</item><item id="2" label="Music">b</item>
          <item id="3" label="Radio">c</item></content>
      </control>
    </controls></window>)"}});
  ASSERT_TRUE(App().LoadStartupSkin());
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.ActivateWindow(10000);
  CGUIWindow* home = windows.GetWindow(10000);
  ASSERT_NE(home, nullptr);
  // Sends the focus by message, so the window handles it as it does in the program.
  const auto focus = [home](int control) {
    CGUIMessage message(GuiMsgSetfocus, 10000, control);
    home->OnMessage(message);
  };
  focus(50);
  ASSERT_EQ(home->GetFocusedControlID(), 50);

  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  // The cache is dropped before each question, or a label asked again after the focus moved could
  // still be the earlier one.
  const auto label = [&info](const std::string& name) {
    info.ResetCache();
    return info.GetLabel(info.TranslateString(name));
  };
  const auto holds = [&info](const std::string& condition) {
    info.ResetCache();
    return info.EvaluateBool(condition);
  };
  struct Case
  {
    const char* name;
    const char* focusedOnList;
    const char* focusedOnButton;
  };
  // Rows with an id answer the same wherever the focus is; rows without one are empty once the
  // button has it. CurrentItem counts from 1, ListItem(1) is one after the selected item, and
  // ListItemAbsolute counts from 0, so 2 is the third, Radio. Control 2 is no container and 51
  // does not exist, so both stay empty.
  const Case cases[] = {
      {"Container(50).NumItems", "3", "3"},
      {"Container.NumItems", "3", ""},
      {"Container(50).CurrentItem", "1", "1"},
      {"Container(50).ListItem.Label", "Films", "Films"},
      {"Container(50).ListItem(1).Label", "Music", "Music"},
      {"Container(50).ListItemAbsolute(2).Label", "Radio", "Radio"},
      {"ListItem.Label", "Films", ""},
      {"ListItem(2).Label", "Radio", ""},
      {"Container(2).NumItems", "", ""},
      {"Container(51).ListItem.Label", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(label(c.name), c.focusedOnList) << c.name;
  EXPECT_TRUE(holds("Container.HasNext"));
  EXPECT_FALSE(holds("Container(50).HasPrevious"));
  // One step down changes the selected item: the label becomes the second one, and CurrentItem
  // goes from 1 to 2.
  home->OnAction(CAction(ActionMoveDown));
  EXPECT_EQ(label("ListItem.Label"), "Music");
  EXPECT_EQ(label("Container(50).CurrentItem"), "2");
  // Back to the first item, since the second run through the table expects the same answers for
  // the rows with an id.
  home->OnAction(CAction(ActionMoveUp));

  focus(2);
  ASSERT_EQ(home->GetFocusedControlID(), 2);
  for (const Case& c : cases)
    EXPECT_EQ(label(c.name), c.focusedOnButton) << c.name;
  // The list still has more to show, as the next line proves; without an id there is just no
  // focused container to ask.
  EXPECT_FALSE(holds("Container.HasNext"));
  EXPECT_TRUE(holds("Container(50).HasNext"));
}

} // namespace
