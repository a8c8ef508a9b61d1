#pragma once

#include "core/SharedSection.h"
#include "settings/lib/ISetting.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingUpdate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSettingsManager;
class ISettingControl;
class TiXmlNode;

enum SettingType
{
  SettingTypeNone = 0,
  SettingTypeBool = 1,
  SettingTypeInteger = 2,
  SettingTypeNumber = 3,
  SettingTypeString = 4,
  SettingTypeAction = 5,
  SettingTypeList = 6
};

enum SettingLevel
{
  SettingLevelBasic = 0,
  SettingLevelStandard = 1,
  SettingLevelAdvanced = 2,
  SettingLevelExpert = 3,
  SettingLevelInternal = 4 // never shown, needs no control
};

enum SettingOptionsType
{
  SettingOptionsTypeNone = 0,
  SettingOptionsTypeStatic = 1,
  SettingOptionsTypeDynamic = 2
};

// (label string id, value)
using TranslatableIntegerSettingOption = std::pair<int, int>;
using TranslatableIntegerSettingOptions = std::vector<TranslatableIntegerSettingOption>;
// (label, value)
using IntegerSettingOption = std::pair<std::string, int>;
using IntegerSettingOptions = std::vector<IntegerSettingOption>;
using StringSettingOption = std::pair<std::string, std::string>;
using StringSettingOptions = std::vector<StringSettingOption>;

// Option fillers fill `list` and may move `current` (the setting's value on
// entry) to the best matching option. They run without the setting's lock.
using IntegerSettingOptionsFiller = void (*)(const CSetting* setting, IntegerSettingOptions& list,
                                             int& current, void* data);
using StringSettingOptionsFiller = void (*)(const CSetting* setting, StringSettingOptions& list,
                                            std::string& current, void* data);

using SettingUpdates = std::set<CSettingUpdate>;

// A named, typed, user-changeable value. Its change callbacks go to
// `callback` (the manager once the setting is registered).
//
// A value change is a transaction that holds no lock of the setting while
// callbacks run, so callbacks that change other settings (even crosswise from
// two threads) cannot deadlock: the new value is stored under the exclusive
// lock, proposed, and on refusal put back under the lock only when nobody
// changed the setting in between.
class CSetting : public ISetting, public ISettingCallback
{
public:
  CSetting(const std::string& id, CSettingsManager* settingsManager = nullptr);
  // Copies everything but `enabled` and the parent.
  CSetting(const std::string& id, const CSetting& setting);
  ~CSetting() override;

  // A new setting of the same class and values under another id (owned by
  // the caller), or null.
  virtual CSetting* Clone(const std::string& id) const = 0;

  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  virtual SettingType GetType() const = 0;
  virtual bool FromString(const std::string& value) = 0;
  virtual std::string ToString() const = 0;
  virtual bool Equals(const std::string& value) const = 0;
  virtual bool CheckValidity(const std::string& value) const = 0;
  virtual void Reset() = 0;

  bool IsEnabled() const;
  // Ignored while the setting has dependencies.
  void SetEnabled(bool enabled);
  bool IsVisible() const override;

  // Whether the value differs from the default, as decided by the last change.
  bool IsChanged() const;
  bool IsDefault() const { return !IsChanged(); }

  const std::string& GetParent() const { return m_parentSetting; }
  void SetParent(const std::string& parentSetting) { m_parentSetting = parentSetting; }
  // Why the definitions let only the program's own callers change it (its
  // "onscreen" attribute: "command" for a text the program runs, "lock" for
  // what guards a lock); empty when nothing says so.
  const std::string& OnScreenOnly() const { return m_onScreenOnly; }
  SettingLevel GetLevel() const { return m_level; }
  void SetLevel(SettingLevel level) { m_level = level; }
  const ISettingControl* GetControl() const { return m_control; }
  ISettingControl* GetControl() { return m_control; }
  // Takes ownership; the previous control is deleted.
  void SetControl(ISettingControl* control);
  const SettingDependencies& GetDependencies() const { return m_dependencies; }
  void SetDependencies(const SettingDependencies& dependencies) { m_dependencies = dependencies; }
  const SettingUpdates& GetUpdates() const { return m_updates; }

  ISettingCallback* GetCallback() const { return m_callback; }
  void SetCallback(ISettingCallback* callback) { m_callback = callback; }

