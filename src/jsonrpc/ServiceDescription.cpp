/*
 * Collects the names that the service description offers as enumerations, asking the library that
 * owns each table so that the lists follow the program. CRpcCore::Initialize adds the result
 * before the type texts, which may therefore refer to these names.
 */
#include "jsonrpc/ServiceDescription.h"

#include "addons/AddonType.h"
#include "database/DatabaseQueryRule.h"
#include "input/ButtonTranslator.h"
#include "pictures/lib/TextureDatabase.h"
#include "playlists/smart/SmartPlayList.h"

namespace JSONRPC
{
namespace
{

// Builds one string variant from each name, in the same order.
std::vector<CVariant> Values(const std::vector<std::string>& names)
{
  return {names.begin(), names.end()};
}

} // namespace

std::vector<CServiceDescription::Enumeration> CServiceDescription::BuiltEnumerations()
{
  std::vector<Enumeration> enumerations;
  std::vector<std::string> names;

  // Both ends are included, and the cast relies on the types between them being numbered without
  // gaps.
  for (int type = ADDON::ADDON_UNKNOWN; type <= ADDON::ADDON_SCRIPT_MODULE; ++type)
    names.push_back(ADDON::TranslateType(static_cast<ADDON::TYPE>(type)));
  enumerations.emplace_back("Addon.Types", Values(names));

  // One vector serves several lists in turn; without the clear, a filler that appends would carry
  // over the names of the list before.
  names.clear();
  CButtonTranslator::GetActions(names);
  enumerations.emplace_back("Input.Action", Values(names));

  names.clear();
  CButtonTranslator::GetWindows(names);
  enumerations.emplace_back("GUI.Window", Values(names));

  enumerations.emplace_back("List.Filter.Operators", Values(CDatabaseQueryRule::OperatorNames()));

  const std::pair<const char*, const char*> fields[] = {
      {"List.Filter.Fields.Movies", "movies"},
      {"List.Filter.Fields.TVShows", "tvshows"},
      {"List.Filter.Fields.Episodes", "episodes"},
      {"List.Filter.Fields.MusicVideos", "musicvideos"},
      {"List.Filter.Fields.Artists", "artists"},
      {"List.Filter.Fields.Albums", "albums"},
      {"List.Filter.Fields.Songs", "songs"},
  };
  for (const auto& [name, mediaType] : fields)
  {
    names.clear();
    CSmartPlaylist::GetAvailableFields(mediaType, names);
    enumerations.emplace_back(name, Values(names));
  }

  names.clear();
  CTextureRule::GetAvailableFields(names);
  enumerations.emplace_back("List.Filter.Fields.Textures", Values(names));
  return enumerations;
}

} // namespace JSONRPC
