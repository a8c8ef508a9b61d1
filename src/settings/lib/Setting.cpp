/*
 * Implements the settings: a common part that holds visibility, level, dependencies, control and
 * callback, with boolean, integer, number, string and action settings built on it. Deserialize
 * fills a setting from its XML definition, running the common part first and then reading the
 * default and constraints. Later values come in through SetValue, which hands the stored fields
 * and a validity check to ChangeValue, while CommitChange puts a stored value to the callback and
 * undoes it on refusal. m_critical guards values and constraints, and callbacks and option fillers
 * run outside it because they may call back into the setting. m_version counts replacements of the
 * value, so that undoing one change cannot wipe out a newer one.
 */
#include "settings/lib/Setting.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/XmlHelpers.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingsManager.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <locale>
#include <sstream>
#include <stdlib.h>

#include <tinyxml.h>

namespace
{

// atoi of a definition text, without its undefined overflow.
int TextToInt(const char* text)
{
  // A missing text counts as 0, the same result strtoll gives for text without leading digits;
  // "12abc" gives 12.
  if (text == nullptr)
    return 0;
  // strtoll itself stops at the limits of long long, so the two range checks below also catch
  // numbers too long for it: "3000000000" ends up as INT_MAX.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value < INT_MIN)
    return INT_MIN;
  if (value > INT_MAX)
    return INT_MAX;
  return static_cast<int>(value);
}

// strtod in the "C" locale: stored values and definitions always use '.'.
double ParseDouble(const char* text, char** end)
{
  // Created once, on first use, and kept for the life of the process. Handing it to strtod_l
  // leaves the process locale alone, which other threads may be relying on.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, end, cLocale);
}

// Lenient reading for definitions: null or text without a number gives 0.0, and anything after the
// number is ignored. Values that must be checked go through CSettingNumber::fromString instead.
double TextToDouble(const char* text)
{
  return text != nullptr ? ParseDouble(text, nullptr) : 0.0;
}

// Null means either that there is no such child or that it holds no text, so callers treat an
// empty default element just like a missing one.
const char* ChildText(const TiXmlNode* node, const char* name)
{
  const TiXmlElement* child = node->FirstChildElement(name);
  return child != nullptr ? child->GetText() : nullptr;
}

// The text of the first child when that is text, else null.
const char* FirstChildText(const TiXmlElement* elem)
{
  // Accepts a null element so that the result of FirstChildElement can be passed straight in. A
  // null result tells Deserialize that an options element has no filler name; the integer setting
  // then looks for a list of option elements.
  const TiXmlNode* first = elem != nullptr ? elem->FirstChild() : nullptr;
  if (first == nullptr || first->Type() != TiXmlNode::TINYXML_TEXT)
    return nullptr;
  return first->Value();
}

// The manager hands out fillers of different signatures through one pointer type, and this cast
// restores the real one. Nothing checks it, so Filler must be the signature that belongs to the
// setting's type. Null means no manager or no filler found.
template<class Filler>
Filler LookUpFiller(CSettingsManager* settingsManager, const CSetting* setting)
{
  if (settingsManager == nullptr)
    return nullptr;
  return reinterpret_cast<Filler>(settingsManager->GetSettingOptionsFiller(setting));
}

// A filler whose owner is still to come is an expected state and is logged at debug level; a name
// the manager does not expect is a warning. Neither stops the definition from loading, since
// UpdateDynamicOptions looks the filler up again.
void LogMissingFiller(const char* kind, const CSettingsManager* settingsManager,
                      const char* fillerName, const std::string& settingId)
{
  if (settingsManager != nullptr && settingsManager->IsOptionsFillerWaiting(fillerName))
    CLog::Log(LOGDEBUG, "%s: options filler \"%s\" of \"%s\" waits for its owner", kind, fillerName,
              settingId.c_str());
  else
    CLog::Log(LOGWARNING, "%s: unknown options filler \"%s\" of \"%s\"", kind, fillerName,
              settingId.c_str());
}

// Guards IsEnabled against a cycle of parents in the definitions.
thread_local int enabledDepth = 0;
// Limits how many parents IsEnabled follows on one thread. The counter is thread_local, so checks
// running at the same time on other threads do not use up each other's depth.
constexpr int MaxParentDepth = 32;

} // namespace

CSetting::CSetting(const std::string& id, CSettingsManager* settingsManager)
    : ISetting(id, settingsManager)
{}

// Makes a copy under another id that belongs to the same manager. The base is built first because
// Copy needs m_settingsManager to create the control.
CSetting::CSetting(const std::string& id, const CSetting& setting)
    : ISetting(id, setting.m_settingsManager)
{
  Copy(setting);
}

// The setting owns its control, whether it came from Copy, from Deserialize or from SetControl.
CSetting::~CSetting()
{
  delete m_control;
}

// Takes over the common properties but not the id. The typed values are left to the copy code of
// the derived classes, which runs after this.
void CSetting::Copy(const CSetting& setting)
{
  // Asks the base class on purpose: the overridden IsVisible also weighs the dependencies, and a
  // condition that happens to fail now would be frozen into the copy as a hidden flag.
  SetVisible(setting.ISetting::IsVisible());
  SetRequirementsMet(setting.MeetsRequirements());
  m_callback = setting.m_callback;
  SetLabel(setting.GetLabel());
  SetHelp(setting.GetHelp());
  m_level = setting.m_level;
  m_onScreenOnly = setting.m_onScreenOnly;

  // Two settings must not share one control, as each deletes its own. The copy therefore gets a
  // new control of the same type from the manager, or none when there is no manager.
  delete m_control;
  m_control = nullptr;
  if (setting.m_control != nullptr && m_settingsManager != nullptr)
  {
    m_control = m_settingsManager->CreateControl(setting.m_control->GetType());
    if (m_control != nullptr)
    {
      // A new control of the type starts without the settings of the old one; its delay and format
      // are carried over here.
      m_control->SetDelayed(setting.m_control->GetDelayed());
      m_control->SetFormat(setting.m_control->GetFormat());
    }
  }

  m_dependencies = setting.m_dependencies;
  m_updates = setting.m_updates;
  m_changed = setting.IsChanged();
}

