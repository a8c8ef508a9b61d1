/*
 * Runs the dialog that picks a content kind, a scraper and the scan options for a media path. Show
 * copies the caller's scraper and settings into the dialog, opens it, and writes the result back
 * only when it was confirmed. While it is open, m_content decides what is shown: changing the kind
 * or the scraper goes through PrepareView, which refills the scraper list and refreshes the
 * settings. m_scrapers holds the scrapers loaded per kind, m_lastSelected the choice made per
 * kind, and m_needsSaving whether something was edited.
 */
#include "settings/windows/GUIDialogContentSettings.h"

#include "commands/Builtins.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "video/database/VideoDatabase.h"

#include <climits>

namespace
{
// These values are cast straight to ADDON::CONTENT_TYPE and also index ContentLabels, so they have
// to stay in step with both.
constexpr int ContentMovies = 0;
constexpr int ContentTvShows = 1;
constexpr int ContentMusicVideos = 2;
constexpr int ContentAlbums = 3;
constexpr int ContentArtists = 4;
constexpr int ContentNone = 5;

constexpr const char* SettingUseDirNames = "usedirectorynames";
constexpr const char* SettingScanRecursive = "scanrecursive";
constexpr const char* SettingContainsSingleItem = "containssingleitem";
constexpr const char* SettingExclude = "exclude";
constexpr const char* SettingNoUpdating = "noupdating";

// The option label of each content kind.
constexpr int ContentLabels[] = {20342, 20343, 20389, 132, 133, 231};

// The scraper add-on type of a content kind; 0 for none and anything else.
int ScraperTypeOf(int content)
{
  // The range test runs before the cast: 0 to 4 reach ScraperTypeFromContent, while 5 (none) or a
  // negative value gives 0. Callers treat 0 as having no scraper type.
  return content >= ContentMovies && content < ContentNone
             ? static_cast<int>(
                   ADDON::ScraperTypeFromContent(static_cast<ADDON::CONTENT_TYPE>(content)))
             : 0;
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The setting that names the default scraper of a content kind.
const char* DefaultScraperSetting(int content)
{
  switch (content)
  {
    case ContentMovies:
      return CSettings::SETTING_SCRAPERS_MOVIESDEFAULT;
    case ContentTvShows:
      return CSettings::SETTING_SCRAPERS_TVSHOWSDEFAULT;
    case ContentMusicVideos:
      return CSettings::SETTING_SCRAPERS_MUSICVIDEOSDEFAULT;
    case ContentAlbums:
      return CSettings::SETTING_MUSICLIBRARY_ALBUMSSCRAPER;
    case ContentArtists:
      return CSettings::SETTING_MUSICLIBRARY_ARTISTSSCRAPER;
    default:
      return nullptr;
  }
}

// The enabled default add-on of the content's scraper type; null when none
// is set or it is no such scraper.
AddonRecordPtr DefaultScraper(int content)
{
  // Null for none and for unknown kinds, which DefaultScraper tests before it reads the setting.
  const char* setting = DefaultScraperSetting(content);
  if (setting == nullptr)
    return nullptr;
  const std::string id = CSettings::Get().GetString(setting);
  if (id.empty())
    return nullptr;
  AddonRecordPtr addon = GetServices<AddonServices>()->getAddon(id, ScraperTypeOf(content), true);
  // The condition groups as (addon found and type matches) ? addon : nullptr. The type is compared
  // again because the id comes from a stored setting and may name an add-on of another type.
  return addon != nullptr && addon->type == ScraperTypeOf(content) ? addon : nullptr;
}

CGUIDialogContentSettings* FindDialog()
{
  // The cast also yields null when no window is registered under this id, so callers have one test
  // for both cases.
  return dynamic_cast<CGUIDialogContentSettings*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogContentSettings));
}
} // namespace

CGUIDialogContentSettings::CGUIDialogContentSettings()
    : CGUIDialogSettingsManualBase(WindowDialogContentSettings, "DialogContentSettings.xml"),
      m_vecItems(std::make_unique<CFileItemList>())
{}

