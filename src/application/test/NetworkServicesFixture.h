#pragma once

// The program's settings with the network services' own, and every service
// wired as the application does at start-up; the network is up once
// LoadNetworkServices returns.

#include "application/ServiceWiring.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace apptest
{

class NetworkServicesFixture : public settingstest::SpecialRootsTest
{
protected:
  void LoadNetworkServices()
  {
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CNetworkServices::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
  }

  void TearDown() override
  {
    CNetworkServices::NetworkMessage(1);
    NETWORK::DeleteNetwork();
    CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }
};

} // namespace apptest
