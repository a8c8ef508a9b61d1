// The client's data calls over the test back-end: readiness, capabilities,
// the add-on's answers and throws; list entries handed back through the
// callbacks while the call runs, and refused after it returned.
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/test/PVRListCollector.h"
#include "settings/AdvancedSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRClient;
using pvrtest::CListCollector;

// The back-end writes the calls it receives to a file named by the "calls" switch. Reading that
// file lets a test tell a call the client refused by itself from one the add-on was asked and
// answered.
class PVRClientCallsTest : public pvrtest::PVRClientTest
{
protected:
  void SetUp() override
  {
    PVRClientTest::SetUp();
    m_calls = Temp() / "calls";
  }

  // A client of the test back-end with these switches, created unless not.
  std::shared_ptr<CPVRClient> Made(const std::string& switches, bool create = true)
  {
    // Each client gets a new id, so a test can make several without one replacing another in the
    // add-on manager.
    auto client = Client(NextId(), switches + "\ncalls=" + m_calls.string() + "\n");
    if (client && create)
    {
      // This 7 is the client id that the list entries carry later, as in the {7, 7} expected by
      // the radio test.
      EXPECT_EQ(ADDON_STATUS_OK, client->Create(7));
    }
    // Creation may leave calls and log lines of its own. Both are dropped, so the first thing a
    // test reads comes from its own calls, and lines from an earlier client are gone too.
    TakeCalls();
    m_log.TakeText();
    return client;
  }

  // Reading also empties the file, so each recorded call is returned once. The unnamed stream
  // truncates the file and closes it within the statement.
  std::string TakeCalls()
  {
    const std::string text = binarytest::ReadText(m_calls);
    std::ofstream(m_calls, std::ios::trunc);
    return text;
  }

  std::filesystem::path m_calls;
};

// Switches are separate lines in one text, so tests add more after a "\n".
constexpr const char* AllCaps = "caps=0,1,2,3,4,5,6,7,8,9,10,11,12,13";

