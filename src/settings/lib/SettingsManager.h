#pragma once

#include "core/SharedSection.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingControlCreator.h"
#include "settings/lib/ISettingCreator.h"
#include "settings/lib/ISettingsHandler.h"
#include "settings/lib/ISubSettings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingConditions.h"
#include "settings/lib/SettingDependency.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CSettingSection;
class ISettingControl;
class TiXmlElement;
class TiXmlNode;

enum SettingOptionsFillerType
{
  SettingOptionsFillerTypeNone = 0,
  SettingOptionsFillerTypeInteger = 1,
  SettingOptionsFillerTypeString = 2
};

// The registry and front door of one settings tree: reads the definition
// documents, indexes the settings by id, reads and writes the values
// document, and passes every change of a setting to the components that
// registered for it.
//
// Locks: the registry lock (sections, creators, handlers, sub-settings,
// conditions, fillers) is taken before the settings lock (the index and the
// loaded flag). Dispatches call no component while holding either. A typed
// setter holds the settings lock shared while the setting runs its
// callbacks: they may read and set settings, but must not call what takes
// the settings lock exclusively (RegisterCallback, UnregisterCallback, Load,
// Unload, SetInitialized) on the same manager.
//
// Life cycle: register types, controls, fillers and conditions; Initialize
// with each definition document; SetInitialized; Load the values; SetLoaded.
// From then on changes reach the callbacks and dependencies propagate.
class CSettingsManager : public ISettingCreator,
                         public ISettingControlCreator,
                         public ISettingCallback,
                         public ISettingsHandler,
                         public ISubSettings
{
public:
  CSettingsManager() = default;
  // Forgets handlers, sub-settings and creators without calling them, then clears.
  ~CSettingsManager() override;
  CSettingsManager(const CSettingsManager&) = delete;
  CSettingsManager& operator=(const CSettingsManager&) = delete;

  // ISettingCreator: the built-in types, "list[<type>]", then registered creators.
  CSetting* CreateSetting(const std::string& settingType, const std::string& settingId,
                          CSettingsManager* settingsManager = nullptr) const override;
  // ISettingControlCreator: the creator registered under exactly that name.
  ISettingControl* CreateControl(const std::string& controlType) const override;

  // Reads one definition document (root <settings>); false once initialized.
  bool Initialize(const TiXmlElement* root);
  // Indexes a section built in code or read by Initialize and takes
  // ownership of it. Takes no lock: only during the definition phase.
  void AddSection(CSettingSection* section);
  // Ends the definition phase; idempotent.
  void SetInitialized();
  bool IsInitialized() const;

  // Values document. updated: an update record changed a value, so the
  // document should be written again. loadedSettings receives every setting
  // whose value was read. Callbacks stay silent until SetLoaded. A document
  // a sub-settings object refuses leaves every value at its default and
  // the handlers unaware of it.
  bool Load(const TiXmlElement* root, bool& updated, bool triggerEvents = true,
            std::map<std::string, CSetting*>* loadedSettings = nullptr);
  // The value of one setting; false when it was not found or not readable.
  bool LoadSetting(const TiXmlNode* node, CSetting* setting, bool& updated);
  // ISubSettings: the values, then every registered sub-settings object.
  bool Save(TiXmlNode* root) const override;
  // The setting values only.
  bool SaveValues(TiXmlNode* root) const;
  void SetLoaded();
  bool IsLoaded() const;
  // Every setting back to its default, silently.
  void Unload();
  // ISubSettings: deletes the tree; registrations stay.
  void Clear() override;
  // ISubSettings: hands the root to every registered sub-settings object.
  bool Load(const TiXmlNode* settings) override;

  // Registries. A name registered twice keeps its first creator or filler.
  void RegisterSettingType(const std::string& settingType, ISettingCreator* settingCreator);
  void RegisterSettingControl(const std::string& controlType,
                              ISettingControlCreator* settingControlCreator);
  void RegisterSettingsHandler(ISettingsHandler* settingsHandler);
  void UnregisterSettingsHandler(ISettingsHandler* settingsHandler);
  void RegisterSubSettings(ISubSettings* subSettings);
  void UnregisterSubSettings(ISubSettings* subSettings);
  void RegisterSettingOptionsFiller(const std::string& identifier,
                                    IntegerSettingOptionsFiller optionsFiller);
  void RegisterSettingOptionsFiller(const std::string& identifier,
                                    StringSettingOptionsFiller optionsFiller);
  void UnregisterSettingOptionsFiller(const std::string& identifier);
  // A filler the application names whose owner is not built yet: settings
  // that use it have no options for now, which is expected, not a fault.
  void RegisterWaitingOptionsFiller(const std::string& identifier);
  bool IsOptionsFillerWaiting(const std::string& identifier) const;
  // The filler named by an integer or string setting, registered for that
  // setting's kind: an IntegerSettingOptionsFiller or a
  // StringSettingOptionsFiller to cast back to; null otherwise.
  void* GetSettingOptionsFiller(const CSetting* setting) const;

  // A define (tested through "isdefined").
  void AddCondition(const std::string& condition);
  void AddCondition(const std::string& identifier, ConditionCheckFunction condition,
                    void* data = nullptr);
  // Read without a lock: filled during start-up only.
  const CSettingConditionsManager& GetConditions() const { return m_conditions; }

  // Ids are lower-cased. Before SetInitialized an unknown id keeps the
  // callback for a setting still to be defined; afterwards it is ignored.
  void RegisterCallback(ISettingCallback* callback, const std::set<std::string>& settingList);
  void UnregisterCallback(ISettingCallback* callback);

  // The id is lower-cased; null (and a debug line) when unknown.
  CSetting* GetSetting(const std::string& id) const;
  std::vector<CSettingSection*> GetSections() const;
  CSettingSection* GetSection(std::string section) const;
  // Per dependent setting id, its dependencies on the given setting.
  SettingDependencyMap GetDependencies(const std::string& id) const;
  SettingDependencyMap GetDependencies(const CSetting* setting) const;

  bool GetBool(const std::string& id) const;
  bool SetBool(const std::string& id, bool value);
  bool ToggleBool(const std::string& id);
  int GetInt(const std::string& id) const;
  bool SetInt(const std::string& id, int value);
  bool SetNumber(const std::string& id, double value);
  std::string GetString(const std::string& id) const;
  bool SetString(const std::string& id, const std::string& value);

private:
  // ISettingCallback: the manager is the callback of every indexed setting.
  bool OnSettingChanging(const CSetting* setting) override;
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* oldSettingNode) override;
  void OnSettingPropertyChanged(const CSetting* setting, const char* propertyName) override;

  // ISettingsHandler: fanned out to the registered handlers.
  bool OnSettingsLoading() override;
  void OnSettingsLoaded() override;
  bool OnSettingsSaving() const override;
  void OnSettingsSaved() const override;
  void OnSettingsUnloaded() override;
  void OnSettingsCleared() override;

  bool Serialize(TiXmlNode* parent) const;
  bool Deserialize(const TiXmlNode* node, bool& updated,
                   std::map<std::string, CSetting*>* loadedSettings);
  bool UpdateSetting(const TiXmlNode* node, CSetting* setting, const CSettingUpdate& update);
  // For a setting without an element of its own: the value stored under an
  // old id that it was renamed from.
  bool LoadRenamedSetting(const TiXmlNode* node, CSetting* setting, bool& updated);
  void UpdateSettingByDependency(const std::string& settingId,
                                 SettingDependencyType dependencyType);

  using CallbackSet = std::set<ISettingCallback*>;
  // What a dispatch needs of one entry, copied under the settings lock.
  bool GetCallbacks(const CSetting* setting, bool whileLoaded, CallbackSet& callbacks) const;

  struct Setting
  {
    // Null for a placeholder holding callbacks registered before the definitions.
    CSetting* setting = nullptr;
    SettingDependencyMap dependencies;
    std::set<std::string> children;
    CallbackSet callbacks;
  };

  using SettingMap = std::map<std::string, Setting>;
  using SettingSectionMap = std::map<std::string, CSettingSection*>;
  using SettingCreatorMap = std::map<std::string, ISettingCreator*>;
  using SettingControlCreatorMap = std::map<std::string, ISettingControlCreator*>;
  using SettingOptionsFiller = std::pair<void*, SettingOptionsFillerType>;
  using SettingOptionsFillerMap = std::map<std::string, SettingOptionsFiller>;

  bool m_initialized = false;
  bool m_loaded = false;

  SettingMap m_settings;
  SettingSectionMap m_sections;
  SettingCreatorMap m_settingCreators;
  SettingControlCreatorMap m_settingControlCreators;
  std::set<ISubSettings*> m_subSettings;
  std::vector<ISettingsHandler*> m_settingsHandlers;
  CSettingConditionsManager m_conditions;
  SettingOptionsFillerMap m_optionsFillers;
  std::set<std::string> m_waitingOptionsFillers;
  // Sections replaced in m_sections by another object of the same id; their
  // settings may still be indexed, so they live until Clear.
  std::vector<CSettingSection*> m_replacedSections;

  mutable CSharedCriticalSection m_critical;
  mutable CSharedCriticalSection m_settingsCritical;
};
