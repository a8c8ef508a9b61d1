// The actions on one item of the live-TV windows after the program's wiring:
// a recording's stream URL played as is, as the stack of its folder's files
// that a wildcard names, or refused; a channel without a number is never
// hidden; the manager's remembered selection is kept per kind; the model's
// notifications from other threads only post refresh messages.
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "core/Log.h"
#include "core/Observer.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/windows/GUIWindowPVRChannels.h"
#include "pvr/windows/test/PVRWindowTestFixture.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The items the windows ask the application to play.
class CPlayedItems : public MIVO::MESSAGING::IMessageTarget
{
public:
  // The mask limits what the messenger delivers here to messages for the playlist player.
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskPlaylistPlayer; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    // Other messages return before the payload is touched, because its type is known for this one
    // kind alone.
    if (message->dwMessage != MIVO::MESSAGING::AppMsgMediaPlay || message->param2 != 0)
      return;
    // The payload is a bare pointer that the receiver has to delete. The path is copied out before
    // the item goes.
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
    paths.push_back(item->GetPath());
  }
  std::vector<std::string> paths;
};

// The messenger is given the receiver's address, so the object is static and outlives the tests.
// The second static runs its initialiser on the first call alone, which registers the receiver
// once however many tests ask for it.
CPlayedItems& Played()
{
  static CPlayedItems played;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&played);
    return true;
  }();
  (void)registered;
  return played;
}

class PVRItemActionsTest : public pvrwindowtest::CWiredPVRWindowsTest
{
protected:
  void SetUp() override
  {
    CWiredPVRWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    // The receiver is shared by all tests, so paths from an earlier one are dropped here. The call
    // also makes sure it is registered before the test body starts.
    Played().paths.clear();
  }

  // The struct starts zeroed and each copy leaves the last byte alone, so the texts stay
  // terminated even when one is cut to fit. The item's own path is set apart from the stream URL,
  // which lets a test tell which of the two was played.
  static CFileItem Recording(const std::string& streamUrl)
  {
    PVR_RECORDING_INFO info{};
    std::strncpy(info.strRecordingId, "r1", sizeof(info.strRecordingId) - 1);
    std::strncpy(info.strTitle, "Evening", sizeof(info.strTitle) - 1);
    std::strncpy(info.strStreamURL, streamUrl.c_str(), sizeof(info.strStreamURL) - 1);
    CFileItem item("Evening");
    item.SetPath("pvr://recordings/active/Evening.pvr");
    item.SetPVRRecordingInfoTag(std::make_shared<PVR::CPVRRecording>(info, 1));
    return item;
  }

  // What playing the item asked the application to play; empty for none.
  std::string PlayedPath(bool& result, const CFileItem& item)
  {
    // Playing leaves a message with the messenger, so the list is cleared, the call made and the
    // queue processed before the path is read. The return value travels separately through the
    // reference.
    Played().paths.clear();
    result = m_window.PlayRecording(item, false, false);
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    return Played().paths.empty() ? std::string() : Played().paths.back();
  }

  PVR::CGUIWindowPVRChannels m_window{false};
};

TEST_F(PVRItemActionsTest, ARecordingPlaysItsURLOrTheStackItsWildcardNames)
{
  const fs::path parts = Path("parts");
  const fs::path none = Path("none");
  // This is a folder whose name matches *.ts; it must not end up in the stack.
  fs::create_directories(parts / "sub.ts");
  fs::create_directories(none);
  // The files are created out of order and one extension is in capitals, so the test covers
  // sorting and matching without regard to case.
  for (const char* name : {"b.ts", "a.ts", "c.TS", "notes.txt"})
    std::ofstream(parts / name) << "x";
  // Nothing in this folder matches *.ts, so playing falls back to the item's own path.
  std::ofstream(none / "only.mkv") << "x";
  const std::string own = "pvr://recordings/active/Evening.pvr";

  struct Case
  {
    std::string url;
    bool played;
    std::vector<std::string> inOrder; // in the played path, in this order
    std::string exact; // or the whole played path
  };
  const std::string file = (parts / "a.ts").string();
  // A plain file is expected exactly as given. The wildcard in "parts" gives a stack of three
  // files, while an empty URL or a pattern without a match gives the recording's own path.
  const Case cases[] = {
      {file, true, {}, file},
      {(parts / "*.ts").string(), true, {"stack://", "a.ts", "b.ts", "c.TS"}, ""},
      {(none / "*.ts").string(), true, {}, own},
      // A pattern that would climb out of the folder names no file.
      {(parts / "*..ts").string(), true, {}, own},
      {"", true, {}, own},
  };
  for (const Case& c : cases)
  {
    bool result = false;
    const std::string path = PlayedPath(result, Recording(c.url));
    EXPECT_EQ(result, c.played) << c.url;
    if (!c.exact.empty())
    {
      EXPECT_EQ(path, c.exact) << c.url;
    }
    // Each search starts behind the previous hit, which checks the order too: if b.ts came before
    // a.ts, the search for b.ts after a.ts would find nothing.
    size_t at = 0;
    for (const std::string& part : c.inOrder)
    {
      const size_t found = path.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.url << ": " << part << " in " << path;
      // After a miss the position stays where it was, so the remaining parts are still checked and
      // npos does not enter the sum.
      at = found == std::string::npos ? at : found + part.size();
    }
    if (!c.inOrder.empty())
    {
      EXPECT_EQ(path.find("notes.txt"), std::string::npos) << path;
      EXPECT_EQ(path.find("sub.ts"), std::string::npos) << path;
    }
  }
}