// Every call is run in every state, and result, recorded call and log are checked together. A new
// client method needs just one row in the calls table to be tested in all four states.
TEST_F(PVRClientCallsTest, EachCallAnswersForReadinessCapabilityAndTheAddonsAnswer)
{
  PVR_CHANNEL_INFO channel{};
  PVR_GROUP_INFO group{};
  PVR_RECORDING_INFO recording{};
  PVR_TIMER_INFO timer{};
  CListCollector list;
  // A count answers its value, or -22 where the others answer an error.
  struct Call
  {
    const char* name;
    // 0, written as false in the rows, marks a call that answers an error code. Any other number
    // is the count the back-end gives, so a count expected to be 0 can't be put in this table.
    int count;
    // The common int return type lets error codes and plain counts share one table. The lambdas
    // hold references to the records above, which outlive the loop.
    std::function<int(CPVRClient&)> run;
  };
  const Call calls[] = {
      {"OpenDialogChannelAdd", false,
       [&](CPVRClient& c) { return c.OpenDialogChannelAdd(channel); }},
      {"OpenDialogChannelSettings", false,
       [&](CPVRClient& c) { return c.OpenDialogChannelSettings(channel); }},
      {"DeleteChannel", false, [&](CPVRClient& c) { return c.DeleteChannel(channel); }},
      {"RenameChannel", false, [&](CPVRClient& c) { return c.RenameChannel(channel); }},
      {"GetEPGForChannel", false,
       [&](CPVRClient& c) { return c.GetEPGForChannel(channel, list, 0, 0); }},
      {"GetChannelGroups", false, [&](CPVRClient& c) { return c.GetChannelGroups(list, false); }},
      {"GetChannelGroupMembers", false,
       [&](CPVRClient& c) { return c.GetChannelGroupMembers(list, group); }},
      {"GetChannels", false, [&](CPVRClient& c) { return c.GetChannels(list, false); }},
      {"GetRecordings", false, [&](CPVRClient& c) { return c.GetRecordings(list, true); }},
      {"DeleteRecording", false, [&](CPVRClient& c) { return c.DeleteRecording(recording); }},
      {"UndeleteRecording", false, [&](CPVRClient& c) { return c.UndeleteRecording(recording); }},
      {"DeleteAllRecordingsFromTrash", false,
       [&](CPVRClient& c) { return c.DeleteAllRecordingsFromTrash(); }},
      {"RenameRecording", false, [&](CPVRClient& c) { return c.RenameRecording(recording); }},
      {"SetRecordingPlayCount", false,
       [&](CPVRClient& c) { return c.SetRecordingPlayCount(recording, 2); }},
      {"SetRecordingLastPlayedPosition", false,
       [&](CPVRClient& c) { return c.SetRecordingLastPlayedPosition(recording, 9); }},
      {"GetTimers", false, [&](CPVRClient& c) { return c.GetTimers(list); }},
      {"AddTimer", false, [&](CPVRClient& c) { return c.AddTimer(timer); }},
      {"DeleteTimer", false, [&](CPVRClient& c) { return c.DeleteTimer(timer, true); }},
      {"UpdateTimer", false, [&](CPVRClient& c) { return c.UpdateTimer(timer); }},
      {"RenameTimer", false, [&](CPVRClient& c) { return c.RenameTimer(timer); }},
      {"GetRecordingsAmount", 2, [&](CPVRClient& c) { return c.GetRecordingsAmount(true); }},
      {"GetTimersAmount", 4, [&](CPVRClient& c) { return c.GetTimersAmount(); }},
      {"GetRecordingLastPlayedPosition", 42,
       [&](CPVRClient& c) { return c.GetRecordingLastPlayedPosition(recording); }},
  };
  struct State
  {
    const char* name;
    std::string switches;
    bool create;
    int result;
    // The first flag tells whether counts still give their value in this state, the second whether
    // the call reaches the back-end. They differ for a throw: the add-on was asked, but no value
    // came back.
    bool countAnswered, called;
    // With a null line the log is not examined at all, so the first two states make no claim about
    // what is logged.
    const char* line;
  };
  // The first two states must stop inside the client, with -5 before creation and -2 without the
  // capability. The last two reach the add-on: "result=-3" changes error answers but leaves counts
  // as they are, while a throw becomes -1, or NoCount for a count.
  const State states[] = {
      {"not ready", AllCaps, false, -5, false, false, nullptr},
      {"no capability", "caps=9", true, -2, false, false, nullptr},
      {"error", std::string(AllCaps) + "\nresult=-3", true, -3, true, true,
       "' returned an error: server error"},
      {"throw", std::string(AllCaps) + "\nthrow=data", true, -1, false, true,
       "PVR - exception 'the back-end failed in data' caught while trying to call "
       "'PVR::CPVRClient::"},
  };
  for (const State& state : states)
  {
    auto client = Made(state.switches, state.create);
    ASSERT_NE(nullptr, client);
    for (const Call& call : calls)
    {
      const int result = call.run(*client);
      // Log and calls are taken after each single call, so a line left by one method can't satisfy
      // the check of the next.
      const std::string log = m_log.TakeText();
      const std::string called = TakeCalls();
      // GetTimersAmount, with count 4, is expected to give 4 in the "error" state and NoCount in
      // the other three; DeleteTimer, with count 0, gives -5, -2, -3 and -1 in turn.
      const int expected = call.count == 0       ? state.result
                           : state.countAnswered ? call.count
                                                 : CPVRClient::NoCount;
      EXPECT_EQ(expected, result) << state.name << " " << call.name;
      // The back-end has no separate record for renaming a timer: RenameTimer arrives there as
      // UpdateTimer. The std::string makes this a comparison of text and not of pointers.
      const std::string slot = call.name == std::string("RenameTimer") ? "UpdateTimer" : call.name;
      EXPECT_EQ(state.called, called.find(slot) != std::string::npos)
          << state.name << " " << call.name << ": " << called;
      // Counts log only a throw.
      const bool logs = state.line != nullptr && (call.count == 0 || !state.countAnswered);
      // When no line is due but the state has one, as for counts in the "error" state, this checks
      // that the line is absent.
      EXPECT_EQ(logs, state.line != nullptr && log.find(state.line) != std::string::npos)
          << state.name << " " << call.name << ": " << log;
      // Only the throw state gets here. The message must name the client's own method, so
      // RenameTimer is expected under its own name even though the add-on saw UpdateTimer.
      if (logs && !state.countAnswered)
      {
        EXPECT_NE(std::string::npos, log.find(std::string("PVR::CPVRClient::") + call.name)) << log;
      }
    }
    // Neither an error answer nor a throw makes a created client unready, so later calls are still
    // passed on.
    EXPECT_EQ(state.create, client->IsReady()) << state.name;
  }
}

