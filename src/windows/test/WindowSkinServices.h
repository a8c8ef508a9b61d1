#pragma once

#include "application/lib/MessengerServices.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "testsupport/ScopedServices.h"

#include <functional>
#include <string>

// What a window needs in a test to load from skin files: the controls
// registered, list items laid out, the test's thread as the GUI thread, the
// skin's files where the test keeps them and the includes it loaded.
class CWindowSkinServices
{
public:
  void Install(std::function<std::string(const std::string& file)> skinFile)
  {
    RegisterGUIControls();
    m_listItems.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    m_skin.Update([skinFile](FontManagerServices& table) {
      table.getSkinPath = [skinFile](const std::string& file, CDisplayResolution*) {
        return skinFile(file);
      };
    });
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
  }

  CSkinIncludes& Includes() { return m_includes; }

private:
  testsupport::CScopedServices<GUIListItemServices> m_listItems;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<FontManagerServices> m_skin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  CSkinIncludes m_includes;
};
