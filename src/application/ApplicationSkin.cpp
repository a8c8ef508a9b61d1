// Skin loading, unloading and reloading, and the skin's user windows.

#include "application/Application.h"

#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationServices.h"
#include "application/lib/DialogHelper.h"
#include "core/CriticalSection.h"
#include "core/ElapsedTimer.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIColorManager.h"
#include "gui/GraphicContext.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "paths/PathUtils.h"
#include "pictures/lib/GUILargeTextureManager.h"
#include "pictures/lib/TextureCache.h"
#include "playlists/PlayListPlayer.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
#include "settings/Settings.h"
#include "settings/SkinSettings.h"
#include "settings/lib/Setting.h"
#include "video/windows/GUIDialogVideoOSD.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// Swaps the skin of the running application and puts the user back where they were. LoadSkin by id
// finds the add-on and hands it to the other LoadSkin, which pauses video, notes the open windows,
// calls UnloadSkin, loads the new skin's resources and user windows, and reopens what was open.
// ReloadSkin drives this from the skin setting and goes back to another skin by changing that
// setting, with m_skinReloading set so that OnSettingChanged posts a reload without a question.
// Unloading and loading happen under the graphics context lock.
constexpr unsigned int ConfirmSkinMs = 10000;

std::string ChildOrAttribute(const TiXmlElement* root, const char* name)
{
  // The attribute wins over a child element of the same name, even when it is empty: id="" hides
  // an <id>5</id> below it.
  if (const char* attribute = root->Attribute(name))
    return attribute;
  const TiXmlElement* child = root->FirstChildElement(name);
  // GetText gives null for an element without text, and a std::string must not be built from null.
  if (child != nullptr && child->GetText() != nullptr)
    return child->GetText();
  return "";
}

// The user windows of one resolution folder, in name order so that the
// first of two files with one id wins on every file system.
std::vector<std::string> UserWindowFiles(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that is missing or can't be opened yields no entries instead of
  // an exception, so the result is an empty list.
  for (const auto& entry :
       std::filesystem::directory_iterator(CSpecialPaths::TranslatePath(folder), error))
  {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(error) || name.size() < 4 ||
        !TextUtils::StartsWithNoCase(name, "custom") || !TextUtils::EndsWithNoCase(name, ".xml"))
      continue;
    names.push_back(name);
  }
  // The order is by character code and not by number: "Custom10.xml" comes before "Custom2.xml".
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

bool CApplication::LoadSkin(const std::string& skinId)
{
  const ADDON::AddonDescriptorPtr descriptor = ADDON::GetAddonLookup()->GetAddon(
      skinId, ADDON::ADDON_SKIN, true);
  // An unknown add-on and a skin refused by the other LoadSkin both end in the same log line and a
  // false result.
  if (descriptor != nullptr)
  {
    auto skin = ADDON::SkinFromDescriptor(*descriptor);
    skin->Start();
    if (LoadSkin(skin))
      return true;
  }
  CLog::Log(LOGERROR, "failed to load requested skin '%s'", skinId.c_str());
  return false;
}

