// The default skin as the program ships it (<build>/addons/skin.pemtar),
// loaded through the GUI engine: every file it names exists, Home renders
// under a private X server at 1920 x 1080 and at 1280 x 720 like its
// reference pictures, and the default key maps move through its menu from
// the keyboard, the mouse and a game controller.

#include "addons/Addon.h"
#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonProps.h"
#include "addons/binary/BinaryAddonServices.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/windows/GUIDialogAddonInfo.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/GUIBuiltins.h"
#include "application/GUIWindowSettingsScreenCalibration.h"
#include "application/LangInfo.h"
#include "application/PasswordManager.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "commands/Builtins.h"
#include "compat/joystick/Joysticks.h"
#include "core/DateTimeServices.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogGamepad.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/PlayerOsdServices.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIColorManager.h"
#include "gui/GUIColorManagerServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/info/SkinVariableString.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/SortUtils.h"
#include "music/database/MusicDatabase.h"
#include "network/dialogs/GUIDialogNetworkSetup.h"
#include "paths/URL.h"
#include "pictures/lib/GUILargeTextureManager.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/windows/GUIDialogPictureInfo.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "player/IPlayer.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistDirectory.h"
#include "playlists/smart/SmartPlayListRule.h"
#include "profiles/ProfilesManager.h"
#include "rendering/XImage.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/GUITextLayout.h"
#include "rendering/gui/TextureManager.h"
#include "rendering/gui/TextureManagerServices.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/SkinBuiltins.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/InternetCheck.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "testsupport/XvfbVideo.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/GUIDialogVideoOSD.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/GUIMediaWindow.h"
#include "windows/GUIViewControl.h"
#include "windows/GUIWindowDebugInfo.h"
#include "windows/GUIWindowFileManager.h"
#include "windows/TopWindowsServices.h"
#include "windows/ViewStateSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

const std::string kAddons = PEMTAR_ADDONS_DIR;
const std::string kSkin = kAddons + "/skin.pemtar/";
const std::string kWindows = kSkin + "1080i/";

// For the scope, the system information's internet check asks loopback.
class CLoopbackInternetCheck
{
public:
  CLoopbackInternetCheck()
      : m_first(CAdvancedSettings::GetInstance().internetCheckUrl),
        m_fallback(CAdvancedSettings::GetInstance().internetCheckFallbackUrl)
  {
    CAdvancedSettings::GetInstance().internetCheckUrl = testsupport::LoopbackInternetCheckUrl;
    CAdvancedSettings::GetInstance().internetCheckFallbackUrl =
        testsupport::LoopbackInternetCheckUrl;
  }
  ~CLoopbackInternetCheck()
  {
    CAdvancedSettings::GetInstance().internetCheckUrl = m_first;
    CAdvancedSettings::GetInstance().internetCheckFallbackUrl = m_fallback;
  }
  CLoopbackInternetCheck(const CLoopbackInternetCheck&) = delete;
  CLoopbackInternetCheck& operator=(const CLoopbackInternetCheck&) = delete;

private:
  std::string m_first;
  std::string m_fallback;
};

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log's warning and error lines.
std::vector<std::string> Complaints(const std::string& log)
{
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("WARNING: ") != std::string::npos || line.find(" ERROR: ") != std::string::npos ||
        line.find("SEVERE: ") != std::string::npos)
      lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// The skin's shared state as the skin record will hold it: includes,
// colours, fonts, strings, textures and the skin variables, loaded from the
// assembled add-on. The services below are the program's own (WireServices)
// with the skin record's slots filled from here; the skin's record is the
// current skin, so its media folder comes from the program's wiring.
class CLoadedSkin
{
public:
  CLoadedSkin()
      : m_fontSkin(*CServiceStore<FontManagerServices>::Get()),
        m_colourSkin(*CServiceStore<GUIColorManagerServices>::Get()),
        m_textureSkin(*CServiceStore<TextureManagerServices>::Get()),
        m_windowSkin(*CServiceStore<GUIWindowManagerServices>::Get()),
        m_info(*CServiceStore<GUIInfoManagerServices>::Get())
  {
    if (const auto descriptor = ADDON::CAddonManagerLookup::ReadDescriptor(kSkin,
                                                                           ADDON::ADDON_SKIN))
    {
      auto skin = ADDON::SkinFromDescriptor(*descriptor);
      skin->Start();
      ADDON::SetCurrentSkin(skin);
    }
    m_fontSkin.Update([](FontManagerServices& table) {
      table.getSkinPath = [](const std::string& file, CDisplayResolution* resolution) {
        if (resolution != nullptr)
          *resolution = CDisplayResolution(0.0f, 1920, 1080);
        return kWindows + file;
      };
    });
    m_colourSkin.Update(
        [](GUIColorManagerServices& table) { table.getSkinPath = [] { return kSkin; }; });
    m_textureSkin.Update(
        [](TextureManagerServices& table) { table.getSkinPath = [] { return kSkin; }; });
    m_windowSkin.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
    m_info.Update([this](GUIInfoManagerServices& table) {
      table.registerSkinVariable = [this](const std::string& name, int context) {
        const TiXmlElement* variable = m_includes.GetVariable(name);
        if (variable == nullptr)
          return 0;
        return CGUIInfoManager::GetInstance().RegisterSkinVariableString(
            INFO::CSkinVariableString::CreateFromXML(*variable, context));
      };
    });
  }

  ~CLoadedSkin()
  {
    GUIFontManager::GetInstance().Clear();
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    CGUIColorManager::GetInstance().Clear();
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    CGraphicContext::GetInstance().SetMediaDir("");
    ADDON::SetCurrentSkin(nullptr);
  }

  // Everything but the fonts, which need the screen's resolution first.
  bool Load(const std::string& theme = "SKINDEFAULT")
  {
    CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
    if (!strings.LoadPoFile(kAddons + "/resource.language.en_gb/resources/strings.po", true) ||
        !strings.MergeSkinStrings(kSkin + "language/", "resource.language.en_gb"))
      return false;
    CGraphicContext::GetInstance().SetMediaDir(kSkin);
    CGUITextureManager::GetInstance().SetTexturePath(kSkin);
    CGUIColorManager::GetInstance().Load(theme);
    m_includes.Clear();
    return m_includes.LoadFile(kWindows + "Includes.xml");
  }

  void LoadFonts(const std::string& fontSet = "Default")
  {
    GUIFontManager::GetInstance().Clear();
    GUIFontManager::GetInstance().LoadFonts(fontSet);
  }

  // A window file as the window loader sees it: includes expanded.
  std::unique_ptr<CVRINTinyXML> Resolved(const std::string& file)
  {
    auto document = std::make_unique<CVRINTinyXML>();
    if (!document->LoadFile(kWindows + file) || document->RootElement() == nullptr)
      return nullptr;
    m_includes.Resolve(document->RootElement());
    return document;
  }

  CSkinIncludes m_includes;

private:
  testsupport::CScopedServices<FontManagerServices> m_fontSkin;
  testsupport::CScopedServices<GUIColorManagerServices> m_colourSkin;
  testsupport::CScopedServices<TextureManagerServices> m_textureSkin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowSkin;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
};

// The test's thread is the GUI thread, so windows open at once.
class CGuiThreadHere
{
public:
  CGuiThreadHere() : m_messenger(*CServiceStore<MIVO::MESSAGING::MessengerServices>::Get())
  {
    m_messenger.Update(
        [gui = std::this_thread::get_id()](MIVO::MESSAGING::MessengerServices& table) {
          table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
        });
  }

private:
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

void WireOnce()
{
  static const bool wired = [] {
    testsupport::WireVfs();
    WireServices();
    // What the process entry registers before the skin loads.
    CApplicationBuiltins::Register();
    CGUIBuiltins::Register();
    RegisterGUIControls();
    CSkinBuiltins::Register();
    XFILE::CLibraryDirectory::Register();
    return true;
  }();
  (void)wired;
}

// ---- every reference of the skin's files ----

void Walk(const TiXmlElement* element, const std::function<void(const TiXmlElement&)>& visit)
{
  for (; element != nullptr; element = element->NextSiblingElement())
  {
    visit(*element);
    Walk(element->FirstChildElement(), visit);
  }
}

std::string Text(const TiXmlElement& element)
{
  const char* text = element.GetText();
  return text != nullptr ? text : "";
}

// The font a skin control names, else the skin's default one.
CGUIFont* ControlFont(const TiXmlElement& control)
{
  const TiXmlElement* name = control.FirstChildElement("font");
  return GUIFontManager::GetInstance().GetFont(name != nullptr ? Text(*name) : "font13");
}

// The width a text takes in a font, with its style tags applied.
float TextWidth(CGUIFont& font, const std::string& text)
{
  StyledText styled;
  CGUITextLayout::AppendStyled(text, 0, styled);
  return font.GetTextWidth(styled);
}

// A text that needs more room than it has, as the text-fit checks list it.
std::string TooWide(const std::string& where, const std::string& text, float needed, float room)
{
  return where + ": \"" + text + "\" needs " + std::to_string(int(needed)) + " of " +
         std::to_string(int(room));
}

bool IsColourElement(const std::string& name)
{
  static const std::set<std::string> names = {
      "textcolor",    "focusedcolor", "disabledcolor", "shadowcolor", "selectedcolor",
      "colordiffuse", "invalidcolor", "headlinecolor", "titlecolor",  "backgroundcolor"};
  return names.count(name) != 0;
}

bool IsHexColour(const std::string& text)
{
  return (text.size() == 6 || text.size() == 8) &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The numbers of the $LOCALIZE[n] references in a text.
std::vector<unsigned long> LocalizeReferences(const std::string& text)
{
  std::vector<unsigned long> ids;
  const std::string keyword = "$LOCALIZE[";
  for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1))
    ids.push_back(std::strtoul(text.c_str() + at + keyword.size(), nullptr, 10));
  return ids;
}

// The window of an "ActivateWindow(name)" action; "" for other actions.
std::string ActivatedWindow(const std::string& action)
{
  const std::string prefix = "ActivateWindow(";
  if (action.rfind(prefix, 0) != 0 || action.back() != ')')
    return "";
  return action.substr(prefix.size(), action.size() - prefix.size() - 1);
}

// Each element of every window file, includes and defaults resolved.
void WalkWindows(CLoadedSkin& skin,
                 const std::function<void(const std::string&, const TiXmlElement&)>& visit)
{
  for (const auto& entry : fs::directory_iterator(kWindows))
  {
    const std::string file = entry.path().filename().string();
    if (file == "Includes.xml" || file == "Font.xml")
      continue;
    const auto document = skin.Resolved(file);
    if (document == nullptr)
    {
      ADD_FAILURE() << file << " cannot be read";
      continue;
    }
    Walk(document->RootElement(), [&](const TiXmlElement& element) { visit(file, element); });
  }
}

class DefaultSkinFilesTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WireOnce(); }

  void SetUp() override { ASSERT_TRUE(m_skin.Load()) << m_log.Text(); }

  testsupport::CLogCapture m_log;
  CLoadedSkin m_skin;
};

TEST_F(DefaultSkinFilesTest, EveryTextureFontColourStringAndWindowNamedExists)
{
  std::set<std::string> fontsNamed;
  std::vector<std::string> missing;
  const auto miss = [&missing](const std::string& file, const std::string& what) {
    missing.push_back(file + ": " + what);
  };
  WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& element) {
    const std::string name = element.ValueStr();
    const std::string text = Text(element);
    if (name == "include")
      miss(file, "include left unexpanded: " + text);
    // A texture taken from the item shown ("$INFO[...]") is named at run time.
    if (name.rfind("texture", 0) == 0 && !text.empty() && text.rfind("$INFO[", 0) != 0 &&
        !CGUITextureManager::GetInstance().HasTexture(text))
      miss(file, "texture " + text);
    // So is each picture shown where the item's own cannot be read.
    if (const char* fallback = element.Attribute("fallback");
        fallback != nullptr && name.rfind("texture", 0) == 0 &&
        !CGUITextureManager::GetInstance().HasTexture(fallback))
      miss(file, "fallback texture " + std::string(fallback));
    if (name == "font")
      fontsNamed.insert(text);
    if (name == "label" && !text.empty() && std::all_of(text.begin(), text.end(), ::isdigit) &&
        CLocalizeStrings::GetApplicationStrings().Get(std::stoul(text)).empty())
      miss(file, "string " + text);
    for (unsigned long id : LocalizeReferences(text))
      if (CLocalizeStrings::GetApplicationStrings().Get(id).empty())
        miss(file, "string " + std::to_string(id));
    const std::string target = name == "onclick" ? ActivatedWindow(text) : "";
    if (!target.empty() && CButtonTranslator::TranslateWindow(target) == WindowInvalid)
      miss(file, "window " + target);
    std::vector<std::string> colours;
    if (IsColourElement(name))
      colours.push_back(text);
    if (const char* attribute = element.Attribute("colordiffuse"))
      colours.push_back(attribute);
    for (const std::string& colour : colours)
      if (!IsHexColour(colour) && CGUIColorManager::GetInstance().GetColor(colour) ==
                                      CGUIColorManager::GetInstance().GetColor("no such name"))
        miss(file, "colour " + colour);
  });
  // The pictures come from the bundle, which answers for its own names only.
  EXPECT_TRUE(CGUITextureManager::GetInstance().HasTexture("icons/weather.png"));
  EXPECT_FALSE(CGUITextureManager::GetInstance().HasTexture("icons/nothing.png"));
  EXPECT_EQ("", Joined(Complaints(m_log.Text())));

  // Each fontset defines every font the windows name, from a file the skin
  // carries.
  EXPECT_FALSE(fontsNamed.empty());
  CVRINTinyXML fonts;
  ASSERT_TRUE(fonts.LoadFile(kWindows + "Font.xml"));
  int fontSets = 0;
  for (const TiXmlElement* set = fonts.RootElement()->FirstChildElement("fontset"); set;
       set = set->NextSiblingElement("fontset"), ++fontSets)
  {
    std::set<std::string> defined;
    for (const TiXmlElement* font = set->FirstChildElement("font"); font;
         font = font->NextSiblingElement("font"))
    {
      defined.insert(Text(*font->FirstChildElement("name")));
      const std::string file = Text(*font->FirstChildElement("filename"));
      if (!fs::exists(kSkin + "fonts/" + file))
        miss(set->Attribute("id"), "font file " + file);
    }
    for (const std::string& font : fontsNamed)
      if (defined.count(font) == 0)
        miss(set->Attribute("id"), "font " + font);
  }
  EXPECT_EQ(2, fontSets);
  EXPECT_EQ("", Joined(missing));
}

// A text with its $WORD[...] references taken out, nested ones included.
std::string WithoutReferences(const std::string& text)
{
  std::string rest;
  int depth = 0;
  for (size_t at = 0; at < text.size(); ++at)
  {
    if (depth == 0 && text[at] == '$')
    {
      const size_t open = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", at + 1);
      if (open != std::string::npos && open > at + 1 && text[open] == '[')
      {
        depth = 1;
        at = open;
        continue;
      }
    }
    if (depth > 0)
      depth += text[at] == '[' ? 1 : text[at] == ']' ? -1 : 0;
    else
      rest += text[at];
  }
  return rest;
}

// Words the user reads come from the strings, so a language change reaches
// every window; the layout holds only string ids, info labels and marks.
TEST_F(DefaultSkinFilesTest, NoWindowWritesItsWordsInTheLayout)
{
  EXPECT_EQ(" / ", WithoutReferences("$INFO[Player.Time] / $INFO[Player.Duration]"));
  EXPECT_EQ(" ", WithoutReferences("$LOCALIZE[31021] $INFO[Skin.Font,[$LOCALIZE[1]]]"));
  EXPECT_EQ("Back", WithoutReferences("Back"));

  const std::set<std::string> textElements = {"label", "label2", "altlabel"};
  std::vector<std::string> written;
  WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& element) {
    if (textElements.count(element.ValueStr()) == 0)
      return;
    const std::string rest = WithoutReferences(Text(element));
    if (std::any_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isalpha(c); }))
      written.push_back(file + ": " + Text(element));
  });
  EXPECT_EQ("", Joined(written));
}

// The program gives items icons by name ("DefaultFolder.png" ...) from its
// code and its library nodes; the skin draws every one, or the views show
// an empty frame. The names are read from the sources, so a new one is held
// here without a list to keep.
// The smart playlist editor and its rule dialog fill their spins with the
// names of the fields, sort orders and groups of each playlist type.
TEST_F(DefaultSkinFilesTest, EverySmartPlaylistChoiceHasAName)
{
  const auto& strings = *GetServices<LocalizedStringServices>();
  std::vector<std::string> unnamed;
  for (const char* type :
       {"songs", "albums", "artists", "mixed", "musicvideos", "movies", "tvshows", "episodes"})
  {
    for (Field field : CSmartPlaylistRule::GetFields(type))
      if (CSmartPlaylistRule::GetLocalizedField(field).empty())
        unnamed.push_back(std::string(type) + " field " + CSmartPlaylistRule::FieldToName(field));
    for (SortBy order : CSmartPlaylistRule::GetOrders(type))
      if (strings.getLocalizedString(SortUtils::GetSortLabel(order)).empty())
        unnamed.push_back(std::string(type) + " order " +
                          CSmartPlaylistRule::TranslateOrder(order));
    for (Field group : CSmartPlaylistRule::GetGroups(type))
      if (CSmartPlaylistRule::GetLocalizedGroup(group).empty())
        unnamed.push_back(std::string(type) + " group " +
                          CSmartPlaylistRule::TranslateGroup(group));
  }
  EXPECT_EQ("", Joined(unnamed));
}

TEST_F(DefaultSkinFilesTest, EveryDefaultIconTheProgramNamesIsDrawn)
{
  const std::set<std::string> shippedKinds = {".cpp", ".h", ".xml"};
  const std::set<std::string> notShipped = {"test", "fuzz", "testsupport"};
  std::set<std::string> names;
  for (const fs::path& root :
       {fs::path(PEMTAR_SOURCE_DIR) / "src", fs::path(PEMTAR_DATA_DIR) / "library"})
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
    {
      if (it->is_directory() && notShipped.count(it->path().filename().string()) != 0)
        it.disable_recursion_pending();
      if (!it->is_regular_file() || shippedKinds.count(it->path().extension().string()) == 0)
        continue;
      const std::string text = ReadFile(it->path().string());
      for (size_t at = text.find("Default"); at != std::string::npos;
           at = text.find("Default", at + 1))
      {
        size_t end = at + 7;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
          ++end;
        if (end > at + 7 && text.compare(end, 4, ".png") == 0)
          names.insert(text.substr(at, end + 4 - at));
      }
    }
  ASSERT_EQ(1u, names.count("DefaultFolder.png"));
  std::vector<std::string> missing;
  for (const std::string& name : names)
    if (!CGUITextureManager::GetInstance().HasTexture(name))
      missing.push_back(name);
  EXPECT_EQ("", Joined(missing));
}

// A colour left out is 0, which draws nothing: every control that draws
// text names a text colour, and every one that can be disabled a colour
// for that too, itself or through the skin's defaults.
TEST_F(DefaultSkinFilesTest, EveryControlThatDrawsTextHasItsColours)
{
  const std::set<std::string> drawsText = {
      "label",         "fadelabel", "button",   "togglebutton", "radiobutton", "edit",
      "spincontrolex", "textbox",   "sliderex", "selectbutton", "spincontrol"};
  const std::set<std::string> canBeDisabled = {"button", "togglebutton", "radiobutton", "edit",
                                               "spincontrolex"};
  std::vector<std::string> missing;
  WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& control) {
    const char* type = control.Attribute("type");
    if (control.ValueStr() != "control" || type == nullptr || drawsText.count(type) == 0)
      return;
    const char* id = control.Attribute("id");
    const std::string where = file + ": " + type + " " + (id != nullptr ? id : "-");
    if (control.FirstChildElement("textcolor") == nullptr)
      missing.push_back(where + " textcolor");
    if (canBeDisabled.count(type) != 0 && control.FirstChildElement("disabledcolor") == nullptr)
      missing.push_back(where + " disabledcolor");
  });
  EXPECT_EQ("", Joined(missing));
}

TEST_F(DefaultSkinFilesTest, TheSecondThemeOnlyRecoloursNamesTheSkinDefines)
{
  CVRINTinyXML defaults;
  CVRINTinyXML theme;
  ASSERT_TRUE(defaults.LoadFile(kSkin + "colors/defaults.xml"));
  ASSERT_TRUE(theme.LoadFile(kSkin + "colors/amber.xml"));
  std::set<std::string> names;
  for (const TiXmlElement* colour = defaults.RootElement()->FirstChildElement("color"); colour;
       colour = colour->NextSiblingElement("color"))
    names.insert(colour->Attribute("name"));
  const uint32_t blue = CGUIColorManager::GetInstance().GetColor("accent");
  int recoloured = 0;
  for (const TiXmlElement* colour = theme.RootElement()->FirstChildElement("color"); colour;
       colour = colour->NextSiblingElement("color"), ++recoloured)
    EXPECT_EQ(1u, names.count(colour->Attribute("name"))) << colour->Attribute("name");
  EXPECT_GT(recoloured, 0);

  CGUIColorManager::GetInstance().Load("amber");
  EXPECT_NE(blue, CGUIColorManager::GetInstance().GetColor("accent"));
  EXPECT_EQ(0xFFFFFFFFu, CGUIColorManager::GetInstance().GetColor("textfocus"))
      << "a name the theme leaves alone keeps its default";
  EXPECT_EQ("", Joined(Complaints(m_log.Text())));
}

TEST_F(DefaultSkinFilesTest, DescriptorsNameTheSkinAndTheLanguage)
{
  struct Case
  {
    std::string file;
    std::string id;
    std::string point;
  };
  const Case cases[] = {
      {kSkin + "addon.xml", "skin.pemtar", "vrin.gui.skin"},
      {kAddons + "/resource.language.en_gb/addon.xml", "resource.language.en_gb",
       "mivo.resource.language"},
  };
  for (const Case& c : cases)
  {
    CVRINTinyXML document;
    ASSERT_TRUE(document.LoadFile(c.file)) << c.file;
    const TiXmlElement* root = document.RootElement();
    ASSERT_EQ("addon", root->ValueStr());
    EXPECT_EQ(c.id, root->Attribute("id"));
    EXPECT_NE(nullptr, root->Attribute("version"));
    EXPECT_NE(nullptr, root->Attribute("name"));
    const TiXmlElement* extension = root->FirstChildElement("extension");
    ASSERT_NE(nullptr, extension);
    EXPECT_EQ(c.point, extension->Attribute("point"));
  }
  CVRINTinyXML skin;
  ASSERT_TRUE(skin.LoadFile(kSkin + "addon.xml"));
  const TiXmlElement* res =
      skin.RootElement()->FirstChildElement("extension")->FirstChildElement("res");
  ASSERT_NE(nullptr, res);
  EXPECT_TRUE(fs::is_directory(kSkin + res->Attribute("folder")));
  EXPECT_TRUE(fs::exists(kSkin + "fonts/LICENSE"));
}

// The on-screen display over a playing video opens the dialogs that belong
// to it: the audio and subtitle settings, the video settings and the
// bookmarks with the chapters. Its row of buttons holds them all, with the
// gaps between them, so that none is cut at the row's end.
TEST_F(DefaultSkinFilesTest, TheVideoOsdOpensItsDialogs)
{
  std::set<int> opened;
  float row = 0.0f;
  float buttons = 0.0f;
  WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& element) {
    if (file != "VideoOSD.xml")
      return;
    if (element.ValueStr() == "onclick")
      opened.insert(CButtonTranslator::TranslateWindow(ActivatedWindow(Text(element))));
    const char* type = element.Attribute("type");
    if (element.ValueStr() != "control" || type == nullptr || std::string(type) != "grouplist")
      return;
    row = std::stof(Text(*element.FirstChildElement("width")));
    const TiXmlElement* gap = element.FirstChildElement("itemgap");
    int count = 0;
    for (const TiXmlElement* button = element.FirstChildElement("control"); button != nullptr;
         button = button->NextSiblingElement("control"), ++count)
      buttons += std::stof(Text(*button->FirstChildElement("width")));
    buttons += static_cast<float>(count - 1) * (gap != nullptr ? std::stof(Text(*gap)) : 5.0f);
  });
  for (const int window :
       {WindowDialogAudioOsdSettings, WindowDialogVideoOsdSettings, WindowDialogVideoBookmarks})
    EXPECT_EQ(1u, opened.count(window)) << window;
  EXPECT_LE(buttons, row);
}

// The desktop entry names the icon the build draws beside the add-ons, at
// the sizes a desktop looks for.
TEST_F(DefaultSkinFilesTest, TheDesktopEntryNamesTheDrawnIcon)
{
  const std::string entry = ReadFile(std::string(PEMTAR_DATA_DIR) + "/pemtar.desktop");
  EXPECT_NE(std::string::npos, entry.find("\nIcon=pemtar\n")) << entry;
  const fs::path icons = fs::path(kAddons).parent_path() / "icons/hicolor";
  for (int size : {16, 48, 256})
  {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = ReadFile((icons / name / "apps/pemtar.png").string());
    ASSERT_GT(png.size(), 24u) << name;
    EXPECT_EQ("\x89PNG", png.substr(0, 4)) << name;
    // The header's width, big-endian after the chunk name.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(png[at]); };
    EXPECT_EQ(size, (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19)) << name;
  }
}

// ---- Home on a real screen ----

bool OnEvent(WinEvent& event)
{
  return CInputManager::GetInstance().OnEvent(event);
}

using Pixels = std::vector<uint32_t>;

// Halves a frame by averaging each 2 x 2 block: the references are stored
// at half size, which keeps them small and smooths the glyph edges that
// differ most between rasterisers.
Pixels Half(const Pixels& frame, int width, int height)
{
  Pixels out(static_cast<size_t>(width / 2) * (height / 2));
  for (int y = 0; y + 1 < height; y += 2)
    for (int x = 0; x + 1 < width; x += 2)
    {
      uint32_t pixel = 0xFF000000;
      for (int shift : {16, 8, 0})
      {
        unsigned int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += (frame[static_cast<size_t>(y + dy) * width + x + dx] >> shift) & 0xFF;
        pixel |= ((sum + 2) / 4) << shift;
      }
      out[static_cast<size_t>(y / 2) * (width / 2) + x / 2] = pixel;
    }
  return out;
}