TEST_F(PVRItemActionsTest, AURLWithoutASeparatorIsRefusedAndLogged)
{
  // The capture has to be in place before the call that writes the line.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  bool result = true;
  // The empty path means that no play message was sent, and the false result below tells the
  // caller so.
  EXPECT_EQ(PlayedPath(result, Recording("evening.ts")), "");
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Has("CGUIWindowPVRCommon - PVR::CGUIWindowPVRBase::PlayRecording - can't open "
                      "recording: no valid filename"))
      << log.Text();
}

TEST_F(PVRItemActionsTest, AChannelWithoutANumberIsNeverHidden)
{
  auto channel = std::make_shared<PVR::CPVRChannel>(false);
  channel->SetNumbers(0, 0);
  CFileItem item("Unnumbered");
  item.SetPVRChannelInfoTag(channel);
  EXPECT_FALSE(m_window.HideChannelItem(item));
  // An item with no channel at all is refused in the same way.
  EXPECT_FALSE(m_window.HideChannelItem(CFileItem("no channel")));
}

TEST_F(PVRItemActionsTest, TheManagersSelectionIsKeptPerKind)
{
  const auto gui = GetServices<PVRGUIServices>();
  // The two paths differ, so storing one kind over the other would be noticed.
  gui->setSelectedItemPath(false, "pvr://channels/tv/All channels/tv1.pvr");
  gui->setSelectedItemPath(true, "pvr://channels/radio/All channels/r1.pvr");
  EXPECT_EQ(PVR::CGUIWindowPVRBase::LastSelectedPath(false),
            "pvr://channels/tv/All channels/tv1.pvr");
  EXPECT_EQ(PVR::CGUIWindowPVRBase::LastSelectedPath(true),
            "pvr://channels/radio/All channels/r1.pvr");
  // A window made later starts both empty.
  PVR::CGUIWindowPVRChannels radio(true);
  EXPECT_EQ(PVR::CGUIWindowPVRBase::LastSelectedPath(false), "");
  EXPECT_EQ(PVR::CGUIWindowPVRBase::LastSelectedPath(true), "");
}

// The GUI messages carried to the window manager's queue.
class CCarriedMessages : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskWindowManager; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage != MIVO::MESSAGING::AppMsgGuiMessage)
      return;
    // Ownership of the message comes with the pointer. A copy is kept for the checks and the
    // original is deleted here.
    std::unique_ptr<CGUIMessage> carried(static_cast<CGUIMessage*>(message->lpVoid));
    messages.push_back(*carried);
  }
  std::vector<CGUIMessage> messages;
};

// The channels window noting the threads its list and controls work on.
class CWatchedChannels : public PVR::CGUIWindowPVRChannels
{
public:
  CWatchedChannels() : CGUIWindowPVRChannels(false) {}
  // Each override notes the calling thread first and then runs the real work, so the window
  // behaves as usual.
  void SetInvalid() override
  {
    Note();
    CGUIWindowPVRChannels::SetInvalid();
  }
  // Update is protected, and this opens it to the test. The call goes through the override below,
  // so the listing thread is noted as well.
  bool Relist() { return Update("pvr://channels/tv/All channels/", true); }
  std::set<std::thread::id> threads;

protected:
  bool Update(const std::string& path, bool updateFilterPath) override
  {
    Note();
    return CGUIWindowPVRChannels::Update(path, updateFilterPath);
  }
  void UpdateButtons() override
  {
    Note();
    CGUIWindowPVRChannels::UpdateButtons();
  }

private:
  // If the window did list work during a notification, several threads would insert at once, and a
  // set does not allow that without a lock.
  void Note()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    threads.insert(std::this_thread::get_id());
  }
  std::mutex m_lock;
};

class CNotifier : public Observable
{};

TEST_F(PVRItemActionsTest, NotificationsFromOtherThreadsOnlyPostRefreshMessages)
{
  WireGuiInfo();
  // The messenger keeps the address, so the receiver is static and is cleared after it has been
  // registered.
  static CCarriedMessages carried;
  MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&carried);
  carried.messages.clear();
  CWatchedChannels window;
  CNotifier model;
  std::vector<std::thread> notifiers;
  constexpr int Threads = 4;
  constexpr int Each = 25;
  for (int t = 0; t < Threads; ++t)
    notifiers.emplace_back([&window, &model, t] {
      // The codes run from 1 to 8 and each thread starts one further along. Thread 3 begins with 4
      // and returns to 1 at i = 5, since (3 + 5) % 8 is 0. With 25 steps every thread sends all
      // eight.
      for (int i = 0; i < Each; ++i)
        window.Notify(model, static_cast<ObservableMessage>(1 + (t + i) % 8));
    });
  // The GUI thread lists meanwhile.
  for (int i = 0; i < 20; ++i)
    window.Relist();
  // The threads hold references to the window and the model, so they must end before those go out
  // of scope. Joining first also means that every message is posted before the queue is processed.
  for (std::thread& notifier : notifiers)
    notifier.join();
  MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();

  // Relisting noted this thread; any other id would mean that a notification touched the list or
  // the controls directly.
  EXPECT_EQ(window.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  // Four threads with 25 calls each must give 100 messages, so none is merged or dropped.
  ASSERT_EQ(carried.messages.size(), static_cast<size_t>(Threads * Each));
  std::set<int> codes;
  for (const CGUIMessage& message : carried.messages)
  {
    EXPECT_EQ(message.GetMessage(), GuiMsgRefreshList);
    EXPECT_EQ(message.GetSenderId(), WindowTvChannels);
    // The first parameter carries the notification's code to the GUI thread.
    codes.insert(message.GetParam1());
  }
  EXPECT_EQ(codes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace
