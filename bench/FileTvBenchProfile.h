// A profile under `base` with the File TV back-end installed as a user
// installs it (its descriptor and settings as written, its library as
// built), the shipped settings and strings, and the databases in base/db.
// The benches over live TV start from it; the back-end's source is base/tv.
// Needs PEMTAR_DATA_DIR, PEMTAR_FILETV_SOURCE and PEMTAR_FILETV_DIR.
// The helpers below start and stop live TV over that profile as the
// program does, so each bench keeps only its own lineup and measurement.

#pragma once

#include "addons/AddonMgr.h"
#include "core/ServiceStore.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "settings/Settings.h"
#include "testsupport/ShippedStrings.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace bench
{

inline void InstallFileTvProfile(const std::filesystem::path& base)
{
  namespace fs = std::filesystem;
  for (const char* folder :
       {"vrin/system", "vrin/addons", "home/addons", "profile", "temp", "tv", "db"})
    fs::create_directories(base / folder);
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                               base / "vrin/system/settings");
  const fs::path addon = base / "home/addons/pvr.pemtar.filetv";
  fs::create_directories(addon / "resources");
  fs::copy_file(fs::path(PEMTAR_FILETV_SOURCE) / "addon.xml", addon / "addon.xml");
  fs::copy_file(fs::path(PEMTAR_FILETV_SOURCE) / "resources/settings.xml",
                addon / "resources/settings.xml");
  fs::copy_file(fs::path(PEMTAR_FILETV_DIR) / "pvr.pemtar.filetv.so",
                addon / "pvr.pemtar.filetv.so");
  CSpecialPaths::SetVrinPath((base / "vrin").string() + "/");
  CSpecialPaths::SetHomePath((base / "home").string() + "/");
  CSpecialPaths::SetProfilePath((base / "profile").string() + "/");
  CSpecialPaths::SetMasterProfilePath((base / "profile").string() + "/");
  CSpecialPaths::SetTempPath((base / "temp").string() + "/");
  const std::string databases = (base / "db").string();
  CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
    services.getDatabaseFolder = [databases] { return databases; };
  });
  CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
}

// A lineup in base/tv of that many channels "Channel <i>", numbered from 1.
inline void WriteNumberedLineup(const std::filesystem::path& base, int channels)
{
  std::ofstream lineup(base / "tv/lineup.xml");
  lineup << "<lineup>\n";
  for (int i = 0; i < channels; ++i)
    lineup << "<channel id=\"c" << i << "\" name=\"Channel " << i << "\" number=\"" << i + 1
           << "\"/>\n";
  lineup << "</lineup>\n";
}

// The back-end's settings pointing it at base/tv; `more` adds settings.
inline void WriteFileTvSettings(const std::filesystem::path& base, const std::string& more = "")
{
  const std::filesystem::path data = base / "profile/addon_data/pvr.pemtar.filetv";
  std::filesystem::create_directories(data);
  std::ofstream(data / "settings.xml") << "<settings><setting id=\"source\" value=\""
                                       << (base / "tv").string() << "\"/>" << more << "</settings>";
}

// The settings, databases and add-ons up with live TV enabled; false when
// the settings do not load.
inline bool StartLiveTvServices()
{
  CSettings::SetComponents({});
  if (!CSettings::Get().Initialize())
    return false;
  CSettings::Get().SetLoaded();
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
  CDatabaseManager::GetInstance().Initialize(false);
  ADDON::CAddonMgr::GetInstance().Init();
  return true;
}

inline void StopLiveTvServices()
{
  PVR::CPVRManager::GetInstance().Stop();
  ADDON::CAddonMgr::GetInstance().DeInit();
  CDatabaseManager::GetInstance().Deinitialize();
  CSettings::Get().Uninitialize();
}

// The TV all-channels group once the manager has started and it holds
// `channels`; nullptr when that does not happen within two minutes.
inline std::shared_ptr<PVR::CPVRChannelGroupInternal>
WaitForAllTvChannels(PVR::CPVRManager& manager, size_t channels)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!manager.IsStarted() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto groups = manager.ChannelGroupsRef();
  auto all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr;
  if (!manager.IsStarted() || all == nullptr || all->Size() != channels)
    return nullptr;
  return all;
}

} // namespace bench
