// What a script cannot read back from the progress box: the percentage a
// refused value leaves in place, and the lines its texts became.

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/JsonParser.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/lib/DialogProgress.h"
#include "scripting/lib/Window.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptModulesWiring.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using namespace VRINAddon::vringui;
namespace fs = std::filesystem;

// The clock VNPython reads through SetClock. It is atomic because the test thread moves it on
// while another thread may be calling the clock.
std::atomic<unsigned> fakeNow{7000000};

// The box with its text in reach.
class CProgressBox : public CGUIDialogProgress
{
public:
  using CGUIDialogProgress::GetText;
};

class ScriptProgressTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireScriptModules();
    // The id is taken here, on the test's own thread, and captured by value. Asked for inside the
    // lambda alone, it would be the caller's id and a script thread would pass for the application
    // thread.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.Add(new CGUIWindow(WindowHome, ""));
    manager.ActivateWindow(WindowHome);
    manager.Add(m_box);
  }

  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Delete(WindowDialogProgress);
    manager.Delete(WindowHome);
    manager.FrameMove();
    manager.DeInitialize();
  }

  // Serves the messages a script thread sends the GUI thread until done.
  template<class Done>
  static bool Serve(Done done)
  {
    // The deadline turns a script that hangs into a failed expectation instead of a test run that
    // never ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
      // A script thread that talks to the box waits for the GUI thread's answer, so the test
      // thread has to keep answering while it waits.
      MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  // A plain pointer: SetUp hands it to the window manager and TearDown takes it out through the
  // manager, without a delete in the fixture.
  CProgressBox* m_box = new CProgressBox();
};

TEST_F(ScriptProgressTest, AValueOutsideTheBarHidesItAndKeepsThePercentage)
{
  {
    // The inner scope ends the object's life before the closing check below.
    DialogProgress progress;
    EXPECT_THROW(progress.update(5), WindowException) << "before create";
    progress.create("Heading", "First line");
    EXPECT_TRUE(m_box->IsActive());
    progress.update(50, "Halfway");
    EXPECT_EQ(50, m_box->GetPercentage());
    // 101 and -1 lie just past the two ends, 150 and -5 further out; after each one the 50 set
    // before must still be there.
    for (int refused : {150, -5, 101, -1})
    {
      progress.update(refused);
      EXPECT_EQ(50, m_box->GetPercentage()) << refused;
    }
    // Both ends of the range count as valid, so 100 and 0 do replace the percentage.
    progress.update(100);
    EXPECT_EQ(100, m_box->GetPercentage());
    progress.update(0);
    EXPECT_EQ(0, m_box->GetPercentage());
  }
  CGUIWindowManager::GetInstance().FrameMove();
  EXPECT_FALSE(m_box->IsActive()) << "dropping the object closes the box";
}

// The texts a script's update hands over: ASCII and other str, bytes,
// None leaving a line as it was, and a number refused.
TEST_F(ScriptProgressTest, AScriptsLinesReachTheBoxAsItsTextsSay)
{
  testsupport::CTempFolder folder("pemtar-scriptprogress");
  ASSERT_TRUE(folder.IsValid());
  const fs::path result = fs::path(folder.Folder()) / "out.json";
  const fs::path checked = fs::path(folder.Folder()) / "checked";
  const std::string script = folder.Folder() + "lines.py";
  // Two files keep the sides in step. The script writes its result under another name and renames
  // it, so a file that exists is complete; then it waits for "checked", which keeps its dialog
  // alive while the test reads the box.
  std::ofstream(script) << "import json, os, time, vringui\n"
                        << "RESULT = r'" << result.string() << "'\nCHECKED = r'" << checked.string()
                        << "'\n"
                        << R"(p = vringui.DialogProgress()
p.create('Heading')
p.update(40, 'Halfway', 'Cr\u00e8me br\u00fbl\u00e9e', b'raw bytes')
p.update(41, None, line3=None)
try:
    p.update(42, 5)
    refused = 'accepted'
except TypeError as e:
    refused = str(e)
json.dump({'refused': refused}, open(RESULT + '.part', 'w'))
os.rename(RESULT + '.part', RESULT)
while not os.path.exists(CHECKED):
    time.sleep(0.01)
)";
  CScriptInvocationManager scripts;
  scripts.AddLanguageHandler(&VNPython::Get(), ".PY");
  VNPython::Get().SetClock([] { return fakeNow.load(); });
  const int id = scripts.ExecuteAsync(script);
  ASSERT_GE(id, 0);
  // Ends as well when the script stops without a result, so a broken script does not use up the
  // whole deadline.
  ASSERT_TRUE(Serve([&] { return fs::exists(result) || !scripts.IsRunning(id); }));
  // Read before "checked" is created: once the script goes on it ends and drops its dialog.
  const std::string text = m_box->GetText();
  const int percentage = m_box->GetPercentage();
  std::ofstream(checked.string()).close();
  EXPECT_TRUE(Serve([&] { return !scripts.IsRunning(id); }));
  scripts.ShutdownAll();
  scripts.ProcessFrame();
  fakeNow += 10001;
  VNPython::Get().DoHousekeeping();

  std::ifstream in(result);
  std::stringstream json;
  json << in.rdbuf();
  const CVariant out = CJsonParser::Parse(json.str().data(), json.str().size());
  // The literal is split before the last "e" because "e" is a hex digit and would otherwise be
  // taken into the \xa9 escape.
  EXPECT_EQ("Halfway\nCr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
            "e\nraw bytes",
            text);
  EXPECT_EQ(41, percentage) << "the refused call changed nothing";
  EXPECT_EQ("argument \"line1\" for method \"update\" must be unicode or str",
            out["refused"].asString());
}

} // namespace