// Defined here, where CFileItemList is a complete type, because destroying m_vecItems has to
// delete one.
CGUIDialogContentSettings::~CGUIDialogContentSettings() = default;

bool CGUIDialogContentSettings::Show(ADDON::ScraperPtr& scraper, ScanSettings& settings,
                                     int content)
{
  CGUIDialogContentSettings* dialog = FindDialog();
  if (dialog == nullptr)
    return false;

  if (scraper != nullptr)
  {
    // A caller that names no kind gets the kind the scraper itself reports. Both members then
    // start out equal, so OnConfirmed can tell whether the user changed the kind.
    if (content == ContentNone)
      content = scraper->Content();
    dialog->m_content = content;
    dialog->m_originalContent = content;
    // A copy, so that settings edited in a cancelled dialog stay out of the
    // caller's scraper.
    dialog->SetScraper(std::dynamic_pointer_cast<ADDON::CScraper>(scraper->Clone()));
    if (!scraper->Enabled())
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(24024),
                                            scraper->Name(), 2000, true, 1000);
  }
  // Has to come before Open, since the toggles take their initial values from these members.
  dialog->SetScanSettings(settings);
  dialog->Open();

  const bool confirmed = dialog->WasConfirmed();
  if (confirmed)
  {
    // Replaces the caller's pointer with the edited copy, with another scraper picked from the
    // list, or with null after Save has dropped it. On cancel the caller's pointer is left as it
    // was.
    scraper = dialog->m_scraper;
    const int chosen = dialog->m_content;
    if (scraper != nullptr && chosen != ContentNone)
    {
      settings.exclude = false;
      settings.noUpdate = dialog->m_noUpdating;
      scraper->SetPathSettings(static_cast<ADDON::CONTENT_TYPE>(chosen), "");
      // For TV shows the single-item toggle drives both name flags and recursion is fixed at 0.
      // Albums and artists match neither branch, so their name and recursion fields keep the
      // caller's values.
      if (chosen == ContentTvShows)
      {
        settings.parentName = dialog->m_containsSingleItem;
        settings.parentNameRoot = dialog->m_containsSingleItem;
        settings.recurse = 0;
      }
      else if (chosen == ContentMovies || chosen == ContentMusicVideos)
      {
        if (dialog->m_useDirNames)
        {
          settings.parentName = true;
          settings.parentNameRoot = false;
          // With directory names in use, the non-recursive depth is 1, so that the folders giving
          // the names are still entered. Without them it is 0. SetScanSettings relies on this
          // difference when it reads the depth back.
          settings.recurse = dialog->m_scanRecursive ? INT_MAX : 1;
          // Comes after the general case because it overrides it: a folder holding a single item
          // ends with recurse 0 even if m_scanRecursive was set.
          if (dialog->m_containsSingleItem)
          {
            settings.parentNameRoot = true;
            settings.recurse = 0;
          }
        }
        else
        {
          settings.parentName = false;
          settings.parentNameRoot = false;
          settings.recurse = dialog->m_scanRecursive ? INT_MAX : 0;
        }
      }
    }
    else
      settings.exclude = dialog->m_exclude;
  }

  // The dialog object outlives this call, so the kind is reset here, confirmed or not, and does
  // not carry over to the next Show.
  dialog->m_content = ContentNone;
  dialog->m_originalContent = ContentNone;
  return confirmed;
}

void CGUIDialogContentSettings::SetScanSettings(const ScanSettings& settings)
{
  // Turns the stored depth back into a toggle. With parentName set, depth 1 is the plain case and
  // reads as not recursive, while INT_MAX reads as recursive. Without parentName, 0 is the plain
  // case, so a depth of 1 already counts as recursive.
  m_scanRecursive = (settings.recurse > 0 && !settings.parentName) ||
                    (settings.recurse > 1 && settings.parentName);
  m_useDirNames = settings.parentName;
  m_containsSingleItem = settings.parentNameRoot;
  m_noUpdating = settings.noUpdate;
  m_exclude = settings.exclude;
}

