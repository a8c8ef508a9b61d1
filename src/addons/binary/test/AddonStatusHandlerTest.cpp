// The status handler over the real OK and yes/no dialogs, answered by the
// test as the GUI thread runs its frames; restarts reach the callback
// registered for the add-on's type.
#include "addons/binary/AddonStatusHandler.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/binary/BinaryAddonServices.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "testsupport/ToolRunner.h"

#include <dirent.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace ADDON;

const char* const DialogBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="textbox" id="9"><width>400</width><height>200</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

class CRestarts : public IAddonMgrCallback
{
public:
  bool RequestRestart(AddonPtr addon, bool datachanged) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(addon->ID() + (datachanged ? " changed" : " unchanged"));
    return true;
  }
  bool RequestRemoval(AddonPtr) override { return false; }
  std::vector<std::string> Take()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::exchange(m_requests, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_requests;
};

std::set<std::string> ThreadNames()
{
  std::set<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
  {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  return names;
}

class AddonStatusHandlerTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogOK.xml", DialogBody);
    WriteWindow("DialogYesNo.xml", DialogBody);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_ok = new CGUIDialogOK());
    manager.Add(m_yesNo = new CGUIDialogYesNo());

    WireAddons();
    CDatabaseManager::GetInstance().Initialize(true);
    const std::string adsp = m_folders.AddAddon(
        "home", "adsp.status",
        addonstest::Descriptor(
            "adsp.status", std::string("<extension point=\"mivo.adsp\" library_linux=\"a.so\"/>") +
                               addonstest::AllPlatforms()));
    std::filesystem::create_directories(std::filesystem::path(adsp) / "resources");
    std::ofstream(std::filesystem::path(adsp) / "resources/settings.xml")
        << "<settings><setting id=\"level\" type=\"number\" default=\"3\"/></settings>";
    m_folders.AddAddon(
        "home", "screensaver.plain",
        addonstest::Descriptor("screensaver.plain",
                               std::string("<extension point=\"vrin.ui.screensaver\" "
                                           "library_linux=\"s.so\"/>") +
                                   addonstest::AllPlatforms()));
    ASSERT_TRUE(CAddonMgr::GetInstance().Init());
    CAddonMgr::RegisterAddonMgrCallback(ADDON_ADSP, &m_restarts);
    m_binary.Update([this](BinaryAddonServices& services) {
      services.showAddonSettings = [this](const AddonPtr& addon, bool saveToDisk) {
        m_settingsShown.push_back(addon->ID() + (saveToDisk ? " saved" : ""));
        return m_settingsAnswer;
      };
    });
  }

  void TearDown() override
  {
    CAddonMgr::UnregisterAddonMgrCallback(ADDON_ADSP);
    CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
  }

  struct Shown
  {
    int window = 0;
    std::string heading, text;
    std::set<std::string> threads;
  };

  // Reports on the handler's own thread and answers each dialog that opens
  // with answer(dialog); the dialogs seen, in order.
  std::vector<Shown> ReportAndAnswer(const std::vector<std::pair<unsigned, std::string>>& reports,
                                     const std::function<void(CGUIDialog&)>& answer,
                                     size_t expectedDialogs)
  {
    std::vector<Shown> shown;
    CGUIDialog* open = nullptr;
    m_frames.onFrame = [&](int) {
      for (CGUIDialog* dialog : {static_cast<CGUIDialog*>(m_ok), static_cast<CGUIDialog*>(m_yesNo)})
      {
        if (dialog == open || !dialog->IsDialogRunning() || !dialog->HasProcessed())
          continue;
        open = dialog;
        shown.push_back({dialog->GetID(), Text(*dialog, 1), Text(*dialog, 9), ThreadNames()});
        answer(*dialog);
      }
      if (open != nullptr && !open->IsDialogRunning())
        open = nullptr;
    };
    for (const auto& [status, message] : reports)
      CAddonStatusHandler::Report(m_id, status, message);
    EXPECT_TRUE(RunUntil([&] { return shown.size() >= expectedDialogs; }));
    // The handlers finish after their last dialog closed.
    EXPECT_TRUE(RunUntil([&] {
      for (const std::string& name : ThreadNames())
        if (name.rfind("AddonStatus", 0) == 0)
          return false;
      return true;
    }));
    Frames(5);
    m_frames.onFrame = nullptr;
    return shown;
  }

  addonstest::CAddonFolders m_folders;
  testsupport::CTempFolder m_databaseFolder{"pemtar-statushandler"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  testsupport::CScopedServices<BinaryAddonServices> m_binary;
  CRestarts m_restarts;
  std::vector<std::string> m_settingsShown;
  bool m_settingsAnswer = true;
  std::string m_id = "adsp.status";
  CGUIDialogOK* m_ok = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
};