bool CApplication::LoadSkin(const std::shared_ptr<ADDON::CSkinInfo>& skin)
{
  // This is the one refusal, and it comes before anything is touched: a skin without Home.xml
  // leaves the current skin loaded and playback as it was. Past this point the method returns
  // true.
  if (skin == nullptr || !skin->HasSkinFile("Home.xml"))
    return false;

  bool resumeVideo = false;
  bool backToFullScreen = false;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (m_pPlayer->IsPlayingVideo())
  {
    // Pause works as a toggle here, and the same call resumes playback at the end. A video the
    // user had already paused leaves resumeVideo false and so stays paused.
    if (!m_pPlayer->IsPausedPlayback())
    {
      m_pPlayer->Pause();
      resumeVideo = true;
    }
    // Full-screen video is left before the active window is noted below, and is reopened
    // separately at the end, when it is known whether the video still plays.
    if (windows.GetActiveWindow() == WindowFullScreenVideo)
    {
      windows.ActivateWindow(WindowHome);
      backToFullScreen = true;
    }
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  int activeWindow = WindowInvalid;
  int focusedControl = -1;
  std::vector<int> dialogs;
  {
    // Held from noting the windows to the end of the loading, and released before windows are
    // activated again. UnloadSkin takes the same lock inside this block, so it must be one that
    // its owner can take twice.
    CScopedLock lock(context);
    activeWindow = windows.GetActiveWindow();
    if (const CGUIWindow* window = windows.GetWindow(activeWindow))
      focusedControl = window->GetFocusedControlID();
    windows.GetActiveModelessWindows(dialogs);
    // Both WindowInvalid and 0 mean that there is no modal dialog. The modal one is added after
    // the modeless ones, so it is also reopened last.
    if (const int modal = windows.GetTopMostModalDialogID(true);
        modal != WindowInvalid && modal != 0)
      dialogs.push_back(modal);

    // Has to run before SetCurrentSkin: it saves the settings of whatever CurrentSkin returns,
    // which must still be the outgoing skin.
    UnloadSkin();

    CLog::Log(LOGINFO, "  load skin from: %s (version: %s)", skin->Path().c_str(),
              skin->Version().asString().c_str());
    ADDON::SetCurrentSkin(skin);
    // Settings older versions kept among the application's settings move
    // into the skin's own file once.
    CSkinSettings::GetInstance().MigrateSettings(ADDON::CSkinInfo::SettingsStore(skin));

    CLog::Log(LOGINFO, "  load fonts for skin...");
    // The texture manager looks in the "media" folder of the path it holds.
    CGUITextureManager::GetInstance().SetTexturePath(skin->Path());
    context.SetMediaDir(skin->Path());
    // When the same skin is loaded again, directory listings cached earlier could hide files added
    // or removed since.
    XFILE::CDirectoryCache::GetInstance().ClearSubPaths(skin->Path());

    CSettings& settings = CSettings::Get();
    CGUIColorManager::GetInstance().Load(
        settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS));
    GUIFontManager::GetInstance().LoadFonts(
        settings.GetString(CSettings::SETTING_LOOKANDFEEL_FONT));
    CLocalizeStrings::GetApplicationStrings().MergeSkinStrings(
        PathUtils::AddFileToFolder(skin->Path(), "language/"),
        settings.GetString(CSettings::SETTING_LOCALE_LANGUAGE));
    skin->LoadIncludes();

    // Images from outside the skin come from the texture cache from here on.
    CTextureCache::GetInstance().Initialize();
    // Called just so that the manager exists; UnloadSkin later looks it up with GetIfExists.
    CGUILargeTextureManager::GetInstance();
    // Full-screen video's information exists only with a skin that has it.
    if (XFILE::CFile::Exists(skin->GetSkinPath("DialogFullScreenInfo.xml")))
      windows.Add(new CGUIDialogFullScreenInfo());

    CLog::Log(LOGINFO, "  load new skin...");
    CElapsedTimer timer;
    timer.Start();
    // Needs the new skin to be current already, since it takes its folders from CurrentSkin. Its
    // result is not used: a broken window file doesn't stop the skin from loading.
    LoadUserWindows();
    CLog::Log(LOGDEBUG, "Load Skin XML: %.2fms",
              static_cast<double>(timer.GetElapsedMilliseconds()));

    CLog::Log(LOGINFO, "  initialize new skin...");
    // The info manager takes no GUI messages yet.
    windows.AddMsgTarget(this);
    windows.AddMsgTarget(&GUIFontManager::GetInstance());
    windows.AddMsgTarget(&CStereoscopicsManager::GetInstance());
    windows.AddMsgTarget(&PLAYLIST::CPlayListPlayer::GetInstance());
    windows.SetCallback(this);
    windows.Initialize();
    // Last: decoding the sounds waits for FFmpeg, which opens behind the
    // first frame, and no window needs them before it opens.
    CGUIAudioManager::GetInstance().LoadSoundSkin();
    CLog::Log(LOGINFO, "  skin loaded...");
  }

  // With no active window noted, as when none was open yet, nothing is reopened here.
  if (activeWindow != WindowInvalid)
  {
    windows.ActivateWindow(activeWindow);
    for (int dialog : dialogs)
      windows.ActivateWindow(dialog);
    // Looked up again, because the unload has taken the earlier windows down and a pointer from
    // before it can't be relied on.
    CGUIWindow* window = windows.GetWindow(activeWindow);
    // Focus returns to the noted control just for ids above 0, which leaves out the starting value
    // of -1. A window that insists on its default control keeps that one.
    if (focusedControl > 0 && window != nullptr && !window->GetDefaultAlways())
    {
      CGUIMessage message(GuiMsgSetfocus, activeWindow, focusedControl);
      window->OnMessage(message);
    }
  }

  // Asked again because the video may have ended during the load; the two flags then no longer
  // matter.
  if (m_pPlayer->IsPlayingVideo())
  {
    if (resumeVideo)
      m_pPlayer->Pause();
    if (backToFullScreen)
      windows.ActivateWindow(WindowFullScreenVideo);
  }
  return true;
}