bool CGUIDialogContentSettings::OnAction(const CAction& action)
{
  // Left and Right step the content kind, back and on, as a user of the
  // remote expects of the one value on the row; Return keeps stepping on.
  const int id = action.GetID();
  if ((id == ActionMoveLeft || id == ActionMoveRight) &&
      GetFocusedControlID() == ControlContentType)
  {
    // If the control is not a spinner or is disabled, the action falls through to the base class
    // and is handled as ordinary navigation.
    auto* spin = dynamic_cast<CGUISpinControl*>(GetControl(ControlContentType));
    if (spin != nullptr && !spin->IsDisabled())
    {
      if (id == ActionMoveRight)
        spin->MoveUp();
      else
        spin->MoveDown();
      return true;
    }
  }
  return CGUIDialogSettingsManualBase::OnAction(action);
}

bool CGUIDialogContentSettings::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      // The lists are dropped when the window closes, but m_scraper and the option members stay,
      // because Show reads them after Open has returned.
      m_scrapers.clear();
      m_vecItems->Clear();
      break;

    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ControlContentType)
      {
        // The spinner writes its current value into param1 of this query message. That value is
        // the content kind stored with the label, not a position in the spinner.
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlContentType);
        CGUIDialogSettingsManualBase::OnMessage(selected);
        m_content = selected.GetParam1();
        PrepareView();
        break;
      }
      if (control == ControlScraperList)
      {
        const int action = message.GetParam1();
        if (action != ActionSelectItem && action != ActionMouseLeftClick)
          break;
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlScraperList);
        CGUIDialogSettingsManualBase::OnMessage(selected);
        const int index = selected.GetParam1();
        const std::vector<ADDON::ScraperPtr>& listed = m_scrapers[m_content];
        // The last entry is the one FillScraperList adds after the scrapers: with three scrapers
        // the list has four items and index 3 lands here. The test for index >= 0 matters when the
        // list is empty, as -1 would otherwise equal its size minus one.
        if (index >= 0 && index == m_vecItems->Size() - 1)
        {
          // The browser's path is made from the content table alone, never
          // from the list entry's text.
          const std::string name = ADDON::TranslateContent(
              static_cast<ADDON::CONTENT_TYPE>(m_content));
          if (ScraperTypeOf(m_content) == 0)
            return true;
          // Leaving for the add-on browser counts as cancelling, and the dialog is closed before
          // the new window is activated.
          OnCancelled();
          Close();
          CBuiltins::GetInstance().Execute(
              "ActivateWindow(AddonBrowser,addons://all/vrin.metadata.scraper." + name +
              ",return)");
          return true;
        }
        // A stale selection (the list changed under it) picks nothing.
        if (index < 0 || static_cast<size_t>(index) >= listed.size())
          return true;
        const ADDON::ScraperPtr previous = m_scraper;
        m_scraper = listed[static_cast<size_t>(index)];
        // Must be stored before PrepareView runs. FillScraperList takes m_scraper from
        // m_lastSelected, so with the old entry still there it would undo the choice just made.
        m_lastSelected[m_content] = m_scraper;
        if (m_scraper != previous)
        {
          PrepareView();
          m_needsSaving = true;
        }
        SendMessage(m_scraper->HasSettings() ? GuiMsgEnabled : GuiMsgDisabled,
                    ControlScraperSettings);
        SendMessage(GuiMsgSetfocus, ControlStart);
        break;
      }
      if (control == ControlScraperSettings)
      {
        // The settings dialog works on m_scraper itself, which is why Show gave this dialog a
        // copy. With no scraper chosen, the null test keeps the dialog from being opened.
        const bool edited = m_scraper != nullptr &&
                            GetServices<SettingsWindowsServices>()->showAddonSettings(*m_scraper,
                                                                                      false);
        if (edited)
          m_needsSaving = true;
        return edited;
      }
      break;
    }

    default:
      break;
  }
  return CGUIDialogSettingsManualBase::OnMessage(message);
}

