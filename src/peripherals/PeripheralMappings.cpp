#include "peripherals/PeripheralMappings.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace PERIPHERALS
{
namespace
{
constexpr const char* LoadPrefix = "PERIPHERALS::CPeripherals::LoadMappings";

std::string Attribute(const TiXmlElement& element, const char* name)
{
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string> Split(const std::string& text, char separator)
{
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream stream(text);
  while (std::getline(stream, piece, separator))
    pieces.push_back(piece);
  if (!text.empty() && text.back() == separator)
    pieces.emplace_back();
  return pieces;
}

bool IsFalseText(const std::string& text)
{
  return text == "no" || text == "false" || text == "0";
}

bool Matches(const DeviceMapping& mapping, int vendorId, int productId, PeripheralBusType bus,
             PeripheralType type)
{
  const bool idsMatch = mapping.ids.empty() ||
                        std::any_of(mapping.ids.begin(), mapping.ids.end(),
                                    [&](const VendorProductId& id) {
                                      return id.vendorId == vendorId && id.productId == productId;
                                    });
  return idsMatch && (mapping.bus == PERIPHERAL_BUS_UNKNOWN || mapping.bus == bus) &&
         (mapping.classFilter == PERIPHERAL_UNKNOWN || mapping.classFilter == type);
}

std::unique_ptr<CSetting> MakeSetting(const TiXmlElement& element, const std::string& key)
{
  const std::string type = Attribute(element, "type");
  const char* labelText = element.Attribute("label");
  const int label = labelText != nullptr ? std::atoi(labelText) : -1;
  const std::string value = Attribute(element, "value");

  if (type == "bool")
    return std::make_unique<CSettingBool>(key, label, !IsFalseText(value));
  if (type == "int")
  {
    const char* min = element.Attribute("min");
    const char* step = element.Attribute("step");
    const char* max = element.Attribute("max");
    return std::make_unique<CSettingInt>(
        key, label, std::atoi(value.c_str()), min != nullptr ? std::atoi(min) : 0,
        step != nullptr ? std::atoi(step) : 1, max != nullptr ? std::atoi(max) : 255);
  }
  if (type == "float")
  {
    auto number = [&](const char* name) {
      const char* text = element.Attribute(name);
      return text != nullptr ? std::strtof(text, nullptr) : 0.0f;
    };
    auto setting = std::make_unique<CSettingNumber>(key, label, number("value"), number("min"),
                                                    number("step"), number("max"));
    setting->SetDefault(number("value"));
    return setting;
  }
  if (EqualsNoCase(type, "enum"))
  {
    TranslatableIntegerSettingOptions options;
    for (const std::string& piece : Split(Attribute(element, "lvalues"), '|'))
    {
      if (piece.empty())
        continue;
      const int option = std::atoi(piece.c_str());
      options.emplace_back(option, option);
    }
    if (options.empty())
      return nullptr;
    return std::make_unique<CSettingInt>(key, label, std::atoi(value.c_str()), options);
  }
  // An empty text is a value here: an empty key map means the default one.
  auto setting = std::make_unique<CSettingString>(key, label, value);
  setting->SetAllowEmpty(true);
  return setting;
}
} // namespace

bool CPeripheralMappings::LoadMappings(const std::string& path)
{
  // The document type bounds the nesting depth before parsing.
  CVRINTinyXML doc;
  if (!doc.LoadFile(path))
  {
    CLog::Log(LOGWARNING, "%s - peripherals.xml does not exist", LoadPrefix);
    return true;
  }
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr || !EqualsNoCase(root->ValueStr(), "peripherals"))
  {
    CLog::Log(LOGERROR, "%s - peripherals.xml does not contain <peripherals>", LoadPrefix);
    return false;
  }

  for (const TiXmlElement* element = root->FirstChildElement("peripheral"); element != nullptr;
       element = element->NextSiblingElement("peripheral"))
  {
    DeviceMapping mapping;
    mapping.name = Attribute(*element, "name");
    if (element->Attribute("vendor_product") != nullptr)
    {
      for (const std::string& piece : Split(Attribute(*element, "vendor_product"), ','))
      {
        const std::vector<std::string> parts = Split(piece, ':');
        if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
        {
          CLog::Log(LOGERROR, "%s - ignoring node \"%s\" with invalid vendor_product attribute",
                    LoadPrefix, mapping.name.c_str());
          continue;
        }
        mapping.ids.push_back({HexTextToInt(parts[0]), HexTextToInt(parts[1])});
      }
    }
    mapping.bus = BusTypeFromString(Attribute(*element, "bus"));
    mapping.classFilter = TypeFromString(Attribute(*element, "class"));
    mapping.mapTo = TypeFromString(Attribute(*element, "mapTo"));
    ReadMappingSettings(*element, mapping.settings);
    CLog::Log(LOGDEBUG, "%s - loaded node \"%s\"", LoadPrefix, mapping.name.c_str());
    m_mappings.push_back(std::move(mapping));
  }
  return true;
}

void CPeripheralMappings::ReadMappingSettings(const TiXmlElement& peripheral,
                                              std::map<std::string, OrderedSetting>& settings)
{
  int maxOrder = 0;
  for (const TiXmlElement* element = peripheral.FirstChildElement("setting"); element != nullptr;
       element = element->NextSiblingElement("setting"))
  {
    const std::string key = Attribute(*element, "key");
    if (key.empty())
      continue;
    std::unique_ptr<CSetting> setting = MakeSetting(*element, key);
    if (!setting)
      continue;
    setting->SetVisible(!IsFalseText(Attribute(*element, "configurable")));
    int order = 0;
    if (std::sscanf(Attribute(*element, "order").c_str(), "%d", &order) != 1 || order < 0)
      order = 0;
    maxOrder = std::max(maxOrder, order);
    settings[key] = OrderedSetting{std::move(setting), order};
  }
  for (auto& entry : settings)
  {
    if (entry.second.order == 0)
      entry.second.order = ++maxOrder;
  }
}

bool CPeripheralMappings::GetMappingForDevice(PeripheralBusType bus, DeviceScanResult& result) const
{
  for (const DeviceMapping& mapping : m_mappings)
  {
    if (!Matches(mapping, result.vendorId, result.productId, bus, result.type))
      continue;
    CLog::Log(LOGDEBUG, "%s - device (%s:%s) mapped to %s (type = %s)",
              "PERIPHERALS::CPeripherals::GetMappingForDevice",
              IdToHexText(result.vendorId).c_str(), IdToHexText(result.productId).c_str(),
              mapping.name.c_str(), TypeToString(mapping.mapTo).c_str());
    result.mappedType = mapping.mapTo;
    result.deviceName = mapping.name;
    return true;
  }
  return false;
}

void CPeripheralMappings::ApplyMappingSettings(CPeripheral& peripheral) const
{
  for (const DeviceMapping& mapping : m_mappings)
  {
    if (!Matches(mapping, peripheral.VendorId(), peripheral.ProductId(), peripheral.BusType(),
                 peripheral.Type()))
      continue;
    for (const auto& [key, entry] : mapping.settings)
      peripheral.AddSetting(key, entry.setting.get(), entry.order);
  }
}

} // namespace PERIPHERALS