bool WritePng(const std::string& path, int width, int height, Pixels pixels)
{
  CXImage encoder("image/png");
  unsigned char* output = nullptr;
  unsigned int size = 0;
  if (!encoder.CreateThumbnailFromSurface(reinterpret_cast<unsigned char*>(pixels.data()), width,
                                          height, FMT_A8R8G8B8, width * 4, "home.png", output,
                                          size) ||
      output == nullptr)
    return false;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(output), size);
  encoder.ReleaseThumbnailBuffer();
  return true;
}

bool ReadPng(const std::string& path, int width, int height, Pixels& pixels)
{
  std::string bytes = ReadFile(path);
  CXImage decoder("image/png");
  if (bytes.empty() ||
      !decoder.LoadImageFromMemory(reinterpret_cast<unsigned char*>(bytes.data()),
                                   static_cast<unsigned int>(bytes.size()), 0, 0) ||
      decoder.Width() != static_cast<unsigned int>(width) ||
      decoder.Height() != static_cast<unsigned int>(height))
    return false;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  return decoder.Decode(reinterpret_cast<unsigned char*>(pixels.data()), width, height, width * 4,
                        FMT_A8R8G8B8);
}

// What a frame's half differs by from its reference.
struct Difference
{
  int off = 0; // pixels further than 12 in any channel
  int worst = 0;
};

// The half (960 x 540) of a frame against its reference, which
// PEMTAR_UPDATE_REFERENCES draws from the half first.
void CompareWithReference(const Pixels& half, const std::string& reference, Difference& d)
{
  if (std::getenv("PEMTAR_UPDATE_REFERENCES") != nullptr)
  {
    ASSERT_TRUE(WritePng(reference, 960, 540, half));
  }
  Pixels expected;
  ASSERT_TRUE(ReadPng(reference, 960, 540, expected))
      << reference << " is missing: run with PEMTAR_UPDATE_REFERENCES=1 to draw it";
  for (size_t i = 0; i < half.size(); ++i)
  {
    int difference = 0;
    for (int shift : {16, 8, 0})
      difference = std::max(difference, std::abs(int((half[i] >> shift) & 0xFF) -
                                                 int((expected[i] >> shift) & 0xFF)));
    d.worst = std::max(d.worst, difference);
    d.off += difference > 12;
  }
}

// Three films of 1999 in the video library, their files in the folder.
void AddThreeFilms(const testsupport::CTempFolder& folder)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  for (const char* title : {"Cold Harbour", "Avalanche", "Bright Lake"})
  {
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.m_iYear = 1999;
    ASSERT_GT(db.SetDetailsForMovie(folder.Path(std::string(title) + ".mkv"), tag, {}), 0);
  }
  db.Close();
}

// The shipped settings, loaded as the program loads them, in a profile
// folder of the test's own; the profile paths are put back at the end.
class CShippedSettingsProfile
{
public:
  CShippedSettingsProfile(const fs::path& vrin, const std::string& folder)
      : m_master(CSpecialPaths::GetPath("masterprofile")), m_user(CSpecialPaths::GetPath("profile"))
  {
    CSpecialPaths::SetMasterProfilePath(folder);
    CSpecialPaths::SetProfilePath(folder);
    std::error_code ignored;
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 vrin / "system" / "settings", ignored);
    CSettings::SetComponents({});
    m_loaded = CSettings::Get().Initialize();
    if (m_loaded)
      CSettings::Get().SetLoaded();
  }
  ~CShippedSettingsProfile()
  {
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSpecialPaths::SetMasterProfilePath(m_master);
    CSpecialPaths::SetProfilePath(m_user);
  }
  CShippedSettingsProfile(const CShippedSettingsProfile&) = delete;
  CShippedSettingsProfile& operator=(const CShippedSettingsProfile&) = delete;

  bool Loaded() const { return m_loaded; }

private:
  std::string m_master;
  std::string m_user;
  bool m_loaded = false;
};

class DefaultSkinScreenTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    WireOnce();
    ASSERT_TRUE(s_video.Start());
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  static void TearDownTestSuite()
  {
    s_video.Stop();
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }

  // The test window's X id, given the keyboard focus if asked.
  static void FindTheWindow(std::string& id, bool focus)
  {
    ASSERT_EQ(testsupport::RunToolForOutput(
                  {"xdotool", "search", "--sync", "--name", "^pemtar-skin$"}, id),
              0);
    id = id.substr(0, id.find('\n'));
    if (focus)
    {
      ASSERT_EQ(testsupport::RunTool({"xdotool", "windowfocus", "--sync", id}), 0);
    }
  }

  void SetUp() override
  {
    std::error_code error;
    fs::create_directories(m_vrin.Root() / "system", error);
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "keymaps",
                                 m_vrin.Root() / "system" / "keymaps", error);
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "IRSSmap.xml",
                       m_vrin.Root() / "system" / "IRSSmap.xml", error);
    CSpecialPaths::SetVrinPath(m_vrin.Folder());
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
    CGUIInfoManager::GetInstance();
    // The clock and the date are written in the language's formats.
    CLangInfo::GetInstance().SetDefaults();
    m_algorithm = CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions;
    ASSERT_TRUE(m_skin.Load()) << m_log.Text();
  }

  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager.DeInitialize();
      manager.DestroyWindows();
      manager.ClearWindowHistory();
    }
    CInputManager::GetInstance().SetJoystickEnabled(false);
    // Fonts and textures go before the device they live on.
    GUIFontManager::GetInstance().Clear();
    CGUITextureManager::GetInstance().Cleanup();
    m_context.reset();
    m_wired.reset();
    m_system.reset();
    CDisplaySettings::Get().Clear();
    CButtonTranslator::GetInstance().Clear();
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
  }

  // The screen, the fonts for it, and Home opened as the program opens it.
  void Open(int width, int height)
  {
    m_width = width;
    m_height = height;
    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32DX>();
    m_wired.emplace(*m_system);
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution mode(0.0f, width, height,
                            std::to_string(width) + "x" + std::to_string(height));
    mode.overscan = {0, 0, width, height};
    ASSERT_TRUE(m_system->CreateNewWindow("pemtar-skin", false, mode, &OnEvent));
    ASSERT_TRUE(m_system->InitRenderSystem()) << m_log.Text();
    // The program's wiring finds the one system it created; this one is the
    // fixture's, and without it the GUI's scissors never reach the device.
    // An earlier test of the process may have made the program's own, which
    // knows no monitor: the window system is the fixture's too.
    GraphicContextServices context = *CServiceStore<GraphicContextServices>::Get();
    context.getRenderSystem = [this]() -> CRenderSystemBase* { return m_system.get(); };
    context.getWinSystem = [this]() -> CWinSystemWin32* { return m_system.get(); };
    m_context.emplace(std::move(context));
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    CInputManager::GetInstance().Mouse().SetResolution(width, height);
    // The X pointer rests over the window; until a test moves it, it must
    // not take the focus from the menu.
    CInputManager::GetInstance().Mouse().SetEnabled(false);
    m_skin.LoadFonts();

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    // The listeners the application gives the window manager.
    manager.AddMsgTarget(&GUIFontManager::GetInstance());
    manager.AddMsgTarget(&CGUIBuiltins::ExecuteListener());
    manager.Initialize();
    manager.CreateWindows();
    manager.ActivateWindow(WindowHome);
  }

  // One frame as the application's loop runs it, all of it drawn, read back
  // before it is shown.
  Pixels Frame(bool wholeScreen = true)
  {
    m_time += 40;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    CWinEventsWin32::Get().PumpMessages();
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    CInputManager::GetInstance().ProcessInput(0.04f);
    manager.DispatchThreadMessages();
    manager.Process(m_time);
    manager.FrameMove();
    EXPECT_TRUE(m_system->BeginRender());
    // A frame of changed regions only draws over the last one, as the
    // application's frames do.
    if (wholeScreen)
    {
      manager.MarkDirty();
      m_system->ClearBuffers(0xFF000000);
    }
    m_drawn = manager.Render();
    manager.AfterRender();
    Pixels pixels = m_system->ReadBackBuffer(0, 0, m_width, m_height);
    m_system->EndRender();
    return pixels;
  }

  CGUIWindow& Home() { return *CGUIWindowManager::GetInstance().GetWindow(WindowHome); }
  int Focused() { return Home().GetFocusedControlID(); }

  bool FramesUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      Frame();
      return done();
    });
  }

  // Where a Home control was drawn, in screen pixels.
  CRect ScreenRect(int id) { return Home().GetControl(id)->GetRenderRegion(); }

  static testsupport::CXvfbVideo s_video;
  testsupport::CLogCapture m_log;
  testsupport::CTempFolder m_vrin{"pemtar-vrin"};
  CGuiThreadHere m_guiThread;
  CLoadedSkin m_skin;
  std::unique_ptr<CWinSystemWin32DX> m_system;
  std::optional<testsupport::CScopedD3DRenderSystem> m_wired;
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_context;
  int m_algorithm = 0;
  int m_width = 0;
  int m_height = 0;
  unsigned int m_time = 0;
  bool m_drawn = false;
};

testsupport::CXvfbVideo DefaultSkinScreenTest::s_video;

// Every fixed label of a button or a toggle fits the button in the font it
// is drawn in: a label longer than its room is cut short with an ellipsis.
TEST_F(DefaultSkinScreenTest, EveryButtonLabelFitsItsButton)
{
  ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
  const auto number = [](const TiXmlElement& control, const char* name, float otherwise) {
    const TiXmlElement* child = control.FirstChildElement(name);
    const std::string text = child != nullptr ? Text(*child) : "";
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return !text.empty() && *end == '\0' ? value : otherwise;
  };
  // The text a label shows; empty when it is only known at run time.
  const auto shown = [](std::string label) -> std::string {
    if (!label.empty() && std::all_of(label.begin(), label.end(), ::isdigit))
      return CLocalizeStrings::GetApplicationStrings().Get(std::stoul(label));
    for (unsigned long id : LocalizeReferences(label))
    {
      const std::string reference = "$LOCALIZE[" + std::to_string(id) + "]";
      label.replace(label.find(reference), reference.size(),
                    CLocalizeStrings::GetApplicationStrings().Get(id));
    }
    return label.find('$') == std::string::npos ? label : "";
  };
  std::vector<std::string> cut;
  WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& control) {
    const char* type = control.Attribute("type");
    if (control.ValueStr() != "control" || type == nullptr ||
        (std::string(type) != "button" && std::string(type) != "togglebutton"))
      return;
    const float width = number(control, "width", 0.0f);
    const float room = width - 2.0f * number(control, "textoffsetx", 0.0f);
    CGUIFont* font = ControlFont(control);
    if (width <= 0.0f || font == nullptr)
      return;
    for (const char* name : {"label", "altlabel"})
    {
      const TiXmlElement* label = control.FirstChildElement(name);
      const std::string text = label != nullptr ? shown(Text(*label)) : "";
      if (text.empty())
        continue;
      const float needed = TextWidth(*font, text);
      if (needed > room)
        cut.push_back(TooWide(file, text, needed, room));
    }
  });
  EXPECT_EQ("", Joined(cut));
}

// Texts the program hands a dialog at run time show whole in the control
// that draws them. The code prompts differ only at their ends ("the new
// password" and "the new password again"); the new profile's choice names
// what it copies; a menu entry that does not fit is cut, and scrolls while
// it has the focus.
TEST_F(DefaultSkinScreenTest, RunTimeTextsOfTheCodeAndProfileDialogsShowWhole)
{
  ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
  struct Case
  {
    const char* file;
    const char* control;
    std::vector<uint32_t> texts;
  };
  const Case cases[] = {
      // Master, profile, folder, item, password, new password and its repeat.
      {"DialogNumeric.xml", "1", {20075, 20095, 12325, 12348, 12326, 12340, 12341}},
      // Start fresh or copy from the master.
      {"DialogYesNo.xml", "10", {20044, 20064}},
      {"DialogYesNo.xml", "11", {20044, 20064}},
      // The description of the reset row and of a section without settings.
      {"SettingsCategory.xml", "6", {10045, 10047}},
      // A network location that could not be listed; a new SSH server.
      {"DialogYesNo.xml", "1", {1001, 36700}},
      // The longest entries of the windows' menus (live TV's, the music
      // and video libraries', the add-on browser's), in the menu's button.
      {"DialogContextMenu.xml",
       "1000",
       {21884, 20059, 20400, 20195, 20405, 19053, 19047, 19232, 19061, 13352, 12021, 24003, 24020}},
  };
  std::vector<std::string> cut;
  for (const Case& c : cases)
  {
    float room = 0.0f;
    std::string fontName = "font13";
    WalkWindows(m_skin, [&](const std::string& file, const TiXmlElement& control) {
      const char* id = control.Attribute("id");
      if (file != c.file || control.ValueStr() != "control" || id == nullptr ||
          std::string(id) != c.control)
        return;
      float offset = 0.0f;
      if (const TiXmlElement* x = control.FirstChildElement("textoffsetx"))
        offset = std::strtof(Text(*x).c_str(), nullptr);
      if (const TiXmlElement* width = control.FirstChildElement("width"))
        room = std::strtof(Text(*width).c_str(), nullptr) - 2.0f * offset;
      if (const TiXmlElement* font = control.FirstChildElement("font"))
        fontName = Text(*font);
    });
    CGUIFont* font = GUIFontManager::GetInstance().GetFont(fontName);
    ASSERT_NE(font, nullptr) << c.file;
    ASSERT_GT(room, 0.0f) << c.file << " " << c.control;
    for (uint32_t id : c.texts)
    {
      const std::string text = CLocalizeStrings::GetApplicationStrings().Get(id);
      const float needed = TextWidth(*font, text);
      if (needed > room)
        cut.push_back(TooWide(c.file, text, needed, room));
    }
  }
  EXPECT_EQ("", Joined(cut));
}

// A slider row of the playback settings draws the setting's name on its
// left and the value right-aligned just left of the slider: the widest
// value of every such row leaves the whole name in view.
TEST_F(DefaultSkinScreenTest, PlaybackSliderRowsKeepTheNameClearOfTheValue)
{
  ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
  const CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  const auto format = [&](unsigned id, double value) {
    return TextUtils::Format(strings.Get(id).c_str(), value);
  };
  // The rows of the audio, subtitle and audio DSP settings, with their
  // widest values at the default ranges.
  const std::pair<unsigned, std::string> rows[] = {
      {13376, format(14054, -60.0)},
      {660, format(14054, 60.0)},
      {297, format(22005, 10.0)},
      {22006, format(22005, 60.0)},
  };
  std::vector<std::string> hidden;
  for (const char* file : {"VideoOSDSettings.xml", "DialogAudioDSPSettings.xml"})
  {
    const auto document = m_skin.Resolved(file);
    ASSERT_NE(nullptr, document) << file;
    Walk(document->RootElement(), [&](const TiXmlElement& control) {
      const char* type = control.Attribute("type");
      if (control.ValueStr() != "control" || type == nullptr || std::string(type) != "sliderex")
        return;
      const auto number = [&](const char* name) {
        const TiXmlElement* child = control.FirstChildElement(name);
        return child != nullptr ? std::stof(Text(*child)) : 0.0f;
      };
      CGUIFont* font = ControlFont(control);
      ASSERT_NE(nullptr, font) << file;
      // The name starts one offset in, the value ends one offset before the
      // slider, and the slider ends one offset before the row's end.
      const float offset = number("textoffsetx");
      const float room = number("width") - number("sliderwidth") - 3.0f * offset;
      for (const auto& [label, value] : rows)
      {
        const std::string name = strings.Get(label);
        // A blank's width keeps the two apart.
        const float needed = TextWidth(*font, name + " " + value);
        if (needed > room)
          hidden.push_back(std::string(file) + ": \"" + name + "\" and \"" + value + "\" need " +
                           std::to_string(int(needed)) + " of " + std::to_string(int(room)));
      }
    });
  }
  EXPECT_EQ("", Joined(hidden));
}

// A row of the settings windows draws the setting's name on its left and
// its value on its right: for every row whose values the program ships (the
// add-on a setting names by default, the options of a choice), the name and
// the widest value stand apart, both whole.
TEST_F(DefaultSkinScreenTest, SettingsRowsKeepTheNameClearOfTheValue)
{
  ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
  const CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  // The row models of the settings window: 7 a button with its value, 9 a
  // choice with its arrows.
  float width = 0.0f, offset = 0.0f, arrows = 0.0f;
  CGUIFont* font = nullptr;
  const auto document = m_skin.Resolved("SettingsCategory.xml");
  ASSERT_NE(nullptr, document);
  Walk(document->RootElement(), [&](const TiXmlElement& control) {
    const char* id = control.Attribute("id");
    if (control.ValueStr() != "control" || id == nullptr)
      return;
    const auto number = [&](const char* name) {
      const TiXmlElement* child = control.FirstChildElement(name);
      return child != nullptr ? std::stof(Text(*child)) : 0.0f;
    };
    if (std::string(id) == "7")
    {
      width = number("width");
      offset = number("textoffsetx");
      font = ControlFont(control);
    }
    else if (std::string(id) == "9")
      arrows = 2.0f * number("spinwidth");
  });
  ASSERT_NE(nullptr, font);
  ASSERT_GT(width, 0.0f);
  // The name of a shipped add-on, as its descriptor gives it.
  const auto addonName = [](const std::string& id) -> std::string {
    CVRINTinyXML addon;
    if (!addon.LoadFile(std::string(PEMTAR_DATA_DIR) + "/addons/" + id + "/addon.xml"))
      return "";
    const char* name = addon.RootElement()->Attribute("name");
    return name != nullptr ? name : "";
  };
  CVRINTinyXML settings;
  ASSERT_TRUE(settings.LoadFile(std::string(PEMTAR_DATA_DIR) + "/settings/settings.xml"));
  std::vector<std::string> crowded;
  int rows = 0;
  Walk(settings.RootElement(), [&](const TiXmlElement& setting) {
    const char* label = setting.Attribute("label");
    if (setting.ValueStr() != "setting" || label == nullptr)
      return;
    std::vector<std::string> values;
    float room = width - 2.0f * offset;
    const TiXmlElement* value = setting.FirstChildElement("default");
    const char* type = setting.Attribute("type");
    if (type != nullptr && std::string(type) == "addon" && value != nullptr)
      values.push_back(addonName(Text(*value)));
    if (const TiXmlElement* options = setting.FirstChildElement("constraints"))
      if ((options = options->FirstChildElement("options")) != nullptr)
        for (const TiXmlElement* option = options->FirstChildElement("option"); option != nullptr;
             option = option->NextSiblingElement("option"))
          if (const char* id = option->Attribute("label"))
          {
            values.push_back(strings.Get(static_cast<uint32_t>(std::stoul(id))));
            room = width - 2.0f * offset - arrows;
          }
    const std::string name = strings.Get(static_cast<uint32_t>(std::stoul(label)));
    for (const std::string& shown : values)
    {
      if (shown.empty())
        continue;
      ++rows;
      // The pair's own gap, 20 of the skin's pixels, keeps them apart.
      const float needed = TextWidth(*font, name) + 20.0f + TextWidth(*font, shown);
      if (needed > room)
        crowded.push_back(TooWide(setting.Attribute("id"), name + " / " + shown, needed, room));
    }
  });
  EXPECT_LT(50, rows) << "the rows of the shipped settings were read";
  EXPECT_EQ("", Joined(crowded));
}

// Select on such a row opens the slider dialog, which shows the name in its
// heading and the widest value whole beside it.
TEST_F(DefaultSkinScreenTest, TheSliderDialogShowsTheNameAndTheWidestValueWhole)
{
  ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
  const CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  const auto format = [&](unsigned id, double value) {
    return TextUtils::Format(strings.Get(id).c_str(), value);
  };
  const std::pair<const char*, std::vector<std::string>> labels[] = {
      {"10", {strings.Get(13376), strings.Get(660), strings.Get(297), strings.Get(22006)}},
      {"12", {format(14054, -60.0), format(22005, 10.0), format(22004, 10.0)}},
  };
  const auto document = m_skin.Resolved("DialogSlider.xml");
  ASSERT_NE(nullptr, document);
  std::vector<std::string> cut;
  for (const auto& [id, texts] : labels)
  {
    Walk(document->RootElement(), [&](const TiXmlElement& control) {
      const char* controlId = control.Attribute("id");
      if (control.ValueStr() != "control" || controlId == nullptr || std::string(controlId) != id)
        return;
      CGUIFont* font = ControlFont(control);
      ASSERT_NE(nullptr, font);
      const float room = std::stof(Text(*control.FirstChildElement("width")));
      for (const std::string& text : texts)
      {
        const float needed = TextWidth(*font, text);
        if (needed > room)
          cut.push_back(TooWide(id, text, needed, room));
      }
    });
  }
  EXPECT_EQ("", Joined(cut));
}

TEST_F(DefaultSkinScreenTest, HomeLooksLikeItsReferenceAtBothSizes)
{
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1280, 720}})
  {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    if (m_system)
      TearDown(), SetUp();
    Open(width, height);
    Pixels frame;
    for (int i = 0; i < 12; ++i)
      frame = Frame();
    ASSERT_EQ(static_cast<size_t>(width) * height, frame.size());
    EXPECT_EQ(101, Focused());
    EXPECT_TRUE(Home().GetControl(101)->HasFocus());
    EXPECT_EQ(GuiControlButton, Home().GetControl(101)->GetControlType());
    EXPECT_EQ("", Joined(Complaints(m_log.Text()))) << "loading and drawing Home";

    const std::string name = "skin-home-" + std::to_string(width) + "x" + std::to_string(height) +
                             ".png";
    ASSERT_TRUE(WritePng(name, width, height, frame)) << "the screenshot beside the test";

    // The clock and the date change from run to run: the comparison leaves
    // them out and only asks that they show something.
    const int w = width / 2;
    const int h = height / 2;
    const Pixels half = Half(frame, width, height);
    std::vector<bool> masked(half.size(), false);
    for (int id : {91, 92})
    {
      const CRect rect = ScreenRect(id);
      int lit = 0;
      for (int y = std::max(0, int(rect.y1 / 2) - 2); y < std::min(h, int(rect.y2 / 2) + 2); ++y)
        for (int x = std::max(0, int(rect.x1 / 2) - 2); x < std::min(w, int(rect.x2 / 2) + 2); ++x)
        {
          masked[static_cast<size_t>(y) * w + x] = true;
          lit += ((half[static_cast<size_t>(y) * w + x] >> 8) & 0xFF) > 120;
        }
      EXPECT_GT(lit, 20) << "control " << id << " shows its text";
    }

    const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/home-" +
                                  std::to_string(width) + "x" + std::to_string(height) + ".png";
    if (std::getenv("PEMTAR_UPDATE_REFERENCES") != nullptr)
    {
      Pixels stored = half;
      for (size_t i = 0; i < stored.size(); ++i)
        if (masked[i])
          stored[i] = 0xFF000000;
      ASSERT_TRUE(WritePng(reference, w, h, stored));
    }
    Pixels expected;
    ASSERT_TRUE(ReadPng(reference, w, h, expected))
        << reference << " is missing: run with PEMTAR_UPDATE_REFERENCES=1 to draw it";
    // llvmpipe draws the same frame each time; the tolerance absorbs what a
    // Mesa update may move in filtering and glyph edges.
    int off = 0;
    int worst = 0;
    for (size_t i = 0; i < half.size(); ++i)
    {
      // The text is as wide as today's time and date: what was masked when
      // the reference was drawn (stored black) is left out as well.
      if (masked[i] || expected[i] == 0xFF000000u)
        continue;
      int difference = 0;
      for (int shift : {16, 8, 0})
        difference = std::max(difference, std::abs(int((half[i] >> shift) & 0xFF) -
                                                   int((expected[i] >> shift) & 0xFF)));
      worst = std::max(worst, difference);
      off += difference > 12;
    }
    EXPECT_LE(off, static_cast<int>(half.size() / 1000)) << "pixels off; worst " << worst;
  }
}

// The views the media windows share, in a window of their own over the
// skin's background, each chosen by its view control and drawn like its
// reference picture.
TEST_F(DefaultSkinScreenTest, MediaViewsLookLikeTheirReferences)
{
  const std::string fixture = m_vrin.Path("MediaViewsFixture.xml");
  std::ofstream(fixture) << "<window><controls>"
                            "<include>Background</include><include>MediaViews</include>"
                            "</controls></window>";
  testsupport::CScopedServices<FontManagerServices> skinPath(
      *CServiceStore<FontManagerServices>::Get());
  skinPath.Update([fixture](FontManagerServices& table) {
    table.getSkinPath = [fixture](const std::string& file, CDisplayResolution* resolution) {
      if (resolution != nullptr)
        *resolution = CDisplayResolution(0.0f, 1920, 1080);
      return file == "mediaviewsfixture.xml" || file == "MediaViewsFixture.xml" ? fixture
                                                                                : kWindows + file;
    };
  });
  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The fixture stands in for the video library window under its id.
    manager.Delete(WindowVideoLibrary);
    manager.Add(new CGUIWindow(WindowVideoLibrary, "MediaViewsFixture.xml"));
    manager.ActivateWindow(WindowVideoLibrary);
  }
  CGUIWindow* window = manager.GetWindow(WindowVideoLibrary);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(WindowVideoLibrary, manager.GetActiveWindow());

  CFileItemList items;
  for (int i = 1; i <= 14; ++i)
  {
    auto item = std::make_shared<CFileItem>("/media/films/film" + std::to_string(i) + ".mkv",
                                            false);
    item->SetLabel("Film number " + std::to_string(i));
    item->SetLabel2(std::to_string(1990 + i));
    item->SetIconImage("icons/videos.png");
    items.Add(item);
  }
  CGUIViewControl views;
  views.SetParentWindow(WindowVideoLibrary);
  for (int id = 50; id <= 59; ++id)
    views.AddView(window->GetControl(id));
  views.SetViewControlID(2);
  views.SetItems(items);

  struct Case
  {
    int mode;
    int id;
    const char* label;
    const char* name;
  };
  for (const Case& c : {Case{1 << 16, 50, "List", "list"},
                        {5 << 16, 51, "Wide list", "wide"},
                        {2 << 16, 52, "Icons", "icon"}})
  {
    SCOPED_TRACE(c.name);
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      views.SetCurrentView(c.mode);
      views.SetFocused();
      views.SetSelectedItem(2);
    }
    ASSERT_EQ(c.id, views.GetCurrentControl());
    EXPECT_EQ(c.label, dynamic_cast<IGUIContainer*>(window->GetControl(c.id))->GetLabel());
    Pixels frame;
    for (int i = 0; i < 12; ++i)
      frame = Frame();
    EXPECT_EQ(2, views.GetSelectedItem());
    EXPECT_TRUE(window->GetControl(c.id)->HasFocus());
    ASSERT_TRUE(WritePng(std::string("skin-views-") + c.name + ".png", 1920, 1080, frame));

    const Pixels half = Half(frame, 1920, 1080);
    const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/views-" + c.name +
                                  "-1920x1080.png";
    Difference d;
    ASSERT_NO_FATAL_FAILURE(CompareWithReference(half, reference, d));
    EXPECT_LE(d.off, static_cast<int>(half.size() / 1000)) << "pixels off; worst " << d.worst;
  }
  EXPECT_EQ("", Joined(Complaints(m_log.Text())));
}

