// The application's library entry points, the stop sequence's cancel and the
// idle shutdown's question reach the video library queue through the
// program's wiring.
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/LibraryScanServices.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/jobs/VideoLibraryQueue.h"

#include <gtest/gtest.h>

namespace
{

int TakeNotifications()
{
  const int ids[] = {GuiMsgNotifyAll, 0};
  return CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(ids);
}

TEST(VideoLibraryQueueWiring, QuestionsNeverMakeTheQueueAndRequestsReachIt)
{
  WireServices();
  const auto scans = GetServices<LibraryScanServices>();
  ASSERT_EQ(CVideoLibraryQueue::Created(), nullptr);
  EXPECT_FALSE(scans->isVideoQueueBusy());
  EXPECT_FALSE(scans->isVideoLibraryUpdating());
  EXPECT_FALSE(scans->isVideoScanning());
  EXPECT_FALSE(GetServices<ApplicationPowerServices>()->hasVideoLibraryJobs());
  EXPECT_FALSE(GetServices<VideoDatabaseServices>()->isLibraryUpdating());
  GetServices<ApplicationServices>()->stopLibraryJobs();
  EXPECT_EQ(CVideoLibraryQueue::Created(), nullptr);

  testsupport::CTempFolder folder{"pemtar-queuewiring"};
  dbtest::CScopedDatabaseFolder databases{folder};
  // The scoped table starts from the empty one: the library wires its own.
  WireVideoDatabase();
  CDatabaseManager::GetInstance().Initialize(false);
  TakeNotifications();
  // The library has no sources: the scan ends at once, and the windows hear of it.
  scans->queueVideoScan("", false, false);
  ASSERT_NE(CVideoLibraryQueue::Created(), nullptr);
  ASSERT_TRUE(testsupport::Eventually([&] { return !scans->isVideoQueueBusy(); }));
  EXPECT_FALSE(scans->isVideoScanning());
  EXPECT_EQ(TakeNotifications(), 1);

  scans->queueVideoCleanup();
  ASSERT_TRUE(testsupport::Eventually([&] { return !scans->isVideoQueueBusy(); }));
  EXPECT_EQ(TakeNotifications(), 1);

  // Without a library the jobs fail: nobody is told.
  CDatabaseManager::GetInstance().Deinitialize();
  scans->queueVideoCleanup();
  ASSERT_TRUE(testsupport::Eventually([&] { return !scans->isVideoQueueBusy(); }));
  EXPECT_EQ(TakeNotifications(), 0);

  GetServices<ApplicationServices>()->stopLibraryJobs();
  EXPECT_FALSE(GetServices<ApplicationPowerServices>()->hasVideoLibraryJobs());
}

} // namespace