// Reads the part of a definition that all types share. With update set, parts that are absent keep
// what an earlier definition gave; without it a control may be required. Broken dependency and
// update entries are logged and skipped, while an unreadable control makes the whole definition
// fail.
bool CSetting::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISetting::Deserialize(node, update))
    return false;

  const TiXmlElement* elem = node->ToElement();
  if (const char* parent = elem->Attribute("parent"))
    m_parentSetting = parent;
  if (const char* onScreen = elem->Attribute("onscreen"))
    m_onScreenOnly = onScreen;

  // Must be read before the control, because the level decides further down whether a missing
  // control is an error.
  if (const TiXmlElement* level = elem->FirstChildElement("level"))
  {
    // An empty level element reads as 0. Numbers outside Basic to Internal fall back to Standard
    // instead of being cast to a level that does not exist.
    const int value = TextToInt(level->GetText() != nullptr ? level->GetText() : "");
    m_level = value < SettingLevelBasic || value > SettingLevelInternal
                  ? SettingLevelStandard
                  : static_cast<SettingLevel>(value);
  }

  if (const TiXmlElement* dependencies = elem->FirstChildElement("dependencies"))
  {
    for (const TiXmlElement* dependencyNode = dependencies->FirstChildElement("dependency");
         dependencyNode != nullptr;
         dependencyNode = dependencyNode->NextSiblingElement("dependency"))
    {
      // The dependency gets the manager because its conditions are about other settings. It joins
      // the list only when it was read completely, as IsEnabled and IsVisible evaluate whatever is
      // in there.
      CSettingDependency dependency(m_settingsManager);
      if (dependency.Deserialize(dependencyNode))
        m_dependencies.push_back(dependency);
      else
        CLog::Log(LOGWARNING, "CSetting: error reading <dependency> tag of \"%s\"", m_id.c_str());
    }
  }

  if (const TiXmlElement* control = elem->FirstChildElement("control"))
  {
    const char* controlType = control->Attribute("type");
    if (controlType == nullptr || *controlType == '\0')
    {
      CLog::Log(LOGERROR, "CSetting: error reading \"type\" attribute of <control> tag of \"%s\"",
                m_id.c_str());
      return false;
    }

    // SetControl frees the control of an earlier definition and takes ownership of the new one, so
    // nothing has to be freed by hand on the failure path below.
    SetControl(m_settingsManager != nullptr ? m_settingsManager->CreateControl(controlType)
                                            : nullptr);
    if (m_control == nullptr || !m_control->Deserialize(control, update))
    {
      CLog::Log(LOGERROR, "CSetting: error reading <control> tag of \"%s\"", m_id.c_str());
      // Drops the half-read control so that the setting is not left with one whose format or type
      // details are incomplete.
      SetControl(nullptr);
      return false;
    }
  }
  else if (!update && m_level < SettingLevelInternal)
  {
    // Reached on a first definition without a control. Settings of the Internal level are exempt
    // and load without one.
    CLog::Log(LOGERROR, "CSetting: missing <control> tag of \"%s\"", m_id.c_str());
    return false;
  }

  if (const TiXmlElement* updates = elem->FirstChildElement("updates"))
  {
    for (const TiXmlElement* updateElem = updates->FirstChildElement("update");
         updateElem != nullptr; updateElem = updateElem->NextSiblingElement("update"))
    {
      CSettingUpdate settingUpdate;
      // m_updates is a set, so insert reports a repeated entry through second being false; the
      // entry read first stays.
      if (!settingUpdate.Deserialize(updateElem))
        CLog::Log(LOGWARNING, "CSetting: error reading <update> tag of \"%s\"", m_id.c_str());
      else if (!m_updates.insert(settingUpdate).second)
        CLog::Log(LOGWARNING, "CSetting: duplicate <update> definition for \"%s\"", m_id.c_str());
    }
  }

  return true;
}

// Without conditions the stored flag decides. Otherwise the parent must be enabled, which in turn
// asks its own parent, and then each dependency of the enable type must hold.
bool CSetting::IsEnabled() const
{
  if (m_dependencies.empty() && m_parentSetting.empty())
    return m_enabled;

  // At the depth limit the parent is left out and the dependencies alone decide. If A names B as
  // parent and B names A, the calls end after 32 nested steps instead of exhausting the stack.
  if (!m_parentSetting.empty() && m_settingsManager != nullptr && enabledDepth < MaxParentDepth)
  {
    const CSetting* parent = m_settingsManager->GetSetting(m_parentSetting);
    // An id the manager does not know does not disable the setting.
    if (parent != nullptr)
    {
      // Raised around the nested call alone, so the counter is back at its old value when the
      // outermost call returns.
      ++enabledDepth;
      const bool parentEnabled = parent->IsEnabled();
      --enabledDepth;
      if (!parentEnabled)
        return false;
    }
  }

  for (const auto& dependency : m_dependencies)
  {
    if (dependency.GetType() == SettingDependencyTypeEnable && !dependency.Check())
      return false;
  }
  return true;
}

