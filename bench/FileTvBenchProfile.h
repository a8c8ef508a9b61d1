// A profile under `base` with the File TV back-end installed as a user
// installs it (its descriptor and settings as written, its library as
// built), the shipped settings and strings, and the databases in base/db.
// The benches over live TV start from it; the back-end's source is base/tv.
// Needs PEMTAR_DATA_DIR, PEMTAR_FILETV_SOURCE and PEMTAR_FILETV_DIR.

#pragma once

#include "core/ServiceStore.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "testsupport/ShippedStrings.h"

#include <filesystem>
#include <string>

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

} // namespace bench