TEST_F(PVRClientCallsTest, CountsAndTheDriveSpaceAnswerTheAddonsValues)
{
  auto client = Made(std::string(AllCaps) + "\nchannels=5");
  PVR_RECORDING_INFO recording{};
  EXPECT_EQ(5, client->GetChannelsAmount());
  EXPECT_EQ(3, client->GetRecordingsAmount(false));
  EXPECT_EQ(2, client->GetRecordingsAmount(true));
  EXPECT_EQ(4, client->GetTimersAmount());
  EXPECT_EQ(42, client->GetRecordingLastPlayedPosition(recording));
  int64_t total = -1, used = -1;
  EXPECT_EQ(PVR_RESULT_OK, client->GetDriveSpace(total, used));
  EXPECT_EQ(100, total);
  EXPECT_EQ(40, used);
  EXPECT_EQ(PVR_RESULT_OK, client->StartChannelScan());

  // A throw leaves both values at 0; the scan without its capability is
  // not asked.
  auto throwing = Made(std::string(AllCaps) + "\nthrow=data");
  // The variables still hold 100 and 40 from the first client, so the zeros below prove that the
  // failed call wrote them.
  EXPECT_EQ(PVR_RESULT_UNKNOWN, throwing->GetDriveSpace(total, used));
  EXPECT_EQ(0, total);
  EXPECT_EQ(0, used);
  auto noScan = Made("caps=1");
  EXPECT_EQ(PVR_RESULT_NOT_IMPLEMENTED, noScan->StartChannelScan());
  // Made emptied the record, so this covers the refused scan alone.
  EXPECT_EQ("", TakeCalls());
}

// The back-end offers TV and no radio. The radio request must be turned down before the add-on is
// asked and leave the list empty, since the two entries counted later come from the TV request
// alone.
TEST_F(PVRClientCallsTest, RadioOnATvOnlyBackEndIsNotAsked)
{
  auto client = Made("caps=1\nchannels=3\nlist=2");
  CListCollector list;
  EXPECT_EQ(PVR_RESULT_NOT_IMPLEMENTED, client->GetChannels(list, true));
  EXPECT_EQ("", TakeCalls());
  EXPECT_EQ(3, client->GetChannelsAmount());
  EXPECT_EQ(PVR_RESULT_OK, client->GetChannels(list, false));
  // The whole text is compared, so the GetChannelsAmount just before is expected to leave no line
  // in the record.
  EXPECT_EQ("GetChannels tv\n", TakeCalls());
  ASSERT_EQ(2u, list.channels.size());
  EXPECT_EQ("channel 2", PVR::RecordText(list.channels[1].strChannelName));
  EXPECT_EQ((std::vector<int>{7, 7}), list.clients);
}