std::shared_ptr<CFileItem> CGUIDialogContentSettings::GetCurrentListItem(int offset)
{
  if (m_exclude)
    return nullptr;
  const int size = m_vecItems->Size();
  // Looks for the selected entry and steps offset places from it, wrapping at both ends. With 4
  // items, offset -1 from index 0 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3. Adding size is needed
  // because % keeps the sign in C++. An empty list never enters the loop, so there is no division
  // by zero.
  for (int i = 0; i < size; ++i)
  {
    if (!m_vecItems->Get(i)->IsSelected())
      continue;
    const int moved = ((i + offset) % size + size) % size;
    return m_vecItems->Get(moved);
  }
  return nullptr;
}

void CGUIDialogContentSettings::OnInitWindow()
{
  // Choices from an earlier use are forgotten, and the scraper passed in becomes the remembered
  // choice for its kind. Without that entry FillScraperList would replace it with the default
  // scraper.
  m_lastSelected.clear();
  if (m_scraper != nullptr)
    m_lastSelected[m_content] = m_scraper;
  // Runs before the base class call because it fills m_scrapers, which PrepareView then reads to
  // build the list.
  FillContentTypes();
  m_needsSaving = false;
  // The settings base clears the confirmed flag and prepares the view.
  CGUIDialogSettingsManualBase::OnInitWindow();
}

void CGUIDialogContentSettings::Save()
{
  if (!m_needsSaving || m_scraper == nullptr)
    return;
  // Switching to no content leaves the previous scraper in m_scraper, since PrepareView does not
  // refill the list for that kind. Dropping it here makes Show hand back null and take the exclude
  // flag.
  if (m_content == ContentNone)
    m_scraper.reset();
}

void CGUIDialogContentSettings::OnConfirmed()
{
  // A change of kind alone does not set the flag in OnMessage, so it is caught here. This precedes
  // the base call so that the flag is already up when saving happens.
  if (m_content != m_originalContent)
    m_needsSaving = true;
  CGUIDialogSettingsManualBase::OnConfirmed();
}

void CGUIDialogContentSettings::PrepareView()
{
  // The list control is bound to m_vecItems by raw pointer, so it is told to let go before the
  // items are cleared.
  SendMessage(GuiMsgLabelReset, ControlScraperList);
  m_vecItems->Clear();

  if (m_content == ContentNone)
  {
    m_showScanSettings = false;
    SendMessage(GuiMsgHidden, ControlScraperList);
    SendMessage(GuiMsgDisabled, ControlScraperSettings);
  }
  else
  {
    FillScraperList();
    SendMessage(GuiMsgVisible, ControlScraperList);
    if (m_scraper != nullptr && m_scraper->Enabled())
    {
      m_showScanSettings = true;
      if (m_scraper->Supports(static_cast<ADDON::CONTENT_TYPE>(m_content)) &&
          m_scraper->HasSettings())
        SendMessage(GuiMsgEnabled, ControlScraperSettings);
    }
    else
      SendMessage(GuiMsgDisabled, ControlScraperSettings);
  }
  SendMessage(GuiMsgVisible, ControlContentType);

  // Comes last because InitializeSettings uses m_showScanSettings, settled above, to decide which
  // toggles are visible.
  CGUIDialogSettingsManualBase::PrepareView();
}

void CGUIDialogContentSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();

  CSettingCategory* category = AddCategory("contentsettings");
  CSettingGroup* group = category != nullptr ? AddGroup(category) : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogContentSettings: unable to setup settings");
    return;
  }

  switch (m_content)
  {
    case ContentMovies:
    case ContentMusicVideos:
    {
      // Each toggle starts from its member, and OnSettingChanged writes changes back to it, so the
      // values survive a rebuild of the settings.
      AddToggle(group, SettingUseDirNames, m_content == ContentMovies ? 20329 : 20330,
                m_useDirNames, m_showScanSettings);
      CSettingBool* recursive = AddToggle(group, SettingScanRecursive, 20346, m_scanRecursive,
                                          m_showScanSettings);
      CSettingBool* single = AddToggle(group, SettingContainsSingleItem, 20383,
                                       m_containsSingleItem, m_showScanSettings);
      AddToggle(group, SettingNoUpdating, 20432, m_noUpdating, m_showScanSettings);

      CSettingsManager* manager = m_settingsManager;
      if (recursive != nullptr)
      {
        // ("usedirectorynames" and not "containssingleitem") or not "usedirectorynames"
        CSettingDependency enable(SettingDependencyTypeEnable, manager);
        // With directory names on and single item on, neither branch holds and recursion is
        // disabled. Turning either of them off enables it again.
        auto both = std::make_shared<CSettingDependencyConditionCombination>(
            manager, BooleanLogicOperationAnd);
        both->Add(std::make_shared<CSettingDependencyCondition>(SettingUseDirNames, "true", false,
                                                                manager))
            .Add(std::make_shared<CSettingDependencyCondition>(SettingContainsSingleItem, "false",
                                                               false, manager));
        enable.Or()->Add(both).Add(std::make_shared<CSettingDependencyCondition>(
            SettingUseDirNames, "false", false, manager));
        recursive->SetDependencies({enable});
      }
      if (single != nullptr)
      {
        // The counterpart of the rule above: single item can be changed only while directory names
        // are on and recursion is off.
        CSettingDependency enable(SettingDependencyTypeEnable, manager);
        enable.And()
            ->Add(std::make_shared<CSettingDependencyCondition>(SettingUseDirNames, "true", false,
                                                                manager))
            .Add(std::make_shared<CSettingDependencyCondition>(SettingScanRecursive, "false", false,
                                                               manager));
        single->SetDependencies({enable});
      }
      break;
    }
    case ContentTvShows:
      AddToggle(group, SettingContainsSingleItem, 20379, m_containsSingleItem, m_showScanSettings);
      AddToggle(group, SettingNoUpdating, 20432, m_noUpdating, m_showScanSettings);
      break;
    case ContentAlbums:
    case ContentArtists:
      break;
    default:
      // Reached for no content, where m_showScanSettings is false and the exclude toggle is
      // therefore visible.
      AddToggle(group, SettingExclude, 20380, m_exclude, !m_showScanSettings);
      break;
  }
}

void CGUIDialogContentSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);

  const std::string& id = setting->GetId();
  // The cast is valid only for a bool setting, so the lambda is called solely inside the type
  // check below.
  const auto value = [setting] { return static_cast<const CSettingBool*>(setting)->GetValue(); };
  if (setting->GetType() == SettingTypeBool)
  {
    if (id == SettingContainsSingleItem)
      m_containsSingleItem = value();
    else if (id == SettingNoUpdating)
      m_noUpdating = value();
    else if (id == SettingUseDirNames)
      m_useDirNames = value();
    else if (id == SettingExclude)
      m_exclude = value();
    else if (id == SettingScanRecursive)
    {
      m_scanRecursive = value();
      // Runs when recursion is switched off as well as on. It goes through the settings manager
      // rather than the member, so the toggle changes along with the stored value.
      m_settingsManager->SetBool(SettingContainsSingleItem, false);
    }
  }
  m_needsSaving = true;
}

void CGUIDialogContentSettings::FillContentTypes()
{
  SpinLabels labels;
  // Music kinds are fixed: the spinner gets a single entry and the user cannot move to another
  // kind. Video paths offer three kinds plus none, which has no scrapers to load.
  if (m_content == ContentAlbums || m_content == ContentArtists)
  {
    LoadScrapers(m_content);
    labels.emplace_back(Localized(static_cast<uint32_t>(ContentLabels[m_content])), m_content);
  }
  else
  {
    for (int content : {ContentMovies, ContentTvShows, ContentMusicVideos})
      LoadScrapers(content);
    for (int content : {ContentMovies, ContentTvShows, ContentMusicVideos, ContentNone})
      labels.emplace_back(Localized(static_cast<uint32_t>(ContentLabels[content])), content);
  }
  // Passes the address of a local. That works because OnMessage is called directly, while labels
  // still exists, so this message must not be turned into a queued one.
  CGUIMessage message(GuiMsgSetLabels, GetID(), ControlContentType, m_content, 0, &labels);
  CGUIDialogSettingsManualBase::OnMessage(message);
  // Return steps to the next kind in the spinner's order, whatever arrow a
  // previous use or the pointer left selected.
  CGUIMessage forward(GuiMsgItemSelect, GetID(), ControlContentType, m_content,
                      CGUISpinControl::SPIN_BUTTON_UP);
  CGUIDialogSettingsManualBase::OnMessage(forward);
}