// Has no effect on a setting with dependencies, whose state is worked out in IsEnabled. The
// exchange stores the flag and yields the old one in a single step, so of two threads setting the
// same new state just one reports it.
void CSetting::SetEnabled(bool enabled)
{
  if (!m_dependencies.empty() || m_enabled.exchange(enabled) == enabled)
    return;
  OnSettingPropertyChanged(this, "enabled");
}

// The stored flag can hide the setting outright; beyond that, each dependency of the visible type
// must hold. Unlike IsEnabled, this does not look at the parent.
bool CSetting::IsVisible() const
{
  if (!ISetting::IsVisible())
    return false;

  for (const auto& dependency : m_dependencies)
  {
    if (dependency.GetType() == SettingDependencyTypeVisible && !dependency.Check())
      return false;
  }
  return true;
}

bool CSetting::IsChanged() const
{
  CScopedSharedLock lock(m_critical);
  return m_changed;
}

// Takes ownership of the control; null removes the present one.
void CSetting::SetControl(ISettingControl* control)
{
  // Without this test, passing the current control again would delete it and then keep the
  // dangling pointer.
  if (control == m_control)
    return;
  delete m_control;
  m_control = control;
}

// With no callback nobody can object, so the change is accepted.
bool CSetting::OnSettingChanging(const CSetting* setting)
{
  if (m_callback == nullptr)
    return true;
  return m_callback->OnSettingChanging(setting);
}

void CSetting::OnSettingChanged(const CSetting* setting)
{
  if (m_callback != nullptr)
    m_callback->OnSettingChanged(setting);
}

void CSetting::OnSettingAction(const CSetting* setting)
{
  if (m_callback != nullptr)
    m_callback->OnSettingAction(setting);
}

// With no callback the answer is false, the reverse of OnSettingChanging: nobody has converted the
// old node.
bool CSetting::OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                               const TiXmlNode* oldSettingNode)
{
  if (m_callback == nullptr)
    return false;
  return m_callback->OnSettingUpdate(setting, oldSettingId, oldSettingNode);
}

void CSetting::OnSettingPropertyChanged(const CSetting* setting, const char* propertyName)
{
  if (m_callback != nullptr)
    m_callback->OnSettingPropertyChanged(setting, propertyName);
}

// Puts an already stored value to the callback. The version is the one m_version had for that
// value. Both restore and isDefault run with m_critical held exclusively, so they should work on
// the fields directly and stay short. Returns whether the value was accepted.
bool CSetting::CommitChange(uint64_t version, const std::function<void()>& restore,
                            const std::function<bool()>& isDefault)
{
  // Asked without the lock, because the callback will usually read the setting through getters
  // that take it.
  if (!OnSettingChanging(this))
  {
    bool restored = false;
    {
      CExclusiveLock lock(m_critical);
      // A value stored meanwhile went through its own proposal; keep it.
      if (m_version == version)
      {
        // Suppose the refused value was stored as version 7. If m_version is still 7, the old
        // value comes back and the version becomes 8. If another thread has stored something
        // since, it is already 8 and that newer value stays.
        restore();
        ++m_version;
        restored = true;
      }
    }
    // Tells the callback about the restored value, so that a component which acted on the refused
    // one can go back. The answer is ignored, as there is nothing further to undo.
    if (restored)
      OnSettingChanging(this);
    return false;
  }

  {
    CExclusiveLock lock(m_critical);
    // Compared under the lock with whatever is stored now, so the flag matches the current value
    // even if another thread has replaced it since the proposal.
    m_changed = !isDefault();
  }
  // Announced after the lock is released and m_changed is up to date, so the callback can query
  // both.
  OnSettingChanged(this);
  return true;
}

// Boolean

CSettingBool::CSettingBool(const std::string& id, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager)
{}

// The base constructor has already copied the common part. Just the source is locked: no other
// thread can know this object yet.
CSettingBool::CSettingBool(const std::string& id, const CSettingBool& setting)
    : CSetting(id, setting)
{
  CScopedSharedLock lock(setting.m_critical);
  m_value = setting.m_value;
  m_default = setting.m_default;
}

// The value given serves as the default too, so a setting built in code starts out unchanged.
CSettingBool::CSettingBool(const std::string& id, int label, bool value,
                           CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value)
{
  SetLabel(label);
}

// The copy carries the current value and not just the default. The caller owns the returned
// object.
CSetting* CSettingBool::Clone(const std::string& id) const
{
  return new CSettingBool(id, *this);
}

// The default becomes the current value as well, so a stored user value has to be applied after
// the definition. A first definition must have a readable default; an update may leave it out.
bool CSettingBool::Deserialize(const TiXmlNode* node, bool update)
{
  if (!CSetting::Deserialize(node, update))
    return false;

  bool value = false;
  if (XmlHelpers::GetBoolean(node, "default", value))
  {
    CExclusiveLock lock(m_critical);
    m_value = m_default = value;
    // The value was replaced, so a change still waiting for its callback must not restore over it;
    // see CommitChange.
    ++m_version;
    return true;
  }
  if (update)
    return true;

  CLog::Log(LOGERROR, "CSettingBool: error reading the default value of \"%s\"", m_id.c_str());
  return false;
}