// The correction is added to times coming from the add-on and subtracted from times going to it.
// With 60, a guide entry the back-end starts at 1000 arrives as 1060, and a timer the program
// starts at 1000 is sent as 940.
TEST_F(PVRClientCallsTest, ListEntriesArriveInProgramTime)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const int saved = advanced.iPVRTimeCorrection;
  advanced.iPVRTimeCorrection = 60;
  auto client = Made(std::string(AllCaps) + "\nlist=2");
  PVR_CHANNEL_INFO channel{};
  CListCollector guide;
  EXPECT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(channel, guide, 0, 0));
  EXPECT_EQ(PVR_RESULT_OK, client->GetEPGForChannel(channel, guide, 1000, 2000));
  // A 0 bound is passed on as it is and not turned into -60; 1000 and 2000 become 940 and 1940.
  EXPECT_EQ("GetEPGForChannel 0 0\nGetEPGForChannel 940 1940\n", TakeCalls());
  // Both requests filled the same collector with two entries each.
  ASSERT_EQ(4u, guide.broadcasts.size());
  EXPECT_EQ(1060, guide.broadcasts[0].start);
  EXPECT_EQ(1160, guide.broadcasts[0].end);
  EXPECT_EQ("title", guide.broadcasts[1].title);
  EXPECT_FALSE(guide.broadcasts[0].store);

  CListCollector timers, recordings;
  EXPECT_EQ(PVR_RESULT_OK, client->GetTimers(timers));
  ASSERT_EQ(2u, timers.timers.size());
  EXPECT_EQ(7060, timers.timers[0].startTime);
  EXPECT_EQ(PVR_RESULT_OK, client->GetRecordings(recordings, false));
  EXPECT_EQ((std::vector<std::string>{"r0@5060", "r1@5060"}), recordings.recordings);
  PVR_TIMER_INFO timer{};
  timer.startTime = 1000;
  EXPECT_EQ(PVR_RESULT_OK, client->AddTimer(timer));
  PVR_RECORDING_INFO recording{};
  recording.recordingTime = 500;
  EXPECT_EQ(PVR_RESULT_OK, client->SetRecordingLastPlayedPosition(recording, 3));
  // Only the recording's time is corrected, 500 to 440; the play position 3 is a length and goes
  // through unchanged.
  EXPECT_EQ("GetTimers\nGetRecordings active\nAddTimer 940\nSetRecordingLastPlayedPosition 440 3\n",
            TakeCalls());
  advanced.iPVRTimeCorrection = saved;

  // Groups and members reach the list that asked for them, each its kind.
  CListCollector groups, members;
  PVR_GROUP_INFO group{};
  EXPECT_EQ(PVR_RESULT_OK, client->GetChannelGroups(groups, true));
  EXPECT_EQ(PVR_RESULT_OK, client->GetChannelGroupMembers(members, group));
  ASSERT_EQ(2u, groups.groups.size());
  EXPECT_EQ("group 1", PVR::RecordText(groups.groups[1].strGroupName));
  EXPECT_TRUE(groups.groups[1].bIsRadio);
  EXPECT_EQ(2u, members.members.size());
  // Adding the two sizes checks both at once: no member landed in the groups list and no group in
  // the members list.
  EXPECT_EQ(0u, groups.members.size() + members.groups.size());
}

// With the "late" switch the back-end keeps the handle from GetChannels and uses it again during
// GetTimersAmount. The first list is still alive then, so an entry wrongly accepted would show as
// a second channel.
TEST_F(PVRClientCallsTest, AnEntryForACallThatReturnedIsRefused)
{
  auto client = Made(std::string(AllCaps) + "\nlate");
  CListCollector list;
  EXPECT_EQ(PVR_RESULT_OK, client->GetChannels(list, false));
  ASSERT_EQ(1u, list.channels.size());
  m_log.TakeText();
  // The back-end hands a channel back with the handle of the call above.
  EXPECT_EQ(4, client->GetTimersAmount());
  EXPECT_EQ(1u, list.channels.size());
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos,
            log.find("PVR - ADDON::CAddonCallbacksPVR::PVRTransferChannelEntry - invalid handler "
                     "data"))
      << log;
}

