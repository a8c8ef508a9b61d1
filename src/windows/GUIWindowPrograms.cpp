/*
 * Browses the program sources on top of the general media window, adding disc playback, add-on
 * buttons and a background thumb loader. Update is the path for a new listing: it stops the
 * loader, lets the base class fill m_vecItems through GetDirectory, and starts the loader on the
 * result. Context buttons are offered in GetContextButtons and answered in OnContextButton, so an
 * id added to one needs its case in the other or in the base class.
 */
#include "windows/GUIWindowPrograms.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "settings/MediaSourceSettings.h"
#include "windows/MediaWindowServices.h"

namespace
{

constexpr int ButtonAddonInfo = 48;
constexpr int ButtonAddonSettings = 69;
constexpr int ButtonGoToRoot = 8;
constexpr int DriveTypeDvd = 2;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

} // namespace

CGUIWindowPrograms::CGUIWindowPrograms() : CGUIMediaWindow(WindowPrograms, "MyPrograms.xml")
{
  m_rootDir.SetAddRemovableDrives(false);
}

CGUIWindowPrograms::~CGUIWindowPrograms()
{
  // The loader works on m_vecItems, so it must stop before the window's members are destroyed.
  StopThumbs();
}

void CGUIWindowPrograms::StopThumbs()
{
  if (m_thumbLoader.IsLoading())
    m_thumbLoader.StopThread();
}

bool CGUIWindowPrograms::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      m_dlgProgress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
          WindowDialogProgress);
      // A path of "?" with no folder requested means no listing has been chosen yet, so the
      // default programs source is put in as the first parameter. The other parameters are copied
      // unchanged.
      if (m_vecItems->GetPath() == "?" && message.GetStringParam(0).empty())
      {
        std::vector<std::string> params;
        for (size_t i = 0; i < message.GetNumStringParams(); ++i)
          params.push_back(message.GetStringParam(i));
        // Makes sure there is a first element to assign to when the message came without
        // parameters.
        if (params.empty())
          params.emplace_back();
        params[0] = CMediaSourceSettings::Get().GetDefaultSource("programs");
        message.SetStringParams(params);
      }
      break;
    }
    case GuiMsgWindowDeinit:
      StopThumbs();
      break;
    case GuiMsgClicked:
      if (m_viewControl.HasControl(message.GetSenderId()))
      {
        // The row comes from the view control, and may be -1; OnPlayMedia and OnItemInfo check it
        // themselves.
        const int item = m_viewControl.GetSelectedItem();
        if (message.GetParam1() == ActionPlay)
        {
          OnPlayMedia(item);
          return true;
        }
        if (message.GetParam1() == ActionShowInfo)
        {
          OnItemInfo(item);
          return true;
        }
      }
      break;
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

void CGUIWindowPrograms::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const CFileItemPtr item = m_vecItems->Get(index);

  // An item with this property set gets none of the buttons below, but the base class and the
  // context menu manager still add theirs.
  if (!item->GetProperty("pluginreplacecontextitems").asBoolean())
  {
    if (m_vecItems->IsVirtualDirectoryRoot() || m_vecItems->GetPath() == "sources://programs/")
      CGUIDialogContextMenu::GetContextButtons("programs", item, buttons);
    else
    {
      const bool addon = item->IsPlugin() || item->IsScript();
      const bool pluginListing = m_vecItems->IsPlugin();
      // Inside a plugin's own listing the info button is left out, matching OnItemInfo, which does
      // nothing there. The settings button is offered there for every item, add-on or not.
      if (!pluginListing && addon)
        buttons.Add(ButtonAddonInfo, Localized(24003));
      if (addon || pluginListing)
        buttons.Add(ButtonAddonSettings, Localized(1045));
      buttons.Add(ButtonGoToRoot, Localized(20128));
    }
  }

  CGUIMediaWindow::GetContextButtons(index, buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPrograms::OnContextButton(int index, int button)
{
  // An index out of range gives a null item instead of an early return, because going to the root
  // needs no item.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // The sources dialog gets the button first. If it handled it, the sources may have changed, so
  // the root is listed again.
  if (CGUIDialogContextMenu::OnContextButton("programs", item, button))
  {
    CGUIMediaWindow::Update("", true);
    return true;
  }
  if (button == ButtonGoToRoot)
  {
    CGUIMediaWindow::Update("", true);
    return true;
  }
  if (button == ButtonAddonInfo)
  {
    OnItemInfo(index);
    return true;
  }
  return CGUIMediaWindow::OnContextButton(index, button);
}

bool CGUIWindowPrograms::Update(const std::string& path, bool updateFilterPath)
{
  // Must come before the base class refills m_vecItems, which the loader may still be working
  // through.
  StopThumbs();
  if (!CGUIMediaWindow::Update(path, updateFilterPath))
    return false;
  m_thumbLoader.Load(*m_vecItems);
  return true;
}

bool CGUIWindowPrograms::GetDirectory(const std::string& path, CFileItemList& items)
{
  if (!CGUIMediaWindow::GetDirectory(path, items))
    return false;
  // Only add-on listings get the version as second label; other folders keep what the base class
  // gave them.
  if (!TextUtils::StartsWithNoCase(path, "addons://"))
    return true;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    const std::string version = item->GetProperty("Addon.Version").asString();
    if (item->GetLabel2() != version)
      item->SetLabel2(version);
    item->SetLabelPreformatted(true);
  }
  return true;
}

bool CGUIWindowPrograms::OnPlayMedia(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  // Only discs are played here, recognised by path or by the drive type of the source. Other items
  // return false.
  if (PathUtils::IsDVD(item->GetPath()) || item->m_iDriveType == DriveTypeDvd)
    return GetServices<MediaWindowServices>()->playDisc(item->GetPath());
  return false;
}

void CGUIWindowPrograms::OnItemInfo(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const CFileItemPtr item = m_vecItems->Get(index);
  if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
    GetServices<MediaWindowServices>()->showAddonInfo(*item);
}

// Maps a short start name to a folder, ignoring case: "Plugins" and "addons" both give the
// executable add-ons. Other names are looked up among the programs sources.
std::string CGUIWindowPrograms::GetStartFolder(const std::string& dir)
{
  std::string lower = dir;
  TextUtils::ToLower(lower);
  if (lower == "plugins" || lower == "addons")
    return "addons://sources/executable/";
  if (lower == "androidapps")
    return "androidapp://sources/apps/";

  return GetSourceStartFolder(dir, "programs");
}
