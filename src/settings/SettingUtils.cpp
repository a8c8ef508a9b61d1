#include "settings/SettingUtils.h"

#include "core/Variant.h"

#include <memory>
#include <string>

std::vector<CVariant> CSettingUtils::GetList(const CSettingList* settingList)
{
  if (settingList == nullptr)
    return {};
  return ListToValues(settingList, settingList->GetValue());
}

bool CSettingUtils::SetList(CSettingList* settingList, const std::vector<CVariant>& value)
{
  if (settingList == nullptr)
    return false;
  SettingList newValues;
  if (!ValuesToList(settingList, value, newValues))
    return false;
  return settingList->SetValue(newValues);
}

std::vector<CVariant> CSettingUtils::ListToValues(const CSettingList* setting,
                                                  const SettingList& values)
{
  std::vector<CVariant> realValues;
  if (setting == nullptr)
    return realValues;

  for (const SettingPtr& value : values)
  {
    if (!value)
      continue;
    switch (setting->GetElementType())
    {
      case SettingTypeBool:
        realValues.emplace_back(static_cast<const CSettingBool*>(value.get())->GetValue());
        break;
      case SettingTypeInteger:
        realValues.emplace_back(
            static_cast<long long>(static_cast<const CSettingInt*>(value.get())->GetValue()));
        break;
      case SettingTypeNumber:
        realValues.emplace_back(static_cast<const CSettingNumber*>(value.get())->GetValue());
        break;
      case SettingTypeString:
        realValues.emplace_back(static_cast<const CSettingString*>(value.get())->GetValue());
        break;
      default:
        break;
    }
  }
  return realValues;
}

bool CSettingUtils::ValuesToList(const CSettingList* setting, const std::vector<CVariant>& values,
                                 SettingList& newValues)
{
  if (setting == nullptr || setting->GetDefinition() == nullptr)
    return values.empty();

  int index = 0;
  for (const CVariant& value : values)
  {
    const std::string id = setting->GetId() + "." + std::to_string(index++);
    std::unique_ptr<CSetting> element(setting->GetDefinition()->Clone(id));
    if (!element)
      return false;

    bool accepted = false;
    switch (setting->GetElementType())
    {
      case SettingTypeBool:
        accepted = value.type() == CVariant::VariantTypeBoolean &&
                   static_cast<CSettingBool*>(element.get())->SetValue(value.asBoolean());
        break;
      case SettingTypeInteger:
        accepted =
            value.type() == CVariant::VariantTypeInteger &&
            static_cast<CSettingInt*>(element.get())->SetValue(static_cast<int>(value.asInteger()));
        break;
      case SettingTypeNumber:
        accepted = value.type() == CVariant::VariantTypeDouble &&
                   static_cast<CSettingNumber*>(element.get())->SetValue(value.asDouble());
        break;
      case SettingTypeString:
        accepted = value.type() == CVariant::VariantTypeString &&
                   static_cast<CSettingString*>(element.get())->SetValue(value.asString());
        break;
      default:
        break;
    }
    if (!accepted)
      return false;
    newValues.push_back(SettingPtr(element.release()));
  }
  return true;
}
