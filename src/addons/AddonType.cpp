#include "addons/AddonType.h"

#include "core/LocalizedStringServices.h"

#include <cstdint>
#include <cstring>

namespace ADDON
{

namespace
{

struct TypeRow
{
  const char* extensionPoint;
  TYPE type;
  uint32_t nameId;
  const char* icon;
};

// Look-ups by type take the first row that matches.
constexpr TypeRow Types[] = {
    {"unknown", ADDON_UNKNOWN, 0, ""},
    {"vrin.metadata.scraper.albums", ADDON_SCRAPER_ALBUMS, 24016, "DefaultAddonAlbumInfo.png"},
    {"vrin.metadata.scraper.artists", ADDON_SCRAPER_ARTISTS, 24017, "DefaultAddonArtistInfo.png"},
    {"vrin.metadata.scraper.movies", ADDON_SCRAPER_MOVIES, 24007, "DefaultAddonMovieInfo.png"},
    {"vrin.metadata.scraper.musicvideos", ADDON_SCRAPER_MUSICVIDEOS, 24015,
     "DefaultAddonMusicVideoInfo.png"},
    {"vrin.metadata.scraper.tvshows", ADDON_SCRAPER_TVSHOWS, 24014, "DefaultAddonTvInfo.png"},
    {"vrin.metadata.scraper.library", ADDON_SCRAPER_LIBRARY, 24083, "DefaultAddonInfoLibrary.png"},
    {"vrin.ui.screensaver", ADDON_SCREENSAVER, 24008, "DefaultAddonScreensaver.png"},
    {"vrin.player.musicviz", ADDON_VISUALIZATION, 24010, "DefaultAddonVisualization.png"},
    {"visualization-library", ADDON_VISUALIZATION_LIBRARY, 24084, ""},
    {"vrin.python.pluginsource", ADDON_PLUGIN, 24005, ""},
    {"vrin.python.script", ADDON_SCRIPT, 24009, ""},
    {"vrin.python.weather", ADDON_SCRIPT_WEATHER, 24027, "DefaultAddonWeather.png"},
    {"vrin.python.lyrics", ADDON_SCRIPT_LYRICS, 24013, "DefaultAddonLyrics.png"},
    {"vrin.python.library", ADDON_SCRIPT_LIBRARY, 24081, "DefaultAddonHelper.png"},
    {"vrin.python.module", ADDON_SCRIPT_MODULE, 24082, "DefaultAddonLibrary.png"},
    {"vrin.subtitle.module", ADDON_SUBTITLE_MODULE, 24012, "DefaultAddonSubtitles.png"},
    {"mivo.context.item", ADDON_CONTEXT_ITEM, 24025, "DefaultAddonContextItem.png"},
    {"vrin.gui.skin", ADDON_SKIN, 166, "DefaultAddonSkin.png"},
    {"vrin.webinterface", ADDON_WEB_INTERFACE, 199, "DefaultAddonWebSkin.png"},
    {"vrin.addon.repository", ADDON_REPOSITORY, 24011, "DefaultAddonRepository.png"},
    {"vrin.pvrclient", ADDON_PVRCLIENT, 24019, "DefaultAddonPVRClient.png"},
    {"vrin.addon.video", ADDON_VIDEO, 1037, "DefaultAddonVideo.png"},
    {"vrin.addon.audio", ADDON_AUDIO, 1038, "DefaultAddonMusic.png"},
    {"vrin.addon.image", ADDON_IMAGE, 1039, "DefaultAddonPicture.png"},
    {"vrin.addon.executable", ADDON_EXECUTABLE, 1043, "DefaultAddonProgram.png"},
    {"vrin.audioencoder", ADDON_AUDIOENCODER, 200, "DefaultAddonAudioEncoder.png"},
    {"mivo.audiodecoder", ADDON_AUDIODECODER, 201, "DefaultAddonAudioDecoder.png"},
    {"vrin.service", ADDON_SERVICE, 24018, "DefaultAddonService.png"},
    {"mivo.resource.images", ADDON_RESOURCE_IMAGES, 24035, "DefaultAddonImages.png"},
    {"mivo.resource.language", ADDON_RESOURCE_LANGUAGE, 24026, "DefaultAddonLanguage.png"},
    {"mivo.resource.uisounds", ADDON_RESOURCE_UISOUNDS, 24006, "DefaultAddonUISounds.png"},
    {"mivo.adsp", ADDON_ADSP, 24135, "DefaultAddonAudioDSP.png"},
};

const TypeRow* RowOf(TYPE type)
{
  for (const TypeRow& row : Types)
  {
    if (row.type == type)
      return &row;
  }
  return nullptr;
}

} // namespace

std::string TranslateType(TYPE type, bool pretty)
{
  const TypeRow* row = RowOf(type);
  if (row == nullptr)
    return "";
  if (pretty && row->nameId != 0)
    return GetServices<LocalizedStringServices>()->getLocalizedString(row->nameId);
  return row->extensionPoint;
}

TYPE TranslateType(const std::string& string)
{
  for (const TypeRow& row : Types)
  {
    if (string == row.extensionPoint)
      return row.type;
  }
  return ADDON_UNKNOWN;
}

std::string GetIcon(TYPE type)
{
  const TypeRow* row = RowOf(type);
  return row != nullptr ? row->icon : "";
}

std::string GetDefaultLibraryExtension(TYPE type)
{
  // Stored as file masks; the leading '*' goes when a name is built.
  const char* mask = "";
  switch (type)
  {
    case ADDON_VISUALIZATION:
      mask = "*.vis";
      break;
    case ADDON_PVRCLIENT:
      mask = "*.pvr";
      break;
    case ADDON_ADSP:
      mask = "*.adsp";
      break;
    case ADDON_SCRIPT:
    case ADDON_SCRIPT_WEATHER:
    case ADDON_SUBTITLE_MODULE:
    case ADDON_SCRIPT_LYRICS:
    case ADDON_PLUGIN:
    case ADDON_SERVICE:
    case ADDON_CONTEXT_ITEM:
    case ADDON_SCRIPT_LIBRARY:
      mask = "*.py";
      break;
    case ADDON_SCRAPER_ALBUMS:
    case ADDON_SCRAPER_ARTISTS:
    case ADDON_SCRAPER_MOVIES:
    case ADDON_SCRAPER_MUSICVIDEOS:
    case ADDON_SCRAPER_TVSHOWS:
    case ADDON_SCRAPER_LIBRARY:
      mask = "*.xml";
      break;
    case ADDON_SCREENSAVER:
      mask = "*.vns";
      break;
    default:
      break;
  }
  return std::strlen(mask) > 1 ? std::string(mask + 1) : "";
}

} // namespace ADDON