TEST_F(DefaultSkinScreenTest, LargePicturesComeFromTheTextureCacheWithoutStallingAFrame)
{
  testsupport::CTempFolder profile{"pemtar-texprofile"};
  const std::string previousProfile = CSpecialPaths::GetPath("masterprofile");
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  // The picture limits as the advanced settings' defaults give them.
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const unsigned int savedImageRes = advanced.imageRes;
  const unsigned int savedFanartRes = advanced.fanartRes;
  const int savedAlgorithm = advanced.imageScalingAlgorithm;
  advanced.imageRes = 720;
  advanced.fanartRes = 1080;
  advanced.imageScalingAlgorithm = 3;
  CDatabaseManager::GetInstance().Initialize(false);
  CTextureCache::GetInstance().Initialize();
  CGUILargeTextureManager::GetInstance();
  const std::string picture = profile.Path("poster.jpg");
  ASSERT_EQ(
      0, testsupport::RunTool({"/usr/bin/convert", "-size", "4000x3000", "xc:#ff0000", picture}));

  Open(1280, 720);
  CTextureInfo info;
  info.filename = picture;
  info.useLarge = true;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // As the window allocates the controls it opens with.
    auto* image = new CGUIImage(Home().GetID(), 9876, 0, 0, 1920, 1080, info);
    Home().AddControl(image);
    image->AllocResources();
  }
  const auto red = [this](const Pixels& pixels) {
    const uint32_t pixel = pixels[static_cast<size_t>(m_height / 2) * m_width + m_width / 2];
    return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60;
  };

  // The first frame only asks for the picture and draws without it; a worker
  // decodes and caches it.
  EXPECT_FALSE(red(Frame()));
  EXPECT_TRUE(FramesUntil([&] { return red(Frame()); }));

  const std::string cached = profile.Path("Thumbnails/" + CTextureCache::GetCacheFile(picture) +
                                          ".jpg");
  EXPECT_TRUE(fs::exists(cached));
  std::string size;
  testsupport::RunToolForOutput({"identify", "-format", "%w %h", cached}, size);
  EXPECT_EQ("960 720", size);

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().DeInitialize();
  }
  CTextureCache::GetInstance().Deinitialize();
  CGUILargeTextureManager::GetInstance().PurgeUnreferencedImages(true);
  CDatabaseManager::GetInstance().Deinitialize();
  CSpecialPaths::SetMasterProfilePath(previousProfile);
  advanced.imageRes = savedImageRes;
  advanced.fanartRes = savedFanartRes;
  advanced.imageScalingAlgorithm = savedAlgorithm;
}

TEST_F(DefaultSkinScreenTest, AnIdleHomeDrawsNothing)
{
  // The program's default: a frame is drawn whole when anything changed.
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 3;
  Open(1920, 1080);
  Frame(false);
  EXPECT_TRUE(m_drawn) << "the first frame draws Home";
  // The opening fade and the focus swell are over well within a second.
  for (int i = 0; i < 30; ++i)
    Frame(false);
  int drawn = 0;
  for (int i = 0; i < 10; ++i)
  {
    Frame(false);
    drawn += m_drawn;
  }
  // The clock may turn to the next minute once meanwhile.
  EXPECT_LE(drawn, 1);
}

// Mode 3, the program's default, draws a small change alone into the frame
// the back buffer kept, and a large one whole; mode 1 always draws only the
// union of the changed regions, scissored. Either way once, over what the
// last frame left.
class DefaultSkinDirtyModeTest : public DefaultSkinScreenTest,
                                 public ::testing::WithParamInterface<int>
{};

INSTANTIATE_TEST_SUITE_P(Modes, DefaultSkinDirtyModeTest, ::testing::Values(3, 1));

TEST_P(DefaultSkinDirtyModeTest, AChangeDrawnOnceLeavesWhatAWholeFrameDraws)
{
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = GetParam();
  Open(1280, 720);
  Frame();
  for (int i = 0; i < 30; ++i)
    Frame(false);
  ASSERT_EQ(101, Focused());

  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));

  // The clock and the date may turn between the two frames compared.
  std::vector<CRect> clock = {ScreenRect(91), ScreenRect(92)};
  for (CRect& rect : clock)
    rect = CRect(rect.x1 - 2, rect.y1 - 2, rect.x2 + 2, rect.y2 + 2);
  const auto differing = [&](const Pixels& a, const Pixels& b) {
    int count = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
      {
        const size_t i = static_cast<size_t>(y) * 1280 + x;
        const float px = x + 0.5f;
        const float py = y + 0.5f;
        const bool inClock = std::any_of(clock.begin(), clock.end(), [&](const CRect& r) {
          return px >= r.x1 && px < r.x2 && py >= r.y1 && py < r.y2;
        });
        count += !inClock && (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u);
      }
    return count;
  };
  // Each key moves the focus and swells the new entry; once it settled,
  // what the frames drawn on a change left is what a whole frame draws.
  for (const auto& [key, focused] :
       {std::pair{"Down", 102}, std::pair{"Down", 103}, std::pair{"Up", 102}})
  {
    SCOPED_TRACE(key);
    ASSERT_EQ(testsupport::RunTool({"xdotool", "key", key}), 0);
    EXPECT_TRUE(testsupport::Eventually([&] {
      Frame(false);
      return Focused() == focused;
    })) << Focused();
    Pixels partial;
    for (int i = 0; i < 30; ++i)
      partial = Frame(false);
    const Pixels whole = Frame();
    ASSERT_EQ(partial.size(), whole.size());
    EXPECT_EQ(0, differing(partial, whole));
  }
}

// The clock's turn (a longer format stands for one) changes its own
// region alone, and that is what the frame hands on to be presented.
TEST_F(DefaultSkinScreenTest, TheClockTurningPresentsOnlyTheClock)
{
  // The program's default.
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 3;
  Open(1280, 720);
  Frame();
  for (int i = 0; i < 30; ++i)
    Frame(false);
  std::string format = "HH:mm";
  testsupport::CScopedServices<DateTimeServices> region;
  region.Update([&format](DateTimeServices& formats) {
    formats.getTimeFormat = [&format] { return format; };
    formats.getDateFormat = [](bool) { return std::string("DD/MM/YYYY"); };
  });
  CGUIInfoManager::GetInstance().ResetCache();
  for (int i = 0; i < 5; ++i)
    Frame(false);
  const CRect before = ScreenRect(91);
  format = "HH:mm:mm";
  CGUIInfoManager::GetInstance().ResetCache();
  Frame(false);
  ASSERT_TRUE(m_drawn);
  CRect clock = before;
  clock.Union(ScreenRect(91));
  EXPECT_GT(clock.Width(), before.Width()) << "the longer text widens the label";
  const CDirtyRegionList& regions = CGUIWindowManager::GetInstance().GetRenderedRegions();
  ASSERT_FALSE(regions.empty());
  for (const CDirtyRegion& changed : regions)
  {
    EXPECT_GE(changed.x1, clock.x1 - 1.0f);
    EXPECT_GE(changed.y1, clock.y1 - 1.0f);
    EXPECT_LE(changed.x2, clock.x2 + 1.0f);
    EXPECT_LE(changed.y2, clock.y2 + 1.0f);
  }
}

// The start-up screen goes on to the start-up window the settings name;
// one this build has no window for (live TV) gives Home, not a screen that
// stays empty.
TEST_F(DefaultSkinScreenTest, TheStartUpScreenOpensTheChosenStartUpWindow)
{
  testsupport::CTempFolder profile{"pemtar-startwindow-profile"};
  const CShippedSettingsProfile settings(m_vrin.Root(), profile.Folder());
  ASSERT_TRUE(settings.Loaded());

  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  const auto skin = ADDON::CurrentSkin();
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetFirstWindow(), WindowStartup);
  for (const auto& [chosen, shown] :
       {std::pair{WindowSettings, WindowSettings}, std::pair{WindowTvChannels, WindowHome}})
  {
    SCOPED_TRACE(chosen);
    ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_LOOKANDFEEL_STARTUPWINDOW, chosen));
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      manager.ActivateWindow(skin->GetFirstWindow());
    }
    EXPECT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() != WindowStartup; }));
    EXPECT_EQ(manager.GetActiveWindow(), shown);
  }
  EXPECT_FALSE(m_log.Has("Unable to locate window"));
}

// The lines of the system information keep to their own places: a long
// one (the usage of many cores, a long system name) scrolls instead of
// running over the line below, which another page writes.
TEST_F(DefaultSkinScreenTest, TheSystemInformationLinesKeepToTheirPlaces)
{
  const CLoopbackInternetCheck internet;
  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowSystemInfo);
  }
  Frame();
  CGUIWindow* info = manager.GetWindow(WindowSystemInfo);
  ASSERT_NE(info, nullptr);
  const auto place = [info](int id) {
    const CGUIControl* line = info->GetControl(id);
    return line == nullptr ? CRect()
                           : CRect(line->GetXPosition(), line->GetYPosition(),
                                   line->GetXPosition() + line->GetWidth(),
                                   line->GetYPosition() + line->GetHeight());
  };
  for (int upper = 2; upper <= 11; ++upper)
  {
    ASSERT_FALSE(place(upper).IsEmpty()) << upper;
    for (int lower = upper + 1; lower <= 11; ++lower)
    {
      CRect overlap = place(upper);
      EXPECT_TRUE(overlap.Intersect(place(lower)).IsEmpty()) << upper << " and " << lower;
    }
  }
}

TEST_F(DefaultSkinScreenTest, TheBuiltInScreensaverDarkensHomeUntilAKey)
{
  Open(1280, 720);
  for (int i = 0; i < 30; ++i)
    Frame();
  const auto brightest = [](const Pixels& frame) {
    uint32_t most = 0;
    for (uint32_t pixel : frame)
      most = std::max({most, pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF});
    return most;
  };
  const uint32_t home = brightest(Frame());
  ASSERT_GT(home, 100u);

  // Without the add-on manager the dim screensaver has no level of its own
  // and darkens fully, fading in over a second.
  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  power.ActivateScreenSaver(true);
  ASSERT_FLOAT_EQ(100.0f, power.GetDimScreenSaverLevel());
  Frame();
  EXPECT_TRUE(CGUIWindowManager::GetInstance().IsWindowActive(WindowScreensaverDim));
  for (int i = 0; i < 30; ++i)
    Frame();
  EXPECT_LE(brightest(Frame()), 2u);

  // The key that ends it is swallowed, and Home fades back.
  EXPECT_TRUE(power.WakeUpScreenSaverAndDPMS(false));
  for (int i = 0; i < 30; ++i)
    Frame();
  EXPECT_FALSE(CGUIWindowManager::GetInstance().IsWindowActive(WindowScreensaverDim));
  EXPECT_EQ(home, brightest(Frame()));
  EXPECT_EQ(101, Focused());
}

// The dim screensaver at its own level of 50: a black veil of alpha 127
// (50 times 2.55 in single precision, cut) over Home once its fade is done.
TEST_F(DefaultSkinScreenTest, TheDimScreensaverVeilsHomeAtItsLevel)
{
  testsupport::CScopedServices<ApplicationPowerServices> services(
      *CServiceStore<ApplicationPowerServices>::Get());
  services.Update([](ApplicationPowerServices& table) {
    table.findScreensaver = [](const std::string&, std::string& level) {
      level = "50";
      return true;
    };
  });
  Open(1280, 720);
  for (int i = 0; i < 30; ++i)
    Frame();
  const Pixels home = Frame();
  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  power.ActivateScreenSaver(true);
  ASSERT_FLOAT_EQ(50.0f, power.GetDimScreenSaverLevel());
  for (int i = 0; i < 40; ++i)
    Frame();
  const Pixels dimmed = Frame();
  EXPECT_TRUE(power.WakeUpScreenSaverAndDPMS(false));
  for (int i = 0; i < 40; ++i)
    Frame();
  // Home's clock may turn its minute meanwhile: only what Home shows the
  // same before and after the veil is compared.
  const Pixels after = Frame();
  ASSERT_EQ(home.size(), after.size());
  size_t checked = 0;
  for (size_t i = 0; i < home.size(); i += 97)
    for (int shift = 0; shift < 24; shift += 8)
    {
      if (((home[i] ^ after[i]) >> shift & 0xFF) != 0)
        continue;
      const int bright = static_cast<int>((home[i] >> shift) & 0xFF);
      if (bright < 64)
        continue;
      const int expected = bright * (255 - 127) / 255;
      const int got = static_cast<int>((dimmed[i] >> shift) & 0xFF);
      EXPECT_NEAR(expected, got, 2) << "pixel " << i;
      ++checked;
    }
  EXPECT_GT(checked, 10u);
}

// The login screen over three profiles: two Down keys of the X server move
// the cursor, and the position label is drawn anew.
TEST_F(DefaultSkinScreenTest, TheLoginScreenFollowsKeysThroughTheProfiles)
{
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  profiles.Clear();
  profiles.AddProfile(CProfile("special://masterprofile/", "Master user", 0));
  profiles.AddProfile(CProfile("profiles/kids/", "Kids", 1));
  profiles.AddProfile(CProfile("profiles/guest/", "Guest", 2));
  // Clearing an empty list complains of the missing master profile.
  m_log.TakeText();
  Open(1280, 720);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.ActivateWindow(WindowLoginScreen);
  CGUIWindow* login = manager.GetWindow(WindowLoginScreen);
  ASSERT_NE(nullptr, login);
  const auto position = [login] { return login->GetControl(3)->GetDescription(); };
  ASSERT_TRUE(FramesUntil([&] { return position() == "1 of 3"; })) << position();
  for (int i = 0; i < 10; ++i)
    Frame();
  const Pixels before = Frame();

  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "--delay", "60", "Down", "Down"}), 0);
  EXPECT_TRUE(FramesUntil([&] { return position() == "3 of 3"; })) << position();
  for (int i = 0; i < 10; ++i)
    Frame();
  const Pixels after = Frame();

  // The label's pixels changed with its text.
  const CRect label = login->GetControl(3)->GetRenderRegion();
  ASSERT_FALSE(label.IsEmpty());
  int changed = 0;
  for (int y = static_cast<int>(label.y1); y < static_cast<int>(label.y2); ++y)
    for (int x = static_cast<int>(label.x1); x < static_cast<int>(label.x2); ++x)
      changed += before[y * m_width + x] != after[y * m_width + x] ? 1 : 0;
  EXPECT_GT(changed, 20);
  EXPECT_EQ("", Joined(Complaints(m_log.Text())));
  // The manager stays made: later tests find the master profile alone.
  profiles.Clear();
  profiles.AddProfile(CProfile("special://masterprofile/", "Master user", 0));
}

unsigned int g_mouseNow = 0;
unsigned int MouseNow()
{
  return g_mouseNow;
}

// The pointer overlay draws its picture where the X pointer moved to,
// switches pictures with the pointer's state, and 5 s at rest make the
// mouse inactive. The screen here is not the application's own window
// system, which alone reports a system cursor, so the overlay is opened by
// hand.
TEST_F(DefaultSkinScreenTest, ThePointerFollowsTheMouseAndRestsAway)
{
  Open(1280, 720);
  for (int i = 0; i < 10; ++i)
    Frame();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CGUIWindow* pointer = manager.GetWindow(WindowPointer);
  ASSERT_NE(nullptr, pointer);
  CMouseStat& mouse = CInputManager::GetInstance().Mouse();
  g_mouseNow = 100000;
  mouse.SetClock(&MouseNow);
  mouse.SetEnabled(true);
  auto* overlay = manager.GetWindow<CGUIDialog>(WindowPointer);
  ASSERT_NE(nullptr, overlay);
  overlay->Open();

  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, false));
  const Pixels before = Frame();
  ASSERT_EQ(testsupport::RunTool({"xdotool", "mousemove", "--window", id, "900", "500"}), 0);
  EXPECT_TRUE(FramesUntil([&] {
    return manager.IsWindowActive(WindowPointer) && pointer->GetXPosition() == 900.0f &&
           pointer->GetYPosition() == 500.0f;
  })) << pointer->GetXPosition()
      << "," << pointer->GetYPosition();
  for (int i = 0; i < 10; ++i)
    Frame();
  const Pixels shown = Frame();
  int changed = 0;
  for (int y = 500; y < 520; ++y)
    for (int x = 900; x < 920; ++x)
      changed += before[y * m_width + x] != shown[y * m_width + x] ? 1 : 0;
  EXPECT_GT(changed, 50);

  // One picture per pointer state.
  const int state = mouse.GetState();
  const int other = state == 1 ? 2 : 1;
  EXPECT_TRUE(pointer->GetControl(state)->IsVisible());
  mouse.SetState(other);
  Frame();
  EXPECT_TRUE(pointer->GetControl(other)->IsVisible());
  EXPECT_FALSE(pointer->GetControl(state)->IsVisible());

  g_mouseNow += 5001;
  Frame();
  EXPECT_FALSE(mouse.IsActive());
  mouse.SetClock(&CFrameClock::GetFrameTime);
  mouse.SetEnabled(false);
}

// The debug overlay over Home in the skin's font: the log, memory and
// processor lines at the most verbose log level, the window, mouse and
// focus line in a debugging skin, and a region the size of its text.
TEST_F(DefaultSkinScreenTest, TheDebugOverlayDescribesTheScreen)
{
  bool debugging = false;
  testsupport::CScopedServices<TopWindowsServices> top(*CServiceStore<TopWindowsServices>::Get());
  top.Update([&](TopWindowsServices& table) { table.isSkinDebugging = [&] { return debugging; }; });
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const int level = advanced.logLevel;
  const std::string folder = advanced.logFolder;
  advanced.logLevel = 1;
  advanced.logFolder = "special://temp/";
  Open(1280, 720);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* overlay = manager.GetWindow<CGUIWindowDebugInfo>(WindowDebugInfo);
  ASSERT_NE(nullptr, overlay);
  for (int i = 0; i < 3; ++i)
    Frame();
  EXPECT_FALSE(manager.IsWindowActive(WindowDebugInfo));

  debugging = true;
  EXPECT_TRUE(FramesUntil([&] { return !overlay->GetText().empty(); }));
  const std::string text = overlay->GetText();
  EXPECT_EQ(0u, text.find("Window: home (")) << text;
  EXPECT_NE(std::string::npos, text.find("Home.xml)  Mouse: (")) << text;
  EXPECT_NE(std::string::npos, text.find("Focused: 101 (")) << text;
  const CRect region = overlay->GetRenderRegion();
  EXPECT_GT(region.Width(), 100.0f);
  EXPECT_GT(region.Height(), 10.0f);
  EXPECT_LT(region.Height(), 100.0f);

  debugging = false;
  advanced.logLevel = 2;
  Frame();
  Frame();
  const std::string verbose = overlay->GetText();
  EXPECT_EQ(0u, verbose.find("LOG: " + CSpecialPaths::TranslatePath("special://temp/") +
                             "pemtar.log\nMEM: "))
      << verbose;
  EXPECT_NE(std::string::npos, verbose.find(" KB - FPS: ")) << verbose;
  EXPECT_NE(std::string::npos, verbose.find("\nCPU: ")) << verbose;
  EXPECT_EQ(std::string::npos, verbose.find("Window: ")) << verbose;
  advanced.logLevel = level;
  advanced.logFolder = folder;
  Frame();
  EXPECT_FALSE(manager.IsWindowActive(WindowDebugInfo));
}

// The programs window from its file over a folder made here, driven from the
// keyboard and the mouse of a private X server: after each step the listing,
// its selected item and its view are read back and the frame is compared
// with its reference picture.
TEST_F(DefaultSkinScreenTest, ProgramsBrowsesFiltersAndChangesItsView)
{
  testsupport::CTempFolder programs{"pemtar-programs"};
  for (const char* file : {"Arcade/pong.xbe", "Arcade/invaders.xbe", "Puzzle/tetris.xbe",
                           "Puzzle/sokoban.xbe", "launcher.xbe"})
  {
    fs::create_directories(fs::path(programs.Path(file)).parent_path());
    std::ofstream(programs.Path(file)) << "x";
  }
  const std::string root = programs.Folder();
  // The view-mode database keeps the sort and view the window changes.
  testsupport::CTempFolder profile{"pemtar-programs-profile"};
  fs::create_directories(profile.Path("Database"));
  const std::string masterProfile = CSpecialPaths::GetPath("masterprofile");
  const std::string userProfile = CSpecialPaths::GetPath("profile");
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CSpecialPaths::SetProfilePath(profile.Folder());
  CDatabaseManager::GetInstance().Initialize(false);
  // The items' art is looked up in the profile's texture database: the
  // program always has its master profile, and the manager keeps it for the
  // later tests.
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  if (profiles.GetNumberOfProfiles() == 0)
    profiles.AddProfile(CProfile("special://masterprofile/", "Master user", 0));
  struct CRestore
  {
    ~CRestore()
    {
      CDatabaseManager::GetInstance().Deinitialize();
      CSpecialPaths::SetMasterProfilePath(master);
      CSpecialPaths::SetProfilePath(user);
    }
    std::string master;
    std::string user;
  } restore{masterProfile, userProfile};
  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowPrograms, std::vector<std::string>{root});
  }
  ASSERT_EQ(WindowPrograms, manager.GetActiveWindow());
  CGUIWindow& window = *manager.GetWindow(WindowPrograms);
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));

  const auto selected = [&window] {
    const auto item = window.GetCurrentListItem(0);
    return item ? item->GetLabel() : std::string();
  };
  // Compares the frame with programs-<step>.png, stored at half size.
  const auto looksLike = [this](const std::string& step) {
    Pixels frame;
    for (int i = 0; i < 12; ++i)
      frame = Frame();
    ASSERT_TRUE(WritePng("skin-programs-" + step + ".png", 1920, 1080, frame));
    const Pixels half = Half(frame, 1920, 1080);
    const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/programs-" + step +
                                  "-1920x1080.png";
    Difference d;
    ASSERT_NO_FATAL_FAILURE(CompareWithReference(half, reference, d));
    EXPECT_LE(d.off, static_cast<int>(half.size() / 1000)) << step << ": pixels off";
  };
  const auto keys = [](const std::vector<std::string>& names) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
    command.insert(command.end(), names.begin(), names.end());
    return testsupport::RunTool(command);
  };
  const auto click = [&window, &id](int control) {
    const CRect rect = window.GetControl(control)->GetRenderRegion();
    return testsupport::RunTool({"xdotool", "mousemove", "--window", id,
                                 std::to_string(int((rect.x1 + rect.x2) / 2)),
                                 std::to_string(int((rect.y1 + rect.y2) / 2)), "click", "1"});
  };
  const auto listingPath = [&window] {
    return static_cast<CGUIMediaWindow&>(window).CurrentDirectory().GetPath();
  };

  // Without the settings loaded the parent-folder item is hidden.
  EXPECT_TRUE(FramesUntil([&] { return selected() == "Arcade"; })) << selected();
  EXPECT_EQ(root, listingPath());
  EXPECT_EQ(50, window.GetViewContainerID());
  looksLike("open");

  // Down to the second folder, into it, and back out with the back key.
  ASSERT_EQ(keys({"Down"}), 0);
  EXPECT_TRUE(FramesUntil([&] { return selected() == "Puzzle"; })) << selected();
  ASSERT_EQ(keys({"Return"}), 0);
  EXPECT_TRUE(FramesUntil([&] { return listingPath() == root + "Puzzle/"; })) << listingPath();
  EXPECT_EQ("sokoban.xbe", selected());
  looksLike("puzzle");
  ASSERT_EQ(keys({"BackSpace"}), 0);
  EXPECT_TRUE(FramesUntil([&] { return listingPath() == root; })) << listingPath();
  EXPECT_EQ("Puzzle", selected()) << "the folder left is selected again";
  looksLike("back");

  // The view-as button steps to the next view; the sort-order button turns
  // the order round.
  CInputManager::GetInstance().Mouse().SetEnabled(true);
  ASSERT_EQ(click(2), 0);
  EXPECT_TRUE(FramesUntil([&] { return window.GetViewContainerID() == 51; }))
      << window.GetViewContainerID();
  looksLike("wide");
  ASSERT_EQ(click(4), 0);
  EXPECT_TRUE(FramesUntil([&] {
    const CFileItemList& items = static_cast<CGUIMediaWindow&>(window).CurrentDirectory();
    return items.Size() > 1 && items.Get(0)->GetLabel() == "Puzzle";
  }));
  looksLike("descending");
  ASSERT_EQ(click(3), 0);
  for (int i = 0; i < 5; ++i)
    Frame();
  EXPECT_EQ(51, window.GetViewContainerID()) << "one sort method: the sort stays";

  // Text typed into the filter control narrows the listing as it is typed.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage focus(GuiMsgSetfocus, WindowPrograms, 19);
    window.OnMessage(focus);
  }
  EXPECT_TRUE(FramesUntil([&] { return window.GetFocusedControlID() == 19; }));
  ASSERT_EQ(testsupport::RunTool({"xdotool", "type", "--delay", "60", "puz"}), 0);
  EXPECT_TRUE(FramesUntil([&] {
    return static_cast<CGUIMediaWindow&>(window).CurrentDirectory().GetObjectCount() == 1;
  }));
  EXPECT_EQ("puz", window.GetProperty("filter").asString());
  looksLike("filtered");
  CInputManager::GetInstance().Mouse().SetEnabled(false);
  EXPECT_EQ("", Joined(Complaints(m_log.Text())));
}