TEST_F(AddonStatusHandlerTest, EachStatusShowsItsDialogAndRestartsAsAnswered)
{
  const auto yes = [](CGUIDialog& d) { Click(d.GetID(), 11); };
  const auto no = [](CGUIDialog& d) { Click(d.GetID(), 10); };
  const auto back = [](CGUIDialog& d) { Act(d.GetID(), ActionNavBack); };
  struct Case
  {
    const char* name;
    unsigned status;
    std::function<void(CGUIDialog&)> answer;
    int window;
    const char* text;
    std::vector<std::string> settings;
    std::vector<std::string> restarts;
  };
  // The box keeps no empty first line: lines 1 and 2 move up by one, as
  // the box's text shows them.
  const Case cases[] = {
      {"lost, yes", 1, yes, WindowDialogYesNo, "#24070\n\n#24073", {}, {"adsp.status unchanged"}},
      {"lost, no", 1, no, WindowDialogYesNo, "#24070\n\n#24073", {}, {}},
      {"lost, back", 1, back, WindowDialogYesNo, "#24070\n\n#24073", {}, {}},
      {"restart", 2, no, WindowDialogOk, "#24074", {}, {"adsp.status changed"}},
      {"settings, yes",
       3,
       yes,
       WindowDialogYesNo,
       "#24070\n#24072\nmsg",
       {"adsp.status saved"},
       {"adsp.status changed"}},
      {"saved settings, no", 5, no, WindowDialogYesNo, "#24070\n#24072\nmsg", {}, {}},
      {"unknown", 4, no, WindowDialogOk, "#24070\n#24071\nmsg", {}, {}},
      {"ok", 0, yes, 0, nullptr, {}, {}},
      {"permanent", 6, yes, 0, nullptr, {}, {}},
  };
  for (const Case& c : cases)
  {
    m_settingsShown.clear();
    m_log.TakeText();
    const auto shown = ReportAndAnswer({{c.status, "msg"}}, c.answer, c.window != 0 ? 1 : 0);
    ASSERT_EQ(c.window != 0 ? 1u : 0u, shown.size()) << c.name;
    if (c.window != 0)
    {
      EXPECT_EQ(c.window, shown[0].window) << c.name;
      EXPECT_EQ("#24135: adsp.status", shown[0].heading) << c.name;
      EXPECT_EQ(c.text, shown[0].text) << c.name;
      EXPECT_EQ(1u, shown[0].threads.count("AddonStatus ads")) << c.name;
    }
    EXPECT_EQ(c.settings, m_settingsShown) << c.name;
    EXPECT_EQ(c.restarts, m_restarts.Take()) << c.name;
    // Settings the dialog was shown for are saved before the restart.
    const std::filesystem::path saved = std::filesystem::path(m_folders.Root("profile")) /
                                        "addon_data/adsp.status/settings.xml";
    if (!c.settings.empty())
    {
      std::string value;
      EXPECT_EQ(0, testsupport::RunToolForOutput({"xmllint", "--xpath",
                                                  "string(/settings/setting[@id='level']/@value)",
                                                  saved.string()},
                                                 value))
          << c.name;
      EXPECT_EQ("3\n", value) << c.name;
    }
    std::filesystem::remove(saved);
    EXPECT_TRUE(m_log.Has("Called Add-on status handler for '" + std::to_string(c.status) +
                          "' of clientName:adsp.status, clientID:adsp.status (same Thread=no)"))
        << c.name;
  }
}

TEST_F(AddonStatusHandlerTest, NoRestartWithoutCallbackSettingsOrAnEnabledAddon)
{
  struct Case
  {
    const char* name;
    std::string id;
    bool settingsAnswer;
    size_t dialogs;
    std::vector<std::string> settings;
  };
  const Case cases[] = {
      {"type without callback", "screensaver.plain", true, 1, {}},
      {"settings dialog not shown", "adsp.status", false, 1, {"adsp.status saved"}},
      {"unknown id", "no.such", true, 0, {}},
  };
  for (const Case& c : cases)
  {
    m_id = c.id;
    m_settingsAnswer = c.settingsAnswer;
    m_settingsShown.clear();
    m_log.TakeText();
    const auto shown = ReportAndAnswer(
        {{2, ""}, {3, ""}},
        [](CGUIDialog& d) { Click(d.GetID(), d.GetID() == WindowDialogOk ? 10 : 11); },
        c.dialogs * 2);
    EXPECT_EQ(c.dialogs * 2, shown.size()) << c.name;
    EXPECT_EQ(c.settings, m_settingsShown) << c.name;
    EXPECT_TRUE(m_restarts.Take().empty() || c.id == "adsp.status") << c.name;
    EXPECT_EQ(c.dialogs != 0, m_log.Has("Called Add-on status handler")) << c.name;
  }
}

TEST_F(AddonStatusHandlerTest, TwoReportsShowTheirDialogsOneAfterTheOther)
{
  int concurrent = 0;
  const auto shown = ReportAndAnswer(
      {{4, "first"}, {4, "second"}},
      [&](CGUIDialog& d) {
        concurrent = std::max(concurrent, static_cast<int>(m_ok->IsDialogRunning()) +
                                              static_cast<int>(m_yesNo->IsDialogRunning()));
        Click(d.GetID(), 10);
      },
      2);
  ASSERT_EQ(2u, shown.size());
  std::set<std::string> messages;
  for (const Shown& s : shown)
    messages.insert(s.text.substr(s.text.rfind('\n') + 1));
  EXPECT_EQ((std::set<std::string>{"first", "second"}), messages);
  EXPECT_EQ(1, concurrent);
}

TEST_F(AddonStatusHandlerTest, OnTheCallersThreadTheHandlingIsDoneOnReturn)
{
  m_log.TakeText();
  // No window answers on this thread's frames: the handler drops what it
  // cannot show, so only the log line and nothing else happens here.
  CGUIWindowManager::GetInstance().Remove(WindowDialogOk);
  delete m_ok;
  m_ok = nullptr;
  {
    CAddonStatusHandler handler("adsp.status", 2, "", true);
    EXPECT_TRUE(handler.Found());
  }
  EXPECT_TRUE(m_log.Has("(same Thread=yes)"));
  EXPECT_TRUE(m_restarts.Take().empty());
}

} // namespace