void CApplication::UnloadSkin(bool forReload)
{
  // The forReload argument changes this log text and nothing else.
  CLog::Log(LOGINFO, "Unloading old skin %s...", forReload ? "for reload " : "");
  const std::shared_ptr<ADDON::CSkinInfo> skin = ADDON::CurrentSkin();
  // The skin keeps its settings in its own file, the look-and-feel ones
  // stay in the application's; the first unload comes before either was
  // ever changed.
  if (skin != nullptr && m_saveSkinOnUnloading)
  {
    // An unload that finds m_saveSkinOnUnloading false skips both saves and sets the flag, so that
    // the next unload with a current skin saves again.
    skin->SaveSettings();
    CSettings::Get().Save();
  }
  else
    m_saveSkinOnUnloading = true;

  CScopedLock lock(CGraphicContext::GetInstance());
  // Caching stops before the windows let their large textures go.
  CTextureCache::GetInstance().Deinitialize();
  // Counterpart of the Add in LoadSkin, which creates this dialog for skins that have its file.
  CGUIWindowManager::GetInstance().Delete(WindowDialogFullScreenInfo);
  CGUIWindowManager::GetInstance().DeInitialize();
  // The lookup doesn't create a manager merely to empty it. It comes after DeInitialize, when the
  // windows have let go of their images and these count as unreferenced.
  if (CGUILargeTextureManager* largeTextures = CGUILargeTextureManager::GetIfExists())
    largeTextures->PurgeUnreferencedImages(true);
  CGUITextureManager::GetInstance().Cleanup();
  GUIFontManager::GetInstance().Clear();
  CGUIColorManager::GetInstance().Clear();
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->Clear();
}