// The video library from Home's Videos entry over a library written by the
// video library's own writers: the movie titles listed, their count and the
// folder's name read back, and the frame compared with its reference.
TEST_F(DefaultSkinScreenTest, VideosFromHomeListTheLibrary)
{
  testsupport::CTempFolder profile{"pemtar-videos-profile"};
  fs::create_directories(profile.Path("Database"));
  const std::string masterProfile = CSpecialPaths::GetPath("masterprofile");
  const std::string userProfile = CSpecialPaths::GetPath("profile");
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CSpecialPaths::SetProfilePath(profile.Folder());
  CDatabaseManager::GetInstance().Initialize(false);
  struct CRestore
  {
    ~CRestore()
    {
      CDatabaseManager::GetInstance().Deinitialize();
      CSpecialPaths::SetMasterProfilePath(master);
      CSpecialPaths::SetProfilePath(user);
    }
    std::string master;
    std::string user;
  } restore{masterProfile, userProfile};
  ASSERT_NO_FATAL_FAILURE(AddThreeFilms(profile));

  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowHome; }));
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowVideoLibrary; }));

  CGUIWindow& window = *manager.GetWindow(WindowVideoLibrary);
  const auto listing = [&window]() -> const CFileItemList& {
    return static_cast<CGUIMediaWindow&>(window).CurrentDirectory();
  };
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowVideoLibrary, std::vector<std::string>{"movietitles"});
  }
  EXPECT_TRUE(FramesUntil([&] { return listing().GetPath() == "videodb://movies/titles/"; }))
      << listing().GetPath();
  std::vector<std::string> labels;
  for (int i = 0; i < listing().Size(); ++i)
    if (!listing().Get(i)->IsParentFolder())
      labels.push_back(listing().Get(i)->GetLabel());
  EXPECT_EQ((std::vector<std::string>{"Avalanche", "Bright Lake", "Cold Harbour"}), labels);
  EXPECT_EQ("movies", listing().GetContent());
  const auto text = [&window](int control) {
    const CGUIControl* found = window.GetControl(control);
    return found != nullptr ? found->GetDescription() : std::string("<none>");
  };
  EXPECT_TRUE(FramesUntil([&] {
    return text(12) == "3 " + CLocalizeStrings::GetApplicationStrings().Get(127);
  })) << text(12);
  EXPECT_FALSE(text(15).empty());
  EXPECT_EQ(CLocalizeStrings::GetApplicationStrings().Get(16100), text(10));

  Pixels frame;
  for (int i = 0; i < 12; ++i)
    frame = Frame();
  ASSERT_TRUE(WritePng("skin-videos-titles.png", 1920, 1080, frame));
  const Pixels half = Half(frame, 1920, 1080);
  const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/videos-titles-1920x1080.png";
  Difference d;
  ASSERT_NO_FATAL_FAILURE(CompareWithReference(half, reference, d));
  EXPECT_LE(d.off, static_cast<int>(half.size() / 1000)) << "pixels off";
  // The library's video node files do not ship yet, so the window's own
  // root (library://video/) cannot be listed; nothing else may complain.
  std::vector<std::string> others;
  for (const std::string& line : Complaints(m_log.Text()))
    if (line.find("library://video/") == std::string::npos)
      others.push_back(line);
  EXPECT_EQ("", Joined(others));
}

// Three films queued with "q" in the video library, the video playlist
// opened with its key and the second entry moved up with Ctrl+Up: the
// order read back from the queue and the listing, and the frame
// compared with its reference.
TEST_F(DefaultSkinScreenTest, AVideoQueueIsBuiltAndReordered)
{
  // The program's main registers the playlist folders.
  XFILE::CPlaylistDirectory::Register();
  testsupport::CTempFolder profile{"pemtar-queue-profile"};
  fs::create_directories(profile.Path("Database"));
  const std::string masterProfile = CSpecialPaths::GetPath("masterprofile");
  const std::string userProfile = CSpecialPaths::GetPath("profile");
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CSpecialPaths::SetProfilePath(profile.Folder());
  CDatabaseManager::GetInstance().Initialize(false);
  struct CRestore
  {
    ~CRestore()
    {
      PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
      player.Clear();
      player.Reset();
      player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
      CDatabaseManager::GetInstance().Deinitialize();
      CSpecialPaths::SetMasterProfilePath(master);
      CSpecialPaths::SetProfilePath(user);
    }
    std::string master;
    std::string user;
  } restore{masterProfile, userProfile};
  ASSERT_NO_FATAL_FAILURE(AddThreeFilms(profile));

  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowHome; }));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowVideoLibrary, std::vector<std::string>{"movietitles"});
  }
  CGUIWindow& library = *manager.GetWindow(WindowVideoLibrary);
  const auto listed = [](CGUIWindow& window) -> const CFileItemList& {
    return static_cast<CGUIMediaWindow&>(window).CurrentDirectory();
  };
  ASSERT_TRUE(FramesUntil([&] {
    return listed(library).GetPath() == "videodb://movies/titles/" &&
           library.GetFocusedControlID() == 50;
  }));
  const PLAYLIST::CPlayList& queue = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistVideo);
  const auto titles = [&queue] {
    std::vector<std::string> names;
    for (int i = 0; i < queue.size(); ++i)
      names.push_back(queue[i]->GetVideoInfoTag()->m_strTitle);
    return names;
  };
  // The selection moves on after each item queued.
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "q"}), 0);
    ASSERT_TRUE(FramesUntil([&] { return queue.size() == i + 1; })) << i;
  }
  EXPECT_EQ((std::vector<std::string>{"Avalanche", "Bright Lake", "Cold Harbour"}), titles());

  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "ctrl+l"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowVideoPlaylist; }));
  CGUIWindow& playlist = *manager.GetWindow(WindowVideoPlaylist);
  ASSERT_TRUE(FramesUntil([&] {
    return listed(playlist).Size() == 3 && playlist.GetFocusedControlID() == 50;
  })) << listed(playlist).Size()
      << " entries, focus on " << playlist.GetFocusedControlID();
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "--delay", "60", "Down", "ctrl+Up"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return titles()[0] == "Bright Lake"; })) << titles()[0];
  EXPECT_EQ((std::vector<std::string>{"Bright Lake", "Avalanche", "Cold Harbour"}), titles());
  EXPECT_EQ("Bright Lake", listed(playlist).Get(0)->GetVideoInfoTag()->m_strTitle);

  Pixels frame;
  for (int i = 0; i < 12; ++i)
    frame = Frame();
  ASSERT_TRUE(WritePng("skin-video-playlist.png", 1920, 1080, frame));
  const Pixels half = Half(frame, 1920, 1080);
  const std::string reference = std::string(PEMTAR_TEST_DATA) +
                                "/skin/video-playlist-1920x1080.png";
  Difference d;
  ASSERT_NO_FATAL_FAILURE(CompareWithReference(half, reference, d));
  EXPECT_LE(d.off, static_cast<int>(half.size() / 1000)) << "pixels off";

  // Shuffle, save and the rest are reached from the entries with keys alone:
  // left to the view-as button, up round to the playlist's row below the
  // list, up back to the list; down from the top row reaches the list.
  const auto focusAfter = [this, &playlist](const char* key, int control) {
    EXPECT_EQ(testsupport::RunTool({"xdotool", "key", key}), 0);
    return FramesUntil([&] { return playlist.GetFocusedControlID() == control; });
  };
  EXPECT_TRUE(focusAfter("Left", 2)) << playlist.GetFocusedControlID();
  EXPECT_TRUE(focusAfter("Up", 20)) << playlist.GetFocusedControlID();
  EXPECT_TRUE(focusAfter("Up", 50)) << playlist.GetFocusedControlID();
  EXPECT_TRUE(focusAfter("Left", 2)) << playlist.GetFocusedControlID();
  EXPECT_TRUE(focusAfter("Down", 50)) << playlist.GetFocusedControlID();
}

TEST_F(DefaultSkinScreenTest, PicturesFromHomeThroughASlideshowAndBack)
{
  if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg and exiftool make the pictures";
  testsupport::CTempFolder media{"pemtar-pictures"};
  testsupport::CTempFolder profile{"pemtar-pictures-profile"};
  // Twelve solid pictures; the first is turned by its EXIF orientation and
  // carries a date taken, one is a panorama.
  const char* colours[] = {"red",   "lime",   "blue",   "yellow", "magenta", "cyan",
                           "white", "orange", "purple", "gray",   "navy",    "olive"};
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "%02d-%s.jpg", i, colours[i]);
    names.push_back(name);
    const std::string size = i == 10 ? "4000x1000" : "640x480";
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                       std::string("color=c=") + colours[i] + ":s=" + size,
                                       "-frames:v", "1", "-y", media.Path(name)}))
        << name;
  }
  ASSERT_EQ(0,
            testsupport::RunTool({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6",
                                  "-DateTimeOriginal=2016:10:28 12:34:56", media.Path(names[0])}));
  // A picture no decoder can read, and a folder without pictures: each
  // still shows a picture of its own.
  {
    std::ofstream broken(media.Path("broken.jpg"));
    broken << "not a picture";
  }
  fs::create_directory(media.Path("empty"));

  // The settings as the program loads them; a second's stay, no effects.
  fs::create_directories(profile.Path("Database"));
  CAdvancedSettings::GetInstance().Initialize();
  const CShippedSettingsProfile settings(m_vrin.Root(), profile.Folder());
  ASSERT_TRUE(settings.Loaded());
  CSettings::Get().SetInt(CSettings::SETTING_SLIDESHOW_STAYTIME, 1);
  CSettings::Get().SetBool(CSettings::SETTING_SLIDESHOW_DISPLAYEFFECTS, false);
  CSettings::Get().SetBool(CSettings::SETTING_SLIDESHOW_SHUFFLE, false);
  CSettings::Get().SetBool(CSettings::SETTING_PICTURES_GENERATETHUMBS, true);
  CDatabaseManager::GetInstance().Initialize(false);
  CTextureCache::GetInstance().Initialize();
  CMediaSourceSettings::Get().Clear();
  CMediaSource source;
  source.FromNameAndPaths("Test pictures", {media.Folder()});
  CMediaSourceSettings::Get().AddShare("pictures", source);
  struct CRestore
  {
    ~CRestore()
    {
      {
        CScopedLock lock(CGraphicContext::GetInstance());
        CGUIWindowManager::GetInstance().DeInitialize();
      }
      CTextureCache::GetInstance().Deinitialize();
      CDatabaseManager::GetInstance().Deinitialize();
      CMediaSourceSettings::Get().Clear();
    }
  } restore;

  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));
  const auto keys = [](const std::vector<std::string>& names) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
    command.insert(command.end(), names.begin(), names.end());
    return testsupport::RunTool(command);
  };
  const auto selected = [&manager] {
    CGUIWindow* window = manager.GetWindow(manager.GetActiveWindow());
    const auto item = window != nullptr ? window->GetCurrentListItem(0) : nullptr;
    return item ? item->GetLabel() : std::string();
  };
  Pixels frame;
  const auto shot = [&]() -> const Pixels& {
    frame = Frame();
    return frame;
  };
  const auto at = [this, &frame](int x, int y) {
    return frame[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
  };
  const auto near = [](uint32_t pixel, uint32_t colour) {
    for (int shift : {16, 8, 0})
      if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > 40)
        return false;
    return true;
  };
  const uint32_t red = 0xFF0000, lime = 0x00FF00;

  // Home's Pictures entry, the test source, and its pictures with thumbnails.
  for (int i = 0; i < 4; ++i)
    Frame();
  ASSERT_EQ(keys({"Down", "Down"}), 0);
  ASSERT_TRUE(FramesUntil([this] { return Focused() == 103; })) << Focused();
  ASSERT_EQ(keys({"Return"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowPictures; }));
  ASSERT_TRUE(FramesUntil([&] { return selected() == "Test pictures"; })) << selected();
  ASSERT_EQ(keys({"Return"}), 0);
  auto& pictures = static_cast<CGUIMediaWindow&>(*manager.GetWindow(WindowPictures));
  ASSERT_TRUE(FramesUntil([&] { return pictures.CurrentDirectory().GetFileCount() == 13; }))
      << pictures.CurrentDirectory().GetPath() << " " << pictures.CurrentDirectory().Size() << " "
      << manager.GetActiveWindow() << " " << selected() << "\n"
      << Joined(Complaints(m_log.Text()));
  EXPECT_TRUE(FramesUntil([&] {
    const CFileItemList& items = pictures.CurrentDirectory();
    for (int i = 0; i < items.Size(); ++i)
      if (!items.Get(i)->m_bIsFolder && !items.Get(i)->HasArt("thumb"))
        return false;
    return true;
  })) << "every picture gets its thumbnail";

  // The icon view's cells, six to a row: "..", "empty", the twelve pictures,
  // then "broken.jpg" on the third row. Each picture area holds more than
  // the dark background.
  const auto drawnIn = [&](int index) {
    const int left = 96 + (index % 6) * 288 + 64;
    const int top = 180 + (index / 6) * 278 + 24;
    int bright = 0;
    for (int y = top; y < top + 160; ++y)
      for (int x = left; x < left + 160; ++x)
      {
        const uint32_t pixel = at(x, y);
        if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) > 3 * 0x90)
          ++bright;
      }
    return bright;
  };
  EXPECT_TRUE(FramesUntil([&] {
    shot();
    return drawnIn(1) > 200 && drawnIn(14) > 200;
  })) << "empty folder "
      << (shot(), drawnIn(1)) << ", broken picture " << drawnIn(14);

  // Return on the first picture shows it, turned upright and red.
  // The pictures show as icons: one step right from the parent item.
  for (int i = 0; i < 3 && selected() != names[0]; ++i)
  {
    const std::string before = selected();
    ASSERT_EQ(keys({"Right"}), 0);
    FramesUntil([&] { return selected() != before; });
  }
  ASSERT_EQ(names[0], selected());
  ASSERT_EQ(keys({"Return"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowSlideshow; }));
  ASSERT_TRUE(FramesUntil([&] {
    shot();
    return near(at(960, 540), red);
  })) << std::hex
      << at(960, 540);
  // Turned by 90 degrees the 640 x 480 picture stands upright: black beside it.
  EXPECT_EQ(0u, at(300, 540) & 0xF0F0F0) << std::hex << at(300, 540);

  // "i" shows the details with the date taken; "i" closes them again.
  ASSERT_EQ(keys({"i"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.IsWindowActive(WindowDialogPictureInfo); }));
  auto* info = manager.GetWindow<CGUIDialogPictureInfo>(WindowDialogPictureInfo);
  ASSERT_NE(nullptr, info);
  std::string taken;
  for (int i = 0; i < info->Rows().Size(); ++i)
    if (info->Rows().Get(i)->GetLabel() == CLocalizeStrings::GetApplicationStrings().Get(21820))
      taken = info->Rows().Get(i)->GetLabel2();
  EXPECT_NE(std::string::npos, taken.find("2016")) << taken;
  ASSERT_EQ(keys({"i"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return !manager.IsWindowActive(WindowDialogPictureInfo); }));

  // The zoom keys enlarge the picture over the black beside it.
  ASSERT_EQ(keys({"plus", "plus", "plus"}), 0);
  EXPECT_TRUE(FramesUntil([&] {
    shot();
    return near(at(300, 540), red) && near(at(960, 540), red);
  })) << std::hex
      << at(300, 540);
  ASSERT_EQ(keys({"minus", "minus", "minus"}), 0);
  EXPECT_TRUE(FramesUntil([&] {
    shot();
    return (at(300, 540) & 0xF0F0F0) == 0;
  }));

  // Space starts the show: the next picture after the stay time; Space
  // again holds it for twice that.
  ASSERT_EQ(keys({"space"}), 0);
  EXPECT_TRUE(FramesUntil([&] {
    shot();
    return near(at(960, 540), lime);
  })) << std::hex
      << at(960, 540);
  ASSERT_EQ(keys({"space"}), 0);
  for (int i = 0; i < 10; ++i)
    Frame();
  const uint32_t held = (shot(), at(960, 540));
  for (int i = 0; i < 2 * 60 + 40; ++i)
    Frame();
  EXPECT_TRUE(near(at(960, 540), held)) << std::hex << at(960, 540) << " after " << held;

  // Escape goes back to the listing, on the picture the show ended on.
  auto* slideshow = manager.GetWindow<CGUIWindowSlideShow>(WindowSlideshow);
  ASSERT_NE(nullptr, slideshow);
  const std::string last = slideshow->CurrentSlide()->GetLabel();
  ASSERT_EQ(keys({"Escape"}), 0);
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowPictures; }));
  EXPECT_TRUE(FramesUntil([&] { return selected() == last; })) << selected() << " " << last;
}

TEST_F(DefaultSkinScreenTest, KeysMouseAndPadMoveThroughTheMenu)
{
  // A profile of its own, so that the libraries the menu opens can open
  // their databases (one that cannot says so in a dialog).
  testsupport::CTempFolder profile{"pemtar-menu-profile"};
  fs::create_directories(profile.Path("Database"));
  CAdvancedSettings::GetInstance().Initialize();
  const CShippedSettingsProfile settings(m_vrin.Root(), profile.Folder());
  ASSERT_TRUE(settings.Loaded());
  CDatabaseManager::GetInstance().Initialize(false);
  struct CRestore
  {
    ~CRestore() { CDatabaseManager::GetInstance().Deinitialize(); }
  } restore;

  Open(1280, 720);
  for (int i = 0; i < 3; ++i)
    Frame();
  ASSERT_EQ(101, Focused());

  std::string id;
  ASSERT_NO_FATAL_FAILURE(FindTheWindow(id, true));

  // Keyboard: down twice, up past the top wraps to the last entry.
  struct Step
  {
    std::vector<std::string> keys;
    int focused;
  };
  const Step steps[] = {
      {{"Down", "Down"}, 103}, {{"Up"}, 102}, {{"Up", "Up"}, 110}, {{"Down"}, 101}};
  for (const Step& step : steps)
  {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
    command.insert(command.end(), step.keys.begin(), step.keys.end());
    ASSERT_EQ(testsupport::RunTool(command), 0);
    EXPECT_TRUE(FramesUntil([&] { return Focused() == step.focused; }))
        << step.keys.front() << " gave " << Focused();
  }

  // Select on Videos opens the video library, on Pictures the pictures;
  // Back returns to Home on the entry it left from.
  const struct
  {
    int entry;
    int window;
    const char* move;
  } opens[] = {{101, WindowVideoLibrary, nullptr}, {103, WindowPictures, "Down"}};
  for (const auto& open : opens)
  {
    if (open.move != nullptr)
    {
      ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "--delay", "60", open.move, open.move}), 0);
    }
    ASSERT_TRUE(FramesUntil([&] { return Focused() == open.entry; })) << Focused();
    ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(FramesUntil(
        [&] { return CGUIWindowManager::GetInstance().GetActiveWindow() == open.window; }));
    ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "BackSpace"}), 0);
    EXPECT_TRUE(FramesUntil(
        [] { return CGUIWindowManager::GetInstance().GetActiveWindow() == WindowHome; }));
    EXPECT_TRUE(FramesUntil([&] { return Focused() == open.entry; })) << Focused();
  }

  // Music opens the music library; Back returns to its entry. The library
  // node files are not installed here, so what the windows said of their
  // missing roots is dropped.
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "Up"}), 0);
  EXPECT_TRUE(FramesUntil([&] { return Focused() == 102; })) << Focused();
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "Return"}), 0);
  EXPECT_TRUE(FramesUntil(
      [] { return CGUIWindowManager::GetInstance().GetActiveWindow() == WindowMusicLibrary; }));
  ASSERT_EQ(testsupport::RunTool({"xdotool", "key", "BackSpace"}), 0);
  EXPECT_TRUE(
      FramesUntil([] { return CGUIWindowManager::GetInstance().GetActiveWindow() == WindowHome; }));
  EXPECT_TRUE(FramesUntil([&] { return Focused() == 102; })) << Focused();
  m_log.TakeText();

  // Mouse: pointing at an entry focuses it.
  CInputManager::GetInstance().Mouse().SetEnabled(true);
  const CRect target = ScreenRect(106);
  ASSERT_EQ(testsupport::RunTool({"xdotool", "mousemove", "--window", id,
                                  std::to_string(int(target.x1 + 40)),
                                  std::to_string(int((target.y1 + target.y2) / 2))}),
            0);
  EXPECT_TRUE(FramesUntil([&] { return Focused() == 106; })) << Focused();
  // Empty space beside the menu leaves the focus where it was, so the next
  // key still has something to move from.
  ASSERT_EQ(testsupport::RunTool({"xdotool", "mousemove", "--window", id, "1000", "400"}), 0);
  for (int i = 0; i < 5; ++i)
    Frame();
  EXPECT_EQ(106, Focused());

  // Game controller: the d-pad's down (button 13) and the left stick up.
  CInputManager::GetInstance().SetJoystickEnabled(true);
  const int pad = compatjoystick::AttachVirtual("Pemtar Test Pad", 6, 15, 0);
  ASSERT_GE(pad, 0);
  EXPECT_TRUE(
      FramesUntil([] { return CInputManager::GetInstance().Joystick().ControllerCount() > 0; }));
  compatjoystick::SetVirtualButton(pad, 12, true);
  Frame();
  compatjoystick::SetVirtualButton(pad, 12, false);
  EXPECT_TRUE(FramesUntil([&] { return Focused() == 107; })) << Focused();
  compatjoystick::SetVirtualAxis(pad, 1, -32767);
  Frame();
  compatjoystick::SetVirtualAxis(pad, 1, 0);
  EXPECT_TRUE(FramesUntil([&] { return Focused() == 106; })) << Focused();
  compatjoystick::DetachVirtual(pad);

  // The skin settings window opens from its file as well.
  CGUIWindowManager::GetInstance().ActivateWindow(10035);
  EXPECT_TRUE(
      FramesUntil([] { return CGUIWindowManager::GetInstance().GetActiveWindow() == 10035; }));
  EXPECT_TRUE(CGUIWindowManager::GetInstance().GetWindow(10035)->HasID(10035));
  EXPECT_EQ(201, CGUIWindowManager::GetInstance().GetWindow(10035)->GetFocusedControlID());
  std::vector<std::string> others;
  for (const std::string& line : Complaints(m_log.Text()))
    if (line.find("Unable to locate window") == std::string::npos)
      others.push_back(line);
  EXPECT_EQ("", Joined(others));
}

// ---- The dialogs on the real screen ----

