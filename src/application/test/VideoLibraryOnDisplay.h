#pragma once

// The profile's video library made before the program starts, for the
// running-program tests that need films or a source's content in it.

#include "application/ServiceWiring.h"
#include "database/Database.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoDatabase.h"

#include <filesystem>
#include <memory>
#include <string>

namespace playbacktest
{

// The video database of the user data folder, made as the program makes it
// and open; false when it could not be.
inline bool OpenVideoDatabase(const std::filesystem::path& userData, CVideoDatabase& database)
{
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  std::filesystem::create_directories(userData / "Database");
  CDbConnectionSettings settings;
  settings.host = (userData / "Database").string();
  return database.Update(settings);
}

// The folder's content: movies, by the scraper add-on named.
inline void SetMovieScraper(CVideoDatabase& database, const std::string& folder,
                            const std::string& addonId)
{
  auto scraper = std::make_shared<PathScraper>();
  scraper->addonId = addonId;
  scraper->content = ScraperContentMovies;
  database.SetScraperForPath(folder, scraper, ScanSettings());
}

// The shipped scraper that reads only what lies beside the films, installed
// in the program folder of the test's root and set as the folder's content;
// false when the library could not be opened.
inline bool UseLocalMovieScraper(const std::filesystem::path& root,
                                 const std::filesystem::path& userData, const std::string& folder)
{
  for (const char* id : {"metadata.pemtar.local.movies", "vrin.metadata"})
    if (!std::filesystem::exists(root / "install/addons" / id))
      std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_ADDONS_DIR) / id,
                                                root / "install/addons" / id);
  CVideoDatabase database;
  if (!OpenVideoDatabase(userData, database))
    return false;
  SetMovieScraper(database, folder, "metadata.pemtar.local.movies");
  database.Close();
  return true;
}

} // namespace playbacktest
