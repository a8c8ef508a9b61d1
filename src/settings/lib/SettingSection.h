#pragma once

#include "settings/lib/ISetting.h"
#include "settings/lib/SettingCategoryAccess.h"

#include <string>
#include <vector>

class CSetting;
class CSettingsManager;
class ISettingControl;
class TiXmlNode;

// The tree below a settings manager: sections hold categories, categories
// hold groups, groups hold settings. Each level owns the level below. The
// tree is read on one thread while the manager holds its definition locks
// and only queried afterwards; the classes have no locks of their own.

class CSettingGroup : public ISetting
{
public:
  CSettingGroup(const std::string& id, CSettingsManager* settingsManager = nullptr);
  ~CSettingGroup() override;

  // update: the group existed before this document was read.
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  const std::vector<CSetting*>& GetSettings() const { return m_settings; }
  // Settings up to the level whose requirements are met.
  std::vector<CSetting*> GetSettings(int level) const;
  // Takes ownership; appended at the end.
  void AddSetting(CSetting* setting);
  void AddSettings(const std::vector<CSetting*>& settings);

  const ISettingControl* GetControl() const { return m_control; }
  ISettingControl* GetControl() { return m_control; }
  // Takes ownership; the previous control is deleted.
  void SetControl(ISettingControl* control);

private:
  std::vector<CSetting*> m_settings;
  ISettingControl* m_control = nullptr;
};

class CSettingCategory : public ISetting
{
public:
  CSettingCategory(const std::string& id, CSettingsManager* settingsManager = nullptr);
  ~CSettingCategory() override;

  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  const std::vector<CSettingGroup*>& GetGroups() const { return m_groups; }
  // Visible groups whose requirements are met and that hold settings at the level.
  std::vector<CSettingGroup*> GetGroups(int level) const;
  // Takes ownership; appended at the end.
  void AddGroup(CSettingGroup* group);
  void AddGroups(const std::vector<CSettingGroup*>& groups);

  // Checked by the settings window before it enters the category.
  const CSettingCategoryAccess& GetAccessCondition() const { return m_accessCondition; }

private:
  std::vector<CSettingGroup*> m_groups;
  CSettingCategoryAccess m_accessCondition;
};

class CSettingSection : public ISetting
{
public:
  CSettingSection(const std::string& id, CSettingsManager* settingsManager = nullptr);
  ~CSettingSection() override;

  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  const std::vector<CSettingCategory*>& GetCategories() const { return m_categories; }
  // Visible categories whose requirements are met and that hold groups at the level.
  std::vector<CSettingCategory*> GetCategories(int level) const;
  // Takes ownership; appended at the end.
  void AddCategory(CSettingCategory* category);
  void AddCategories(const std::vector<CSettingCategory*>& categories);

private:
  std::vector<CSettingCategory*> m_categories;
};