// Frames of the dialogs' own loops (a modal dialog, a busy wait) run as the
// application's do: the messenger's queues, the toast pass, input, windows.
class DefaultSkinDialogsTest : public DefaultSkinScreenTest, public IWindowManagerCallback
{
protected:
  void Process() override {}
  void FrameMove(bool, bool) override
  {
    m_now = std::max(m_now, CFrameClock::GetFrameTime()) + 40;
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_now);
    m_time = m_now - 40;
    MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      GetServices<ApplicationServices>()->processToasts();
    }
    m_last = Frame();
    if (m_onFrame)
      m_onFrame();
  }
  void Render() override {}

  void OpenScreen()
  {
    Open(1280, 720);
    CGUIWindowManager::GetInstance().SetCallback(this);
    for (int i = 0; i < 3; ++i)
      FrameMove(true, true);
    ASSERT_NO_FATAL_FAILURE(FindTheWindow(m_window, true));
  }

  // A film playing full screen at 0:42 of 2:00, with the information
  // dialog the application adds for a skin that has its file.
  void PlayAFilmFullScreen(testsupport::CScopedServices<PlayerOsdServices>& player)
  {
    player.Update([](PlayerOsdServices& table) {
      table.hasPlayer = [] { return true; };
      table.isPlaying = [] { return true; };
      table.getTime = [] { return 42.0; };
      table.getTotalTime = [] { return 120.0; };
    });
    OpenScreen();
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogFullScreenInfo());
    manager.ActivateWindow(WindowFullScreenVideo);
  }

  void TearDown() override
  {
    m_onFrame = nullptr;
    CGUIWindowManager::GetInstance().SetCallback(nullptr);
    DefaultSkinScreenTest::TearDown();
  }

  // Pixels lighter than the panel inside a control's drawn rectangle.
  int Lit(int window, int control)
  {
    const CRect rect =
        CGUIWindowManager::GetInstance().GetWindow(window)->GetControl(control)->GetRenderRegion();
    int lit = 0;
    for (int y = std::max(0, int(rect.y1)); y < std::min(m_height, int(rect.y2)); ++y)
      for (int x = std::max(0, int(rect.x1)); x < std::min(m_width, int(rect.x2)); ++x)
        lit += ((m_last[static_cast<size_t>(y) * m_width + x] >> 8) & 0xFF) > 140;
    return lit;
  }

  void Keys(const std::vector<std::string>& keys)
  {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "80"};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_EQ(testsupport::RunTool(command), 0);
  }

  // What the user does, in order: once a step's dialog has been drawn for a
  // few frames, look at it and press keys. Runs on the GUI thread, inside the
  // dialogs' own frame loops.
  struct Step
  {
    int dialog;
    std::function<void()> act;
  };
  void OpenSettingsFromHome()
  {
    // Home's menu wraps: up from the first entry twice is "Settings".
    Keys({"Up", "Up"});
    ASSERT_TRUE(FramesUntil([&] { return Focused() == 109; }));
    Keys({"Return"});
    ASSERT_TRUE(FramesUntil(
        [&] { return CGUIWindowManager::GetInstance().GetActiveWindow() == WindowSettings; }));
  }

  void TakeStepsAsTheDialogsShow()
  {
    m_onFrame = [this] {
      if (m_next >= m_steps.size())
        return;
      m_drawn = CGUIWindowManager::GetInstance().IsWindowActive(m_steps[m_next].dialog)
                    ? m_drawn + 1
                    : 0;
      if (m_drawn < 8)
        return;
      m_drawn = 0;
      m_steps[m_next++].act();
    };
  }
  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  int m_drawn = 0;

  template<class T>
  T Await(std::future<T>& answer)
  {
    EXPECT_TRUE(testsupport::Eventually([&] {
      FrameMove(true, true);
      return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    return answer.get();
  }

  std::string m_window;
  Pixels m_last;
  unsigned int m_now = 0;
  std::function<void()> m_onFrame;
};

TEST_F(DefaultSkinDialogsTest, RealKeysAnswerTheDialogsAWorkerOpens)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();

  TakeStepsAsTheDialogsShow();
  const auto heading = [&](int dialog) {
    return manager.GetWindow(dialog)->GetControl(1)->GetDescription();
  };

  m_steps.push_back(
      {WindowDialogOk, [&] {
         ASSERT_TRUE(WritePng("dialog-ok.png", m_width, m_height, m_last));
         EXPECT_EQ("Heading of the message", heading(WindowDialogOk));
         EXPECT_GT(Lit(WindowDialogOk, 1), 100) << "the heading is drawn";
         EXPECT_GT(Lit(WindowDialogOk, 9), 100) << "the text is drawn";
         EXPECT_EQ("OK", manager.GetWindow(WindowDialogOk)->GetControl(10)->GetDescription());
         Keys({"Return"});
       }});
  for (const auto& keys : {std::vector<std::string>{"Right", "Return"},
                           std::vector<std::string>{"Return"}, std::vector<std::string>{"Escape"}})
    m_steps.push_back({WindowDialogYesNo, [&, keys] {
                         EXPECT_EQ("A question", heading(WindowDialogYesNo));
                         EXPECT_GT(Lit(WindowDialogYesNo, 9), 100);
                         Keys(keys);
                       }});
  m_steps.push_back({WindowDialogSelect, [&] {
                       ASSERT_TRUE(WritePng("dialog-select.png", m_width, m_height, m_last));
                       EXPECT_EQ(
                           "3 items",
                           manager.GetWindow(WindowDialogSelect)->GetControl(2)->GetDescription());
                       Keys({"Down", "Down", "Return"});
                     }});
  m_steps.push_back({WindowDialogProgress, [&] {
                       ASSERT_TRUE(WritePng("dialog-progress.png", m_width, m_height, m_last));
                       EXPECT_EQ("Copying", heading(WindowDialogProgress));
                       EXPECT_GT(Lit(WindowDialogProgress, 2), 100) << "the first line is drawn";
                       Keys({"Return"});
                     }});
  m_steps.push_back({WindowDialogInfo,
                     [&] { EXPECT_GT(Lit(WindowDialogInfo, 401), 50) << "the caption is drawn"; }});

  struct Answers
  {
    bool ok = false;
    std::vector<int> questions;
    int choice = -2;
    bool cancelled = false;
  };
  auto worker = std::async(std::launch::async, [] {
    Answers answers;
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    CGUIDialogOK::ShowAndGetInput("Heading of the message", "The first line\nand the second");
    answers.ok = windows.GetWindow<CGUIDialogOK>(WindowDialogOk)->IsConfirmed();
    for (int i = 0; i < 3; ++i)
    {
      bool cancelled = false;
      const bool yes = CGUIDialogYesNo::ShowAndGetInput("A question", "Keep it?", "", "",
                                                        cancelled);
      answers.questions.push_back(cancelled ? -1 : (yes ? 1 : 0));
    }
    auto* select = windows.GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    select->Reset();
    select->SetHeading("Choose one");
    for (const char* entry : {"First", "Second", "Third"})
      select->Add(entry);
    select->Open();
    answers.choice = select->IsConfirmed() ? select->GetSelectedIndex() : -1;

    auto* progress = windows.GetWindow<CGUIDialogProgress>(WindowDialogProgress);
    progress->SetHeading("Copying");
    progress->SetLine(0, "Working through the files");
    progress->ShowProgressBar(true);
    progress->Open();
    for (int step = 0; !progress->IsCanceled() && step < 20000; ++step)
    {
      progress->SetPercentage(step % 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    answers.cancelled = progress->IsCanceled();
    progress->Close();

    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, "Toast", "It goes by itself",
                                          1500, false, 1000);
    return answers;
  });
  const Answers answers = Await(worker);
  EXPECT_TRUE(answers.ok);
  EXPECT_EQ((std::vector<int>{1, 0, -1}), answers.questions);
  EXPECT_EQ(2, answers.choice);
  EXPECT_TRUE(answers.cancelled);

  // The toast shows, then leaves on its own.
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return m_next == m_steps.size();
  }));
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return !manager.IsWindowActive(WindowDialogInfo);
  }));
  // The monitor look-up depends on what earlier suites left of the X
  // server, not on the dialogs.
  std::vector<std::string> complaints;
  for (const std::string& line : Complaints(m_log.Text()))
    if (line.find("GetMonitor") == std::string::npos)
      complaints.push_back(line);
  EXPECT_EQ("", Joined(complaints));
}

// "Play using..." offers the configured players in the context menu, the
// default one marked; the launcher chosen there hands the item over and
// waits behind the OK dialog until the user dismisses it.
TEST_F(DefaultSkinDialogsTest, PlayUsingOffersThePlayersAndALauncherWaitsForOK)
{
  testsupport::CTempFolder folder{"pemtar-launcher"};
  folder.Write("players.xml", "<playercorefactory><players>"
                              "<player name=\"Launcher\" type=\"externalplayer\">"
                              "<filename>/bin/true</filename><islauncher>true</islauncher>"
                              "</player></players></playercorefactory>");
  CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
  ASSERT_TRUE(factory.LoadConfiguration(folder.Path("players.xml"), true));
  const int launcher = factory.GetPlayerCore("Launcher");
  ASSERT_GT(launcher, 0);
  const PlayerIds players = {factory.GetPlayerCore("DVDPlayer"), launcher};

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  const auto focused = [&](int dialog) {
    const CGUIControl* control = manager.GetWindow(dialog)->GetFocusedControl();
    return control != nullptr ? control->GetDescription() : std::string();
  };
  m_steps.push_back(
      {WindowDialogContextMenu, [&] {
         EXPECT_EQ("DVDPlayer (Default)", focused(WindowDialogContextMenu));
         Keys({"Down"});
         EXPECT_TRUE(FramesUntil([&] { return focused(WindowDialogContextMenu) == "Launcher"; }));
         Keys({"Return"});
       }});
  EXPECT_EQ(launcher, factory.SelectPlayerDialog(players));

  class CEnd : public IPlayerCallback
  {
  public:
    void OnPlayBackEnded() override { ended = true; }
    std::atomic<bool> ended{false};
  } callback;
  const std::shared_ptr<IPlayer> player = factory.CreatePlayer(launcher, callback);
  ASSERT_NE(nullptr, player);
  bool dismissed = false;
  m_steps.push_back({WindowDialogOk, [&] {
                       const CGUIWindow* dialog = manager.GetWindow(WindowDialogOk);
                       EXPECT_EQ("External player", dialog->GetControl(1)->GetDescription());
                       EXPECT_FALSE(callback.ended) << "the launcher waits for the user";
                       dismissed = true;
                       Keys({"Return"});
                     }});
  ASSERT_TRUE(player->OpenFile(CFileItem("/media/film.avi", false), {}));
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return callback.ended.load();
  }));
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(manager.IsWindowActive(WindowDialogOk));
  ASSERT_TRUE(
      factory.LoadConfiguration(std::string(PEMTAR_DATA_DIR) + "/playercorefactory.xml", true));
}

// The shipped settings with their list of keyboard layouts, and the shipped
// layouts, for the life of the object.
class CShippedLayouts
{
public:
  explicit CShippedLayouts(const fs::path& root)
  {
    std::error_code error;
    for (const char* folder : {"settings", "keyboardlayouts"})
      fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / folder, root / "system" / folder,
                                   error);
    CSettings::SetComponents({});
    m_loaded = CSettings::Get().Initialize() && CKeyboardLayoutManager::GetInstance().Load();
  }
  ~CShippedLayouts()
  {
    CKeyboardLayoutManager::GetInstance().Unload();
    CSettings::Get().Uninitialize();
  }
  CShippedLayouts(const CShippedLayouts&) = delete;
  CShippedLayouts& operator=(const CShippedLayouts&) = delete;

  bool Loaded() const { return m_loaded; }

private:
  bool m_loaded = false;
};

TEST_F(DefaultSkinDialogsTest, RealKeysTypeIntoTheKeyboardAndTheNumericDialog)
{
  const CShippedLayouts layouts(m_vrin.Root());
  ASSERT_TRUE(layouts.Loaded());

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();

  // Focus starts on the key "1"; the keyboard's own keys type wherever the
  // focus is, and Return confirms what they typed.
  m_steps.push_back({WindowDialogKeyboard, [&] {
                       ASSERT_TRUE(WritePng("dialog-keyboard.png", m_width, m_height, m_last));
                       CGUIWindow* keyboard = manager.GetWindow(WindowDialogKeyboard);
                       EXPECT_EQ("English QWERTY", keyboard->GetControl(309)->GetDescription());
                       EXPECT_GT(Lit(WindowDialogKeyboard, 309), 100) << "the layout name is drawn";
                       Keys({"shift+h", "e", "Down", "l", "l", "o", "space", "1", "Return"});
                     }});
  m_steps.push_back({WindowDialogNumeric, [&] {
                       ASSERT_TRUE(WritePng("dialog-numeric.png", m_width, m_height, m_last));
                       Keys({"0", "8", "3", "0"});
                       // Focus starts on the digit 1; done is below the keypad.
                       Keys({"Up", "Right", "Return"});
                     }});

  struct Answers
  {
    bool typed = false;
    std::string text;
    bool timed = false;
    SystemTime time;
  };
  auto worker = std::async(std::launch::async, [] {
    Answers answers;
    answers.typed = CKeyboardDialogs::ShowAndGetInput(answers.text, CVariant("Your name"), false,
                                                      false);
    answers.time.wHour = 23;
    answers.time.wMinute = 59;
    answers.timed = CGUIDialogNumeric::ShowAndGetTime(answers.time, "Alarm");
    return answers;
  });
  const Answers answers = Await(worker);
  EXPECT_TRUE(answers.typed);
  EXPECT_EQ("Hello 1", answers.text);
  EXPECT_TRUE(answers.timed);
  EXPECT_EQ(8, answers.time.wHour);
  EXPECT_EQ(30, answers.time.wMinute);
  EXPECT_EQ(m_steps.size(), m_next);
}

// The keys typed into a password leave no trace of themselves in the log;
// typed into a plain entry, they are logged as they come.
TEST_F(DefaultSkinDialogsTest, KeysTypedIntoAPasswordStayOutOfTheLog)
{
  const CShippedLayouts layouts(m_vrin.Root());
  ASSERT_TRUE(layouts.Loaded());

  OpenScreen();
  TakeStepsAsTheDialogsShow();
  // From the key "1" where the focus starts, done is four rows down.
  const std::vector<std::string> done = {"Down", "Down", "Down", "Down", "Return"};
  const auto typing = [&](std::vector<std::string> keys) {
    keys.insert(keys.end(), done.begin(), done.end());
    return [this, keys] { Keys(keys); };
  };
  m_steps.push_back({WindowDialogKeyboard, typing({"q", "z", "j"})});
  m_steps.push_back({WindowDialogKeyboard, typing({"w", "k", "v"})});

  auto worker = std::async(std::launch::async, [] {
    std::string password;
    std::string name;
    const bool hidden = CKeyboardDialogs::ShowAndGetInput(password, CVariant("Password"), false,
                                                          true);
    const bool plain = CKeyboardDialogs::ShowAndGetInput(name, CVariant("Name"), false, false);
    return std::make_tuple(hidden, password, plain, name);
  });
  const auto [hidden, password, plain, name] = Await(worker);
  EXPECT_TRUE(hidden);
  EXPECT_EQ("qzj", password);
  EXPECT_TRUE(plain);
  EXPECT_EQ("wkv", name);
  EXPECT_EQ(m_steps.size(), m_next);

  const std::string log = m_log.Text();
  for (const char* trace : {"unicode: 0x0071", "unicode: 0x007a", "unicode: 0x006a", "OnKey: q (",
                            "OnKey: z (", "OnKey: j ("})
    EXPECT_EQ(std::string::npos, log.find(trace)) << trace;
  EXPECT_NE(std::string::npos, log.find("Keyboard: a key of a hidden entry"));
  for (const char* trace : {"unicode: 0x0077", "OnKey: w ("})
    EXPECT_NE(std::string::npos, log.find(trace)) << trace;
}

// A letter that comes as text alone, with no key of the layout's positions
// (a letter composed with a dead key, what an input method commits, a key of
// its own on a national keyboard), is typed like any other.
TEST_F(DefaultSkinDialogsTest, LettersThatComeWithoutAKnownKeyAreTyped)
{
  const CShippedLayouts layouts(m_vrin.Root());
  ASSERT_TRUE(layouts.Loaded());
  // A key code that the server leaves empty now types accented letters.
  ASSERT_EQ(0, testsupport::RunTool({"xmodmap", "-e", "keycode 93 = eacute Eacute"}));
  ASSERT_EQ(0, testsupport::RunTool({"xmodmap", "-e", "keycode 97 = udiaeresis Udiaeresis"}));

  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogKeyboard, [&] {
                       Keys({"c", "eacute", "udiaeresis", "shift+eacute", "x", "BackSpace", "Down",
                             "Down", "Down", "Down", "Return"});
                     }});
  auto worker = std::async(std::launch::async, [] {
    std::string text = "Caf";
    const bool typed = CKeyboardDialogs::ShowAndGetInput(text, CVariant("Name"), false, false);
    return std::make_pair(typed, text);
  });
  const auto [typed, text] = Await(worker);
  testsupport::RunTool({"xmodmap", "-e", "keycode 93 =", "-e", "keycode 97 ="});
  EXPECT_TRUE(typed);
  EXPECT_EQ("Cafc\xc3\xa9\xc3\xbc\xc3\x89", text);
  EXPECT_EQ(m_steps.size(), m_next);
}

// A controller types as a remote does: it moves the focus and presses the
// focused key with its "A"; the keyboard's Return then confirms the text.
TEST_F(DefaultSkinDialogsTest, AControllersAPressesTheFocusedKeyAndReturnConfirms)
{
  const CShippedLayouts layouts(m_vrin.Root());
  ASSERT_TRUE(layouts.Loaded());
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CInputManager::GetInstance().SetJoystickEnabled(true);
  const int pad = compatjoystick::AttachVirtual("Pemtar Test Pad", 6, 15, 0);
  ASSERT_GE(pad, 0);
  ASSERT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return CInputManager::GetInstance().Joystick().ControllerCount() > 0;
  }));

  // "A" (button 1 of the key map) on the key "1" where the focus starts,
  // right on the d-pad (button 15) to "2", "A" again; one press or release
  // a frame.
  const std::vector<int> buttons = {0, 14, 0};
  std::size_t next = 0;
  bool down = false;
  bool confirmed = false;
  int drawn = 0;
  m_onFrame = [&] {
    drawn = manager.IsWindowActive(WindowDialogKeyboard) ? drawn + 1 : 0;
    if (drawn < 8 || confirmed)
      return;
    if (next < buttons.size())
    {
      down = !down;
      compatjoystick::SetVirtualButton(pad, buttons[next], down);
      if (!down)
        ++next;
      return;
    }
    confirmed = true;
    Keys({"Return"});
  };

  auto worker = std::async(std::launch::async, [] {
    std::string text;
    const bool typed = CKeyboardDialogs::ShowAndGetInput(text, CVariant("Name"), false, false);
    return std::make_pair(typed, text);
  });
  const auto [typed, text] = Await(worker);
  m_onFrame = nullptr;
  compatjoystick::DetachVirtual(pad);
  CInputManager::GetInstance().SetJoystickEnabled(false);
  EXPECT_TRUE(typed);
  EXPECT_EQ("12", text);
}

// The numeric dialog shows the whole value while one block of it is edited:
// the blocks beside the first one are drawn too.
TEST_F(DefaultSkinDialogsTest, TheNumericDialogShowsTheBlocksNotBeingEdited)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  // Lit pixels of the value's right half, where the first block is not.
  std::vector<int> litBeside;
  const auto look = [&] {
    const CRect rect = manager.GetWindow(WindowDialogNumeric)->GetControl(4)->GetRenderRegion();
    int lit = 0;
    for (int y = std::max(0, int(rect.y1)); y < std::min(m_height, int(rect.y2)); ++y)
      for (int x = std::max(0, int((rect.x1 + rect.x2) / 2)); x < std::min(m_width, int(rect.x2));
           ++x)
        lit += ((m_last[static_cast<size_t>(y) * m_width + x] >> 8) & 0xFF) > 140;
    litBeside.push_back(lit);
    Keys({"Escape"});
  };
  for (int i = 0; i < 3; ++i)
    m_steps.push_back({WindowDialogNumeric, look});

  auto worker = std::async(std::launch::async, [] {
    std::string address = "10.0.0.7";
    SystemTime time;
    time.wHour = 23;
    time.wMinute = 58;
    SystemTime date;
    date.wDay = 24;
    date.wMonth = 12;
    date.wYear = 2026;
    return !CGUIDialogNumeric::ShowAndGetIPAddress(address, "Address") &&
           !CGUIDialogNumeric::ShowAndGetTime(time, "Alarm") &&
           !CGUIDialogNumeric::ShowAndGetDate(date, "Day");
  });
  EXPECT_TRUE(Await(worker)) << "each one is cancelled";
  ASSERT_EQ(3u, litBeside.size());
  for (std::size_t i = 0; i < litBeside.size(); ++i)
    EXPECT_GT(litBeside[i], 100) << "value " << i;
}

// The keypad's Enter confirms what was typed, in the numeric dialog and in
// the on-screen keyboard, instead of pressing the key under the focus.
TEST_F(DefaultSkinDialogsTest, TheKeypadEnterConfirmsTheTypedValue)
{
  const CShippedLayouts layouts(m_vrin.Root());
  ASSERT_TRUE(layouts.Loaded());
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogNumeric, [&] { Keys({"4", "2", "KP_Enter"}); }});
  m_steps.push_back({WindowDialogKeyboard, [&] { Keys({"o", "k", "KP_Enter"}); }});

  // Both close by themselves in the end, so a key that does not confirm
  // fails the test rather than holding it.
  auto worker = std::async(std::launch::async, [] {
    std::string number;
    std::string text;
    const bool numbered = CGUIDialogNumeric::ShowAndGetNumber(number, "Number", 6000);
    const bool typed = CKeyboardDialogs::ShowAndGetInput(text, CVariant("Name"), false, false,
                                                         6000);
    return std::make_tuple(numbered, number, typed, text);
  });
  const auto [numbered, number, typed, text] = Await(worker);
  EXPECT_TRUE(numbered);
  EXPECT_EQ("42", number);
  EXPECT_TRUE(typed);
  EXPECT_EQ("ok", text);
  EXPECT_EQ(m_steps.size(), m_next);
}

// A share's login prompt has one unnamed category: it opens on the user
// name's row, with no empty category button beside the rows.
TEST_F(DefaultSkinDialogsTest, TheLoginPromptOpensOnTheUserName)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  int focused = 0;
  bool categoriesShown = true;
  m_steps.push_back({WindowDialogLockSettings, [&] {
                       CGUIWindow* prompt = manager.GetWindow(WindowDialogLockSettings);
                       focused = prompt->GetFocusedControlID();
                       const CGUIControl* categories = prompt->GetControl(3);
                       categoriesShown = categories != nullptr && categories->IsVisible();
                       Keys({"Escape"});
                     }});

  auto worker = std::async(std::launch::async, [] {
    CURL share("smb://127.0.0.1/private/");
    return CPasswordManager::GetInstance().PromptToAuthenticateURL(share);
  });
  EXPECT_FALSE(Await(worker)) << "cancelled";
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_EQ(-80, focused) << "the first row, the user name";
  EXPECT_FALSE(categoriesShown);
}

TEST_F(DefaultSkinDialogsTest, AVirtualGamePadEntersALockCode)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CInputManager::GetInstance().SetJoystickEnabled(true);
  const int pad = compatjoystick::AttachVirtual("Pemtar Test Pad", 6, 15, 0);
  ASSERT_GE(pad, 0);
  ASSERT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return CInputManager::GetInstance().Joystick().ControllerCount() > 0;
  }));

  // Up, up, down, down, left, right on the d-pad (buttons 12-15 of the key
  // map), then "a" (button 1, select) checks; one press or release a frame.
  const std::vector<int> buttons = {11, 11, 12, 12, 13, 14, 0};
  std::size_t next = 0;
  bool down = false;
  int drawn = 0;
  std::string masks;
  m_onFrame = [&] {
    drawn = manager.IsWindowActive(WindowDialogGamepad) ? drawn + 1 : 0;
    if (drawn < 8 || next >= buttons.size())
      return;
    down = !down;
    compatjoystick::SetVirtualButton(pad, buttons[next], down);
    if (down)
      return;
    if (++next == buttons.size() - 1)
      masks = manager.GetWindow(WindowDialogGamepad)->GetControl(9)->GetDescription();
  };

  auto worker = std::async(std::launch::async, [] {
    std::string stored = CPasswordHash::Create("UUDDLR");
    return CGUIDialogGamepad::ShowAndVerifyPassword(stored, "Master lock");
  });
  EXPECT_EQ(0, Await(worker));
  m_onFrame = nullptr;
  compatjoystick::DetachVirtual(pad);
  CInputManager::GetInstance().SetJoystickEnabled(false);
  EXPECT_NE(std::string::npos, masks.find("******")) << masks;
}

// A settings dialog of two switches, as the program's dialogs build theirs.
class CSwitchesDialog : public CGUIDialogSettingsManualBase
{
public:
  static constexpr int Id = 13900;
  CSwitchesDialog() : CGUIDialogSettingsManualBase(Id, "DialogSettings.xml") {}

  bool Second() { return static_cast<CSettingBool*>(FindSetting("switch.second"))->GetValue(); }

protected:
  void Save() override {}
  void InitializeSettings() override
  {
    CGUIDialogSettingsManualBase::InitializeSettings();
    CSettingGroup* group = AddGroup(AddCategory("switches"));
    AddToggle(group, "switch.first", 10046, false);
    AddToggle(group, "switch.second", 10047, false);
  }
};

TEST_F(DefaultSkinDialogsTest, RealKeysToggleASettingsRow)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* dialog = new CSwitchesDialog();
  manager.Add(dialog);
  TakeStepsAsTheDialogsShow();

  int off = 0;
  m_steps.push_back({CSwitchesDialog::Id, [&] {
                       ASSERT_TRUE(WritePng("settings-dialog.png", m_width, m_height, m_last));
                       EXPECT_NE(nullptr, dialog->GetControl(-80));
                       EXPECT_EQ(-100, dialog->GetFocusedControlID());
                       Keys({"Right", "Down"});
                     }});
  m_steps.push_back({CSwitchesDialog::Id, [&] {
                       EXPECT_EQ(-79, dialog->GetFocusedControlID());
                       off = Lit(CSwitchesDialog::Id, -79);
                       Keys({"Return"});
                     }});
  m_steps.push_back(
      {CSwitchesDialog::Id, [&] {
         ASSERT_TRUE(WritePng("settings-dialog-toggled.png", m_width, m_height, m_last));
         EXPECT_GT(Lit(CSwitchesDialog::Id, -79), off + 100) << "the switch is drawn on";
         Keys({"Escape"});
       }});
  auto worker = std::async(std::launch::async, [dialog] { dialog->Open(); });
  Await(worker);
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_TRUE(dialog->Second());
}

TEST_F(DefaultSkinDialogsTest, RealKeysMoveTheCalibrationCorner)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  const int before = CDisplaySettings::Get().GetResolutionInfo(ResDesktop).overscan.left;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowScreenCalibration);
  }
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowScreenCalibration; }));
  for (int i = 0; i < 8; ++i)
    FrameMove(true, true);
  ASSERT_TRUE(WritePng("screen-calibration.png", m_width, m_height, m_last));
  EXPECT_EQ(8, manager.GetWindow(WindowScreenCalibration)->GetFocusedControlID());
  // One key at a time, so that the mover takes single steps.
  for (int i = 0; i < 3; ++i)
  {
    Keys({"Right"});
    for (int frame = 0; frame < 8; ++frame)
      FrameMove(true, true);
  }
  EXPECT_NE(std::string::npos, manager.GetWindow(WindowScreenCalibration)
                                   ->GetControl(2)
                                   ->GetDescription()
                                   .find("(" + std::to_string(before + 3) + ","))
      << manager.GetWindow(WindowScreenCalibration)->GetControl(2)->GetDescription();
  Keys({"Escape"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() != WindowScreenCalibration; }));

  // What the settings file would take.
  TiXmlElement root("settings");
  ASSERT_TRUE(CDisplaySettings::Get().Save(&root));
  int saved = -1;
  for (const TiXmlElement* resolution =
           root.FirstChildElement("resolutions")->FirstChildElement("resolution");
       resolution != nullptr; resolution = resolution->NextSiblingElement("resolution"))
    if (const TiXmlElement* overscan = resolution->FirstChildElement("overscan"))
      saved = std::atoi(overscan->FirstChildElement("left")->GetText());
  EXPECT_EQ(before + 3, saved) << "the overscan grows by the steps pressed";
}

