#pragma once

#include "application/lib/MessengerServices.h"
#include "core/FileAccessServices.h"
#include "core/VRINTinyXML.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TestControl.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace windowtest
{

// A test control of the type its creator was asked for.
class CTypedControl : public testsupport::CTestControl
{
public:
  CTypedControl(const CGUIControlFactory::CControlValues& values, int type,
                const CTextureInfo& texture = CTextureInfo())
      : CTestControl(values.parentID, values.id, values.posX, values.posY, values.width,
                     values.height, texture)
  {
    ControlType = type;
  }
  CTypedControl* Clone() const override { return new CTypedControl(*this); }
};

// A skin folder of window files, the skin services that find them, test
// controls for "image", "button" and "label", and a window manager emptied
// after each test. The test's thread is the GUI thread.
class WindowTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override
  {
    for (int type : {GuiControlImage, GuiControlButton, GuiControlLabel})
      CGUIControlFactory::RegisterCreator(type, [type](const auto& values) -> CGUIControl* {
        return new CTypedControl(values, type);
      });

    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui, this](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
      table.isStopping = [this] { return m_stopping; };
    });
    m_skin.Update([this](FontManagerServices& table) {
      table.getSkinPath = [this](const std::string& file, CDisplayResolution*) {
        return m_folder.Folder() + file;
      };
    });
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
    // Counts the reads of each file, then reads it through the real files.
    m_files.Update([this, real = m_realFiles](FileAccessServices& table) {
      table.readFile = [this, real](const std::string& path, std::string& bytes,
                                    std::string& charset, size_t maxBytes) {
        ++m_reads[std::filesystem::path(path).filename().string()];
        return real->readFile(path, bytes, charset, maxBytes);
      };
    });
  }

  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.SetCallback(nullptr);
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    for (int type : {GuiControlImage, GuiControlButton, GuiControlLabel})
      CGUIControlFactory::UnregisterCreator(type);
  }

  void WriteWindow(const std::string& file, const std::string& body)
  {
    std::ofstream(m_folder.Folder() + file) << "<window>" << body << "</window>";
  }

  // The home window of "Home.xml" on a fresh manager, active; null when it
  // did not come up.
  CGUIWindow* OpenHome()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.Add(new CGUIWindow(10000, "Home.xml"));
    manager.ActivateWindow(10000);
    return manager.GetWindow(10000);
  }

  // Each id is a control of its type; the log says why one is missing. Call
  // through ASSERT_NO_FATAL_FAILURE.
  void ExpectControlTypes(CGUIWindow& window, const std::vector<std::pair<int, int>>& types)
  {
    for (const auto& [id, type] : types)
    {
      ASSERT_NE(nullptr, window.GetControl(id)) << id << m_log.Text();
      EXPECT_EQ(type, window.GetControl(id)->GetControlType()) << id;
    }
  }

  testsupport::CTestControl* Control(CGUIWindow& window, int id)
  {
    return dynamic_cast<testsupport::CTestControl*>(window.GetControl(id));
  }

  testsupport::CTempFolder m_folder{"pemtar-windows"};
  testsupport::CLogCapture m_log;
  testsupport::CScriptedInfoManager m_info;
  CSkinIncludes m_includes;
  std::map<std::string, int> m_reads;
  bool m_stopping = false;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<FontManagerServices> m_skin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  const CServiceSnapshot<FileAccessServices> m_realFiles = GetServices<FileAccessServices>();
  testsupport::CScopedServices<FileAccessServices> m_files;
};

} // namespace windowtest