void CApplication::ReloadSkin(bool confirm)
{
  const std::shared_ptr<ADDON::CSkinInfo> current = ADDON::CurrentSkin();
  // Noted now, because a successful LoadSkin replaces the current skin and the way back would be
  // lost.
  const std::string oldSkin = current != nullptr ? current->ID() : "";

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  CGUIMessage message(GuiMsgLoadSkin, -1, windows.GetActiveWindow());
  // Goes to the active window while it still exists in its old form, ahead of the unload.
  windows.SendMessage(message);

  CSettings& settings = CSettings::Get();
  const std::string newSkin = settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKIN);
  std::string defaultSkin;
  if (const auto* setting = dynamic_cast<const CSettingString*>(
          settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKIN)))
    defaultSkin = setting->GetDefault();

  if (!LoadSkin(newSkin))
  {
    // A skin that fails is replaced by changing the setting, not by loading here: Reset leads to
    // OnSettingChanged, which posts a plain ReloadSkin for the default. If the default itself
    // fails, nothing is changed, so the reloads can't go on without end.
    if (newSkin != defaultSkin)
    {
      m_skinReloading = true;
      settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKIN)->Reset();
      GetServices<ApplicationServices>()->showErrorNotification(24102, 24103);
    }
  }
  else if (confirm && !m_skinReloading)
  {
    using namespace MIVO::MESSAGING::HELPERS;
    // YES alone keeps the new skin; every other response puts the setting back, which brings a
    // further reload.
    if (ShowYesNoDialogText(CVariant(13123), CVariant(13111), CVariant(), CVariant(),
                            ConfirmSkinMs) != DialogResponse::YES)
    {
      m_skinReloading = true;
      // Without an earlier skin there is no id to return to, so the default takes its place.
      if (oldSkin.empty())
        settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKIN)->Reset();
      else
        settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKIN, oldSkin);
    }
  }
  // Cleared after the setting changes above, since OnSettingChanged must see it set while they
  // run. The reload they post needs no flag, as its command already lacks "(confirm)".
  m_skinReloading = false;
}

// Both returns give true: a file that can't be used is skipped, and the others still load.
bool CApplication::LoadUserWindows()
{
  const std::shared_ptr<ADDON::CSkinInfo> skin = ADDON::CurrentSkin();
  if (skin == nullptr)
    return true;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  std::vector<std::string> folders;
  skin->GetSkinPaths(folders);
  for (const std::string& folder : folders)
  {
    CLog::Log(LOGINFO, "Loading user windows, path %s", folder.c_str());
    for (const std::string& name : UserWindowFiles(folder))
    {
      const std::string path = PathUtils::AddFileToFolder(folder, name);
      CVRINTinyXML document;
      if (!document.LoadFile(path))
      {
        CLog::Log(LOGERROR, "unable to load: %s, Line %d\n%s", path.c_str(),
                  document.ErrorRow() + 1, document.ErrorDesc());
        continue;
      }
      const TiXmlElement* root = document.RootElement();
      if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "window"))
      {
        CLog::Log(LOGERROR, "file: %s doesnt contain <window>", name.c_str());
        continue;
      }

      std::string type = ChildOrAttribute(root, "type");
      TextUtils::ToLower(type);
      int number = WindowInvalid;
      const std::string idText = ChildOrAttribute(root, "id");
      // A missing or non-numeric id leaves number at WindowInvalid, and the file is skipped below.
      if (!idText.empty() && TextUtils::IsInteger(idText))
        number = std::atoi(idText.c_str());
      std::string visible;
      std::string allowHiddenFocus;
      CGUIControlFactory::ReadVisibleCondition(root, visible, allowHiddenFocus);

      // The first window with an id wins, across folders as well as within one, since the check
      // asks the window manager. For example, id 5 becomes WindowUserBase + 5, and a second file
      // with id 5 is passed over.
      if (number == WindowInvalid || windows.GetWindow(WindowUserBase + number) != nullptr)
        continue;
      const int id = WindowUserBase + number;
      // A "dialog" with a visible condition becomes modeless and one without it modal. The two
      // menu types are modal either way, and another or an empty type gives a plain window.
      CGUIWindow* window = nullptr;
      // Sub-menus and button menus are dialogs until their own classes exist.
      if (type == "dialog" || type == "submenu" || type == "buttonmenu")
        window = new CGUIDialog(id, name,
                                visible.empty() || type != "dialog"
                                    ? DialogModalityType::BLOCKING_MODAL
                                    : DialogModalityType::NONMODAL);
      else
        window = new CGUIWindow(id, name);
      if (!visible.empty())
        window->SetVisibleCondition(visible, allowHiddenFocus);
      window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
      // The window is handed to the manager and neither kept nor deleted here. Adding it at once
      // is what lets the id check above notice a later duplicate.
      windows.AddCustomWindow(window);
    }
  }
  return true;
}
