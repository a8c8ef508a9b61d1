#pragma once

#include "database/DatabaseManager.h"
#include "database/SqliteDataset.h"
#include "database/test/SqliteTool.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "pvr/test/PVRClientFixture.h"
#include "settings/Settings.h"
#include "testsupport/ScopedServices.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pvrtest
{

// The store with its SQLite connection within reach of a statement log.
class CInspectedDatabase : public PVR::CPVRDatabase
{
public:
  sqlite3* Handle() const
  {
    return static_cast<dbiplus::SqliteDatabase&>(*m_connection).GetHandle();
  }
};

using Rows = std::vector<std::vector<std::string>>;

// Installed back-ends, the program's settings, and "TV" made by the
// database manager as the program makes it at start-up. What the PVR
// manager will hand the channels (its database, clients, all-channels
// groups and playing channel) the test hands them meanwhile.
class PVRChannelsTest : public PVRClientTest
{
protected:
  void SetUp() override
  {
    PVRClientTest::SetUp();
    const std::filesystem::path system = std::filesystem::path(m_folders.Root("vrin")) / "system";
    std::filesystem::create_directories(system);
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              system / "settings");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    m_services.Update([this](PVRChannelsServices& services) {
      services.database = [this] { return m_database; };
      services.clients = [this] { return m_clients.get(); };
      services.isStarted = [this] { return m_started; };
      services.allChannelsGroup = [this](bool radio) { return radio ? m_radio : m_tv; };
      services.isPlayingChannel = [this](const PVR::CPVRChannel& channel) {
        return m_clients != nullptr && m_clients->IsPlaying() &&
               m_clients->PlayingClientId() == channel.ClientID() &&
               channel.UniqueID() == m_playingUid;
      };
    });
  }

  void TearDown() override
  {
    m_tv.reset();
    m_radio.reset();
    m_clients.reset();
    CloseDatabase();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    PVRClientTest::TearDown();
  }

  // The database manager's start-up pass, then the store opened.
  void StartDatabase()
  {
    CDatabaseManager::GetInstance().Initialize(false);
    m_database = std::make_shared<CInspectedDatabase>();
    ASSERT_TRUE(m_database->Open());
  }

  void CloseDatabase()
  {
    if (m_database)
      m_database->Close();
    m_database.reset();
  }

  std::string File(int version = 29) const
  {
    return m_databaseFolder.Path("TV" + std::to_string(version) + ".db");
  }
  Rows Sql(const std::string& sql, int version = 29) const
  {
    return dbtest::Sqlite3Rows(File(version), sql);
  }

  testsupport::CScopedServices<PVRChannelsServices> m_services;
  std::shared_ptr<PVR::CPVRDatabase> m_database;
  std::unique_ptr<PVR::CPVRClients> m_clients;
  std::shared_ptr<PVR::CPVRChannelGroupInternal> m_tv;
  std::shared_ptr<PVR::CPVRChannelGroupInternal> m_radio;
  bool m_started = true;
  int m_playingUid = -1;
};

} // namespace pvrtest
