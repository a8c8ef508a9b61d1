#pragma once

#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <map>
#include <memory>
#include <string>

class CFileItem;
class CSetting;

namespace PERIPHERALS
{

// The settings of one peripheral: rows built from copies of its visible
// settings, each change written straight into the peripheral's own setting,
// saved into its settings file on OK; button 50 resets to the defaults.
class CGUIDialogPeripheralSettings : public CGUIDialogSettingsManualBase
{
public:
  CGUIDialogPeripheralSettings();
  ~CGUIDialogPeripheralSettings() override;

  // A copy of the listed peripheral; without one the last stays.
  void SetFileItem(const CFileItem* item);
  bool OnMessage(CGUIMessage& message) override;

protected:
  void OnSettingChanged(const CSetting* setting) override;
  void Save() override;
  void PrepareView() override;
  void ResetAllSettings() override;
  void InitializeSettings() override;

private:
  std::unique_ptr<CFileItem> m_item;
  bool m_initialising = false;
  // The peripheral's own settings by id; not owned.
  std::map<std::string, CSetting*> m_settingsMap;
};

} // namespace PERIPHERALS
