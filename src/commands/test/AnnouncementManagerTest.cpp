/*
 * Drives one announcement manager per test with recording listeners and checks what reached them,
 * in what order of adding and removing. Most tests run on a single thread, so the records can be
 * read as soon as Announce returns. The removal test adds two threads and steers them with
 * promises, so that a removal meets a delivery still in progress.
 */
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace ANNOUNCEMENT;

namespace
{

struct Received
{
  AnnouncementFlag flag;
  std::string sender;
  std::string message;
  CVariant data;
};

// Stores the announcement before it runs the hook, so a listener that removes itself in the hook
// still counts the one that triggered it. An empty hook is skipped, as calling it would throw.
class CRecorder : public IAnnouncer
{
public:
  void Announce(AnnouncementFlag flag, const std::string& sender, const std::string& message,
                const CVariant& data) override
  {
    received.push_back({flag, sender, message, data});
    if (onAnnounce)
      onAnnounce();
  }

  std::vector<Received> received;
  std::function<void()> onAnnounce;
};

} // namespace

TEST(AnnouncementManagerTest, FlagNames)
{
  // A name belongs to exactly one flag: 0 has no bit set and 3 is Player and Playlist together, so
  // both give "Unknown".
  const struct
  {
    int flag;
    const char* name;
  } cases[] = {{1, "Player"},        {2, "Playlist"},      {4, "GUI"},          {8, "System"},
               {16, "VideoLibrary"}, {32, "AudioLibrary"}, {64, "Application"}, {128, "Input"},
               {256, "PVR"},         {512, "Other"},       {0, "Unknown"},      {3, "Unknown"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.name, AnnouncementFlagToString(static_cast<AnnouncementFlag>(c.flag))) << c.flag;
}

TEST(AnnouncementManagerTest, DeliversToEveryListenerUntilRemoved)
{
  CAnnouncementManager manager;
  CRecorder first;
  CRecorder second;
  manager.AddAnnouncer(&first);
  // The null between the two listeners must not keep the second from its announcements.
  manager.AddAnnouncer(nullptr);
  manager.AddAnnouncer(&second);

  CVariant data(CVariant::VariantTypeObject);
  data["exitcode"] = 64;
  manager.Announce(System, "vrin", "OnQuit", data);
  // Without a data argument the listener gets a null variant, checked below.
  manager.Announce(AudioLibrary, "vrin", "OnScanStarted");

  ASSERT_EQ(2u, first.received.size());
  ASSERT_EQ(2u, second.received.size());
  EXPECT_EQ(System, first.received[0].flag);
  EXPECT_EQ("vrin", first.received[0].sender);
  EXPECT_EQ("OnQuit", first.received[0].message);
  EXPECT_EQ(64, first.received[0].data["exitcode"].asInteger());
  EXPECT_TRUE(first.received[1].data.isNull());

  manager.RemoveAnnouncer(&first);
  manager.RemoveAnnouncer(nullptr);
  manager.Announce(GUI, "vrin", "OnDPMSActivated");
  EXPECT_EQ(2u, first.received.size());
  EXPECT_EQ(3u, second.received.size());

  manager.RemoveAllAnnouncers();
  manager.Announce(GUI, "vrin", "OnDPMSDeactivated");
  EXPECT_EQ(3u, second.received.size());
}

TEST(AnnouncementManagerTest, ListenersChangeTheListFromInsideAnAnnouncement)
{
  CAnnouncementManager manager;
  CRecorder selfRemover;
  CRecorder removedByOther;
  CRecorder added;
  selfRemover.onAnnounce = [&] {
    // Must come before the nested Announce, which would otherwise call this hook again without
    // end. Removing itself must also return while its own delivery is running.
    manager.RemoveAnnouncer(&selfRemover);
    manager.RemoveAnnouncer(&removedByOther);
    manager.AddAnnouncer(&added);
    // The manager's lock is free while a listener runs.
    manager.Announce(Other, "vrin", "Nested");
  };
  manager.AddAnnouncer(&selfRemover);
  manager.AddAnnouncer(&removedByOther);

  manager.Announce(Player, "vrin", "OnPlay");

  ASSERT_EQ(1u, selfRemover.received.size());
  EXPECT_TRUE(removedByOther.received.empty()) << "removed before its turn came";
  // The one record is "Nested": a listener added during a delivery does not get the announcement
  // under way, here "OnPlay".
  ASSERT_EQ(1u, added.received.size());
  EXPECT_EQ("Nested", added.received[0].message);

  manager.Announce(Player, "vrin", "OnStop");
  EXPECT_EQ(1u, selfRemover.received.size());
  EXPECT_EQ(2u, added.received.size());
}

TEST(AnnouncementManagerTest, RemoveWaitsForADeliveryOnAnotherThread)
{
  CAnnouncementManager manager;
  CRecorder slow;
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  slow.onAnnounce = [&] {
    entered.set_value();
    released.wait();
    finished = true;
  };
  manager.AddAnnouncer(&slow);

  std::thread announcer([&] { manager.Announce(Player, "vrin", "OnPause"); });
  // From here the listener is known to be inside its callback, so the removal starts during the
  // delivery.
  entered.get_future().wait();

  std::atomic<bool> removed{false};
  std::thread remover([&] {
    manager.RemoveAnnouncer(&slow);
    removed = true;
  });
  // Gives the remover time to return too early. A slow start cannot fail the check, since the flag
  // is then still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed) << "returned while the listener was still running";

  // Has to precede the joins: the announcer waits for it, and the remover for the announcer's
  // delivery.
  release.set_value();
  remover.join();
  announcer.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(removed);
}

TEST(AnnouncementManagerTest, GetInstanceIsOneManager)
{
  EXPECT_EQ(&CAnnouncementManager::GetInstance(), &CAnnouncementManager::GetInstance());
}