TEST_F(DefaultSkinDialogsTest, RealKeysSetWhatASourceHolds)
{
  // Two scrapers installed where the program looks for add-ons.
  for (const auto& [id, point] :
       {std::pair{"metadata.films.test", "vrin.metadata.scraper.movies"},
        std::pair{"metadata.shows.test", "vrin.metadata.scraper.tvshows"}})
    m_vrin.Write(std::string("addons/") + id + "/addon.xml",
                 std::string("<addon id=\"") + id + "\" name=\"" + id +
                     "\" version=\"1.0.0\"><extension point=\"" + point +
                     "\" library=\"scraper.xml\"/>" + testsupport::MetadataExtension() +
                     "</addon>");
  ADDON::SetAddonLookup(std::make_shared<ADDON::CAddonManagerLookup>(
      std::vector<std::string>{(m_vrin.Root() / "addons").string()}));
  OpenScreen();
  auto* dialog = dynamic_cast<CGUIDialogContentSettings*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogContentSettings));
  ASSERT_NE(dialog, nullptr);
  TakeStepsAsTheDialogsShow();

  const auto spinner = [dialog] {
    const auto* control = dynamic_cast<const CGUISpinControl*>(dialog->GetControl(20));
    return control != nullptr ? control->GetValue() : -1;
  };
  m_steps.push_back({WindowDialogContentSettings, [&] {
                       ASSERT_TRUE(WritePng("content-dialog.png", m_width, m_height, m_last));
                       EXPECT_EQ(20, dialog->GetFocusedControlID());
                       EXPECT_EQ(0, spinner());
                       EXPECT_EQ("Content (Movies)", dialog->GetControl(20)->GetDescription())
                           << "the spinner says what it chooses";
                       // Return steps forward whichever arrow was last chosen.
                       Keys({"Return"});
                     }});
  m_steps.push_back({WindowDialogContentSettings, [&] {
                       EXPECT_EQ(1, spinner()) << "the kind is TV shows";
                       Keys({"Down", "Return"});
                     }});
  m_steps.push_back({WindowDialogContentSettings, [&] {
                       ASSERT_TRUE(
                           WritePng("content-dialog-tvshows.png", m_width, m_height, m_last));
                       EXPECT_EQ(28, dialog->GetFocusedControlID()) << "OK, past the settings";
                       Keys({"Return"});
                     }});
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.films.test");
  ASSERT_NE(scraper, nullptr);
  ScanSettings settings;
  settings.parentName = true;
  settings.recurse = 2;
  auto worker = std::async(std::launch::async,
                           [&] { return CGUIDialogContentSettings::Show(scraper, settings, 5); });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
  ASSERT_NE(scraper, nullptr);
  const std::string record = TextUtils::Format(
      "%s %s usefoldernames=%d folderisitem=%d depth=%d noupdate=%d exclude=%d",
      ADDON::TranslateContent(scraper->Content()).c_str(), scraper->ID().c_str(),
      settings.parentName, settings.parentNameRoot, settings.recurse, settings.noUpdate,
      settings.exclude);
  std::cout << "content record: " << record << std::endl;
  EXPECT_EQ(record, "tvshows metadata.shows.test usefoldernames=0 folderisitem=0 depth=0 "
                    "noupdate=0 exclude=0");
  ADDON::SetAddonLookup(nullptr);
}

TEST_F(DefaultSkinDialogsTest, RealKeysActivateADSPMode)
{
  testsupport::CTempFolder userData{"pemtar-adspdata"};
  fs::create_directories(userData / "master/Database");
  CSpecialPaths::SetMasterProfilePath(userData.Path("master") + "/");
  CSpecialPaths::SetProfilePath(userData.Path("master") + "/");
  CDatabaseManager::GetInstance().Initialize(false);
  // Two master modes of one DSP add-on, both switched off.
  class CRecord : public ActiveAE::IAudioDSPAddonRecord
  {
  public:
    std::string ID() const override { return "adsp.keys"; }
    std::string Name() const override { return "Keys"; }
    std::string Author() const override { return "Test"; }
    std::string Path() const override { return ""; }
    std::string Profile() const override { return ""; }
    std::string LibPath() const override { return ""; }
  };
  const auto addon = std::make_shared<ActiveAE::CActiveAEDSPAddon>(std::make_shared<CRecord>());
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    for (unsigned int number : {1u, 2u})
    {
      AEDSPModeInfo info{};
      info.modeId = -1;
      info.modeType = 2;
      std::snprintf(info.modeName, sizeof(info.modeName), "mode%u", number);
      info.modeNumber = number;
      info.modeNameId = number;
      ActiveAE::CActiveAEDSPMode mode(info, 1);
      ASSERT_TRUE(db.AddUpdateMode(mode));
      ASSERT_TRUE(db.UpdateMode(2, false, 1, static_cast<int>(number), 0));
    }
    db.Close();
  }
  int reloads = 0;
  testsupport::CScopedServices<AudioDSPWindowsServices> dsp;
  dsp.Update([&](AudioDSPWindowsServices& table) {
    table.getAddon = [addon](int id) { return id == 1 ? addon : nullptr; };
    table.getAddonName = [](int id) { return id == 1 ? std::string("Keys") : std::string(); };
    table.getAddonString = [](const ActiveAE::CActiveAEDSPAddon&, uint32_t id) {
      return "Mode " + std::to_string(id);
    };
    table.triggerModeUpdate = [&reloads](bool) { ++reloads; };
  });

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CGUIWindow* dialog = manager.GetWindow(WindowDialogAudioDspManager);
  ASSERT_NE(dialog, nullptr);
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAudioDspManager, [&] {
                       ASSERT_TRUE(WritePng("dsp-manager.png", m_width, m_height, m_last));
                       EXPECT_EQ(9000, dialog->GetFocusedControlID());
                       Keys({"Right", "Return"});
                     }});
  m_steps.push_back({WindowDialogContextMenu, [&] {
                       ASSERT_TRUE(WritePng("dsp-manager-menu.png", m_width, m_height, m_last));
                       Keys({"Return"});
                     }});
  m_steps.push_back({WindowDialogAudioDspManager, [&] {
                       ASSERT_TRUE(WritePng("dsp-manager-active.png", m_width, m_height, m_last));
                       Keys({"Escape"});
                     }});
  auto worker = std::async(std::launch::async,
                           [dialog] { static_cast<CGUIDialog*>(dialog)->Open(); });
  Await(worker);
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_EQ(reloads, 1);
  std::string rows;
  ASSERT_EQ(testsupport::RunToolForOutput({"sqlite3", userData.Path("master/Database/ADSP.db"),
                                           "SELECT sAddonModeName, bIsEnabled, iPosition FROM "
                                           "modes ORDER BY sAddonModeName"},
                                          rows),
            0);
  std::cout << "modes table:\n" << rows;
  EXPECT_EQ(rows, "mode1|1|1\nmode2|0|0\n");
  CDatabaseManager::GetInstance().Deinitialize();
}

// An add-on's settings as the skin's templates show them, edited with real
// keys; OK writes the user's file, read back with xmllint per id.
class AddonSettingsDialogTest : public DefaultSkinDialogsTest
{
protected:
  void SetUp() override
  {
    DefaultSkinDialogsTest::SetUp();
    m_profile = CSpecialPaths::GetPath("profile");
    CSpecialPaths::SetProfilePath(m_user.Folder());
    m_commands = {{"recordparams", {0, [this](const std::vector<std::string>& parameters) {
                                      m_recorded = parameters;
                                      return 0;
                                    }}}};
    CBuiltins::GetInstance().RegisterCommands(m_commands);
    // Built-ins sent to the application run as the program runs them.
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&CApplication::GetInstance());
  }
  void TearDown() override
  {
    CBuiltins::GetInstance().UnregisterCommands(m_commands);
    CSpecialPaths::SetProfilePath(m_profile);
    DefaultSkinDialogsTest::TearDown();
  }

  // The add-on in a folder whose name holds the characters a built-in's
  // parameters give meaning to.
  ADDON::AddonPtr MakeAddon(const std::string& definitions)
  {
    const fs::path folder = m_vrin.Root() / "addons" / "a,b)c";
    fs::create_directories(folder / "resources" / "presets");
    for (const char* name : {"alpha.preset", "beta.preset"})
      std::ofstream(folder / "resources" / "presets" / name) << "x";
    std::ofstream(folder / "resources" / "settings.xml") << definitions;
    const fs::path strings = folder / "resources/language/resource.language.en_gb";
    fs::create_directories(strings);
    std::ofstream(strings / "strings.po")
        << "msgid \"\"\nmsgstr \"\"\n\nmsgctxt \"#30001\"\nmsgid \"User\"\nmsgstr \"\"\n\n"
           "msgctxt \"#30020\"\nmsgid \"%.0f %%\"\nmsgstr \"\"\n";
    fs::create_directories(UserFile().parent_path());
    std::ofstream(UserFile().parent_path() / "profile.cfg") << "x";
    ADDON::AddonProps props("script.settings.test", ADDON::ADDON_SCRIPT, "1.0.0", "");
    props.name = "Settings Test";
    props.path = folder.string() + "/";
    return std::make_shared<ADDON::CAddon>(props);
  }

  fs::path UserFile() const
  {
    return m_user.Root() / "addon_data" / "script.settings.test" / "settings.xml";
  }

  std::string Stored(const std::string& id)
  {
    std::string value;
    EXPECT_EQ(0, testsupport::RunToolForOutput({"xmllint", "--xpath",
                                                "string(//setting[@id='" + id + "']/@value)",
                                                UserFile().string()},
                                               value))
        << id;
    return value.substr(0, value.find('\n'));
  }

  CGUIDialogAddonSettings& Dialog()
  {
    return *CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonSettings>(
        WindowDialogAddonSettings);
  }
  const CGUIControl* Setting(int id) { return Dialog().GetControl(id); }
  std::string Label2(int id)
  {
    const auto* button = dynamic_cast<const CGUIButtonControl*>(Setting(id));
    return button != nullptr ? button->GetLabel2() : "<no button>";
  }
  void Click(int id)
  {
    CGUIMessage click(GuiMsgClicked, id, WindowDialogAddonSettings);
    Dialog().OnMessage(click);
  }

  const std::string m_shots = "/tmp/shots-addondlg/";
  testsupport::CTempFolder m_user{"pemtar-addondata"};
  std::string m_profile;
  BuiltinCommandMap m_commands;
  std::vector<std::string> m_recorded;
};

constexpr const char* kDefinitions = R"xml(<settings>
  <category label="Connection">
    <setting id="user" type="text" label=" 30001 " default="guest"/>
    <setting id="secret" type="text" option="hidden" label="Password" default="hunter2"/>
    <setting id="query" type="text" option="urlencoded" label="Query" default="a%20b"/>
    <setting id="useproxy" type="bool" label="Use a proxy" default="false"/>
    <setting id="proxy" type="text" label="Proxy" subsetting="true" enable="eq(-1,true)"/>
    <setting type="sep"/>
    <setting id="mode" type="enum" label="Mode" values="Off|Low|High" entries="0|5|9"
             default="5" enable="!eq(-2,)|eq(-3,true)"/>
    <setting id="colour" type="labelenum" label="Colour" values="red|blue|green" sort="yes"
             entries="1|2|3" default="green" enable="eq(-4,true)+eq(-7,guest)"/>
    <setting id="step" type="slider" label="Step" range="0,5,60" option="int" default="10"/>
    <setting id="gain" type="slider" label="Gain" range="0,1" default="0.5"/>
    <setting id="shown" type="text" label="Shown here" visible="Window.IsActive(10140)"/>
    <setting id="hidden" type="text" label="Never shown" visible="Window.IsActive(10141)"/>
  </category>
  <category label="Files">
    <setting id="folder" type="folder" source="files" option="writeable" label="Folder"/>
    <setting id="quality" type="select" lvalues="186|222|409" label="Quality" default="1"/>
    <setting id="pick" type="select" values="one|two|three" label="Pick" default="two"/>
    <setting id="level" type="rangeofnum" rangestart="0" rangeend="100" elements="11"
             valueformat="30020" label="Level" default="3"/>
    <setting id="preset" type="fileenum" values="resources/presets" option="hideext"
             label="Preset" default="beta"/>
    <setting id="profilefile" type="fileenum" values="$PROFILE" mask=".cfg" label="Profile file"/>
    <setting id="outside" type="fileenum" values="../" mask="/" label="Outside"/>
    <setting id="outside2" type="fileenum" values="$PROFILE/../.." label="Outside too"/>
    <setting type="action" label="Run" action="RecordParams($CWD,$ID)" option="close"/>
  </category>
</settings>)xml";

TEST_F(AddonSettingsDialogTest, RealKeysEditTheSettingsAndOKWritesThem)
{
  fs::create_directories(m_shots);
  const ADDON::AddonPtr addon = MakeAddon(kDefinitions);
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back(
      {WindowDialogAddonSettings, [&] {
         ASSERT_TRUE(WritePng(m_shots + "settings-connection.png", m_width, m_height, m_last));
         EXPECT_EQ("Connection", static_cast<const CGUIButtonControl*>(Setting(100))->GetLabel());
         EXPECT_EQ("Files", static_cast<const CGUIButtonControl*>(Setting(101))->GetLabel());
         EXPECT_EQ("User", static_cast<const CGUIButtonControl*>(Setting(200))->GetLabel())
             << "a number names one of the add-on's strings";
         EXPECT_EQ("*******", Label2(201)) << "a hidden text shows asterisks";
         EXPECT_EQ("a b", Label2(202)) << "an encoded text shows decoded";
         EXPECT_EQ("- Proxy", static_cast<const CGUIButtonControl*>(Setting(204))->GetLabel());
         EXPECT_TRUE(Setting(204)->IsDisabled()) << "the bool above is off";
         EXPECT_TRUE(Setting(206)->IsDisabled()) << "no proxy, not used";
         EXPECT_TRUE(Setting(207)->IsDisabled());
         EXPECT_TRUE(Setting(210)->IsVisible()) << "the info manager's answer";
         EXPECT_FALSE(Setting(211)->IsVisible());
         // To "Use a proxy", toggle it, then type the proxy.
         Keys({"Right", "Down", "Down", "Down", "Return", "Down", "Return"});
       }});
  m_steps.push_back({WindowDialogKeyboard, [&] { Keys({"h", "o", "s", "t", "Return"}); }});
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       ASSERT_TRUE(
                           WritePng(m_shots + "settings-edited.png", m_width, m_height, m_last));
                       EXPECT_EQ("host", Label2(204));
                       EXPECT_FALSE(Setting(204)->IsDisabled()) << "the bool above enables it";
                       EXPECT_FALSE(Setting(206)->IsDisabled());
                       EXPECT_FALSE(Setting(207)->IsDisabled());
                       // Mode and colour one up (a spin's arrow, then select), the step
                       // slider two steps, the gain slider up.
                       Keys({"Down", "Right", "Return", "Down", "Right", "Return", "Down", "Right",
                             "Right", "Down", "Right"});
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       ASSERT_TRUE(
                           WritePng(m_shots + "settings-values.png", m_width, m_height, m_last));
                       // Back up to the first setting (left would move a slider), over
                       // to the categories, down to the second, then its select of
                       // localized entries.
                       Keys({"Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Left", "Down",
                             "Right", "Down", "Return"});
                     }});
  m_steps.push_back({WindowDialogSelect, [&] {
                       ASSERT_TRUE(
                           WritePng(m_shots + "settings-select.png", m_width, m_height, m_last));
                       Keys({"Down", "Return"});
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] { Keys({"Up", "Return"}); }});
  // Only the writable one of the two "files" sources is offered; its folder
  // is chosen with the browser's OK.
  MediaSourceList& files = *CMediaSourceSettings::Get().GetSources("files");
  const MediaSourceList filesBefore = files;
  const std::string picked = m_user.Folder() + "picked/";
  fs::create_directories(picked);
  for (const auto& [name, path] :
       {std::pair{"Writable", picked}, std::pair{"Read-only", std::string("upnp://")}})
  {
    CMediaSource source;
    source.name = name;
    source.path = path;
    files.push_back(source);
  }
  m_steps.push_back(
      {WindowDialogFileBrowser, [&] {
         ASSERT_TRUE(WritePng(m_shots + "settings-folder.png", m_width, m_height, m_last));
         auto* browser = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogFileBrowser>(
             WindowDialogFileBrowser);
         ASSERT_NE(nullptr, browser);
         EXPECT_EQ("Writable", browser->GetCurrentListItem(0)->GetLabel());
         EXPECT_EQ("Writable", browser->GetCurrentListItem(1)->GetLabel())
             << "the one source offered";
         Keys({"Return"});
       }});
  m_steps.push_back(
      {WindowDialogFileBrowser, [&] {
         CGUIMessage ok(GuiMsgClicked, 413, WindowDialogFileBrowser);
         CGUIWindowManager::GetInstance().GetWindow(WindowDialogFileBrowser)->OnMessage(ok);
       }});
  m_steps.push_back(
      {WindowDialogAddonSettings, [&] {
         ASSERT_TRUE(WritePng(m_shots + "settings-files.png", m_width, m_height, m_last));
         EXPECT_EQ(picked, Label2(200));
         EXPECT_EQ("Defaults", Label2(201));
         const auto* level = dynamic_cast<const CGUISpinControl*>(Setting(203));
         ASSERT_NE(nullptr, level);
         EXPECT_EQ(3, level->GetValue());
         EXPECT_EQ("30 %", level->GetLabel()) << "the add-on's format of 0, 10, ... 100";
         const auto* preset = dynamic_cast<const CGUISpinControl*>(Setting(204));
         ASSERT_NE(nullptr, preset);
         EXPECT_EQ("beta", preset->GetLabel()) << "listed below the add-on, no extension";
         const auto* profile = dynamic_cast<const CGUISpinControl*>(Setting(205));
         ASSERT_NE(nullptr, profile);
         EXPECT_EQ("profile.cfg", profile->GetLabel()) << "listed below the profile folder";
         for (int outside : {206, 207})
         {
           const auto* spin = dynamic_cast<const CGUISpinControl*>(Setting(outside));
           ASSERT_NE(nullptr, spin);
           EXPECT_EQ("", spin->GetLabel()) << "a folder outside lists nothing: " << outside;
         }
         Click(10);
       }});
  auto worker = std::async(std::launch::async, [&addon] {
    return GetServices<BinaryAddonServices>()->showAddonSettings(addon, true);
  });
  EXPECT_TRUE(Await(worker));
  files = filesBefore;
  EXPECT_EQ(m_steps.size(), m_next);
  ASSERT_TRUE(fs::exists(UserFile())) << m_log.Text();

  const std::map<std::string, std::string> expected = {
      {"user", "guest"},    {"secret", "hunter2"},
      {"query", "a%20b"},   {"useproxy", "true"},
      {"proxy", "host"},    {"mode", "9"},
      {"colour", "red"},    {"step", "20"},
      {"gain", "1.000000"}, {"quality", "2"},
      {"pick", "two"},      {"level", "3"},
      {"preset", "beta"},   {"profilefile", "profile.cfg"},
      {"folder", picked}};
  for (const auto& [id, value] : expected)
    EXPECT_EQ(value, Stored(id)) << id;
  EXPECT_FALSE(m_log.Has("hunter2")) << "a masked value stays out of the log";
}

// Cancel, Defaults, the delete key, a script's new value and an action that
// closes, on an open dialog.
TEST_F(AddonSettingsDialogTest, CancelDefaultsDeleteUpdatesAndAnAction)
{
  const ADDON::AddonPtr addon = MakeAddon(kDefinitions);
  addon->UpdateSetting("user", "carol");
  addon->UpdateSetting("mode", "0");
  addon->SaveSettings();
  const std::string before = testsupport::ReadFile(UserFile());
  ASSERT_FALSE(before.empty());
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       EXPECT_EQ("carol", Label2(200));
                       Click(12);
                       EXPECT_EQ("guest", Label2(200)) << "Defaults puts back the default";
                       EXPECT_EQ("", Label2(204));
                       Click(11);
                     }});
  auto cancelled = std::async(std::launch::async, [&addon] {
    return GetServices<BinaryAddonServices>()->showAddonSettings(addon, true);
  });
  EXPECT_TRUE(Await(cancelled));
  EXPECT_EQ(before, testsupport::ReadFile(UserFile())) << "cancel writes nothing";

  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       // The focus on "User": a script's new value shows and keeps the focus.
                       Keys({"Right"});
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       EXPECT_EQ(200, Dialog().GetFocusedControlID());
                       std::thread script([] {
                         CGUIMessage message(GuiMsgSetAddonSetting, 0, WindowDialogAddonSettings);
                         message.SetStringParams({"user", "dave"});
                         CGUIWindowManager::GetInstance().SendThreadMessage(
                             message, WindowDialogAddonSettings);
                       });
                       script.join();
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       EXPECT_EQ("dave", Label2(200));
                       EXPECT_EQ(200, Dialog().GetFocusedControlID());
                       Keys({"Delete"});
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       EXPECT_EQ("guest", Label2(200)) << "delete restores the default";
                       // To the second category and its action, which closes.
                       Keys({"Left", "Down"});
                     }});
  m_steps.push_back({WindowDialogAddonSettings, [&] { Click(208); }});
  auto acted = std::async(std::launch::async, [&addon] {
    return GetServices<BinaryAddonServices>()->showAddonSettings(addon, true);
  });
  EXPECT_TRUE(Await(acted));
  EXPECT_EQ(m_steps.size(), m_next);
  const std::vector<std::string> parameters = {addon->Path(), "script.settings.test"};
  EXPECT_EQ(parameters, m_recorded) << "each value arrives whole";
  EXPECT_EQ("guest", Stored("user")) << "the closing action commits";
}

TEST_F(AddonSettingsDialogTest, MoreThanAHundredCategoriesGetAHundredButtons)
{
  std::string definitions = "<settings>";
  for (int i = 0; i < 102; ++i)
    definitions += "<category label=\"C" + std::to_string(i) + "\"><setting id=\"s" +
                   std::to_string(i) + "\" type=\"text\" default=\"v\"/></category>";
  const ADDON::AddonPtr addon = MakeAddon(definitions + "</settings>");
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAddonSettings, [&] {
                       const auto* last = dynamic_cast<const CGUIButtonControl*>(Setting(199));
                       ASSERT_NE(nullptr, last);
                       EXPECT_EQ("C99", last->GetLabel());
                       Click(11);
                     }});
  auto worker = std::async(std::launch::async, [&addon] {
    return GetServices<BinaryAddonServices>()->showAddonSettings(addon, true);
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_TRUE(m_log.Has("CGUIDialogAddonSettings::CreateSections - cannot have more than 100 "
                        "categories - simplify your addon!"));
}

// One add-on's information dialog over add-ons the manager found, one of
// them needed by another, one offered by a repository whose change log a
// private nginx serves.
class AddonInfoDialogTest : public DefaultSkinDialogsTest
{
protected:
  void SetUp() override
  {
    DefaultSkinDialogsTest::SetUp();
    m_master = CSpecialPaths::GetPath("masterprofile");
    m_profile = CSpecialPaths::GetPath("profile");
    m_home = CSpecialPaths::GetPath("home");
    m_temp = CSpecialPaths::GetPath("temp");
    for (const char* folder : {"Database", "home/addons/packages", "temp"})
      fs::create_directories(m_user.Root() / folder);
    CSpecialPaths::SetMasterProfilePath(m_user.Folder());
    CSpecialPaths::SetProfilePath(m_user.Folder());
    // Add-ons the user installed live below home; the installation's own
    // cannot be removed.
    CSpecialPaths::SetHomePath(m_user.Path("home") + "/");
    CSpecialPaths::SetTempPath(m_user.Path("temp") + "/");
    CDatabaseManager::GetInstance().Initialize(false);
    AddScript("script.info.base", "Info Base", "");
    AddScript("script.info.user", "Info User",
              "<requires><import addon=\"script.info.base\" version=\"1.0.0\"/></requires>");
    AddScript("script.info.free", "Info Free", "");
    ADDON::CAddonMgr::GetInstance().DeInit();
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }
  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    CSpecialPaths::SetMasterProfilePath(m_master);
    CSpecialPaths::SetProfilePath(m_profile);
    CSpecialPaths::SetHomePath(m_home);
    CSpecialPaths::SetTempPath(m_temp);
    DefaultSkinDialogsTest::TearDown();
  }

  fs::path Installed(const std::string& id) const { return m_user.Root() / "home/addons" / id; }

  void AddScript(const std::string& id, const std::string& name, const std::string& imports)
  {
    const fs::path folder = Installed(id);
    fs::create_directories(folder / "resources");
    std::ofstream(folder / "addon.xml")
        << "<addon id=\"" << id << "\" version=\"1.0.0\" name=\"" << name << "\">" << imports
        << "<extension point=\"vrin.python.script\" library=\"default.py\"/>"
        << testsupport::MetadataExtension() << "</addon>";
    std::ofstream(folder / "resources" / "settings.xml")
        << "<settings><setting id=\"a\" type=\"text\" default=\"1\"/></settings>";
  }

  static std::shared_ptr<CFileItem> Item(const std::string& id, const std::string& type)
  {
    auto item = std::make_shared<CFileItem>(id);
    item->SetProperty("Addon.ID", id);
    item->SetProperty("Addon.Name", id);
    item->SetProperty("Addon.intType", type);
    return item;
  }

  CGUIDialogAddonInfo& Dialog()
  {
    return *CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonInfo>(WindowDialogAddonInfo);
  }
  std::string Property(const char* name)
  {
    return Dialog().GetCurrentListItem()->GetProperty(name).asString();
  }
  void Click(int id)
  {
    CGUIMessage click(GuiMsgClicked, id, WindowDialogAddonInfo);
    Dialog().OnMessage(click);
  }
  std::string Blacklist()
  {
    std::string rows;
    EXPECT_EQ(0, testsupport::RunToolForOutput({"sqlite3", m_user.Path("Database/Addons20.db"),
                                                "SELECT addonID FROM blacklist ORDER BY addonID"},
                                               rows));
    return rows;
  }

  const std::string m_shots = "/tmp/shots-addondlg/";
  testsupport::CTempFolder m_user{"pemtar-addoninfo"};
  std::string m_master;
  std::string m_profile;
  std::string m_home;
  std::string m_temp;
};

