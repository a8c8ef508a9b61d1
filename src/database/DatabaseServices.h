#pragma once

#include "core/ServiceStore.h"
#include "database/Database.h"

#include <cstdint>
#include <memory>
#include <string>

// What the database layer asks of subsystems built on top of it.
struct DatabaseServices
{
  // Filled by: profiles (WireProfiles).
  // Profiles manager: the current profile's database folder as a special
  // path, translated by the caller. Called on any thread that opens a
  // database, with no lock held. Empty: the master profile's folder, which
  // is the current profile's while no profiles manager exists.
  CServiceSlot<std::string()> getDatabaseFolder{
      [] { return std::string("special://masterprofile/Database/"); }};

  // Filled by: addons (WireAddons).
  // Each database's own subsystem: a new object of its database class,
  // which the database manager updates at start-up and then destroys.
  // Called by CDatabaseManager::Initialize on its thread (the main thread at
  // start-up), with no lock held. Empty: null, and the manager skips that
  // database.
  CServiceSlot<std::unique_ptr<CDatabase>()> createAddonDatabase;
  // Filled by: windows (WireWindows).
  CServiceSlot<std::unique_ptr<CDatabase>()> createViewDatabase;
  // Filled by: pictures/lib (WirePictures).
  CServiceSlot<std::unique_ptr<CDatabase>()> createTextureDatabase;
  // Filled by: music/database (WireMusicDatabase).
  CServiceSlot<std::unique_ptr<CDatabase>()> createMusicDatabase;
  // Filled by: video/database (WireVideoDatabase).
  CServiceSlot<std::unique_ptr<CDatabase>()> createVideoDatabase;
  // Filled by: pvr (WirePVR).
  CServiceSlot<std::unique_ptr<CDatabase>()> createPVRDatabase;
  // Filled by: pvr (WirePVR).
  CServiceSlot<std::unique_ptr<CDatabase>()> createEpgDatabase;
  // Filled by: audio/dsp (WireAudioDSP).
  CServiceSlot<std::unique_ptr<CDatabase>()> createADSPDatabase;

  // Filled by: network/wakeonaccess (WireWakeOnAccess).
  // Network services' wake-on-access: wakes the host (a MySQL server)
  // before the connection to it opens, and waits until it is up; reason is
  // "MySQL : " and the database name. Called by MysqlDatabase::Connect on
  // the thread that connects, with no lock held. Filled: whether the host is
  // up. Empty: true, since without wake-on-access there is nothing to wake.
  CServiceSlot<bool(const std::string& host, const std::string& reason)> wakeUpHost{
      [](const std::string&, const std::string&) { return true; }};
};
