#pragma once

// The profile the music window tests start from: their own folders behind
// the special paths, the shipped settings loaded, and the wiring the
// library windows reach.

#include "addons/scrapers/ScrapersWiring.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

namespace musicwindowstest
{

// Makes the folders and loads the settings; call it under
// ASSERT_NO_FATAL_FAILURE, as a failed load stops the set-up.
inline void UseTestProfile(const testsupport::CTempFolder& root,
                           std::initializer_list<const char*> folders)
{
  for (const char* dir : folders)
    std::filesystem::create_directories(root.Path(dir));
  CSpecialPaths::SetVrinPath(root.Path("vrin") + "/");
  CSpecialPaths::SetMasterProfilePath(root.Path("master") + "/");
  CSpecialPaths::SetProfilePath(root.Path("master") + "/");
  CSpecialPaths::SetHomePath(root.Path("home") + "/");
  CSpecialPaths::SetTempPath(root.Path("temp") + "/");
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            root.Path("vrin/system/settings"));
  CSettings::SetComponents({});
  ASSERT_TRUE(CSettings::Get().Initialize());
  CSettings::Get().SetLoaded();
  CAdvancedSettings::GetInstance().Initialize();
}

// What the music library windows reach at start-up, in the program's order.
inline void WireMusicLibraryWindows()
{
  WireSettings();
  WireWindows();
  WireMusic();
  WireMusicTags();
  WireMusicDatabase();
  WireVideo();
  WireVideoDatabase();
  WirePictures();
  WireMusicViewStates();
  WireScrapers();
}

} // namespace musicwindowstest
