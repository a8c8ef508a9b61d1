#pragma once

#include "application/lib/MessengerServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"
#include "windows/WindowsWiring.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pvrwindowstest
{

// A live-TV window whose listing the test sets itself.
template<typename Window>
class CListedWindow : public Window
{
public:
  using Window::Window;
  void List(const std::string& path, const std::vector<std::shared_ptr<CFileItem>>& items)
  {
    this->m_vecItems->Clear();
    this->m_vecItems->SetPath(path);
    for (const auto& item : items)
      this->m_vecItems->Add(item);
  }
};

// The live-TV windows after the program's wiring, run as if on the application thread.
class WiredWindowsTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    testsupport::WireVfs();
    WireWindows();
    WirePVRWindows();
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

} // namespace pvrwindowstest
