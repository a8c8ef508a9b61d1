// What a script cannot read back from the progress box: the percentage a
// refused value leaves in place.

#include "application/lib/MessengerServices.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/lib/DialogProgress.h"
#include "scripting/lib/Window.h"
#include "testsupport/ScopedServices.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
using namespace VRINAddon::vringui;

TEST(ScriptProgressTest, AValueOutsideTheBarHidesItAndKeepsThePercentage)
{
  const std::thread::id gui = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
  });
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  manager.Add(new CGUIWindow(WindowHome, ""));
  manager.ActivateWindow(WindowHome);
  auto* box = new CGUIDialogProgress();
  manager.Add(box);

  {
    DialogProgress progress;
    EXPECT_THROW(progress.update(5), WindowException) << "before create";
    progress.create("Heading", "First line");
    EXPECT_TRUE(box->IsActive());
    progress.update(50, "Halfway");
    EXPECT_EQ(50, box->GetPercentage());
    for (int refused : {150, -5, 101, -1})
    {
      progress.update(refused);
      EXPECT_EQ(50, box->GetPercentage()) << refused;
    }
    progress.update(100);
    EXPECT_EQ(100, box->GetPercentage());
    progress.update(0);
    EXPECT_EQ(0, box->GetPercentage());
  }
  manager.FrameMove();
  EXPECT_FALSE(box->IsActive()) << "dropping the object closes the box";

  manager.Delete(WindowDialogProgress);
  manager.Delete(WindowHome);
  manager.FrameMove();
  manager.DeInitialize();
}

} // namespace
