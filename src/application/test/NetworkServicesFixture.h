#pragma once

// The program's settings with the network services' own, and every service
// wired as the application does at start-up; the network is up once
// LoadNetworkServices returns.

#include "application/ServiceWiring.h"
#include "core/Observer.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/YesNoAnswers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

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
    // A server switched on without a password asks first: yes.
    m_answers.answer = testsupport::CYesNoAnswers::Yes;
    m_mainThread.emplace();
  }

  void TearDown() override
  {
    m_mainThread.reset();
    // As at the program's end: the web server is gone when the stop returns,
    // before the settings go.
    VrinCore::SetApplicationStopping(true);
    CNetworkServices::NetworkMessage(1);
    VrinCore::SetApplicationStopping(false);
    NETWORK::DeleteNetwork();
    CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }

  testsupport::CYesNoAnswers& m_answers = testsupport::CYesNoAnswers::Registered();
  std::optional<testsupport::CScopedMainThread> m_mainThread;
};

} // namespace apptest
