#pragma once

#include "application/lib/MessengerServices.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"
#include "windows/WindowsWiring.h"

namespace pvrwindowtest
{

// Loaded settings, the messenger on this thread and the program's wiring of
// the files, the windows and the live-TV windows.
class CWiredPVRWindowsTest : public testsupport::LoadedSettingsTest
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

} // namespace pvrwindowtest