// Accepts just the two words, in any case: "TRUE" is read, "1" and "yes" are refused. On failure
// the output is left as it was.
bool CSettingBool::fromString(const std::string& strValue, bool& value)
{
  if (TextUtils::EqualsNoCase(strValue, "true"))
    value = true;
  else if (TextUtils::EqualsNoCase(strValue, "false"))
    value = false;
  else
    return false;
  return true;
}

// False can mean unreadable text or a value that SetValue did not accept; callers cannot tell the
// two apart.
bool CSettingBool::FromString(const std::string& value)
{
  bool parsed = false;
  if (!fromString(value, parsed))
    return false;
  return SetValue(parsed);
}

std::string CSettingBool::ToString() const
{
  return GetValue() ? "true" : "false";
}

// Compares the parsed value and not the spelling, so "True" equals a stored true; unreadable text
// equals nothing.
bool CSettingBool::Equals(const std::string& value) const
{
  bool parsed = false;
  return fromString(value, parsed) && parsed == GetValue();
}

bool CSettingBool::CheckValidity(const std::string& value) const
{
  bool parsed = false;
  return fromString(value, parsed);
}

// Goes through SetValue instead of writing the field, so a return to the default is handled like
// any other change.
void CSettingBool::Reset()
{
  SetValue(GetDefault());
}

bool CSettingBool::GetValue() const
{
  CScopedSharedLock lock(m_critical);
  return m_value;
}

// ChangeValue does the work for all value types; it gets references to the fields and the check to
// apply. For a boolean there is nothing to check.
bool CSettingBool::SetValue(bool value)
{
  return ChangeValue(m_value, m_default, value, [](bool) { return true; });
}

bool CSettingBool::GetDefault() const
{
  CScopedSharedLock lock(m_critical);
  return m_default;
}

void CSettingBool::SetDefault(bool value)
{
  ChangeDefault(m_value, m_default, value);
}

// Integer

CSettingInt::CSettingInt(const std::string& id, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager)
{}

CSettingInt::CSettingInt(const std::string& id, const CSettingInt& setting) : CSetting(id, setting)
{
  copyValues(setting);
}

CSettingInt::CSettingInt(const std::string& id, int label, int value,
                         CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value)
{
  SetLabel(label);
}

// Equal minimum and maximum mean no limit, as checkValidity shows.
CSettingInt::CSettingInt(const std::string& id, int label, int value, int minimum, int step,
                         int maximum, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value), m_min(minimum), m_step(step),
      m_max(maximum)
{
  SetLabel(label);
}

// With a list like this, just the values in it are valid, and no minimum or maximum is consulted.
CSettingInt::CSettingInt(const std::string& id, int label, int value,
                         const TranslatableIntegerSettingOptions& options,
                         CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value),
      m_translatableOptions(options)
{
  SetLabel(label);
}

// Locks the source alone, which suits the copy constructor, where this object is not yet shared.
// The filler data is copied as a pointer, so both settings hand the same object to their filler.
void CSettingInt::copyValues(const CSettingInt& setting)
{
  CScopedSharedLock lock(setting.m_critical);
  m_value = setting.m_value;
  m_default = setting.m_default;
  m_min = setting.m_min;
  m_step = setting.m_step;
  m_max = setting.m_max;
  m_translatableOptions = setting.m_translatableOptions;
  m_optionsFillerName = setting.m_optionsFillerName;
  m_optionsFiller = setting.m_optionsFiller;
  m_optionsFillerData = setting.m_optionsFillerData;
  m_dynamicOptions = setting.m_dynamicOptions;
}

CSetting* CSettingInt::Clone(const std::string& id) const
{
  return new CSettingInt(id, *this);
}

// Reads the default, then the optional constraints. The options element has two forms: text names
// a filler that supplies the choices at run time, while child elements list fixed choices.
bool CSettingInt::Deserialize(const TiXmlNode* node, bool update)
{
  if (!CSetting::Deserialize(node, update))
    return false;

  if (const char* text = ChildText(node, "default"))
  {
    CExclusiveLock lock(m_critical);
    m_value = m_default = TextToInt(text);
    ++m_version;
  }
  else if (!update)
  {
    CLog::Log(LOGERROR, "CSettingInt: error reading the default value of \"%s\"", m_id.c_str());
    return false;
  }

  const TiXmlElement* constraints = node->FirstChildElement("constraints");
  if (constraints == nullptr)
    return true;

  if (const TiXmlElement* options = constraints->FirstChildElement("options"))
  {
    if (const char* fillerName = FirstChildText(options))
    {
      // Stored before the look-up, which passes the manager the setting alone and not the name.
      SetOptionsFillerName(fillerName);
      if (*fillerName != '\0')
      {
        const auto filler = LookUpFiller<IntegerSettingOptionsFiller>(m_settingsManager, this);
        if (filler == nullptr)
          LogMissingFiller("CSettingInt", m_settingsManager, fillerName, m_id);
        else
        {
          CExclusiveLock lock(m_critical);
          m_optionsFiller = filler;
        }
      }
    }
    else
    {
      TranslatableIntegerSettingOptions staticOptions;
      for (const TiXmlElement* option = options->FirstChildElement("option"); option != nullptr;
           option = option->NextSiblingElement("option"))
      {
        // An option needs a positive label and a text; others are skipped without a message. Label
        // 120 with the text "3" becomes the pair (120, 3): the label to show, then the value to
        // store.
        int label = 0;
        const char* text = option->GetText();
        if (option->QueryIntAttribute("label", &label) != TIXML_SUCCESS || label <= 0 ||
            text == nullptr)
          continue;
        staticOptions.emplace_back(label, TextToInt(text));
      }
      // The list is built first and swapped in under the lock, so readers see the old list or the
      // complete new one. It replaces the options of an earlier definition.
      CExclusiveLock lock(m_critical);
      m_translatableOptions = staticOptions;
    }
  }

  // Limits that the definition does not mention keep their present value. They change under one
  // lock, so checkValidity cannot see a new minimum beside an old maximum.
  CExclusiveLock lock(m_critical);
  if (const char* text = ChildText(constraints, "minimum"))
    m_min = TextToInt(text);
  if (const char* text = ChildText(constraints, "step"))
    m_step = TextToInt(text);
  if (const char* text = ChildText(constraints, "maximum"))
    m_max = TextToInt(text);
  return true;
}