void CGUIDialogContentSettings::LoadScrapers(int content)
{
  const int type = ScraperTypeOf(content);
  AddonRecords addons;
  // Leaves m_scrapers untouched when the kind has no scraper type or the query fails.
  if (type == 0 || !GetServices<AddonServices>()->getAddons(type, addons, true))
    return;

  const AddonRecordPtr fallback = DefaultScraper(content);
  const std::string defaultId = fallback != nullptr ? fallback->id : std::string();
  std::vector<ADDON::ScraperPtr>& listed = m_scrapers[content];
  listed.clear();
  for (const AddonRecordPtr& addon : addons)
  {
    if (addon == nullptr || addon->type != type)
      continue;
    // Reuses the current scraper object when the ids match, so the list entry and m_scraper share
    // one set of edited settings. A fresh object from the record would lose those edits once it
    // was picked.
    ADDON::ScraperPtr scraper = m_scraper != nullptr && m_scraper->ID() == addon->id
                                    ? m_scraper
                                    : ADDON::CScraper::FromRecord(*addon, true);
    // Puts the default scraper first and keeps the others in the order received: A, B, C with C as
    // the default becomes C, A, B.
    if (addon->id == defaultId)
      listed.insert(listed.begin(), scraper);
    else
      listed.push_back(scraper);
  }
}

void CGUIDialogContentSettings::FillScraperList()
{
  // A choice already made for this kind wins over the default, so switching from movies to TV
  // shows and back restores the movie scraper. With neither a choice nor a default, m_scraper
  // becomes null.
  const auto last = m_lastSelected.find(m_content);
  if (last != m_lastSelected.end())
    m_scraper = last->second;
  else
  {
    const AddonRecordPtr fallback = DefaultScraper(m_content);
    m_scraper = fallback != nullptr ? ADDON::CScraper::FromRecord(*fallback, true) : nullptr;
    // The listed object, so that its settings are the ones edited.
    if (m_scraper != nullptr)
      for (const ADDON::ScraperPtr& listed : m_scrapers[m_content])
        if (listed->ID() == m_scraper->ID())
          m_scraper = listed;
  }

  // Stays 0 when no entry matches m_scraper, which puts the list on its first row.
  int selected = 0;
  const std::vector<ADDON::ScraperPtr>& listed = m_scrapers[m_content];
  for (size_t i = 0; i < listed.size(); ++i)
  {
    auto item = std::make_shared<CFileItem>(listed[i]->Name());
    item->SetPath(listed[i]->ID());
    item->SetLabelPreformatted(true);
    item->SetArt("thumb", listed[i]->Icon());
    if (m_scraper != nullptr && listed[i]->ID() == m_scraper->ID())
    {
      item->Select(true);
      selected = static_cast<int>(i);
    }
    m_vecItems->Add(item);
  }
  // Must stay the last item, since OnMessage recognises it by position. The entries before it line
  // up index for index with m_scrapers[m_content].
  m_vecItems->Add(XFILE::CAddonsDirectory::MakeMoreItem(
      ADDON::TranslateContent(static_cast<ADDON::CONTENT_TYPE>(m_content))));

  // Hands the control a raw pointer that m_vecItems keeps owning. The selection is sent afterwards
  // because it refers to a row of the list just bound.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlScraperList, 0, 0, m_vecItems.get());
  CGUIDialogSettingsManualBase::OnMessage(bind);
  SendMessage(GuiMsgItemSelect, ControlScraperList, selected);
}
