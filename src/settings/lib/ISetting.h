#pragma once

#include "settings/lib/SettingRequirement.h"

#include <atomic>
#include <string>

class CSettingsManager;
class TiXmlNode;

// Common part of every node of the settings tree (sections, categories,
// groups and settings).
class ISetting
{
public:
  ISetting(const std::string& id, CSettingsManager* settingsManager = nullptr);
  virtual ~ISetting() = default;
  ISetting(const ISetting&) = delete;
  ISetting& operator=(const ISetting&) = delete;

  // "visible", the attributes "label" and "help", and "requirement".
  virtual bool Deserialize(const TiXmlNode* node, bool update = false);

  const std::string& GetId() const { return m_id; }
  CSettingsManager* GetSettingsManager() const { return m_settingsManager; }

  virtual bool IsVisible() const { return m_visible; }
  virtual void SetVisible(bool visible) { m_visible = visible; }
  int GetLabel() const { return m_label; }
  void SetLabel(int label) { m_label = label; }
  int GetHelp() const { return m_help; }
  void SetHelp(int help) { m_help = help; }

  // The result of the last CheckRequirements.
  virtual bool MeetsRequirements() const { return m_meetsRequirements; }
  virtual void CheckRequirements();
  virtual void SetRequirementsMet(bool requirementsMet) { m_meetsRequirements = requirementsMet; }

  const CSettingRequirement& GetRequirementCondition() const { return m_requirementCondition; }

  // Reads the attribute "label" or "help": only a value above 0 counts.
  static bool DeserializeIdentification(const TiXmlNode* node, const char* attribute, int& value);

protected:
  std::string m_id;
  CSettingsManager* m_settingsManager;

private:
  std::atomic<bool> m_visible{true};
  int m_label = -1;
  int m_help = -1;
  std::atomic<bool> m_meetsRequirements{true};
  CSettingRequirement m_requirementCondition;
};
