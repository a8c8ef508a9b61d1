#include "addons/AddonRecords.h"

#include <utility>

std::set<int> ProvidedContents(const ADDON::IAddon& addon)
{
  // The record's content numbers; a plug-in source answers IsType for the
  // content types it provides, every other add-on for none.
  static constexpr std::pair<int, ADDON::TYPE> contents[] = {{1, ADDON::ADDON_AUDIO},
                                                             {2, ADDON::ADDON_IMAGE},
                                                             {3, ADDON::ADDON_EXECUTABLE},
                                                             {4, ADDON::ADDON_VIDEO}};
  std::set<int> provided;
  for (const auto& [content, type] : contents)
  {
    if (addon.IsType(type))
      provided.insert(content);
  }
  return provided;
}

std::vector<int> ContentTypes(const ADDON::IAddon& addon)
{
  std::vector<int> types;
  for (ADDON::TYPE type :
       {ADDON::ADDON_VIDEO, ADDON::ADDON_AUDIO, ADDON::ADDON_IMAGE, ADDON::ADDON_EXECUTABLE})
  {
    if (addon.IsType(type) && addon.Type() != type)
      types.push_back(type);
  }
  return types;
}

AddonRecordPtr AddonRecordOf(const ADDON::AddonPtr& addon)
{
  if (addon == nullptr)
    return nullptr;
  const ADDON::AddonProps props = addon->CopyProps();
  auto record = std::make_shared<AddonRecord>();
  record->id = props.id;
  record->name = props.name;
  record->type = props.type;
  record->version = props.version.asString();
  record->path = props.path;
  record->libPath = addon->LibPath();
  record->icon = props.icon;
  record->fanart = props.fanart;
  for (const auto& dependency : props.dependencies)
    record->dependencies.insert(dependency.first);
  record->pythonApiVersion = addon->GetDependencyVersion("vrin.python").asString();
  record->broken = props.broken;
  record->isPluginSource = props.type == ADDON::ADDON_PLUGIN || props.type == ADDON::ADDON_SCRIPT;
  record->providedContents = ProvidedContents(*addon);
  record->otherTypes = ContentTypes(*addon);
  record->isResource = props.type == ADDON::ADDON_RESOURCE_LANGUAGE ||
                       props.type == ADDON::ADDON_RESOURCE_UISOUNDS ||
                       props.type == ADDON::ADDON_RESOURCE_IMAGES;
  return record;
}

AddonRecords AddonRecordsOf(const ADDON::VECADDONS& addons)
{
  AddonRecords records;
  for (const ADDON::AddonPtr& addon : addons)
    records.push_back(AddonRecordOf(addon));
  return records;
}
