#pragma once

#include <string>

namespace ADDON
{

// The add-on types. The numbers are exchanged between all libraries and the
// extension-point texts are stored in the add-on database: both are fixed.
enum TYPE : int
{
  ADDON_UNKNOWN = 0,
  ADDON_VISUALIZATION = 1,
  ADDON_SKIN = 2,
  ADDON_PVRCLIENT = 3,
  ADDON_ADSP = 4,
  ADDON_SCRIPT = 5,
  ADDON_SCRIPT_WEATHER = 6,
  ADDON_SUBTITLE_MODULE = 7,
  ADDON_SCRIPT_LYRICS = 8,
  ADDON_SCRAPER_ALBUMS = 9,
  ADDON_SCRAPER_ARTISTS = 10,
  ADDON_SCRAPER_MOVIES = 11,
  ADDON_SCRAPER_MUSICVIDEOS = 12,
  ADDON_SCRAPER_TVSHOWS = 13,
  ADDON_SCREENSAVER = 14,
  ADDON_PLUGIN = 15,
  ADDON_REPOSITORY = 16,
  ADDON_WEB_INTERFACE = 17,
  ADDON_SERVICE = 18,
  ADDON_AUDIOENCODER = 19,
  ADDON_CONTEXT_ITEM = 20,
  ADDON_AUDIODECODER = 21,
  ADDON_RESOURCE_IMAGES = 22,
  ADDON_RESOURCE_LANGUAGE = 23,
  ADDON_RESOURCE_UISOUNDS = 24,
  ADDON_VIDEO = 25,
  ADDON_AUDIO = 26,
  ADDON_IMAGE = 27,
  ADDON_EXECUTABLE = 28,
  ADDON_VISUALIZATION_LIBRARY = 29,
  ADDON_SCRAPER_LIBRARY = 30,
  ADDON_SCRIPT_LIBRARY = 31,
  ADDON_SCRIPT_MODULE = 32,
};

// The type's extension point, or with pretty its localized name (the
// extension point for a type without one); "" for a type outside the table.
std::string TranslateType(TYPE type, bool pretty = false);
// The type of an extension point, compared exactly; ADDON_UNKNOWN for none.
TYPE TranslateType(const std::string& string);
// The type's default icon file; "" for types without one.
std::string GetIcon(TYPE type);
// The extension (".py") of the library an add-on of the type is assumed to
// have when its descriptor names none; "" for types without one.
std::string GetDefaultLibraryExtension(TYPE type);

} // namespace ADDON