TEST_F(PVRClientCallsTest, MenuHooksNameTheirTarget)
{
  auto client = Made(std::string(AllCaps) + "\nhook=3");
  ASSERT_EQ(1u, client->GetMenuHooks().size());
  EXPECT_TRUE(client->OffersMenuHooks(3));
  // The entry is copied, as it is used for every case below and then with a second client.
  const PVR_MENU_ENTRY hook = client->GetMenuHooks()[0];
  const uint32_t broadcast = 17;
  PVR_CHANNEL_INFO channel{};
  PVR_RECORDING_INFO active{}, deleted{};
  deleted.bIsDeleted = true;
  PVR_TIMER_INFO timer{};
  struct Case
  {
    CPVRClient::MenuHookItem item;
    bool none;
    int category;
  };
  // When several items are given, the broadcast wins over the channel, the channel over the
  // recording and the recording over the timer. A deleted recording has its own category, 5 in
  // place of 4. A null item and one with four null pointers both give -1.
  const Case cases[] = {
      {{}, true, -1},
      {{&broadcast, &channel, nullptr, nullptr}, false, 3},
      {{nullptr, &channel, &active, nullptr}, false, 1},
      {{nullptr, nullptr, &active, &timer}, false, 4},
      {{nullptr, nullptr, &deleted, nullptr}, false, 5},
      {{nullptr, nullptr, nullptr, &timer}, false, 2},
      {{}, false, -1},
  };
  for (const Case& c : cases)
  {
    client->CallMenuHook(hook, c.none ? nullptr : &c.item);
    EXPECT_EQ("CallMenuHook 1 " + std::to_string(c.category) + "\n", TakeCalls());
  }
  auto idle = Made(std::string(AllCaps), false);
  // A client that was not created drops the hook without calling the add-on.
  idle->CallMenuHook(hook, nullptr);
  EXPECT_EQ("", TakeCalls());
}

TEST_F(PVRClientCallsTest, CutMarksAreReadWithinTheArrayHandedOver)
{
  PVR_RECORDING_INFO recording{};
  struct Case
  {
    const char* switches;
    size_t marks;
    bool logged;
  };
  // The add-on reports how many marks it wrote, and the client can't rely on that number: 40 is
  // cut to the 32 entries of the array and -1 becomes none, each with a log line. An error answer
  // also gives no marks, even with two on offer, but without that line.
  const Case cases[] = {
      {"edl=2", 2, false},
      {"edl=40", 32, true},
      {"edl=-1", 0, true},
      {"edl=2\nresult=-3", 0, false},
  };
  for (const Case& c : cases)
  {
    auto client = Made(std::string(AllCaps) + "\n" + c.switches);
    const auto marks = client->GetRecordingEdl(recording);
    EXPECT_EQ(c.marks, marks.size()) << c.switches;
    // The add-on is told the size of the array, 32, whatever it answers.
    EXPECT_EQ("GetRecordingEdl 32\n", TakeCalls()) << c.switches;
    EXPECT_EQ(c.logged, m_log.TakeText().find("cut marks") != std::string::npos) << c.switches;
    if (c.marks == 2)
    {
      EXPECT_EQ(15, marks[1].end);
    }
  }
}

TEST(PVRRecordText, TextsAreCutToTheirFieldWithRoomForTheEnd)
{
  PVR_CHANNEL_INFO channel{};
  // The field has 32 bytes, so 40 letters are cut to 31 and the last byte is kept for the
  // terminating zero.
  PVR::SetRecordText(channel.strInputFormat, std::string(40, 'f'));
  EXPECT_EQ(std::string(31, 'f'), PVR::RecordText(channel.strInputFormat));
  PVR::SetRecordText(channel.strChannelName, "One");
  EXPECT_EQ("One", PVR::RecordText(channel.strChannelName));
  // An add-on could fill a field to its last byte with no terminating zero. Reading must then stop
  // at the field's size and give 32 letters, not run on into the next field.
  std::memset(channel.strInputFormat, 'x', sizeof(channel.strInputFormat));
  EXPECT_EQ(std::string(32, 'x'), PVR::RecordText(channel.strInputFormat));
}

} // namespace
