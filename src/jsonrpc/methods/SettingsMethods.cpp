/*
 * Answers the Settings calls: it turns the tree of sections, categories, groups and settings into
 * CVariant objects, and reads, changes or resets a single setting. The listing methods walk the
 * tree at the asked level and build each node with the Fill functions, which return false for a
 * node that cannot be described, so that the caller leaves it out. Calls on one setting start from
 * VisibleSetting, so a hidden setting is answered like an unknown one. The changing methods check
 * the client's permission, then the setting, then the caller rule, and only then run the change on
 * the main thread.
 */
#include "jsonrpc/methods/SettingsMethods.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/methods/MainThread.h"
#include "settings/SettingUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingPath.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace JSONRPC
{
namespace
{

// Null for a level without a word of its own; FillSettingDetails then refuses the setting instead
// of sending a level the client cannot read.
const char* LevelText(SettingLevel level)
{
  switch (level)
  {
    case SettingLevelBasic:
      return "basic";
    case SettingLevelStandard:
      return "standard";
    case SettingLevelAdvanced:
      return "advanced";
    case SettingLevelExpert:
      return "expert";
    default:
      return nullptr;
  }
}

// A negative id stands for no text and gives an empty string. The test must come before the cast:
// -1 as uint32_t would be looked up as string 4294967295.
std::string Localized(int id)
{
  if (id < 0)
    return {};
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The label is written even when it is empty, while help is left out when its id is negative, so a
// client must expect "help" to be missing.
void FillLabelAndHelp(const ISetting& node, CVariant& out)
{
  out["label"] = Localized(node.GetLabel());
  if (node.GetHelp() >= 0)
    out["help"] = Localized(node.GetHelp());
}

// "properties" asks for the one extra member when its first element is it.
bool AsksFor(const CVariant& properties, const char* name)
{
  return properties.isArray() && !properties.empty() && properties[0].asString() == name;
}

// Like help, a heading with a negative id is left out rather than sent empty.
void PutHeading(int heading, CVariant& out)
{
  if (heading >= 0)
    out["heading"] = Localized(heading);
}

// The null test is there for the dynamic_cast in FillSettingDetails: a setting whose type tag and
// class disagree arrives here as null and is refused. The other detail functions rely on the same
// test.
bool FillBoolDetails(const CSettingBool* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  out["value"] = setting->GetValue();
  out["default"] = setting->GetDefault();
  return true;
}

// An integer is described either by a list of options or by minimum, step and maximum, never by
// both; a client tells the two apart by whether "options" is present.
bool FillIntDetails(CSettingInt* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  out["value"] = static_cast<int64_t>(setting->GetValue());
  out["default"] = static_cast<int64_t>(setting->GetDefault());
  switch (setting->GetOptionsType())
  {
    case SettingOptionsTypeStatic:
    {
      out["options"] = CVariant(CVariant::VariantTypeArray);
      // Static options pair a string id with a value, so each label has to be localized here.
      for (const auto& [label, value] : setting->GetTranslatableOptions())
      {
        CVariant option(CVariant::VariantTypeObject);
        option["label"] = Localized(label);
        option["value"] = static_cast<int64_t>(value);
        out["options"].push_back(option);
      }
      break;
    }
    case SettingOptionsTypeDynamic:
    {
      out["options"] = CVariant(CVariant::VariantTypeArray);
      // Dynamic options are asked for anew on each listing and bring their labels as finished
      // text, which is why Localized is not used on them.
      for (const auto& [label, value] : setting->UpdateDynamicOptions())
      {
        CVariant option(CVariant::VariantTypeObject);
        option["label"] = label;
        option["value"] = static_cast<int64_t>(value);
        out["options"].push_back(option);
      }
      break;
    }
    default:
      out["minimum"] = static_cast<int64_t>(setting->GetMinimum());
      out["step"] = static_cast<int64_t>(setting->GetStep());
      out["maximum"] = static_cast<int64_t>(setting->GetMaximum());
      break;
  }
  return true;
}

// Unlike an integer, a number has no options here, so its range is sent every time.
bool FillNumberDetails(const CSettingNumber* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  out["value"] = setting->GetValue();
  out["default"] = setting->GetDefault();
  out["minimum"] = setting->GetMinimum();
  out["step"] = setting->GetStep();
  out["maximum"] = setting->GetMaximum();
  return true;
}

// Replaces the "string" that FillSettingDetails has already put in "type", so it has to run after
// that. A control of format "path" on a setting of another class arrives as null and keeps the
// setting out of the listing.
bool FillPathDetails(const CSettingPath* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  out["type"] = "path";
  out["writable"] = setting->Writable();
  out["sources"] = CVariant(setting->GetSources());
  return true;
}

// Also replaces "type", as for a path, and names the kind of add-on the setting takes, so a client
// can offer fitting ones.
bool FillAddonDetails(const CSettingAddon* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  out["type"] = "addon";
  out["addontype"] = ADDON::TranslateType(static_cast<ADDON::TYPE>(setting->GetAddonType()), false);
  return true;
}

// A password (or a PIN's digest): its text is typed on a hidden edit.
bool IsSecret(const CSetting& setting)
{
  if (setting.GetType() != SettingTypeString)
    return false;
  // Only an edit control carries the hidden flag. A string with another control, or with none,
  // gives null here and counts as not secret.
  const auto* edit = dynamic_cast<const CSettingControlEdit*>(setting.GetControl());
  return edit != nullptr && edit->IsHidden();
}

// What a client reads of a string setting: a secret's text never leaves the
// program, only whether one is set.
void PutStringValue(const CSettingString& setting, CVariant& out)
{
  if (!IsSecret(setting))
  {
    out["value"] = setting.GetValue();
    return;
  }
  // "value" stays in the answer as an empty text, so its shape is the same for all strings. A
  // secret holding "abc" gives value "" and isset true, an unset one value "" and isset false;
  // "isset" is written for secrets only.
  out["value"] = "";
  out["isset"] = !setting.GetValue().empty();
}

// Writes the members common to all strings first; the format of the control then decides whether
// the path or add-on members are added and the type renamed.
bool FillStringDetails(CSettingString* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  PutStringValue(*setting, out);
  // The default of a secret is blanked as well, so a listing gives away neither the current text
  // nor the shipped one.
  out["default"] = IsSecret(*setting) ? std::string() : setting->GetDefault();
  out["allowempty"] = setting->AllowEmpty();
  if (setting->GetOptionsType() == SettingOptionsTypeDynamic)
  {
    out["options"] = CVariant(CVariant::VariantTypeArray);
    for (const auto& [label, value] : setting->UpdateDynamicOptions())
    {
      CVariant option(CVariant::VariantTypeObject);
      option["label"] = label;
      option["value"] = value;
      out["options"].push_back(option);
    }
  }
  const ISettingControl* control = setting->GetControl();
  if (control == nullptr)
    return true;
  if (control->GetFormat() == "path")
    return FillPathDetails(dynamic_cast<const CSettingPath*>(setting), out);
  if (control->GetFormat() == "addon")
    return FillAddonDetails(dynamic_cast<const CSettingAddon*>(setting), out);
  return true;
}

// A list is described through the setting that defines its elements, using FillSettingDetails
// again. When that definition cannot be described, the whole list is refused, as a client could
// not tell what its elements are.
bool FillListDetails(CSettingList* setting, CVariant& out)
{
  if (setting == nullptr)
    return false;
  CVariant definition(CVariant::VariantTypeObject);
  if (!SettingsMethods::FillSettingDetails(setting->GetDefinition(), definition))
    return false;
  out["definition"] = definition;
  SettingsMethods::FillVariantList(CSettingUtils::GetList(setting), out["value"]);
  // The default is kept as a list of setting objects, so it is turned into plain values before it
  // can be copied out like the current value.
  SettingsMethods::FillVariantList(CSettingUtils::ListToValues(setting, setting->GetDefault()),
                                   out["default"]);
  // Taken from the finished definition, so it holds the renamed type: for a list of path strings
  // this is "path", not "string".
  out["elementtype"] = definition["type"];
  out["delimiter"] = setting->GetDelimiter();
  out["minimumItems"] = static_cast<int64_t>(setting->GetMinimumItems());
  out["maximumItems"] = static_cast<int64_t>(setting->GetMaximumItems());
  return true;
}

// A setting that exists and that a client may see; null otherwise.
CSetting* VisibleSetting(const CVariant& parameterObject)
{
  CSetting* setting = CSettings::Get().GetSetting(parameterObject["setting"].asString());
  return setting != nullptr && setting->IsVisible() ? setting : nullptr;
}

// The methods that change a setting are named with a permission the
// framework does not know and so read as ReadData: a client that may not
// change data may not change settings either.
bool MayChangeSettings(IClient* client)
{
  // The masked flags are compared with UpdateData itself, so every bit of it must be held. A call
  // without a client is refused.
  return client != nullptr && (client->GetPermissionFlags() & UpdateData) == UpdateData;
}

// A change that asks for a PIN typed on the screen: a client sees no
// dialog, so it is refused instead of left waiting on one. A PIN setting
// holds the digest the number pad makes of the digits, never a client's
// text; the parental lock switched on without a PIN asks for a new one.
bool NeedsPinOnScreen(const CSetting& setting, const CVariant& value)
{
  // Looked at before the value, so a setting with this format is refused whatever the client
  // sends.
  const ISettingControl* control = setting.GetControl();
  if (control != nullptr && control->GetFormat() == "md5")
    return true;
  // Only switching the lock on while no PIN is stored is held back. Switching it off, or on with a
  // PIN already there, goes through.
  return setting.GetId() == CSettings::SETTING_PVRPARENTAL_ENABLED &&
         value.type() == CVariant::VariantTypeBoolean && value.asBoolean() &&
         CSettings::Get().GetString(CSettings::SETTING_PVRPARENTAL_PIN).empty();
}

// An add-on setting chooses which installed code runs: it takes only an
// installed add-on of its own kind, whoever asks.
bool IsAddonOfItsKind(const CSetting& setting, const CVariant& value)
{
  const auto* addonSetting = dynamic_cast<const CSettingAddon*>(&setting);
  // The value it has, or the shipped one, chooses nothing new.
  if (addonSetting == nullptr || !value.isString() || value.asString().empty() ||
      value.asString() == addonSetting->GetValue() ||
      value.asString() == addonSetting->GetDefault())
    return true;
  // As the settings dialog offers them: the installed ones of the kind,
  // enabled or not.
  const auto type = static_cast<ADDON::TYPE>(addonSetting->GetAddonType());
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS addons;
  manager.GetAddons(type, addons, true);
  manager.GetAddons(type, addons, false);
  if (std::any_of(addons.begin(), addons.end(), [&value](const ADDON::AddonPtr& addon) {
        return addon->ID() == value.asString();
      }))
    return true;
  CLog::Log(LOGWARNING,
            "JSONRPC: Settings.SetSettingValue - %s takes an installed add-on of "
            "its kind, not \"%s\"",
            setting.GetId().c_str(), CBuiltins::Shown(value.asString()).c_str());
  return false;
}

// "Changed by a client"
constexpr int ChangedByAClient = 39761;

// A change of a setting the caller rule guards is seen on the screen.
void TellTheScreen(const CSetting& setting)
{
  // Zero means the rule does not guard this setting: it is neither logged nor shown. Otherwise the
  // heading comes before the setting's label in the notice, so the viewer can tell where the
  // setting belongs.
  const int heading = CCallerRule::GuardedSettingHeading(setting.GetId());
  if (heading == 0)
    return;
  CLog::Log(LOGNOTICE, "JSONRPC: a client changed %s, which guards remote access",
            setting.GetId().c_str());
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, Localized(ChangedByAClient),
                                        Localized(heading) + ": " + Localized(setting.GetLabel()),
                                        8000, true, 1000);
}

} // namespace

// Never fails: case is ignored and a text that is not recognized, the empty one included, means
// standard. "EXPERT" gives expert, and a request without a level gives standard.
int SettingsMethods::LevelFromText(const std::string& text)
{
  if (TextUtils::EqualsNoCase(text, "basic"))
    return SettingLevelBasic;
  if (TextUtils::EqualsNoCase(text, "advanced"))
    return SettingLevelAdvanced;
  if (TextUtils::EqualsNoCase(text, "expert"))
    return SettingLevelExpert;
  return SettingLevelStandard;
}

// The first step of the section, category and setting fillers. They leave the null test to it and
// may dereference their node only after it has returned true.
bool SettingsMethods::FillBaseDetails(const ISetting* node, CVariant& out)
{
  if (node == nullptr)
    return false;
  out["id"] = node->GetId();
  return true;
}

bool SettingsMethods::FillSectionDetails(const CSettingSection* section, CVariant& out)
{
  if (!FillBaseDetails(section, out))
    return false;
  FillLabelAndHelp(*section, out);
  return true;
}

// Built like a section. The groups are not added here but by GetCategories, and only when the
// client asks for settings.
bool SettingsMethods::FillCategoryDetails(const CSettingCategory* category, CVariant& out)
{
  if (!FillBaseDetails(category, out))
    return false;
  FillLabelAndHelp(*category, out);
  return true;
}

// On false, out may already hold some members, so a caller must fill a fresh object and throw it
// away on failure, as the listing methods and FillListDetails do.
bool SettingsMethods::FillSettingDetails(CSetting* setting, CVariant& out)
{
  if (!FillBaseDetails(setting, out))
    return false;
  FillLabelAndHelp(*setting, out);
  const char* level = LevelText(setting->GetLevel());
  if (level == nullptr)
    return false;
  out["level"] = level;
  out["enabled"] = setting->IsEnabled();
  out["parent"] = setting->GetParent();
  out["control"] = CVariant(CVariant::VariantTypeObject);
  // A description of the control is required: a setting with no control, or with one of a kind
  // FillControlDetails does not know, is not listed at all.
  if (!FillControlDetails(setting->GetControl(), out["control"]))
    return false;

  // "type" is written before the details are filled, because the string branch may change it to
  // "path" or "addon". The casts give null on a mismatch, which the detail functions refuse.
  switch (setting->GetType())
  {
    case SettingTypeBool:
      out["type"] = "boolean";
      return FillBoolDetails(dynamic_cast<CSettingBool*>(setting), out);
    case SettingTypeInteger:
      out["type"] = "integer";
      return FillIntDetails(dynamic_cast<CSettingInt*>(setting), out);
    case SettingTypeNumber:
      out["type"] = "number";
      return FillNumberDetails(dynamic_cast<CSettingNumber*>(setting), out);
    case SettingTypeString:
      out["type"] = "string";
      return FillStringDetails(dynamic_cast<CSettingString*>(setting), out);
    // An action holds no value, so the common members and the control are all there is to tell.
    case SettingTypeAction:
      out["type"] = "action";
      return true;
    case SettingTypeList:
      out["type"] = "list";
      return FillListDetails(dynamic_cast<CSettingList*>(setting), out);
    default:
      return false;
  }
}

// The kind is chosen by the control's type text and then confirmed by a dynamic_cast; if the two
// disagree the control is refused. The members common to all kinds are written first, so out is
// partly filled on false.
bool SettingsMethods::FillControlDetails(const ISettingControl* control, CVariant& out)
{
  if (control == nullptr)
    return false;
  const std::string type = control->GetType();
  out["type"] = type;
  out["format"] = control->GetFormat();
  out["delayed"] = control->GetDelayed();

  if (type == "toggle")
    return true;
  if (type == "spinner")
  {
    const auto* spinner = dynamic_cast<const CSettingControlSpinner*>(control);
    if (spinner == nullptr)
      return false;
    // A localized label wins over a format string. The bare "%i" says nothing beyond the number
    // and is left out: "%i" gives no "formatlabel", while "%i ms" is sent as it stands.
    if (spinner->GetFormatLabel() >= 0)
      out["formatlabel"] = Localized(spinner->GetFormatLabel());
    else if (!spinner->GetFormatString().empty() && spinner->GetFormatString() != "%i")
      out["formatlabel"] = spinner->GetFormatString();
    if (spinner->GetMinimumLabel() >= 0)
      out["minimumlabel"] = Localized(spinner->GetMinimumLabel());
    return true;
  }
  if (type == "edit")
  {
    const auto* edit = dynamic_cast<const CSettingControlEdit*>(control);
    if (edit == nullptr)
      return false;
    // The same flag IsSecret reads, so for a string setting a client can tell from it why the
    // value came back empty.
    out["hidden"] = edit->IsHidden();
    out["verifynewvalue"] = edit->VerifyNewValue();
    PutHeading(edit->GetHeading(), out);
    return true;
  }
  if (type == "button")
  {
    const auto* button = dynamic_cast<const CSettingControlButton*>(control);
    if (button == nullptr)
      return false;
    PutHeading(button->GetHeading(), out);
    return true;
  }
  if (type == "list")
  {
    const auto* list = dynamic_cast<const CSettingControlList*>(control);
    if (list == nullptr)
      return false;
    PutHeading(list->GetHeading(), out);
    out["multiselect"] = list->CanMultiSelect();
    return true;
  }
  if (type == "slider")
  {
    const auto* slider = dynamic_cast<const CSettingControlSlider*>(control);
    if (slider == nullptr)
      return false;
    PutHeading(slider->GetHeading(), out);
    out["popup"] = slider->UsePopup();
    // Unlike the spinner, a slider has this member in each answer, even when the format string it
    // falls back to is empty or plain.
    out["formatlabel"] = slider->GetFormatLabel() >= 0 ? Localized(slider->GetFormatLabel())
                                                       : slider->GetFormatString();
    return true;
  }
  if (type == "range")
  {
    const auto* range = dynamic_cast<const CSettingControlRange*>(control);
    if (range == nullptr)
      return false;
    // A range has two texts: this one has no fallback and is sent empty when there is no label,
    // while "formatvalue" falls back to the control's format string.
    out["formatlabel"] = range->GetFormatLabel() >= 0 ? Localized(range->GetFormatLabel())
                                                      : std::string();
    out["formatvalue"] = range->GetValueFormatLabel() >= 0 ? Localized(range->GetValueFormatLabel())
                                                           : range->GetValueFormat();
    return true;
  }
  // Titles and unknown kinds have nothing a client could edit.
  return false;
}

// Starts from a new array, so earlier content of out is dropped and an empty list is answered as
// an empty array rather than as null.
void SettingsMethods::FillVariantList(const std::vector<CVariant>& values, CVariant& out)
{
  out = CVariant(CVariant::VariantTypeArray);
  for (const CVariant& value : values)
    out.push_back(value);
}

CallStatus SettingsMethods::GetSections(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  const int level = LevelFromText(parameterObject["level"].asString());
  const bool withCategories = AsksFor(parameterObject["properties"], "categories");
  result["sections"] = CVariant(CVariant::VariantTypeArray);
  for (const CSettingSection* section : CSettings::Get().GetSections())
  {
    // The level filters the categories, and a section with none left is skipped, so a client is
    // not shown a heading with nothing under it.
    const std::vector<CSettingCategory*> categories = section->GetCategories(level);
    if (categories.empty())
      continue;
    CVariant object(CVariant::VariantTypeObject);
    if (!FillSectionDetails(section, object))
      continue;
    // Without the request the member is missing altogether. With it, a category that cannot be
    // described is passed over and the rest of the section still shows.
    if (withCategories)
    {
      object["categories"] = CVariant(CVariant::VariantTypeArray);
      for (const CSettingCategory* category : categories)
      {
        CVariant categoryObject(CVariant::VariantTypeObject);
        if (FillCategoryDetails(category, categoryObject))
          object["categories"].push_back(categoryObject);
      }
    }
    result["sections"].push_back(object);
  }
  return Success;
}

CallStatus SettingsMethods::GetCategories(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  const int level = LevelFromText(parameterObject["level"].asString());
  const std::string sectionId = parameterObject["section"].asString();
  const bool withSettings = AsksFor(parameterObject["properties"], "settings");

  // No section id means every section, while an id that is not found is an error and not an empty
  // answer.
  std::vector<CSettingSection*> sections;
  if (sectionId.empty())
    sections = CSettings::Get().GetSections();
  else if (CSettingSection* section = CSettings::Get().GetSection(sectionId))
    sections.push_back(section);
  else
    return InvalidParams;

  result["categories"] = CVariant(CVariant::VariantTypeArray);
  for (const CSettingSection* section : sections)
  {
    for (const CSettingCategory* category : section->GetCategories(level))
    {
      CVariant object(CVariant::VariantTypeObject);
      if (!FillCategoryDetails(category, object))
        continue;
      if (withSettings)
      {
        object["groups"] = CVariant(CVariant::VariantTypeArray);
        for (const CSettingGroup* group : category->GetGroups(level))
        {
          CVariant groupObject(CVariant::VariantTypeObject);
          if (!FillBaseDetails(group, groupObject))
            continue;
          // A group shows even when none of its settings does.
          groupObject["settings"] = CVariant(CVariant::VariantTypeArray);
          // The level has already been applied by GetSettings; visibility is tested on top of it,
          // before the work of describing the setting.
          for (CSetting* setting : group->GetSettings(level))
          {
            CVariant settingObject(CVariant::VariantTypeObject);
            if (setting->IsVisible() && FillSettingDetails(setting, settingObject))
              groupObject["settings"].push_back(settingObject);
          }
          object["groups"].push_back(groupObject);
        }
      }
      result["categories"].push_back(object);
    }
  }
  return Success;
}

CallStatus SettingsMethods::GetSettings(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  const int level = LevelFromText(parameterObject["level"].asString());
  const CVariant& filter = parameterObject["filter"];
  // A filter counts only as an object with both members, since the category is looked for inside
  // the named section. Anything else is taken as no filter, and the whole tree is listed.
  const bool filtered = filter.type() == CVariant::VariantTypeObject &&
                        filter.isMember("section") && filter.isMember("category");
  const std::string categoryId = filtered ? filter["category"].asString() : std::string();

  std::vector<CSettingSection*> sections;
  if (!filtered)
    sections = CSettings::Get().GetSections();
  else if (CSettingSection* section = CSettings::Get().GetSection(filter["section"].asString()))
    sections.push_back(section);
  else
    return InvalidParams;

  result["settings"] = CVariant(CVariant::VariantTypeArray);
  // Tells a category that is missing at this level, which is an error, from one that exists but
  // has nothing to list, which succeeds with an empty array.
  bool found = false;
  for (const CSettingSection* section : sections)
  {
    for (const CSettingCategory* category : section->GetCategories(level))
    {
      // Category ids are compared without regard to case, so "Audio" finds "audio".
      if (filtered && !TextUtils::EqualsNoCase(category->GetId(), categoryId))
        continue;
      found = true;
      for (const CSettingGroup* group : category->GetGroups(level))
      {
        for (CSetting* setting : group->GetSettings(level))
        {
          CVariant object(CVariant::VariantTypeObject);
          if (setting->IsVisible() && FillSettingDetails(setting, object))
            result["settings"].push_back(object);
        }
      }
      // With a filter, sections holds one entry, so leaving this loop at the first match ends the
      // whole walk.
      if (filtered)
        break;
    }
  }
  if (filtered && !found)
    return InvalidParams;
  return Success;
}

CallStatus SettingsMethods::GetSettingValue(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  CSetting* setting = VisibleSetting(parameterObject);
  if (setting == nullptr)
    return InvalidParams;
  CVariant value;
  switch (setting->GetType())
  {
    case SettingTypeBool:
      value = static_cast<CSettingBool*>(setting)->GetValue();
      break;
    case SettingTypeInteger:
      value = static_cast<int64_t>(static_cast<CSettingInt*>(setting)->GetValue());
      break;
    case SettingTypeNumber:
      value = static_cast<CSettingNumber*>(setting)->GetValue();
      break;
    // Returns early because PutStringValue writes into result itself, with "isset" for a secret.
    // Going on to the common end would overwrite "value" with the unset variant.
    case SettingTypeString:
      PutStringValue(*static_cast<CSettingString*>(setting), result);
      return Success;
    case SettingTypeList:
      FillVariantList(CSettings::Get().GetList(setting->GetId()), value);
      break;
    // Actions and other kinds without a value cannot be read.
    default:
      return InvalidParams;
  }
  result["value"] = value;
  return Success;
}

CallStatus SettingsMethods::SetSettingValue(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* client,
                                            const CVariant& parameterObject, CVariant& result)
{
  // Comes before the setting is looked up, so a client without the right gets the same answer for
  // known and unknown ids.
  if (!MayChangeSettings(client))
    return BadClientPermission;
  CSetting* setting = VisibleSetting(parameterObject);
  if (setting == nullptr)
    return InvalidParams;
  // This rule looks at who is calling and at the setting itself, on top of the permission flags
  // tested above; both have to agree.
  if (!CCallerRule::MayChangeSetting(CCallerRule::Current(), setting->GetId(),
                                     setting->OnScreenOnly(), "Settings.SetSettingValue"))
    return BadClientPermission;
  // The lambdas below hold this copy by reference, so it has to live until RunOnMainThread has
  // returned.
  const CVariant value = parameterObject["value"];
  if (!IsAddonOfItsKind(*setting, value))
  {
    result["method"] = "Settings.SetSettingValue";
    result["message"] = setting->GetId() + " takes an installed add-on of its kind";
    return InvalidParams;
  }
  if (NeedsPinOnScreen(*setting, value))
  {
    CLog::Log(LOGWARNING,
              "JSONRPC: Settings.SetSettingValue - %s asks for a PIN on the screen; a client "
              "cannot set it",
              setting->GetId().c_str());
    return FailedToExecuteMethod;
  }
  // Only prepared here: the type of the value is checked on the calling thread, and nothing is
  // changed before the main thread runs it. A value of the wrong type is thus refused without a
  // hop.
  std::function<bool()> change;
  switch (setting->GetType())
  {
    case SettingTypeBool:
      if (value.type() != CVariant::VariantTypeBoolean)
        return InvalidParams;
      change = [setting, &value] {
        return static_cast<CSettingBool*>(setting)->SetValue(value.asBoolean());
      };
      break;
    case SettingTypeInteger:
      // A whole number can arrive signed or unsigned, so both variant types are taken.
      if (value.type() != CVariant::VariantTypeInteger &&
          value.type() != CVariant::VariantTypeUnsignedInteger)
        return InvalidParams;
      change = [setting, &value] {
        return static_cast<CSettingInt*>(setting)->SetValue(static_cast<int>(value.asInteger()));
      };
      break;
    case SettingTypeNumber:
      if (value.type() != CVariant::VariantTypeDouble)
        return InvalidParams;
      change = [setting, &value] {
        return static_cast<CSettingNumber*>(setting)->SetValue(value.asDouble());
      };
      break;
    case SettingTypeString:
      if (value.type() != CVariant::VariantTypeString)
        return InvalidParams;
      change = [setting, &value] {
        return static_cast<CSettingString*>(setting)->SetValue(value.asString());
      };
      break;
    case SettingTypeList:
      if (!value.isArray())
        return InvalidParams;
      change = [setting, &value] {
        std::vector<CVariant> values;
        for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
          values.push_back(*it);
        // The list is fetched again by id from the settings manager and checked by class. Without
        // a manager or a matching list the lambda returns false, which the client gets as an
        // unchanged setting rather than an error.
        CSettingsManager* manager = CSettings::Get().GetSettingsManager();
        auto* list = manager != nullptr
                         ? dynamic_cast<CSettingList*>(manager->GetSetting(setting->GetId()))
                         : nullptr;
        return list != nullptr && CSettingUtils::SetList(list, values);
      };
      break;
    default:
      return InvalidParams;
  }
  // On the main thread, as a change made in the settings dialog: the
  // callbacks it fires reach windows and players.
  bool changed = false;
  // Two outcomes are kept apart: false here means the change could not be run and the call fails,
  // while a change that ran but was turned down by the setting leaves changed false and the call
  // succeeds.
  if (!RunOnMainThread([&] { changed = change(); }))
    return FailedToExecuteMethod;
  // A refused value brings up no notice.
  if (changed)
    TellTheScreen(*setting);
  // The answer is the bare boolean, not an object with a member.
  result = changed;
  return Success;
}

// Runs the same checks in the same order as SetSettingValue, but asks the caller rule about a
// reset. There is no client value to check, and success is told by the status alone.
CallStatus SettingsMethods::ResetSettingValue(const std::string& /*method*/,
                                              ITransportLayer* /*transport*/, IClient* client,
                                              const CVariant& parameterObject, CVariant& /*result*/)
{
  if (!MayChangeSettings(client))
    return BadClientPermission;
  CSetting* setting = VisibleSetting(parameterObject);
  if (setting == nullptr)
    return InvalidParams;
  if (!CCallerRule::MayResetSetting(CCallerRule::Current(), setting->GetId(),
                                    setting->OnScreenOnly(), "Settings.ResetSettingValue"))
    return BadClientPermission;
  // The switch only sorts out what can be reset: kinds with a value share one branch, while an
  // action has nothing to go back to and is refused.
  switch (setting->GetType())
  {
    case SettingTypeBool:
    case SettingTypeInteger:
    case SettingTypeNumber:
    case SettingTypeString:
    case SettingTypeList:
      if (!RunOnMainThread([setting] { setting->Reset(); }))
        return FailedToExecuteMethod;
      // Reset reports no outcome here, so for a guarded setting the notice follows each reset that
      // ran, even when the value was already the default.
      TellTheScreen(*setting);
      return Acknowledged;
    default:
      return InvalidParams;
  }
}

} // namespace JSONRPC