// Stricter than TextToInt, because this text is a value and not a definition: "12abc" and
// "3000000000" are refused instead of being cut or clamped. On failure the output is untouched.
bool CSettingInt::fromString(const std::string& strValue, int& value)
{
  if (strValue.empty())
    return false;

  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise look like a failure of this call.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(strValue.c_str(), &end, 10);
  // The first test catches text without digits, the second anything left after them. Leading
  // blanks pass, since strtoll skips them, but "5 " fails.
  if (end == strValue.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN ||
      parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

bool CSettingInt::FromString(const std::string& value)
{
  int parsed = 0;
  if (!fromString(value, parsed))
    return false;
  return SetValue(parsed);
}

std::string CSettingInt::ToString() const
{
  return std::to_string(GetValue());
}

bool CSettingInt::Equals(const std::string& value) const
{
  int parsed = 0;
  return fromString(value, parsed) && parsed == GetValue();
}

// The text must be a whole number and also lie within what the options or limits allow.
bool CSettingInt::CheckValidity(const std::string& value) const
{
  int parsed = 0;
  return fromString(value, parsed) && CheckValidity(parsed);
}

bool CSettingInt::CheckValidity(int value) const
{
  CScopedSharedLock lock(m_critical);
  return checkValidity(value);
}

// Expects the caller to hold m_critical. Fixed options come first, then a filler, then the range.
// With the options 3 and 5, the value 4 is refused even if the limits are 0 and 10.
bool CSettingInt::checkValidity(int value) const
{
  if (!m_translatableOptions.empty())
  {
    for (const auto& option : m_translatableOptions)
    {
      if (option.second == value)
        return true;
    }
    return false;
  }
  // The choices of a filler are known just after it has run, so any value is accepted here.
  if (!m_optionsFillerName.empty() || m_optionsFiller != nullptr)
    return true;
  // Equal limits stand for no range at all. Otherwise both ends are included: with 0 and 10, the
  // value 10 passes and 11 fails.
  if (m_min == m_max)
    return true;
  return m_min <= value && value <= m_max;
}

void CSettingInt::Reset()
{
  SetValue(GetDefault());
}

int CSettingInt::GetValue() const
{
  CScopedSharedLock lock(m_critical);
  return m_value;
}

bool CSettingInt::SetValue(int value)
{
  return ChangeValue(m_value, m_default, value, [this](int v) { return CheckValidity(v); });
}

int CSettingInt::GetDefault() const
{
  CScopedSharedLock lock(m_critical);
  return m_default;
}

void CSettingInt::SetDefault(int value)
{
  ChangeDefault(m_value, m_default, value);
}

int CSettingInt::GetMinimum() const
{
  CScopedSharedLock lock(m_critical);
  return m_min;
}

void CSettingInt::SetMinimum(int minimum)
{
  CExclusiveLock lock(m_critical);
  m_min = minimum;
}

int CSettingInt::GetStep() const
{
  CScopedSharedLock lock(m_critical);
  return m_step;
}

void CSettingInt::SetStep(int step)
{
  CExclusiveLock lock(m_critical);
  m_step = step;
}

int CSettingInt::GetMaximum() const
{
  CScopedSharedLock lock(m_critical);
  return m_max;
}

void CSettingInt::SetMaximum(int maximum)
{
  CExclusiveLock lock(m_critical);
  m_max = maximum;
}

// Uses the same precedence as checkValidity, fixed options before a filler, so the kind reported
// here is the one that governs which values are valid.
SettingOptionsType CSettingInt::GetOptionsType() const
{
  CScopedSharedLock lock(m_critical);
  if (!m_translatableOptions.empty())
    return SettingOptionsTypeStatic;
  if (!m_optionsFillerName.empty() || m_optionsFiller != nullptr)
    return SettingOptionsTypeDynamic;
  return SettingOptionsTypeNone;
}

// Returns a copy, so the caller can walk through it without the lock while another thread replaces
// the list.
TranslatableIntegerSettingOptions CSettingInt::GetTranslatableOptions() const
{
  CScopedSharedLock lock(m_critical);
  return m_translatableOptions;
}

void CSettingInt::SetTranslatableOptions(const TranslatableIntegerSettingOptions& options)
{
  CExclusiveLock lock(m_critical);
  m_translatableOptions = options;
}

std::string CSettingInt::GetOptionsFillerName() const
{
  CScopedSharedLock lock(m_critical);
  return m_optionsFillerName;
}

void CSettingInt::SetOptionsFillerName(const std::string& optionsFillerName)
{
  CExclusiveLock lock(m_critical);
  m_optionsFillerName = optionsFillerName;
}

// The function and its data change under one lock, so UpdateDynamicOptions picks up a matching
// pair. A filler set here is used without asking the manager; passing null makes the next update
// look it up by name again.
void CSettingInt::SetOptionsFiller(IntegerSettingOptionsFiller optionsFiller, void* data)
{
  CExclusiveLock lock(m_critical);
  m_optionsFiller = optionsFiller;
  m_optionsFillerData = data;
}

IntegerSettingOptions CSettingInt::GetDynamicOptions() const
{
  CScopedSharedLock lock(m_critical);
  return m_dynamicOptions;
}

// Runs the filler, adopts the value it proposes and keeps the list for GetDynamicOptions. An empty
// result can also mean that no filler is available; the list kept earlier then stays as it was.
IntegerSettingOptions CSettingInt::UpdateDynamicOptions()
{
  IntegerSettingOptionsFiller filler = nullptr;
  void* data = nullptr;
  int bestValue = 0;
  bool hasName = false;
  {
    // One consistent snapshot of filler, data and value, taken so that the lock can be released
    // before outside code runs.
    CScopedSharedLock lock(m_critical);
    filler = m_optionsFiller;
    data = m_optionsFillerData;
    bestValue = m_value;
    hasName = !m_optionsFillerName.empty();
  }

  // The filler is a component's function: it runs without the lock.
  if (filler == nullptr)
  {
    if (!hasName || m_settingsManager == nullptr)
      return {};
    // Covers a filler that was registered after the definition was read. Once found it is
    // remembered, so later updates skip the look-up.
    filler = LookUpFiller<IntegerSettingOptionsFiller>(m_settingsManager, this);
    if (filler == nullptr)
      return {};
    CExclusiveLock lock(m_critical);
    m_optionsFiller = filler;
  }

  IntegerSettingOptions options;
  // Goes in as the stored value and may come back as another one. If 5 is stored and no longer on
  // offer, the filler can set it to 3, and 3 is then passed to SetValue.
  int current = bestValue;
  filler(this, options, current, data);

  if (current != bestValue)
    SetValue(current);

  bool changed = false;
  {
    CExclusiveLock lock(m_critical);
    if (options != m_dynamicOptions)
    {
      m_dynamicOptions = options;
      changed = true;
    }
  }
  // Reported after the lock is released and just when the list differs, so a callback can fetch
  // the new options and repeated updates stay quiet.
  if (changed)
    OnSettingPropertyChanged(this, "options");
  return options;
}

// Number

CSettingNumber::CSettingNumber(const std::string& id, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager)
{}

CSettingNumber::CSettingNumber(const std::string& id, const CSettingNumber& setting)
    : CSetting(id, setting)
{
  Copy(setting);
}

CSettingNumber::CSettingNumber(const std::string& id, int label, float value,
                               CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value)
{
  SetLabel(label);
}

CSettingNumber::CSettingNumber(const std::string& id, int label, float value, float minimum,
                               float step, float maximum, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value), m_min(minimum), m_step(step),
      m_max(maximum)
{
  SetLabel(label);
}

CSetting* CSettingNumber::Clone(const std::string& id) const
{
  return new CSettingNumber(id, *this);
}

void CSettingNumber::Copy(const CSettingNumber& setting)
{
  // Copying a setting onto itself changes nothing and must not raise m_version, which would make a
  // pending change look outdated.
  if (&setting == this)
    return;

  // Read the other first: holding both locks could deadlock two crosswise copies.
  double value = 0.0;
  double defaultValue = 0.0;
  double minimum = 0.0;
  double step = 1.0;
  double maximum = 0.0;
  {
    CScopedSharedLock lock(setting.m_critical);
    value = setting.m_value;
    defaultValue = setting.m_default;
    minimum = setting.m_min;
    step = setting.m_step;
    maximum = setting.m_max;
  }
  // All fields are written under one lock, so no reader sees the new value with the old limits.
  // The version goes up because the value may have been replaced.
  CExclusiveLock lock(m_critical);
  m_value = value;
  m_default = defaultValue;
  m_min = minimum;
  m_step = step;
  m_max = maximum;
  ++m_version;
}

// Follows the same order as the integer setting: the common part, the default, then the limits.
// There are no options to read, and missing limits keep their present value.
bool CSettingNumber::Deserialize(const TiXmlNode* node, bool update)
{
  if (!CSetting::Deserialize(node, update))
    return false;

  if (const char* text = ChildText(node, "default"))
  {
    CExclusiveLock lock(m_critical);
    m_value = m_default = TextToDouble(text);
    ++m_version;
  }
  else if (!update)
  {
    CLog::Log(LOGERROR, "CSettingNumber: error reading the default value of \"%s\"", m_id.c_str());
    return false;
  }

  const TiXmlElement* constraints = node->FirstChildElement("constraints");
  if (constraints == nullptr)
    return true;

  CExclusiveLock lock(m_critical);
  if (const char* text = ChildText(constraints, "minimum"))
    m_min = TextToDouble(text);
  if (const char* text = ChildText(constraints, "step"))
    m_step = TextToDouble(text);
  if (const char* text = ChildText(constraints, "maximum"))
    m_max = TextToDouble(text);
  return true;
}

// The whole text has to be a number with '.' as decimal mark: "2.5" and "1e3" are read, while
// "2,5" stops at the comma and is refused. On failure the output is untouched.
bool CSettingNumber::fromString(const std::string& strValue, double& value)
{
  if (strValue.empty())
    return false;

  char* end = nullptr;
  const double parsed = ParseDouble(strValue.c_str(), &end);
  // NaN equals nothing, not even itself: the value could never be matched again.
  if (end == strValue.c_str() || *end != '\0' || std::isnan(parsed))
    return false;
  value = parsed;
  return true;
}

bool CSettingNumber::FromString(const std::string& value)
{
  double parsed = 0.0;
  if (!fromString(value, parsed))
    return false;
  return SetValue(parsed);
}

std::string CSettingNumber::ToString() const
{
  std::ostringstream stream;
  // The global C++ locale could write a decimal comma or group digits, and fromString would then
  // refuse the text when it is read back.
  stream.imbue(std::locale::classic());
  stream << GetValue();
  return stream.str();
}

bool CSettingNumber::Equals(const std::string& value) const
{
  double parsed = 0.0;
  // Compares numbers and not spellings, so "2.50" equals a stored 2.5.
  return fromString(value, parsed) && parsed == GetValue();
}

bool CSettingNumber::CheckValidity(const std::string& value) const
{
  double parsed = 0.0;
  return fromString(value, parsed) && CheckValidity(parsed);
}

bool CSettingNumber::CheckValidity(double value) const
{
  CScopedSharedLock lock(m_critical);
  return checkValidity(value);
}

// Expects the caller to hold m_critical. Equal limits switch the check off; otherwise both ends
// count as valid. The step plays no part, so a value between two steps passes.
bool CSettingNumber::checkValidity(double value) const
{
  if (m_min == m_max)
    return true;
  return m_min <= value && value <= m_max;
}

void CSettingNumber::Reset()
{
  SetValue(GetDefault());
}

double CSettingNumber::GetValue() const
{
  CScopedSharedLock lock(m_critical);
  return m_value;
}

bool CSettingNumber::SetValue(double value)
{
  return ChangeValue(m_value, m_default, value, [this](double v) { return CheckValidity(v); });
}

double CSettingNumber::GetDefault() const
{
  CScopedSharedLock lock(m_critical);
  return m_default;
}

void CSettingNumber::SetDefault(double value)
{
  ChangeDefault(m_value, m_default, value);
}

double CSettingNumber::GetMinimum() const
{
  CScopedSharedLock lock(m_critical);
  return m_min;
}

void CSettingNumber::SetMinimum(double minimum)
{
  CExclusiveLock lock(m_critical);
  m_min = minimum;
}

double CSettingNumber::GetStep() const
{
  CScopedSharedLock lock(m_critical);
  return m_step;
}

void CSettingNumber::SetStep(double step)
{
  CExclusiveLock lock(m_critical);
  m_step = step;
}

double CSettingNumber::GetMaximum() const
{
  CScopedSharedLock lock(m_critical);
  return m_max;
}

void CSettingNumber::SetMaximum(double maximum)
{
  CExclusiveLock lock(m_critical);
  m_max = maximum;
}

// String

CSettingString::CSettingString(const std::string& id, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager)
{}

CSettingString::CSettingString(const std::string& id, const CSettingString& setting)
    : CSetting(id, setting)
{
  Copy(setting);
}

CSettingString::CSettingString(const std::string& id, int label, const std::string& value,
                               CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_value(value), m_default(value)
{
  SetLabel(label);
}

CSetting* CSettingString::Clone(const std::string& id) const
{
  return new CSettingString(id, *this);
}

// Reads the source completely before locking this object, for the same reason as the number
// setting. The strings and the list are copied under the source's shared lock and merely moved
// under the exclusive one, which keeps that short.
void CSettingString::Copy(const CSettingString& setting)
{
  if (&setting == this)
    return;

  std::string value;
  std::string defaultValue;
  bool allowEmpty = false;
  std::string fillerName;
  StringSettingOptionsFiller filler = nullptr;
  void* fillerData = nullptr;
  StringSettingOptions dynamicOptions;
  {
    CScopedSharedLock lock(setting.m_critical);
    value = setting.m_value;
    defaultValue = setting.m_default;
    allowEmpty = setting.m_allowEmpty;
    fillerName = setting.m_optionsFillerName;
    filler = setting.m_optionsFiller;
    fillerData = setting.m_optionsFillerData;
    dynamicOptions = setting.m_dynamicOptions;
  }
  CExclusiveLock lock(m_critical);
  m_value = std::move(value);
  m_default = std::move(defaultValue);
  m_allowEmpty = allowEmpty;
  m_optionsFillerName = std::move(fillerName);
  m_optionsFiller = filler;
  m_optionsFillerData = fillerData;
  m_dynamicOptions = std::move(dynamicOptions);
  ++m_version;
}

// Reads the constraints before the default, the reverse of the numeric settings, because
// allowempty decides whether an empty default is acceptable.
bool CSettingString::Deserialize(const TiXmlNode* node, bool update)
{
  if (!CSetting::Deserialize(node, update))
    return false;

  if (const TiXmlElement* constraints = node->FirstChildElement("constraints"))
  {
    bool allowEmpty = false;
    if (XmlHelpers::GetBoolean(constraints, "allowempty", allowEmpty))
      SetAllowEmpty(allowEmpty);

    const char* fillerName = FirstChildText(constraints->FirstChildElement("options"));
    if (fillerName != nullptr)
    {
      SetOptionsFillerName(fillerName);
      if (*fillerName != '\0')
      {
        const auto filler = LookUpFiller<StringSettingOptionsFiller>(m_settingsManager, this);
        if (filler == nullptr)
          LogMissingFiller("CSettingString", m_settingsManager, fillerName, m_id);
        else
        {
          CExclusiveLock lock(m_critical);
          m_optionsFiller = filler;
        }
      }
    }
  }

  std::string value;
  // Read again from the setting, because the definition may not mention it and an earlier one may
  // have set it.
  const bool allowEmpty = AllowEmpty();
  // A filled default is taken in any case, an empty one just when empty values are allowed.
  if (XmlHelpers::GetString(node, "default", value) && (!value.empty() || allowEmpty))
  {
    CExclusiveLock lock(m_critical);
    m_value = m_default = value;
    ++m_version;
    return true;
  }
  // No usable default was found. That is fine for an update, and also when empty values are
  // allowed; value and default then stay as they are. In other cases the definition fails.
  if (update || allowEmpty)
    return true;

  CLog::Log(LOGERROR, "CSettingString: error reading the default value of \"%s\"", m_id.c_str());
  return false;
}

// An exact comparison of the characters, case included; there is no other spelling of the same
// value as with numbers or booleans.
bool CSettingString::Equals(const std::string& value) const
{
  CScopedSharedLock lock(m_critical);
  return m_value == value;
}

// Emptiness is the sole criterion. The options of a filler are not consulted, so a value missing
// from the current list is still valid.
bool CSettingString::CheckValidity(const std::string& value) const
{
  CScopedSharedLock lock(m_critical);
  return m_allowEmpty || !value.empty();
}

void CSettingString::Reset()
{
  SetValue(GetDefault());
}

std::string CSettingString::GetValue() const
{
  CScopedSharedLock lock(m_critical);
  return m_value;
}

bool CSettingString::SetValue(const std::string& value)
{
  return ChangeValue(m_value, m_default, value,
                     [this](const std::string& v) { return CheckValidity(v); });
}

std::string CSettingString::GetDefault() const
{
  CScopedSharedLock lock(m_critical);
  return m_default;
}

void CSettingString::SetDefault(const std::string& value)
{
  ChangeDefault(m_value, m_default, value);
}

bool CSettingString::AllowEmpty() const
{
  CScopedSharedLock lock(m_critical);
  return m_allowEmpty;
}

void CSettingString::SetAllowEmpty(bool allowEmpty)
{
  CExclusiveLock lock(m_critical);
  m_allowEmpty = allowEmpty;
}

// There is no fixed list for strings, so the answer is either a filler or nothing. A name alone is
// enough, even before its filler has been found.
SettingOptionsType CSettingString::GetOptionsType() const
{
  CScopedSharedLock lock(m_critical);
  if (!m_optionsFillerName.empty() || m_optionsFiller != nullptr)
    return SettingOptionsTypeDynamic;
  return SettingOptionsTypeNone;
}

std::string CSettingString::GetOptionsFillerName() const
{
  CScopedSharedLock lock(m_critical);
  return m_optionsFillerName;
}

void CSettingString::SetOptionsFillerName(const std::string& optionsFillerName)
{
  CExclusiveLock lock(m_critical);
  m_optionsFillerName = optionsFillerName;
}

void CSettingString::SetOptionsFiller(StringSettingOptionsFiller optionsFiller, void* data)
{
  CExclusiveLock lock(m_critical);
  m_optionsFiller = optionsFiller;
  m_optionsFillerData = data;
}

StringSettingOptions CSettingString::GetDynamicOptions() const
{
  CScopedSharedLock lock(m_critical);
  return m_dynamicOptions;
}

// Works in the same steps as the integer version, with the filler running outside the lock. It
// returns the list the filler produced even if the proposed value is not accepted.
StringSettingOptions CSettingString::UpdateDynamicOptions()
{
  StringSettingOptionsFiller filler = nullptr;
  void* data = nullptr;
  std::string bestValue;
  bool hasName = false;
  {
    CScopedSharedLock lock(m_critical);
    filler = m_optionsFiller;
    data = m_optionsFillerData;
    bestValue = m_value;
    hasName = !m_optionsFillerName.empty();
  }

  if (filler == nullptr)
  {
    if (!hasName || m_settingsManager == nullptr)
      return {};
    filler = LookUpFiller<StringSettingOptionsFiller>(m_settingsManager, this);
    if (filler == nullptr)
      return {};
    CExclusiveLock lock(m_critical);
    m_optionsFiller = filler;
  }

  StringSettingOptions options;
  // A separate copy, so that bestValue still holds the old text for the comparison after the
  // filler has changed this one.
  std::string current = bestValue;
  filler(this, options, current, data);

  // An empty proposal does not pass CheckValidity unless empty values are allowed.
  if (current != bestValue)
    SetValue(current);

  bool changed = false;
  {
    CExclusiveLock lock(m_critical);
    // Order counts in this comparison, so the same options in a new sequence are also reported as
    // a change.
    if (options != m_dynamicOptions)
    {
      m_dynamicOptions = options;
      changed = true;
    }
  }
  if (changed)
    OnSettingPropertyChanged(this, "options");
  return options;
}

// Action

CSettingAction::CSettingAction(const std::string& id, CSettingsManager* settingsManager)
    : CSetting(id, settingsManager)
{}

// An action holds no value of its own, so copying the common part is all there is to do.
CSettingAction::CSettingAction(const std::string& id, const CSettingAction& setting)
    : CSetting(id, setting)
{}

CSetting* CSettingAction::Clone(const std::string& id) const
{
  return new CSettingAction(id, *this);
}

// There is no default to look for, so the definition succeeds or fails with the common part alone.
bool CSettingAction::Deserialize(const TiXmlNode* node, bool update)
{
  return CSetting::Deserialize(node, update);
}
