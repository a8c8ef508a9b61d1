/*
 * Carries out the skin commands on the skin that is loaded at that moment. A handler gets the skin
 * from CSkinSettings, has it turn the setting's name into a number, writes the value under that
 * number and saves. It returns 0 when done and -1 when there is no skin, no number or no usable
 * value. The handlers read parameters[0] unchecked, so they need at least one parameter.
 */
#include "settings/SkinBuiltins.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "settings/SkinBuiltinsServices.h"
#include "settings/SkinSettings.h"

#include <string>
#include <vector>

namespace
{

SkinSettingsStorePtr Skin(const char* command)
{
  SkinSettingsStorePtr skin = CSkinSettings::GetInstance().CurrentSkin();
  if (!skin)
    CLog::Log(LOGWARNING, "%s: no skin is loaded", command);
  return skin;
}

int SetBool(const std::vector<std::string>& parameters)
{
  const SkinSettingsStorePtr skin = Skin("Skin.SetBool");
  if (!skin)
    return -1;
  const int setting = skin->TranslateBool(parameters[0]);
  if (setting < 0)
    return -1;
  // A name alone means true. A second parameter must be "true" or "false" in any case: "FALSE"
  // clears the setting, "yes" is logged and refused.
  bool value = true;
  if (parameters.size() > 1)
  {
    if (TextUtils::EqualsNoCase(parameters[1], "false"))
      value = false;
    else if (!TextUtils::EqualsNoCase(parameters[1], "true"))
    {
      CLog::Log(LOGERROR, "Skin.SetBool: not a boolean: %s", parameters[1].c_str());
      return -1;
    }
  }
  skin->SetBool(setting, value);
  skin->SaveSettings();
  return 0;
}

int ToggleSetting(const std::vector<std::string>& parameters)
{
  const SkinSettingsStorePtr skin = Skin("Skin.ToggleSetting");
  if (!skin)
    return -1;
  const int setting = skin->TranslateBool(parameters[0]);
  if (setting < 0)
    return -1;
  skin->SetBool(setting, !skin->GetBool(setting));
  skin->SaveSettings();
  return 0;
}

int SetString(const std::vector<std::string>& parameters)
{
  std::string value;
  // An empty second parameter still counts as a value and stores an empty string without asking.
  if (parameters.size() >= 2)
    value = parameters[1];
  // Without a value the user types one. Asked before the name is looked
  // up, so that a cancelled prompt adds no setting.
  else if (!GetServices<SkinBuiltinsServices>()->askText(value, parameters[0]))
  {
    CLog::Log(LOGWARNING, "Skin.SetString(%s): no value given and no keyboard to ask for one",
              parameters[0].c_str());
    return -1;
  }
  const SkinSettingsStorePtr skin = Skin("Skin.SetString");
  if (!skin)
    return -1;
  const int setting = skin->TranslateString(parameters[0]);
  if (setting < 0)
    return -1;
  skin->SetString(setting, value);
  skin->SaveSettings();
  return 0;
}

// The name may be a boolean or a string setting: both are reset.
int Reset(const std::vector<std::string>& parameters)
{
  const SkinSettingsStorePtr skin = Skin("Skin.Reset");
  if (!skin)
    return -1;
  // A negative number means that the skin has no such setting of this type. That is no failure
  // here, since the other type may still match.
  const int flag = skin->TranslateBool(parameters[0]);
  if (flag >= 0)
    skin->SetBool(flag, false);
  const int text = skin->TranslateString(parameters[0]);
  if (text >= 0)
    skin->SetString(text, "");
  skin->SaveSettings();
  return 0;
}

} // namespace

BuiltinCommandMap CSkinBuiltins::GetOperations()
{
  return {
      {"skin.setbool", {1, &SetBool}},
      {"skin.togglesetting", {1, &ToggleSetting}},
      {"skin.setstring", {1, &SetString}},
      {"skin.reset", {1, &Reset}},
  };
}

void CSkinBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}
