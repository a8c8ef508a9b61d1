#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/ISubSettings.h"

#include <map>
#include <memory>
#include <string>

class CViewState;
struct SettingsComponents;

// The default view and sort of the library and file windows, by name, and
// the interface levels the settings views and the event log show: the
// "viewstates" and "general" sections of the user settings file.
class CViewStateSettings : public ISubSettings
{
public:
  static CViewStateSettings& GetInstance();
  // The instance once built, else null; never builds it.
  static CViewStateSettings* Created();
  static void AddToComponents(SettingsComponents& components);

  ~CViewStateSettings() override;

  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;
  void Clear() override;

  // Callers change the record through the pointer on the GUI thread.
  CViewState* Get(const std::string& name);
  const CViewState* Get(const std::string& name) const;

  int GetSettingLevel() const;
  void SetSettingLevel(int level);
  int GetEventLevel() const;
  void SetEventLevel(int level);
  bool ShowHigherEventLevels() const;
  void SetShowHigherEventLevels(bool show);

private:
  CViewStateSettings();
  CViewStateSettings(const CViewStateSettings&) = delete;
  CViewStateSettings& operator=(const CViewStateSettings&) = delete;

  void AddViewState(const std::string& name, int viewMode, int sortMethod);

  std::map<std::string, std::unique_ptr<CViewState>> m_viewStates;
  int m_settingLevel = 1;
  int m_eventLevel = 0;
  bool m_eventShowHigherLevels = true;
  mutable CCriticalSection m_critical;
};