  // ISettingCallback: forwarded to `callback`.
  bool OnSettingChanging(const CSetting* setting) override;
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* oldSettingNode) override;
  void OnSettingPropertyChanged(const CSetting* setting, const char* propertyName) override;

protected:
  // The CSetting part of every copy form.
  void Copy(const CSetting& setting);

  // Second half of a value change, after the new value was stored under the
  // exclusive lock as version `version`: proposes it and commits or reverts.
  // `restore` (old value back) and `isDefault` run under the exclusive lock;
  // `restore` only while no other value was stored meanwhile.
  bool CommitChange(uint64_t version, const std::function<void()>& restore,
                    const std::function<bool()>& isDefault);

  // The whole value change of a typed setting: stores `value` in `current`
  // under the exclusive lock when it differs and passes `isValid`, then
  // commits it or reverts it through CommitChange.
  template<class T, class Valid>
  bool ChangeValue(T& current, const T& defaultValue, const T& value, Valid isValid)
  {
    T oldValue;
    uint64_t version = 0;
    {
      CExclusiveLock lock(m_critical);
      if (value == current)
        return true;
      if (!isValid(value))
        return false;
      oldValue = current;
      current = value;
      version = ++m_version;
    }
    return CommitChange(
        version, [&current, &oldValue] { current = oldValue; },
        [&current, &defaultValue] { return current == defaultValue; });
  }

  // A new default also becomes the value while the user has not changed it.
  template<class T>
  void ChangeDefault(T& current, T& defaultValue, const T& value)
  {
    CExclusiveLock lock(m_critical);
    defaultValue = value;
    if (!m_changed)
    {
      current = value;
      ++m_version;
    }
  }

  ISettingCallback* m_callback = nullptr;
  std::atomic<bool> m_enabled{true};
  std::string m_parentSetting;
  std::string m_onScreenOnly;
  SettingLevel m_level = SettingLevelStandard;
  ISettingControl* m_control = nullptr;
  SettingDependencies m_dependencies;
  SettingUpdates m_updates;
  bool m_changed = false;
  // Counts stored values, so that a refused change reverts only its own.
  uint64_t m_version = 0;
  mutable CSharedCriticalSection m_critical;
};

class CSettingBool : public CSetting
{
public:
  CSettingBool(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingBool(const std::string& id, const CSettingBool& setting);
  CSettingBool(const std::string& id, int label, bool value,
               CSettingsManager* settingsManager = nullptr);
  ~CSettingBool() override = default;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeBool; }
  bool FromString(const std::string& value) override;
  std::string ToString() const override;
  bool Equals(const std::string& value) const override;
  bool CheckValidity(const std::string& value) const override;
  void Reset() override;

  bool GetValue() const;
  bool SetValue(bool value);
  bool GetDefault() const;
  void SetDefault(bool value);

private:
  static bool fromString(const std::string& strValue, bool& value);

  bool m_value = false;
  bool m_default = false;
};

class CSettingInt : public CSetting
{
public:
  CSettingInt(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingInt(const std::string& id, const CSettingInt& setting);
  CSettingInt(const std::string& id, int label, int value,
              CSettingsManager* settingsManager = nullptr);
  CSettingInt(const std::string& id, int label, int value, int minimum, int step, int maximum,
              CSettingsManager* settingsManager = nullptr);
  CSettingInt(const std::string& id, int label, int value,
              const TranslatableIntegerSettingOptions& options,
              CSettingsManager* settingsManager = nullptr);
  ~CSettingInt() override = default;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeInteger; }
  bool FromString(const std::string& value) override;
  std::string ToString() const override;
  bool Equals(const std::string& value) const override;
  bool CheckValidity(const std::string& value) const override;
  virtual bool CheckValidity(int value) const;
  void Reset() override;

  int GetValue() const;
  bool SetValue(int value);
  int GetDefault() const;
  void SetDefault(int value);

  int GetMinimum() const;
  void SetMinimum(int minimum);
  int GetStep() const;
  void SetStep(int step);
  int GetMaximum() const;
  void SetMaximum(int maximum);

  SettingOptionsType GetOptionsType() const;
  TranslatableIntegerSettingOptions GetTranslatableOptions() const;
  void SetTranslatableOptions(const TranslatableIntegerSettingOptions& options);
  std::string GetOptionsFillerName() const;
  void SetOptionsFillerName(const std::string& optionsFillerName);
  void SetOptionsFiller(IntegerSettingOptionsFiller optionsFiller, void* data = nullptr);
  IntegerSettingOptions GetDynamicOptions() const;
  // Asks the filler (looked up through the manager on first use) for the
  // options; may change the value (with callbacks) and raises "options" when
  // the list changed.
  IntegerSettingOptions UpdateDynamicOptions();

private:
  static bool fromString(const std::string& strValue, int& value);
  bool checkValidity(int value) const; // caller holds the lock
  void copyValues(const CSettingInt& setting);

  int m_value = 0;
  int m_default = 0;
  int m_min = 0;
  int m_step = 1;
  int m_max = 0;
  TranslatableIntegerSettingOptions m_translatableOptions;
  std::string m_optionsFillerName;
  IntegerSettingOptionsFiller m_optionsFiller = nullptr;
  void* m_optionsFillerData = nullptr;
  IntegerSettingOptions m_dynamicOptions;
};

class CSettingNumber : public CSetting
{
public:
  CSettingNumber(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingNumber(const std::string& id, const CSettingNumber& setting);
  CSettingNumber(const std::string& id, int label, float value,
                 CSettingsManager* settingsManager = nullptr);
  CSettingNumber(const std::string& id, int label, float value, float minimum, float step,
                 float maximum, CSettingsManager* settingsManager = nullptr);
  ~CSettingNumber() override = default;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeNumber; }
  bool FromString(const std::string& value) override;
  std::string ToString() const override;
  bool Equals(const std::string& value) const override;
  bool CheckValidity(const std::string& value) const override;
  virtual bool CheckValidity(double value) const;
  void Reset() override;
  virtual void Copy(const CSettingNumber& setting);

  double GetValue() const;
  bool SetValue(double value);
  double GetDefault() const;
  void SetDefault(double value);

  double GetMinimum() const;
  void SetMinimum(double minimum);
  double GetStep() const;
  void SetStep(double step);
  double GetMaximum() const;
  void SetMaximum(double maximum);

private:
  static bool fromString(const std::string& strValue, double& value);
  bool checkValidity(double value) const; // caller holds the lock

  double m_value = 0.0;
  double m_default = 0.0;
  double m_min = 0.0;
  double m_step = 1.0;
  double m_max = 0.0;
};

class CSettingString : public CSetting
{
public:
  CSettingString(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingString(const std::string& id, const CSettingString& setting);
  CSettingString(const std::string& id, int label, const std::string& value,
                 CSettingsManager* settingsManager = nullptr);
  ~CSettingString() override = default;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeString; }
  bool FromString(const std::string& value) override { return SetValue(value); }
  std::string ToString() const override { return GetValue(); }
  bool Equals(const std::string& value) const override;
  bool CheckValidity(const std::string& value) const override;
  void Reset() override;

  virtual std::string GetValue() const;
  virtual bool SetValue(const std::string& value);
  virtual std::string GetDefault() const;
  virtual void SetDefault(const std::string& value);
  virtual bool AllowEmpty() const;
  void SetAllowEmpty(bool allowEmpty);
  virtual void Copy(const CSettingString& setting);

  SettingOptionsType GetOptionsType() const;
  std::string GetOptionsFillerName() const;
  void SetOptionsFillerName(const std::string& optionsFillerName);
  void SetOptionsFiller(StringSettingOptionsFiller optionsFiller, void* data = nullptr);
  StringSettingOptions GetDynamicOptions() const;
  // As CSettingInt::UpdateDynamicOptions.
  StringSettingOptions UpdateDynamicOptions();

protected:
  std::string m_value;
  std::string m_default;
  bool m_allowEmpty = false;
  std::string m_optionsFillerName;
  StringSettingOptionsFiller m_optionsFiller = nullptr;
  void* m_optionsFillerData = nullptr;
  StringSettingOptions m_dynamicOptions;
};

// A button without a value; triggering it calls OnSettingAction on it.
class CSettingAction : public CSetting
{
public:
  CSettingAction(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingAction(const std::string& id, const CSettingAction& setting);
  ~CSettingAction() override = default;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeAction; }
  bool FromString(const std::string& /*value*/) override { return false; }
  std::string ToString() const override { return ""; }
  bool Equals(const std::string& /*value*/) const override { return false; }
  bool CheckValidity(const std::string& /*value*/) const override { return false; }
  void Reset() override {}
};