TEST_F(AddonInfoDialogTest, DisableIsRefusedForANeededAddonAndTheChangelogIsFetchedOnce)
{
  fs::create_directories(m_shots);
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  std::ofstream(nginx.Root() / "changelog-1.1.0.txt") << "v1.1.0: faster";
  {
    // The repository offers a newer base; its change log is on the server.
    ADDON::AddonProps props("script.info.base", ADDON::ADDON_SCRIPT, "1.1.0", "");
    props.name = "Info Base";
    props.changelog = nginx.Url("changelog-1.1.0.txt");
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    database.AddRepository("repository.test", {std::make_shared<ADDON::CAddon>(props)}, "sum",
                           ADDON::AddonVersion("1.0.0"));
  }
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       ASSERT_TRUE(WritePng(m_shots + "info.png", m_width, m_height, m_last));
                       EXPECT_EQ("true", Property("Addon.Installed"));
                       EXPECT_EQ("true", Property("Addon.Enabled"));
                       EXPECT_FALSE(Dialog().GetControl(9)->IsDisabled()) << "it has settings";
                       Click(7);
                     }});
  m_steps.push_back(
      {WindowDialogOk, [&] {
         ASSERT_TRUE(WritePng(m_shots + "info-needed.png", m_width, m_height, m_last));
         EXPECT_NE(
             std::string::npos,
             manager.GetWindow(WindowDialogOk)->GetControl(9)->GetDescription().find("Info User"))
             << "the dependent is named";
         Keys({"Return"});
       }});
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       EXPECT_EQ("true", Property("Addon.Enabled")) << "disabling was refused";
                       EXPECT_FALSE(Dialog().GetControl(13)->IsDisabled());
                       CGUIMessage focus(GuiMsgSetfocus, WindowDialogAddonInfo, 13);
                       Dialog().OnMessage(focus);
                       Keys({"Return"});
                     }});
  std::string afterOff, afterOn;
  int looks = 0;
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       afterOff = Blacklist();
                       Keys({"Return"});
                     }});
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       afterOn = Blacklist();
                       Click(10);
                     }});
  m_steps.push_back({WindowDialogTextViewer, [&] {
                       if (Property("Addon.Changelog").empty() && ++looks < 50)
                       {
                         --m_next; // not fetched yet: look again a few frames on
                         return;
                       }
                       ASSERT_TRUE(
                           WritePng(m_shots + "info-changelog.png", m_width, m_height, m_last));
                       Keys({"Escape"});
                     }});
  size_t fetches = 0;
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       fetches = testsupport::CountOf(nginx.AccessLog(), "/changelog-1.1.0.txt");
                       Click(10);
                     }});
  m_steps.push_back({WindowDialogTextViewer, [&] { Keys({"Escape"}); }});
  m_steps.push_back({WindowDialogAddonInfo, [&] { Keys({"Escape"}); }});
  auto worker = std::async(std::launch::async, [] {
    // The listing marks the newer offer: its change log is the one shown.
    auto item = Item("script.info.base", "vrin.python.script");
    item->SetProperty("Addon.UpdateAvail", true);
    return CGUIDialogAddonInfo::ShowForItem(item);
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_EQ("script.info.base\n", afterOff) << "auto-update off blacklists it";
  EXPECT_EQ("", afterOn) << "and on takes it off again";
  EXPECT_EQ("v1.1.0: faster", Property("Addon.Changelog"));
  EXPECT_GT(fetches, 0u);
  EXPECT_EQ(fetches, testsupport::CountOf(nginx.AccessLog(), "/changelog-1.1.0.txt"))
      << "the second press fetches nothing: " << nginx.AccessLog();
  EXPECT_TRUE(fs::exists(Installed("script.info.base")));
}

TEST_F(AddonInfoDialogTest, UninstallAsksThenRemovesTheAddon)
{
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAddonInfo, [&] { Click(6); }});
  m_steps.push_back(
      {WindowDialogYesNo, [&] {
         ASSERT_TRUE(WritePng(m_shots + "info-uninstall.png", m_width, m_height, m_last));
         CGUIMessage yes(GuiMsgClicked, 11, WindowDialogYesNo);
         CGUIWindowManager::GetInstance().GetWindow(WindowDialogYesNo)->OnMessage(yes);
       }});
  auto worker = std::async(std::launch::async, [] {
    return CGUIDialogAddonInfo::ShowForItem(Item("script.info.free", "vrin.python.script"));
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_TRUE(FramesUntil([&] { return !fs::exists(Installed("script.info.free")); }))
      << m_log.Text();
  EXPECT_FALSE(ADDON::CAddonMgr::GetInstance().IsAddonInstalled("script.info.free"));
}

TEST_F(AddonInfoDialogTest, ARepositoryCountsWhatItOffersByType)
{
  {
    ADDON::AddonProps repository("repository.test", ADDON::ADDON_REPOSITORY, "1.0.0", "");
    ADDON::AddonProps script("script.offered", ADDON::ADDON_SCRIPT, "1.0.0", "");
    ADDON::AddonProps saver("screensaver.offered", ADDON::ADDON_SCREENSAVER, "1.0.0", "");
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    database.AddRepository("repository.test",
                           {std::make_shared<ADDON::CAddon>(repository),
                            std::make_shared<ADDON::CAddon>(script),
                            std::make_shared<ADDON::CAddon>(saver)},
                           "sum", ADDON::AddonVersion("1.0.0"));
  }
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       EXPECT_EQ("1", Property("Repo.vrin.python.script"));
                       EXPECT_EQ("1", Property("Repo.vrin.ui.screensaver"));
                       EXPECT_EQ("3", Property("Repo.Addons"));
                       EXPECT_TRUE(Dialog().GetControl(10)->IsDisabled()) << "no change log";
                       Keys({"Escape"});
                     }});
  auto worker = std::async(std::launch::async, [] {
    return CGUIDialogAddonInfo::ShowForItem(Item("repository.test", "vrin.addon.repository"));
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
}

// A disabled add-on is installed, with its settings at hand; enabling it
// relabels the button in place, and launching a script leaves it as it is.
TEST_F(AddonInfoDialogTest, ADisabledAddonIsEnabledInPlaceAndLaunchingAScriptChangesNothing)
{
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("script.info.free"));
  OpenScreen();
  TakeStepsAsTheDialogsShow();
  const auto label = [this](int id) {
    return static_cast<const CGUIButtonControl*>(Dialog().GetControl(id))->GetLabel();
  };
  m_steps.push_back({WindowDialogAddonInfo, [&] {
                       EXPECT_EQ("true", Property("Addon.Installed"));
                       EXPECT_EQ("false", Property("Addon.Enabled"));
                       EXPECT_EQ("Activate", label(7));
                       EXPECT_FALSE(Dialog().GetControl(9)->IsDisabled()) << "its settings";
                       EXPECT_TRUE(Dialog().GetControl(12)->IsDisabled()) << "not while disabled";
                       Click(7);
                       EXPECT_EQ("true", Property("Addon.Enabled"));
                       EXPECT_EQ("Deactivate", label(7));
                       EXPECT_FALSE(Dialog().GetControl(12)->IsDisabled());
                       Click(12);
                     }});
  auto worker = std::async(std::launch::async, [] {
    return CGUIDialogAddonInfo::ShowForItem(Item("script.info.free", "vrin.python.script"));
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_FALSE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled("script.info.free"));
  EXPECT_TRUE(fs::exists(Installed("script.info.free")));
}

// Versions from the package folder: only a package whose stored hash is the
// file's own is offered; choosing an older one keeps it from being updated.
TEST_F(AddonInfoDialogTest, OnlyVerifiedPackagesAreOfferedAndAnOlderChoiceIsBlacklisted)
{
  const fs::path packages = m_user.Root() / "home/addons/packages";
  {
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    for (const auto& [name, stored] : {std::pair{"script.info.base-0.9.0.zip", true},
                                       std::pair{"script.info.base-0.8.0.zip", false},
                                       std::pair{"script.info.free-0.7.0.zip", true}})
    {
      const std::string bytes = std::string("package ") + name;
      std::ofstream(packages / name) << bytes;
      const std::string id = std::string(name).substr(0, std::string(name).rfind('-'));
      database.AddPackage(id, std::string("special://home/addons/packages/") + name,
                          stored ? CMD5::GetMD5(bytes) : CMD5::GetMD5("another file"));
    }
  }
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  int offered = 0;
  m_steps.push_back({WindowDialogAddonInfo, [&] { Click(8); }});
  m_steps.push_back(
      {WindowDialogSelect, [&] {
         ASSERT_TRUE(WritePng(m_shots + "info-versions.png", m_width, m_height, m_last));
         offered = manager.GetWindow<CGUIDialogSelect>(WindowDialogSelect)->GetItemCount();
         Keys({"Return"});
       }});
  auto worker = std::async(std::launch::async, [] {
    return CGUIDialogAddonInfo::ShowForItem(Item("script.info.base", "vrin.python.script"));
  });
  EXPECT_TRUE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_EQ(1, offered) << "0.9.0 only";
  EXPECT_EQ("script.info.base\n", Blacklist());
}

// An "addon" setting's chooser: the installed (script) screensavers under the none
// entry, sorted by name; choosing one hands back its id, none an empty one.
TEST_F(AddonInfoDialogTest, TheChooserOffersTheInstalledScreensaversAndNone)
{
  for (const auto& [id, name] :
       {std::pair{"screensaver.test.waves", "Waves"}, std::pair{"screensaver.test.stars", "Stars"}})
  {
    const fs::path folder = Installed(id);
    fs::create_directories(folder);
    std::ofstream(folder / "addon.xml")
        << "<addon id=\"" << id << "\" version=\"1.0.0\" name=\"" << name
        << "\"><extension point=\"vrin.ui.screensaver\" library=\"default.py\"/>"
        << testsupport::MetadataExtension() << "</addon>";
  }
  ADDON::CAddonMgr::GetInstance().DeInit();
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  int offered = 0;
  m_steps.push_back(
      {WindowDialogSelect, [&] {
         ASSERT_TRUE(WritePng(m_shots + "chooser.png", m_width, m_height, m_last));
         offered = manager.GetWindow<CGUIDialogSelect>(WindowDialogSelect)->GetItemCount();
         // The none entry on top; the first saver by name below it.
         Keys({"Down", "Return"});
       }});
  // Opened on the chosen one: up is the none entry.
  m_steps.push_back({WindowDialogSelect, [&] { Keys({"Up", "Return"}); }});
  auto worker = std::async(std::launch::async, [] {
    const auto settings = GetServices<SettingsWindowsServices>();
    std::pair<int, std::string> first{0, ""}, second{0, ""};
    first.first = settings->selectAddonId(ADDON::ADDON_SCREENSAVER, first.second, true, true, true,
                                          false, false);
    second.second = first.second;
    second.first = settings->selectAddonId(ADDON::ADDON_SCREENSAVER, second.second, true, true,
                                           true, false, false);
    return std::pair{first, second};
  });
  const auto [first, second] = Await(worker);
  EXPECT_EQ(m_steps.size(), m_next);
  EXPECT_EQ(3, offered);
  EXPECT_EQ(1, first.first);
  EXPECT_EQ("screensaver.test.stars", first.second);
  EXPECT_EQ(1, second.first);
  EXPECT_EQ("", second.second) << "the none entry";
}

// A window of its own that answers the context-menu key with a menu, as
// the media windows do.
class CMenuWindow : public CGUIWindow
{
public:
  static constexpr int Id = 13500;
  CMenuWindow() : CGUIWindow(Id, "Home.xml") {}
  bool OnAction(const CAction& action) override
  {
    if (action.GetID() != ActionContextMenu)
      return CGUIWindow::OnAction(action);
    CContextMenuButtons buttons;
    buttons.Add(31, "Play");
    buttons.Add(32, "Queue");
    buttons.Add(33, "Information");
    choice = CGUIDialogContextMenu::ShowAndGetChoice(buttons);
    return true;
  }
  int choice = -2;
};

// The steps, and a guard: a dialog still open long after the last step is
// shown as it was and closed, so that the test fails instead of waiting.
void GuardSteps(std::function<void()>& onFrame, const std::function<void(const char*)>& shot)
{
  std::function<void()> steps = onFrame;
  onFrame = [steps, shot, frames = 0]() mutable {
    steps();
    if (++frames != 600)
      return;
    ADD_FAILURE() << "a dialog stayed open";
    shot("dialog-stuck.png");
    if (CGUIWindow* top = CGUIWindowManager::GetInstance().GetTopMostDialog())
      top->Close(true);
  };
}

// A context-menu add-on the user installed brings its sub-menu to the
// context menu of a file in the Videos files listing, its entry inside;
// without a script runner for it, choosing the entry runs nothing and says
// so. The labels are read from the menus as they show.
TEST_F(DefaultSkinDialogsTest, AContextMenuAddonShowsItsMenuOnAVideoFile)
{
  testsupport::CTempFolder media{"pemtar-menu-media"};
  std::ofstream(media.Path("film.mkv")) << "x";
  testsupport::CTempFolder home{"pemtar-menu-home"};
  const fs::path folder = fs::path(home.Folder()) / "addons/context.films";
  fs::create_directories(folder);
  std::ofstream(folder / "addon.xml")
      << "<addon id=\"context.films\" version=\"1.0.0\" name=\"Films menu\">"
         "<extension point=\"mivo.context.item\"><menu id=\"films.menu\"><label>Film tools</label>"
         "<item library=\"tag.py\"><label>Tag the film</label><visible>true</visible></item>"
         "<item library=\"never.py\"><label>Never shown</label><visible>false</visible></item>"
         "</menu></extension>" +
             testsupport::MetadataExtension() + "</addon>";
  testsupport::CTempFolder profile{"pemtar-menu-profile"};
  fs::create_directories(profile.Path("Database"));
  struct CRestore
  {
    ~CRestore()
    {
      ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
      if (installed)
        ADDON::OnPreUnInstall(installed);
      manager.DeInit();
      CDatabaseManager::GetInstance().Deinitialize();
      CSpecialPaths::SetHomePath(home);
      CSpecialPaths::SetMasterProfilePath(master);
      CSpecialPaths::SetProfilePath(user);
    }
    std::string home;
    std::string master;
    std::string user;
    ADDON::AddonPtr installed;
  } restore{CSpecialPaths::GetPath("home"), CSpecialPaths::GetPath("masterprofile"),
            CSpecialPaths::GetPath("profile"), nullptr};
  CSpecialPaths::SetHomePath(home.Folder());
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CSpecialPaths::SetProfilePath(profile.Folder());
  CDatabaseManager::GetInstance().Initialize(false);
  ADDON::CAddonMgr& addons = ADDON::CAddonMgr::GetInstance();
  addons.DeInit();
  ASSERT_TRUE(addons.Init());
  ASSERT_TRUE(addons.GetAddon("context.films", restore.installed, ADDON::ADDON_CONTEXT_ITEM));
  // As the installer tells the layers above.
  ADDON::OnPostInstall(restore.installed, false, false);

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowVideoLibrary, std::vector<std::string>{media.Folder()});
  }
  CGUIWindow& window = *manager.GetWindow(WindowVideoLibrary);
  ASSERT_TRUE(FramesUntil([&] {
    const auto item = window.GetCurrentListItem(0);
    return item && item->GetLabel() == "film.mkv";
  }));

  // Each menu once it has been drawn: its labels, a picture, and the way to
  // the add-on's entry.
  const std::string shots = "/tmp/shots-ctxsvc/";
  fs::create_directories(shots);
  std::vector<std::vector<std::string>> menus;
  m_onFrame = [&] {
    if (!manager.IsWindowActive(WindowDialogContextMenu))
    {
      m_drawn = 0;
      return;
    }
    if (++m_drawn < 8)
      return;
    CGUIWindow* menu = manager.GetWindow(WindowDialogContextMenu);
    std::vector<std::string> labels;
    for (int id = 1000; id < 1100; ++id)
      if (const CGUIControl* button = menu->GetControl(id); button && button->IsVisible())
        labels.push_back(button->GetDescription());
    if (!menus.empty() && menus.back() == labels)
      return;
    menus.push_back(labels);
    WritePng(shots + "context-menu-" + std::to_string(menus.size()) + ".png", m_width, m_height,
             m_last);
    const char* wanted = menus.size() == 1 ? "Film tools" : "Tag the film";
    const auto at = std::find(labels.begin(), labels.end(), wanted);
    if (at == labels.end())
    {
      Keys({"Escape"});
      return;
    }
    std::vector<std::string> keys(static_cast<size_t>(at - labels.begin()), "Down");
    keys.push_back("Return");
    Keys(keys);
  };
  Keys({"Menu"});
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        FrameMove(true, true);
        return m_log.Has("no script runner is present");
      },
      std::chrono::seconds(30)));
  m_onFrame = nullptr;
  std::string shown;
  for (const auto& labels : menus)
    shown += "[" + Joined(labels) + "] ";
  ASSERT_EQ(2u, menus.size()) << shown;
  EXPECT_NE(menus[0].end(), std::find(menus[0].begin(), menus[0].end(), "Film tools"));
  EXPECT_EQ(std::vector<std::string>{"Tag the film"}, menus[1]);
  EXPECT_EQ(1u, m_log.Count((folder / "tag.py").string() + " is not run"));
}

TEST_F(DefaultSkinDialogsTest, RealKeysChooseFromTheContextMenu)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* window = new CMenuWindow();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.Add(window);
    manager.ActivateWindow(CMenuWindow::Id);
  }
  TakeStepsAsTheDialogsShow();
  GuardSteps(m_onFrame, [&](const char* file) { WritePng(file, m_width, m_height, m_last); });
  m_steps.push_back({WindowDialogContextMenu, [&] {
                       ASSERT_TRUE(WritePng("dialog-contextmenu.png", m_width, m_height, m_last));
                       CGUIWindow* menu = manager.GetWindow(WindowDialogContextMenu);
                       EXPECT_EQ("Queue", menu->GetControl(1002)->GetDescription());
                       EXPECT_GT(Lit(WindowDialogContextMenu, 1001), 100) << "the label is drawn";
                       Keys({"Down", "Return"});
                     }});
  for (int i = 0; i < 8; ++i)
    FrameMove(true, true);
  Keys({"Menu"});
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return window->choice != -2;
  }));
  EXPECT_EQ(32, window->choice);
  EXPECT_EQ(m_steps.size(), m_next);

  // The buttons the menu copies for each opening hold textures of their own:
  // once every window has let go of its resources, none of them stays loaded.
  CGUITextureManager& textures = CGUITextureManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.DeInitialize();
  }
  textures.FreeUnusedTextures(0);
  for (const char* name : {"button-focus.png", "button-nofocus.png"})
  {
    int loaded = 0;
    EXPECT_TRUE(textures.HasTexture(name, nullptr, nullptr, &loaded)) << name;
    EXPECT_EQ(0, loaded) << name << " is still held";
  }
}

// The file browser opened from the source dialog hides that dialog's texts:
// where the heading beneath lies, only the browser's own panel is drawn.
TEST_F(DefaultSkinDialogsTest, TheFileBrowserHidesTheSourceDialogBeneathIt)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  GuardSteps(m_onFrame, [&](const char* file) { WritePng(file, m_width, m_height, m_last); });
  CRect heading;
  m_steps.push_back(
      {WindowDialogMediaSource, [&] {
         heading = manager.GetWindow(WindowDialogMediaSource)->GetControl(2)->GetRenderRegion();
         EXPECT_GT(Lit(WindowDialogMediaSource, 2), 100) << "the heading is drawn";
         Keys({"Right", "Return"});
       }});
  m_steps.push_back(
      {WindowDialogFileBrowser, [&] {
         ASSERT_TRUE(WritePng("filebrowser-over-source.png", m_width, m_height, m_last));
         // Down to the browser's list, which starts just above the heading's foot.
         const float listTop =
             manager.GetWindow(WindowDialogFileBrowser)->GetControl(450)->GetRenderRegion().y1;
         const int x1 = int(heading.x1);
         const int y1 = int(heading.y1);
         const uint32_t ground = m_last[static_cast<size_t>(y1) * m_width + x1];
         std::set<uint32_t> seen;
         for (int y = y1; y < int(std::min(heading.y2, listTop)); ++y)
           for (int x = x1; x < int(heading.x2); ++x)
             if (const uint32_t pixel = m_last[static_cast<size_t>(y) * m_width + x];
                 pixel != ground)
               seen.insert(pixel);
         EXPECT_TRUE(seen.empty()) << "the heading beneath shows through";
         Keys({"Escape"});
       }});
  m_steps.push_back({WindowDialogMediaSource, [&] { Keys({"Escape"}); }});
  auto worker = std::async(std::launch::async,
                           [] { return CGUIDialogMediaSource::ShowAndAddMediaSource("video"); });
  EXPECT_FALSE(Await(worker));
  EXPECT_EQ(m_steps.size(), m_next);
}

// Over full-screen video the info panel and the OSD show the time and the
// progress themselves: neither the after-seek row nor the seek bar draws
// inside their panels.
TEST_F(DefaultSkinDialogsTest, TheSeekDisplaysKeepOutOfTheInfoPanelAndTheOSD)
{
  testsupport::CScopedServices<PlayerOsdServices> player;
  PlayAFilmFullScreen(player);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.GetWindow<CGUIDialog>(WindowDialogSeekBar)->Open();
  }
  CGUIInfoManager::GetInstance().SetDisplayAfterSeek(600000);
  for (int i = 0; i < 8; ++i)
    FrameMove(true, true);
  CGUIWindow* fullScreen = manager.GetWindow(WindowFullScreenVideo);
  ASSERT_TRUE(manager.IsWindowActive(WindowFullScreenVideo));
  EXPECT_FALSE(fullScreen->GetControl(22)->IsVisible()) << "the after-seek row gives way";
  ASSERT_TRUE(manager.IsWindowActive(WindowDialogSeekBar));

  // What of the two draws inside the dialog's panel, its first control.
  const auto intruders = [&](int dialog) {
    const CRect panel = manager.GetWindow(dialog)->GetChildren().front()->GetRenderRegion();
    std::vector<std::string> found;
    std::function<void(const CGUIControl&, const std::string&)> walk =
        [&](const CGUIControl& control, const std::string& owner) {
          if (!control.IsVisible())
            return;
          if (const auto* group = dynamic_cast<const CGUIControlGroup*>(&control))
          {
            for (const CGUIControl* child : group->GetChildren())
              walk(*child, owner);
            return;
          }
          CRect region = control.GetRenderRegion();
          if (!region.Intersect(panel).IsEmpty())
            found.push_back(owner + " control " + std::to_string(control.GetID()));
        };
    walk(*fullScreen, "full-screen");
    walk(*manager.GetWindow(WindowDialogSeekBar), "seek bar");
    return Joined(found);
  };
  TakeStepsAsTheDialogsShow();
  GuardSteps(m_onFrame, [&](const char* file) { WritePng(file, m_width, m_height, m_last); });
  m_steps.push_back({WindowDialogFullScreenInfo, [&] {
                       ASSERT_TRUE(WritePng("fullscreen-info.png", m_width, m_height, m_last));
                       EXPECT_EQ("", intruders(WindowDialogFullScreenInfo));
                       Keys({"i"});
                     }});
  m_steps.push_back({WindowVideoOsd, [&] {
                       ASSERT_TRUE(WritePng("fullscreen-osd.png", m_width, m_height, m_last));
                       EXPECT_EQ("", intruders(WindowVideoOsd));
                       Keys({"Escape"});
                     }});
  for (const char* key : {"i", "Return"})
  {
    Keys({key});
    const std::size_t step = m_next + 1;
    EXPECT_TRUE(testsupport::Eventually([&] {
      FrameMove(true, true);
      return m_next >= step && !manager.HasModalDialog();
    })) << key;
  }
  EXPECT_EQ(m_steps.size(), m_next);
}

// After a step seek one time shows at the foot of the film: the seek bar's
// (where the steps land) while it is up, else the after-seek row's.
TEST_F(DefaultSkinDialogsTest, AStepSeekShowsOneTime)
{
  testsupport::CScopedServices<GUIInfoPlayerServices> state;
  state.Update([](GUIInfoPlayerServices& table) {
    table.playerState = [](PlayerInfoState& player) {
      player.hasVideo = true;
      player.timeMs = 42000;
      player.durationMs = 120000;
      return true;
    };
  });
  testsupport::CScopedServices<PlayerOsdServices> player;
  PlayAFilmFullScreen(player);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  CGUIWindow* fullScreen = manager.GetWindow(WindowFullScreenVideo);
  CGUIWindow* seekBar = manager.GetWindow(WindowDialogSeekBar);
  ASSERT_NE(nullptr, seekBar);
  for (const bool barUp : {false, true})
  {
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      if (barUp)
        manager.GetWindow<CGUIDialog>(WindowDialogSeekBar)->Open();
    }
    info.SetDisplayAfterSeek(600000);
    for (int i = 0; i < 8; ++i)
    {
      FrameMove(true, true);
      info.ResetCache();
    }
    ASSERT_EQ(barUp, manager.IsWindowActive(WindowDialogSeekBar));
    std::vector<std::string> times;
    if (fullScreen->GetControl(22)->IsVisible())
      times.push_back("after-seek row");
    if (barUp && seekBar->GetControl(402)->IsVisible())
      times.push_back("seek bar");
    EXPECT_EQ(barUp ? "seek bar\n" : "after-seek row\n", Joined(times))
        << (barUp ? "seek bar up" : "seek bar down");
  }
}

// The time and progress shown for a moment after a seek sit on their panel,
// while the diagnostic rows, hidden as the window hides them, stay away;
// the time of a film of hours is shown whole.
TEST_F(DefaultSkinDialogsTest, TheAfterSeekRowDrawsOnItsPanel)
{
  testsupport::CScopedServices<GUIInfoPlayerServices> state;
  state.Update([](GUIInfoPlayerServices& table) {
    table.playerState = [](PlayerInfoState& player) {
      player.hasVideo = true;
      player.timeMs = 10799000;
      player.durationMs = 10800000;
      return true;
    };
  });
  testsupport::CScopedServices<PlayerOsdServices> player;
  PlayAFilmFullScreen(player);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // A seek, as the player reports it; the application drops the cached
  // conditions after every frame.
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  info.SetDisplayAfterSeek(600000);
  for (int i = 0; i < 8; ++i)
  {
    FrameMove(true, true);
    info.ResetCache();
  }
  CGUIWindow* fullScreen = manager.GetWindow(WindowFullScreenVideo);

  // The visible pictures a control's drawn rectangle lies on.
  const auto panelsUnder = [&](int id) {
    const CGUIControl* control = fullScreen->GetControl(id);
    EXPECT_NE(nullptr, control) << id;
    if (control == nullptr || !control->IsVisible())
      return 0;
    const CRect region = control->GetRenderRegion();
    int panels = 0;
    std::function<void(const CGUIControl&)> walk = [&](const CGUIControl& each) {
      if (!each.IsVisible())
        return;
      if (const auto* group = dynamic_cast<const CGUIControlGroup*>(&each))
      {
        for (const CGUIControl* child : group->GetChildren())
          walk(*child);
        return;
      }
      CRect covered = each.GetRenderRegion();
      covered.Intersect(region);
      if (dynamic_cast<const CGUIImage*>(&each) != nullptr && covered == region)
        ++panels;
    };
    walk(*fullScreen);
    return panels;
  };
  EXPECT_EQ(1, panelsUnder(23)) << "the progress";
  EXPECT_EQ(1, panelsUnder(22)) << "the time";
  EXPECT_FALSE(fullScreen->GetControl(10)->IsVisible()) << "the codec rows are off";
  const auto* time = dynamic_cast<const CGUILabelControl*>(fullScreen->GetControl(22));
  ASSERT_NE(nullptr, time);
  const CGUILabel& text = time->GetLabelComponent();
  EXPECT_EQ("02:59:59 / 03:00:00", text.GetText());
  EXPECT_LE(text.GetTextWidth(), text.GetMaxWidth()) << "the time is cut off";
}

