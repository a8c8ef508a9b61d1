/*
 * Shows the settings of one peripheral as editable rows and writes changes back to it. SetFileItem
 * names the device, InitializeSettings builds a row from each visible setting of a known type,
 * OnSettingChanged passes edits on by setting id, and Save asks the peripheral to persist them.
 * The item must be set before the rows are built, otherwise none appear. m_settingsMap records
 * which ids belong to the peripheral.
 */
#include "peripherals/dialogs/GUIDialogPeripheralSettings.h"

#include "core/Log.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "peripherals/Peripheral.h"
#include "peripherals/Peripherals.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingSection.h"

namespace PERIPHERALS
{
namespace
{
constexpr int ResetButton = 50;

// The peripheral is looked up by path at each use instead of being kept, so a device that has gone
// gives null and the callers do nothing. Existing is used so that the dialog never creates the
// manager.
CPeripheral* PeripheralOf(const CFileItem* item)
{
  CPeripherals* peripherals = CPeripherals::Existing();
  return item != nullptr && peripherals != nullptr ? peripherals->GetByPath(item->GetPath())
                                                   : nullptr;
}
} // namespace

CGUIDialogPeripheralSettings::CGUIDialogPeripheralSettings()
    : CGUIDialogSettingsManualBase(WindowDialogPeripheralSettings, "DialogPeripheralSettings.xml")
{}

CGUIDialogPeripheralSettings::~CGUIDialogPeripheralSettings()
{
  m_item.reset();
  m_settingsMap.clear();
}

void CGUIDialogPeripheralSettings::SetFileItem(const CFileItem* item)
{
  if (item == nullptr)
    return;
  // The dialog keeps its own copy, so it does not depend on the list the item came from. A null
  // item leaves the previous one in place.
  m_item = std::make_unique<CFileItem>(*item);
}

bool CGUIDialogPeripheralSettings::OnMessage(CGUIMessage& message)
{
  // The click on the reset button is consumed here; everything else goes to the base class.
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ResetButton)
  {
    ResetAllSettings();
    return true;
  }
  return CGUIDialogSettingsManualBase::OnMessage(message);
}

void CGUIDialogPeripheralSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);
  // Only ids that got a row are written back; a change to any other setting ends with the base
  // class.
  if (m_settingsMap.find(setting->GetId()) == m_settingsMap.end())
    return;
  CPeripheral* peripheral = PeripheralOf(m_item.get());
  if (peripheral == nullptr)
    return;
  // Through the peripheral, which notes the change for the next save.
  const std::string& id = setting->GetId();
  switch (setting->GetType())
  {
    case SettingTypeBool:
      peripheral->SetSetting(id, static_cast<const CSettingBool*>(setting)->GetValue());
      break;
    case SettingTypeInteger:
      peripheral->SetSetting(id, static_cast<const CSettingInt*>(setting)->GetValue());
      break;
    case SettingTypeNumber:
      // The row holds a wider number than the peripheral takes, so the value is narrowed and the
      // float overload chosen.
      peripheral->SetSetting(
          id, static_cast<float>(static_cast<const CSettingNumber*>(setting)->GetValue()));
      break;
    case SettingTypeString:
      peripheral->SetSetting(id, static_cast<const CSettingString*>(setting)->GetValue());
      break;
    default:
      break;
  }
}

void CGUIDialogPeripheralSettings::Save()
{
  // Nothing is stored while the rows are being built, when they may not yet show the peripheral's
  // values.
  if (m_item == nullptr || m_initialising)
    return;
  if (CPeripheral* peripheral = PeripheralOf(m_item.get()))
    peripheral->PersistSettings(false);
}

void CGUIDialogPeripheralSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  if (m_item != nullptr)
    SetHeadingText(m_item->GetLabel());
}

void CGUIDialogPeripheralSettings::ResetAllSettings()
{
  CPeripheral* peripheral = PeripheralOf(m_item.get());
  if (peripheral == nullptr)
    return;
  // Declining leaves both the peripheral and the rows as they are.
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{10041}, CVariant{10042}))
    return;
  peripheral->ResetDefaultSettings();
  // The rows show the defaults at once.
  PrepareView();
}

void CGUIDialogPeripheralSettings::InitializeSettings()
{
  const char* name = "PERIPHERALS::CGUIDialogPeripheralSettings::InitializeSettings";
  if (m_item == nullptr)
  {
    m_initialising = false;
    return;
  }
  // Blocks Save until the rows are complete. Each way out below must clear it again, or later
  // edits would never be saved.
  m_initialising = true;
  const auto conditions = GetServices<ApplicationSettingConditionsServices>();
  const bool usePopup = conditions->skinHasFile(
      CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN), "DialogSlider.xml");

  // Ids from an earlier build must go first, or OnSettingChanged would accept settings that have
  // no row in the new one.
  m_settingsMap.clear();
  CGUIDialogSettingsManualBase::InitializeSettings();
  CPeripheral* peripheral = PeripheralOf(m_item.get());
  if (peripheral == nullptr)
  {
    CLog::Log(LOGDEBUG, "%s - no peripheral", name);
    m_initialising = false;
    return;
  }

  CSettingCategory* category = AddCategory("peripheralsettings");
  CSettingGroup* group = category != nullptr ? AddGroup(category) : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogPeripheralSettings: unable to setup settings");
    m_initialising = false;
    return;
  }

  // The rows are separate settings that start with the peripheral's current value and share its
  // id; that id is how an edit finds its way back.
  for (CSetting* setting : peripheral->GetSettings())
  {
    if (setting == nullptr)
      continue;
    if (!setting->IsVisible())
    {
      CLog::Log(LOGDEBUG, "%s - invisible", name);
      continue;
    }
    const std::string& id = setting->GetId();
    const int label = setting->GetLabel();
    CSetting* copy = nullptr;
    switch (setting->GetType())
    {
      case SettingTypeBool:
        copy = AddToggle(group, id, label, static_cast<CSettingBool*>(setting)->GetValue());
        break;
      case SettingTypeInteger:
      {
        auto* integer = static_cast<CSettingInt*>(setting);
        const auto options = integer->GetTranslatableOptions();
        // An integer with named options becomes a spinner over them; without any it becomes a
        // slider bounded by its own minimum, step and maximum.
        if (options.empty())
          copy = AddIntegerSliderFormatted(group, id, label, integer->GetValue(), "%i",
                                           integer->GetMinimum(), integer->GetStep(),
                                           integer->GetMaximum(), -1, usePopup);
        else
          copy = AddEntrySpinner(group, id, label, integer->GetValue(), options);
        break;
      }
      case SettingTypeNumber:
      {
        auto* number = static_cast<CSettingNumber*>(setting);
        // Shown with two decimals, so 0.5 reads "0.50".
        copy = AddNumberSliderFormatted(group, id, label, static_cast<float>(number->GetValue()),
                                        "%2.2f", static_cast<float>(number->GetMinimum()),
                                        static_cast<float>(number->GetStep()),
                                        static_cast<float>(number->GetMaximum()), -1, usePopup);
        break;
      }
      case SettingTypeString:
        copy = AddStringEdit(group, id, label, static_cast<CSettingString*>(setting)->GetValue(),
                             true, false, -1, false);
        break;
      default:
        CLog::Log(LOGDEBUG, "%s - unknown type", name);
        break;
    }
    // Entered only once the row exists, so a change reported while it is being added is not
    // written back. Settings that are invisible or of an unknown type never get here.
    if (copy != nullptr)
      m_settingsMap[id] = setting;
  }
  m_initialising = false;
}

} // namespace PERIPHERALS
