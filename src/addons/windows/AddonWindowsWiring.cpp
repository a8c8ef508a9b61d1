/*
 * Connects the add-on dialogs and the add-on browser to code that reaches them only through
 * service tables. WireAddonWindows registers the view state and fills slots in three tables; until
 * it has run, those slots do not lead here. The slots that report a result combine the settings
 * dialog's return value with Confirmed(). Scraper settings take a longer way, because their values
 * belong to a path and are only lent to the installed add-on while the dialog is open.
 */
#include "addons/windows/AddonWindowsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/binary/BinaryAddonServices.h"
#include "addons/scrapers/Scraper.h"
#include "addons/windows/GUIDialogAddonInfo.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "addons/windows/GUIViewStateAddonBrowser.h"
#include "addons/windows/GUIWindowAddonBrowser.h"
#include "core/VRINTinyXML.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "windows/MediaWindowServices.h"

namespace
{

// The installed add-on of the id, enabled or not.
ADDON::AddonPtr InstalledAddon(const std::string& id)
{
  ADDON::AddonPtr addon;
  if (!ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_UNKNOWN, false))
    return nullptr;
  return addon;
}

// Reads the state the settings dialog was left in, so it means something only straight after
// ShowAndGetInput. A dialog that does not exist counts as not confirmed.
bool Confirmed()
{
  const auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonSettings>(
      WindowDialogAddonSettings);
  return dialog != nullptr && dialog->IsConfirmed();
}

// A scraper keeps its values per path: the dialog edits them over the
// add-on's own, which are read back from the user's file afterwards.
bool EditScraperSettings(ADDON::CScraper& scraper, bool saveToDisk)
{
  const ADDON::AddonPtr addon = InstalledAddon(scraper.ID());
  if (addon == nullptr || !addon->HasSettings())
    return false;
  CVRINTinyXML values;
  const std::string pathSettings = scraper.GetPathSettings();
  // Path settings that are empty or do not parse are passed over, and the dialog then starts from
  // the add-on's own values.
  if (!pathSettings.empty() && values.Parse(pathSettings) && values.RootElement() != nullptr)
  {
    for (const TiXmlElement* setting = values.RootElement()->FirstChildElement("setting");
         setting != nullptr; setting = setting->NextSiblingElement("setting"))
    {
      const char* id = setting->Attribute("id");
      const char* value = setting->Attribute("value");
      if (id != nullptr && value != nullptr)
        addon->UpdateSetting(id, value);
    }
  }
  // The order matters: Confirmed() must look at the dialog after it has been shown, and is not
  // asked if showing it failed.
  const bool confirmed = CGUIDialogAddonSettings::ShowAndGetInput(addon, saveToDisk) && Confirmed();
  if (confirmed)
  {
    TiXmlElement root("settings");
    const TiXmlElement* definitions = addon->GetSettingsXML();
    const TiXmlElement* category = definitions != nullptr
                                       ? definitions->FirstChildElement("category")
                                       : nullptr;
    // Definitions without categories hold their settings directly under the root, so the root
    // stands in as the only category.
    if (category == nullptr)
      category = definitions;
    for (; category != nullptr; category = category->NextSiblingElement("category"))
      for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
           setting = setting->NextSiblingElement("setting"))
      {
        const char* id = setting->Attribute("id");
        if (id == nullptr || *id == '\0')
          continue;
        TiXmlElement value("setting");
        value.SetAttribute("id", id);
        // Definitions supply the ids, the add-on the current values, edits included. A setting
        // left untouched is therefore stored for the path too.
        value.SetAttribute("value", addon->GetSetting(id));
        root.InsertEndChild(value);
      }
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    root.Accept(&printer);
    scraper.SetPathSettings(scraper.Content(), printer.Str());
  }
  // Runs after a cancel as well: the path's values were put into the add-on before the dialog
  // opened and must not stay there.
  if (!saveToDisk)
    addon->ReloadSettings();
  return confirmed;
}

} // namespace

void WireAddonWindows()
{
  CGUIViewState::RegisterCreator(ViewStateClass::AddonBrowser,
                                 [](int, const CFileItemList& items) -> CGUIViewState* {
                                   return new CGUIViewStateAddonBrowser(items);
                                 });
  CServiceStore<BinaryAddonServices>::Update([](BinaryAddonServices& table) {
    table.showAddonSettings = [](const ADDON::AddonPtr& addon, bool saveToDisk) {
      return CGUIDialogAddonSettings::ShowAndGetInput(addon, saveToDisk);
    };
  });
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& table) {
    table.showAddonInfo = [](const CFileItem& item) {
      // The slot receives a reference while the dialog takes a shared pointer, so it is given a
      // copy of the item.
      CGUIDialogAddonInfo::ShowForItem(std::make_shared<CFileItem>(item));
    };
    table.showAddonSettings = [](const std::string& addonId) {
      const ADDON::AddonPtr addon = InstalledAddon(addonId);
      return CGUIDialogAddonSettings::ShowAndGetInput(addon, true) && Confirmed();
    };
  });
  CServiceStore<SettingsWindowsServices>::Update([](SettingsWindowsServices& table) {
    table.showAddonSettings = &EditScraperSettings;
    table.selectAddonId = [](int addonType, std::string& addonId, bool allowEmpty, bool showDetails,
                             bool showInstalled, bool showInstallable, bool showMore) {
      // The table carries the type as a plain int; the cast turns it back into ADDON::TYPE here.
      return CGUIWindowAddonBrowser::ChooseAddons(static_cast<ADDON::TYPE>(addonType), addonId,
                                                  allowEmpty, showDetails, showInstalled,
                                                  showInstallable, showMore);
    };
  });
}