// The OSD's play button names what a press does: Pause while the film
// plays, Play while it is paused.
TEST_F(DefaultSkinDialogsTest, TheOSDPlayButtonNamesWhatAPressDoes)
{
  bool paused = false;
  testsupport::CScopedServices<GUIInfoPlayerServices> state;
  state.Update([&paused](GUIInfoPlayerServices& table) {
    table.playerState = [&paused](PlayerInfoState& player) {
      player.paused = paused;
      return true;
    };
  });
  testsupport::CScopedServices<PlayerOsdServices> player;
  PlayAFilmFullScreen(player);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  const auto label = [&] {
    const auto* button = dynamic_cast<const CGUIButtonControl*>(
        manager.GetWindow(WindowVideoOsd)->GetControl(602));
    return button ? button->GetLabel() : std::string("no button 602");
  };
  TakeStepsAsTheDialogsShow();
  // As the application does, the conditions are asked afresh every frame.
  m_onFrame = [steps = m_onFrame] {
    CGUIInfoManager::GetInstance().ResetCache();
    steps();
  };
  m_steps.push_back({WindowVideoOsd, [&] {
                       EXPECT_EQ("Pause", label());
                       paused = true;
                     }});
  m_steps.push_back({WindowVideoOsd, [&] {
                       EXPECT_EQ("Play", label());
                       Keys({"Escape"});
                     }});
  manager.GetWindow<CGUIDialog>(WindowVideoOsd)->Open();
  EXPECT_EQ(m_steps.size(), m_next);
}

// The codec rows hold the player's two-line texts and the general line
// one under the other, each on the panel and clear of the next.
TEST_F(DefaultSkinDialogsTest, TheCodecRowsShowEachTextWhole)
{
  testsupport::CScopedServices<VideoWindowsServices> video;
  video.Update([](VideoWindowsServices& table) {
    table.getAudioInfo = [] { return std::string("D(5.1)\nP(aq:96%, Kb/s:273.36, att:0.0 dB)"); };
    table.getVideoInfo = [] {
      return std::string("D(Video: h264, yuv420p(progressive), 1280x720)\n"
                         "P(fr:25.000, vq:99%, dc:ff-h264, Mb/s:2.49, drop:1, skip:0, pc:1)");
    };
    table.getGeneralInfo = [] {
      return std::string("C( ad: 0.000, a/v: 0.000, edl:, dcpu: 3% acpu: 0% vcpu: 0% )");
    };
  });
  testsupport::CScopedServices<PlayerOsdServices> player;
  PlayAFilmFullScreen(player);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  info.SetShowCodec(true);
  for (int i = 0; i < 8; ++i)
  {
    FrameMove(true, true);
    info.ResetCache();
  }
  CGUIWindow* fullScreen = manager.GetWindow(WindowFullScreenVideo);
  ASSERT_TRUE(manager.IsWindowActive(WindowFullScreenVideo));
  ASSERT_TRUE(WritePng("fullscreen-codec.png", m_width, m_height, m_last));

  // In the rows' group, whose origin their positions and texts share.
  const CGUIControl* first = fullScreen->GetControl(10);
  ASSERT_NE(nullptr, first);
  const auto* group = dynamic_cast<const CGUIControlGroup*>(first->GetParentControl());
  ASSERT_NE(nullptr, group);
  // The group's one visible picture, the panel under the rows.
  const auto panelOf = [&] {
    std::vector<const CGUIControl*> shown;
    for (const CGUIControl* child : group->GetChildren())
      if (dynamic_cast<const CGUIImage*>(child) != nullptr && child->IsVisible())
        shown.push_back(child);
    EXPECT_EQ(1u, shown.size());
    return shown.empty() ? nullptr : shown.front();
  };
  const CGUIControl* panel = panelOf();
  ASSERT_NE(nullptr, panel);
  float below = 0.0f;
  for (int id : {10, 11, 12})
  {
    const auto* label = dynamic_cast<const CGUILabelControl*>(fullScreen->GetControl(id));
    ASSERT_NE(nullptr, label) << id;
    ASSERT_TRUE(label->IsVisible()) << id;
    EXPECT_GT(Lit(WindowFullScreenVideo, id), 0) << "row " << id << " is drawn";
    const CRect text = label->GetLabelComponent().GetRenderRect();
    EXPECT_GE(text.y1, std::max(below, label->GetYPosition())) << "row " << id << " top";
    EXPECT_LE(text.y2, label->GetYPosition() + label->GetHeight()) << "row " << id << " bottom";
    below = label->GetYPosition() + label->GetHeight();
  }
  EXPECT_LE(below, panel->GetHeight()) << "the rows on the panel";

  // A typed time shows on the first row alone, on a panel that ends above
  // the rows it leaves out.
  info.SetShowCodec(false);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    fullScreen->OnAction(CAction(ActionNumber4));
  }
  for (int i = 0; i < 8; ++i)
  {
    FrameMove(true, true);
    info.ResetCache();
  }
  ASSERT_TRUE(first->IsVisible());
  ASSERT_FALSE(fullScreen->GetControl(11)->IsVisible());
  panel = panelOf();
  ASSERT_NE(nullptr, panel);
  EXPECT_GE(panel->GetHeight(), first->GetYPosition() + first->GetHeight());
  EXPECT_LE(panel->GetHeight(), fullScreen->GetControl(11)->GetYPosition() + 20.0f);
}

// The subtitle search over a video without subtitles, with no services to
// ask, does not claim that the video has subtitles.
TEST_F(DefaultSkinDialogsTest, TheSubtitleSearchClaimsNoSubtitlesAVideoLacks)
{
  testsupport::CScopedServices<AddonServices> noServices;
  testsupport::CScopedServices<PlaybackSettingsServices> player;
  player.Update([](PlaybackSettingsServices& table) {
    table.hasPlayer = [] { return true; };
    table.getSubtitleCount = [] { return 0; };
    table.isPaused = [] { return true; };
    table.togglePause = [] {};
  });
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  TakeStepsAsTheDialogsShow();
  GuardSteps(m_onFrame, [&](const char* file) { WritePng(file, m_width, m_height, m_last); });
  m_steps.push_back(
      {WindowDialogSubtitles, [&] {
         ASSERT_TRUE(WritePng("subtitle-search.png", m_width, m_height, m_last));
         const CGUIControl* claim = manager.GetWindow(WindowDialogSubtitles)->GetControl(130);
         ASSERT_NE(nullptr, claim);
         EXPECT_FALSE(claim->IsVisible());
         // A chosen service shows it for a video that has some.
         CGUIMessage shown(GuiMsgVisible, WindowDialogSubtitles, 130);
         manager.GetWindow(WindowDialogSubtitles)->OnMessage(shown);
         EXPECT_TRUE(claim->IsVisible());
         Keys({"Escape"});
       }});
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // As the OSD's button opens it.
    manager.ActivateWindow(WindowDialogSubtitles);
  }
  EXPECT_TRUE(FramesUntil([&] { return !manager.IsWindowActive(WindowDialogSubtitles); }));
  EXPECT_EQ(m_steps.size(), m_next);
}

TEST_F(DefaultSkinDialogsTest, RealKeysChangeASettingFromHomeAndBackSavesIt)
{
  testsupport::CTempFolder userData{"pemtar-userdata"};
  fs::create_directories(userData / "master");
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                               m_vrin.Root() / "system" / "settings");
  CSpecialPaths::SetMasterProfilePath(userData.Path("master") + "/");
  CSpecialPaths::SetProfilePath(userData.Path("master") + "/");
  CSettings& settings = CSettings::Get();
  CSettings::SetComponents({});
  ASSERT_TRUE(settings.Initialize());
  settings.SetLoaded();
  // The expert level shows every row; no key of the shipped maps steps it.
  CViewStateSettings& level = CViewStateSettings::GetInstance();
  const int shownLevel = level.GetSettingLevel();
  level.SetSettingLevel(3);

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(OpenSettingsFromHome());
  Keys({"Up", "Up", "Return"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowSettingsSystem; }));

  CGUIWindow* system = manager.GetWindow(WindowSettingsSystem);
  const auto focusedToggle = [&] {
    CGUIControl* focused = system->GetFocusedControl();
    return focused != nullptr && focused->GetControlType() == GuiControlRadio;
  };
  const auto press = [&](const std::string& key) {
    Keys({key});
    for (int frame = 0; frame < 4; ++frame)
      Frame();
  };
  // Category by category, down the rows, to the first toggle.
  press("Right");
  for (int category = 0; category < 9 && !focusedToggle(); ++category)
  {
    for (const char* direction : {"Up", "Down"})
    {
      int last = 0;
      while (!focusedToggle() && system->GetFocusedControlID() != last)
      {
        last = system->GetFocusedControlID();
        press(direction);
      }
    }
    if (focusedToggle())
      break;
    press("Left");
    press("Down");
    press("Right");
  }
  ASSERT_TRUE(focusedToggle()) << "a toggle row in the system settings";
  auto* toggle = static_cast<CGUIRadioButtonControl*>(system->GetFocusedControl());
  const bool before = toggle->IsSelected();
  Keys({"Return"});
  ASSERT_TRUE(FramesUntil([&] { return toggle->IsSelected() != before; }));
  Keys({"Escape"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowSettings; }));

  // The one setting changed from its default is the toggle, at its new value.
  CVRINTinyXML saved;
  ASSERT_TRUE(saved.LoadFile(userData.Path("master/guisettings.xml")));
  std::vector<std::string> changed;
  for (const TiXmlElement* section = saved.RootElement()->FirstChildElement(); section != nullptr;
       section = section->NextSiblingElement())
    for (const TiXmlElement* value = section->FirstChildElement(); value != nullptr;
         value = value->NextSiblingElement())
    {
      const std::string id = section->ValueStr() + "." + value->ValueStr();
      if (value->Attribute("default") == nullptr && settings.GetSetting(id) != nullptr)
        changed.push_back(value->GetText() != nullptr ? value->GetText() : "");
    }
  EXPECT_EQ(changed, (std::vector<std::string>{before ? "false" : "true"}));
  level.SetSettingLevel(shownLevel);
  settings.Uninitialize();
}

// Home's Favourites entry with no favourites saved: the dialog says so
// rather than showing an empty panel.
TEST_F(DefaultSkinDialogsTest, HomeOpensFavouritesThatSayWhenThereAreNone)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // Up from the first entry wraps round to the last ones; the fourth is Favourites.
  Keys({"Up", "Up", "Up", "Up"});
  ASSERT_TRUE(FramesUntil([&] { return Focused() == 107; }));
  TakeStepsAsTheDialogsShow();
  GuardSteps(m_onFrame, [&](const char* file) { WritePng(file, m_width, m_height, m_last); });
  m_steps.push_back(
      {WindowDialogFavourites, [&] {
         ASSERT_TRUE(WritePng("dialog-favourites-empty.png", m_width, m_height, m_last));
         EXPECT_TRUE(manager.GetWindow(WindowDialogFavourites)->GetControl(20)->IsVisible());
         EXPECT_GT(Lit(WindowDialogFavourites, 20), 100) << "the empty list's text is drawn";
         Keys({"Escape"});
       }});
  Keys({"Return"});
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return m_next == m_steps.size() && manager.GetActiveWindow() == WindowHome &&
           !manager.IsWindowActive(WindowDialogFavourites);
  }));
  EXPECT_EQ(m_steps.size(), m_next);
}

// Home's Weather entry before any weather has come: a line says so instead
// of captions with no values beside them.
TEST_F(DefaultSkinDialogsTest, HomeOpensWeatherThatSaysWhenItHasNone)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  Keys({"Up", "Up", "Up"});
  ASSERT_TRUE(FramesUntil([&] { return Focused() == 108; }));
  Keys({"Return"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowWeather; }));
  for (int frame = 0; frame < 12; ++frame)
    FrameMove(true, true);
  ASSERT_TRUE(WritePng("weather-none.png", m_width, m_height, m_last));
  CGUIWindow* weather = manager.GetWindow(WindowWeather);
  EXPECT_GT(Lit(WindowWeather, 20), 100) << "the line saying there is no weather is drawn";
  EXPECT_FALSE(weather->GetControl(223)->GetParentControl()->IsVisible())
      << "a caption without its value";
}

// The system information and the file manager are reached from the
// settings menu: Right goes across to them, Left comes back, and Back from
// either returns to its entry.
TEST_F(DefaultSkinDialogsTest, TheSettingsMenuLeadsToTheSystemsTools)
{
  const CLoopbackInternetCheck internet;
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(OpenSettingsFromHome());
  CGUIWindow* settings = manager.GetWindow(WindowSettings);
  Keys({"Right"});
  ASSERT_TRUE(FramesUntil([&] { return settings->GetFocusedControlID() == 111; }));
  Keys({"Return"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowSystemInfo; }));
  // Back on the entry it was left from.
  Keys({"Escape"});
  ASSERT_TRUE(FramesUntil([&] {
    return manager.GetActiveWindow() == WindowSettings && settings->GetFocusedControlID() == 111;
  }));
  Keys({"Down", "Return"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowFileManager; }));
  Keys({"Escape"});
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == WindowSettings; }));
  Keys({"Left"});
  ASSERT_TRUE(FramesUntil([&] { return settings->GetFocusedControlID() == 101; }));
  ASSERT_TRUE(WritePng("settings-menu.png", m_width, m_height, m_last));
}

// Two files marked with the space bar in the left pane, copied with "c" to
// the right pane's folder and confirmed; each step against its picture.
TEST_F(DefaultSkinDialogsTest, TheFileManagerCopiesMarkedFilesWithRealKeys)
{
  testsupport::CTempFolder left{"pemtar-files-left"};
  testsupport::CTempFolder right{"pemtar-files-right"};
  for (const char* name : {"one.txt", "three.txt", "two.txt"})
    std::ofstream(left.Path(name)) << "the file " << name << "\n";
  for (const auto& [name, folder] : {std::pair{"Left", left.Folder()}, {"Right", right.Folder()}})
  {
    CMediaSource source;
    source.name = name;
    source.path = folder;
    // Kept in memory only: the test has no profile to save them in.
    CMediaSourceSettings::Get().GetSources("files")->push_back(source);
  }
  struct CForget
  {
    ~CForget() { CMediaSourceSettings::Get().Clear(); }
  } forget;

  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* files = manager.GetWindow<CGUIWindowFileManager>(WindowFileManager);
  ASSERT_NE(nullptr, files);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    manager.ActivateWindow(WindowFileManager, std::vector<std::string>{"Left"});
    ASSERT_TRUE(files->Update(1, right.Folder()));
  }
  const auto label = [&](int control) { return files->GetControl(control)->GetDescription(); };
  // The path labels show the test's temporary folders, named anew each run.
  const auto isPathLabel = [&](size_t pixel) {
    const float x = float(pixel % (m_width / 2)) * 2;
    const float y = float(pixel / (m_width / 2)) * 2;
    for (int control : {101, 102})
    {
      const CRect rect = files->GetControl(control)->GetRenderRegion();
      if (x >= rect.x1 - 4 && x < rect.x2 + 4 && y >= rect.y1 - 4 && y < rect.y2 + 4)
        return true;
    }
    return false;
  };
  const auto looksLike = [&, this](const std::string& step) {
    for (int i = 0; i < 12; ++i)
      FrameMove(true, true);
    ASSERT_TRUE(WritePng("skin-filemanager-" + step + ".png", m_width, m_height, m_last));
    const Pixels half = Half(m_last, m_width, m_height);
    const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/filemanager-" + step +
                                  "-1280x720.png";
    if (std::getenv("PEMTAR_UPDATE_REFERENCES") != nullptr)
    {
      ASSERT_TRUE(WritePng(reference, m_width / 2, m_height / 2, half));
    }
    Pixels expected;
    ASSERT_TRUE(ReadPng(reference, m_width / 2, m_height / 2, expected))
        << reference << " is missing: run with PEMTAR_UPDATE_REFERENCES=1 to draw it";
    int off = 0;
    for (size_t i = 0; i < half.size(); ++i)
    {
      int difference = 0;
      for (int shift : {16, 8, 0})
        difference = std::max(difference, std::abs(int((half[i] >> shift) & 0xFF) -
                                                   int((expected[i] >> shift) & 0xFF)));
      off += difference > 12 && !isPathLabel(i);
    }
    EXPECT_LE(off, static_cast<int>(half.size() / 1000)) << step << ": pixels off";
  };

  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return files->Listing(0).Size() == 3 && files->GetFocusedControlID() == 20;
  }));
  EXPECT_EQ("3 items", label(12));
  looksLike("open");

  // Space marks and moves on: the first two files.
  Keys({"space", "space"});
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return files->CountMarked(0) == 2;
  }));
  const int64_t marked = files->Listing(0).Get(0)->m_dwSize + files->Listing(0).Get(1)->m_dwSize;
  EXPECT_EQ("2/3 items (" + TextUtils::SizeToString(marked) + ")", label(12));
  looksLike("marked");

  TakeStepsAsTheDialogsShow();
  m_steps.push_back({WindowDialogYesNo, [&] { Keys({"Right", "Return"}); }});
  Keys({"c"});
  EXPECT_TRUE(testsupport::Eventually([&] {
    FrameMove(true, true);
    return files->Listing(1).Size() == 2;
  }));
  EXPECT_EQ(1u, m_next) << "one question";
  for (const char* name : {"one.txt", "three.txt"})
    EXPECT_EQ(0, testsupport::RunTool({"cmp", left.Path(name), right.Path(name)})) << name;
  EXPECT_FALSE(fs::exists(right.Path("two.txt")));
  EXPECT_EQ("2 items", label(13));
  looksLike("copied");
}

TEST_F(DefaultSkinScreenTest, TheVideoInfoDialogShowsPlotThenCastAndTakesARating)
{
  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    // A blank window under the dialog: Home's clock would change the frame.
    CScopedLock lock(CGraphicContext::GetInstance());
    auto* blank = new CGUIWindow(WindowPythonStart, "");
    blank->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
    manager.Add(blank);
    manager.ActivateWindow(WindowPythonStart);
  }
  ASSERT_EQ(WindowPythonStart, manager.GetActiveWindow());
  auto* info = manager.GetWindow<CGUIDialogVideoInfo>(WindowDialogVideoInfo);
  ASSERT_NE(nullptr, info);
  CFileItem movie("/media/films/film.mkv", false);
  CVideoInfoTag& tag = *movie.GetVideoInfoTag();
  tag.m_type = "movie";
  tag.m_strTitle = "A Film";
  tag.m_strPlot = "Two friends cross a country on foot and find it smaller than they feared.";
  tag.m_iYear = 1999;
  tag.m_playCount = 1;
  for (const char* name : {"Ann Actor", "Bob Actor", "Cid Actor"})
    tag.EditCastEntries().push_back(
        CastEntry{name, std::string("Role of ") + name, 0, {}, "icons/videos.png"});
  movie.SetLabel("A Film");
  info->SetItem(movie);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    info->Open_Internal(false);
  }
  const auto looksLike = [this](const std::string& name) {
    Pixels frame;
    for (int i = 0; i < 12; ++i)
      frame = Frame();
    ASSERT_TRUE(WritePng("skin-videoinfo-" + name + ".png", 1920, 1080, frame));
    const Pixels half = Half(frame, 1920, 1080);
    const std::string reference = std::string(PEMTAR_TEST_DATA) + "/skin/videoinfo-" + name +
                                  "-1920x1080.png";
    Difference d;
    ASSERT_NO_FATAL_FAILURE(CompareWithReference(half, reference, d));
    EXPECT_LE(d.off, static_cast<int>(half.size() / 1000)) << name << ": pixels off";
  };
  looksLike("plot");
  EXPECT_TRUE(info->GetControl(CGUIDialogVideoInfo::ControlPlot)->IsVisible());

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage click(GuiMsgClicked, CGUIDialogVideoInfo::ButtonPlotCast, WindowDialogVideoInfo,
                      ActionSelectItem);
    info->OnMessage(click);
  }
  looksLike("cast");
  EXPECT_TRUE(info->GetControl(CGUIDialogVideoInfo::ControlCast)->IsVisible());
  EXPECT_FALSE(info->GetControl(CGUIDialogVideoInfo::ControlPlot)->IsVisible());

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_TRUE(info->OnAction(CAction(ActionIncreaseRating)));
    EXPECT_TRUE(info->OnAction(CAction(ActionIncreaseRating)));
  }
  EXPECT_EQ(2, info->GetCurrentListItem()->GetVideoInfoTag()->m_iUserRating);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    info->Close(true);
  }
  Frame();
}

// A music video's artists in its cast list: one the music library knows
// shows the thumbnail stored there, one it does not the default picture.
TEST_F(DefaultSkinScreenTest, AMusicVideosArtistShowsItsMusicLibraryThumbnail)
{
  testsupport::CTempFolder profile{"pemtar-musicvideo-profile"};
  fs::create_directories(profile.Path("Database"));
  const std::string masterProfile = CSpecialPaths::GetPath("masterprofile");
  const std::string userProfile = CSpecialPaths::GetPath("profile");
  CSpecialPaths::SetMasterProfilePath(profile.Folder());
  CSpecialPaths::SetProfilePath(profile.Folder());
  CDatabaseManager::GetInstance().Initialize(false);
  struct CRestore
  {
    ~CRestore()
    {
      CDatabaseManager::GetInstance().Deinitialize();
      CSpecialPaths::SetMasterProfilePath(master);
      CSpecialPaths::SetProfilePath(user);
    }
    std::string master;
    std::string user;
  } restore{masterProfile, userProfile};

  const std::string thumb = profile.Path("singer.png");
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/convert", "-size", "60x80", "xc:#ff0000", thumb}));
  {
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Singer", "", "")};
    CSong song;
    song.strFileName = profile.Path("music/Singer/Blue/1.flac");
    song.strTitle = "One";
    song.artistCredits = album.artistCredits;
    album.songs = {song};
    ASSERT_TRUE(db.AddAlbum(album));
    db.SetArtForItem(album.artistCredits[0].GetArtistId(), "artist", "thumb", thumb);
    db.Close();
  }

  Open(1920, 1080);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    auto* blank = new CGUIWindow(WindowPythonStart, "");
    blank->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
    manager.Add(blank);
    manager.ActivateWindow(WindowPythonStart);
  }
  auto* info = manager.GetWindow<CGUIDialogVideoInfo>(WindowDialogVideoInfo);
  ASSERT_NE(nullptr, info);
  CFileItem video("/media/clips/song.mkv", false);
  CVideoInfoTag& tag = *video.GetVideoInfoTag();
  tag.m_type = "musicvideo";
  tag.m_strTitle = "A Clip";
  tag.EditArtist() = {"Singer", "Stranger"};
  video.SetLabel("A Clip");
  info->SetItem(video);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    info->Open_Internal(false);
    CGUIMessage click(GuiMsgClicked, CGUIDialogVideoInfo::ButtonPlotCast, WindowDialogVideoInfo,
                      ActionSelectItem);
    info->OnMessage(click);
  }
  Pixels frame;
  for (int i = 0; i < 12; ++i)
    frame = Frame();
  ASSERT_TRUE(WritePng("skin-videoinfo-musicvideo.png", 1920, 1080, frame));
  // The first row's picture (cast list at 696,480, picture at 8,4, 60 x 80)
  // is the library's red; the second row's is not.
  const auto pixel = [&frame](int x, int y) { return frame[static_cast<size_t>(y) * 1920 + x]; };
  const auto isRed = [](uint32_t p) {
    return ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
  };
  EXPECT_TRUE(isRed(pixel(734, 524))) << std::hex << pixel(734, 524);
  EXPECT_FALSE(isRed(pixel(734, 524 + 88))) << std::hex << pixel(734, 612);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    info->Close(true);
  }
  Frame();
}

// The network location dialog over real keys: choosing FTP empties the
// fields and sets its port, the password shows as stars, and OK hands back
// the URL of what was typed; cancel still rewrites the caller's path.
TEST_F(DefaultSkinDialogsTest, TheNetworkLocationDialogBuildsTheUrlOfRealKeys)
{
  OpenScreen();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* dialog = manager.GetWindow<CGUIDialogNetworkSetup>(WindowDialogNetworkSetup);
  ASSERT_NE(nullptr, dialog);
  TakeStepsAsTheDialogsShow();
  const auto type = [](const char* text) {
    ASSERT_EQ(0, testsupport::RunTool({"xdotool", "type", "--delay", "60", text}));
  };
  m_steps.push_back({WindowDialogNetworkSetup, [&] {
                       EXPECT_EQ("old", dialog->m_server);
                       // The protocols in the spin's order: SMB, HTTPS, HTTP, WebDAV (HTTPS),
                       // WebDAV, FTP.
                       Keys({"Return", "Return", "Return", "Return", "Return"});
                       EXPECT_TRUE(FramesUntil([&] { return dialog->m_protocol == 2; }));
                       EXPECT_EQ("21", dialog->m_port);
                       EXPECT_EQ("", dialog->m_server);
                       EXPECT_EQ("", dialog->m_path);
                       Keys({"Down"});
                       type("files.example.org");
                       Keys({"Down"});
                       type("pub");
                       Keys({"Down", "Down"});
                       type("guest");
                       Keys({"Down"});
                       type("p:a@s/s");
                       EXPECT_TRUE(FramesUntil([&] { return dialog->m_password == "p:a@s/s"; }));
                       const std::string shown = dialog->GetControl(15)->GetDescription();
                       EXPECT_EQ(std::string::npos, shown.find("p:a@s/s")) << shown;
                       Keys({"Down", "Return"});
                     }});
  std::string path = "smb://old/share/";
  EXPECT_TRUE(CGUIDialogNetworkSetup::EditNetworkAddress(path));
  EXPECT_EQ("ftp://guest:p%3aa%40s%2fs@files.example.org:21/pub", path);
  EXPECT_EQ(1u, m_next);

  m_steps.push_back({WindowDialogNetworkSetup, [&] { Keys({"Escape"}); }});
  path = "nfs://server/export/";
  EXPECT_FALSE(CGUIDialogNetworkSetup::EditNetworkAddress(path));
  EXPECT_EQ("nfs://server/export", path);
  EXPECT_EQ(2u, m_next);
}

} // namespace
