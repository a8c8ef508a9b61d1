#pragma once

#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "settings/Settings.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kindstest
{

// Receives the messages of one mask for the whole test binary (the
// messenger never lets a receiver go); each test sets its own handler.
class CMessageRecorder : public MIVO::MESSAGING::IMessageTarget
{
public:
  explicit CMessageRecorder(int mask) : m_mask(mask)
  {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(this);
  }
  int GetMessageMask() override { return m_mask; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (onMessage)
      onMessage(*message);
  }
  std::function<void(MIVO::MESSAGING::AppMessage&)> onMessage;

private:
  int m_mask;
};

inline CMessageRecorder& Recorder(int mask)
{
  static CMessageRecorder application(MIVO::MESSAGING::AppMsgMaskApplication);
  static CMessageRecorder windows(MIVO::MESSAGING::AppMsgMaskWindowManager);
  return mask == MIVO::MESSAGING::AppMsgMaskApplication ? application : windows;
}

// Add-ons made by the program's factory after the program's kinds wiring,
// from descriptors written into the user's add-on folder; the program's
// settings loaded; sends carried out at once on the test's thread.
class CKindsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WireAddonKinds();
    std::filesystem::create_directories(m_folders.Root("vrin") + "system");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_folders.Root("vrin") + "system/settings");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    for (const int mask :
         {MIVO::MESSAGING::AppMsgMaskApplication, MIVO::MESSAGING::AppMsgMaskWindowManager})
      Recorder(mask).onMessage = nullptr;
  }

  void TearDown() override
  {
    for (const int mask :
         {MIVO::MESSAGING::AppMsgMaskApplication, MIVO::MESSAGING::AppMsgMaskWindowManager})
      Recorder(mask).onMessage = nullptr;
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  // The add-on of the descriptor (its extensions and the metadata) in
  // home/addons/<id>; null when the factory makes none.
  ADDON::AddonPtr Make(const std::string& id, const std::string& extensions)
  {
    const std::string folder = m_folders.AddAddon(
        "home", id, addonstest::Descriptor(id, extensions + addonstest::AllPlatforms()));
    ADDON::CDescriptorIndexer framework;
    int status = framework.Init();
    const auto context = framework.CreateContext(status);
    const ADDON::PluginInfoPtr plugin = context->LoadPluginDescriptor(folder, status);
    if (plugin == nullptr)
      return nullptr;
    m_plugins.push_back(plugin);
    return ADDON::CAddonMgr::GetInstance().GetAddonFromDescriptor(plugin.get(), "");
  }

  template<typename Kind>
  std::shared_ptr<Kind> MakeAs(const std::string& id, const std::string& extensions)
  {
    return std::dynamic_pointer_cast<Kind>(Make(id, extensions));
  }

  std::string Folder(const std::string& id) const
  {
    return m_folders.Root("home") + "addons/" + id;
  }

  addonstest::CAddonFolders m_folders;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  std::vector<ADDON::PluginInfoPtr> m_plugins;
};

} // namespace kindstest
