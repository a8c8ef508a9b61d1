// The live-TV callback group as a created back-end holds it: the checks of
// each transfer, groups and their names, the update requests, recording
// notices and demux packets.
#include "addons/binary/AddonCallbacks.h"
#include "eventlog/EventLog.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/test/PVRListCollector.h"
#include "testsupport/ProgramSettings.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CAddonCallbacksPVR;
using pvrtest::CListCollector;

// Counts overlapping matches too, because the search resumes one character past the last start:
// "aa" in "aaa" gives 2.
size_t Occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class PVRCallbacksTest : public pvrtest::PVRClientTest
{
protected:
  // Leaves each test with a created client, its callback root and an emptied log. The base set-up
  // has to run first, since the client is made with its helpers.
  void SetUp() override
  {
    PVRClientTest::SetUp();
    m_client = Client(NextId(), "caps=0,1,5\n");
    // The 5 is the client id, which comes back in the timer list and in the guide update request
    // below.
    ASSERT_EQ(ADDON_STATUS_OK, m_client->Create(5));
    m_root = m_client->Callbacks();
    ASSERT_NE(nullptr, m_root);
    // Drops whatever creation logged, so that the message counts in the tests cover only their own
    // calls.
    m_log.TakeText();
  }

  // Held for the whole test, since m_root is a plain pointer obtained from this client and the
  // fixture never deletes it.
  std::shared_ptr<PVR::CPVRClient> m_client;
  ADDON::CAddonCallbacks* m_root = nullptr;
};

TEST_F(PVRCallbacksTest, TransfersCheckTheirHandleGroupAndList)
{
  PVR_CHANNEL_INFO channel{};
  PVR_TIMER_INFO timer{};
  PVR_RECORDING_INFO recording{};
  PVR_BROADCAST_INFO broadcast{};
  // The empty braces zero every field. The first group transfer below depends on this, as it needs
  // an empty name.
  PVR_GROUP_INFO group{};
  PVR_GROUP_MEMBER_INFO member{};
  const char* invalid = "invalid handler data";

  // No handle: one line each, nothing else.
  CAddonCallbacksPVR::PVRTransferChannelEntry(m_root, nullptr, &channel);
  CAddonCallbacksPVR::PVRTransferEpgEntry(m_root, nullptr, &broadcast);
  std::string log = m_log.TakeText();
  EXPECT_EQ(2u, Occurrences(log, invalid)) << log;
  EXPECT_EQ(0u, Occurrences(log, "null pointer")) << log;

  // A list of another kind refuses the entry; the open call's own kind
  // takes it, tagged with the client.
  struct COnlyTimers : public PVR::IPVRListTarget
  {
    // Only timers are overridden, so channels and recordings fall through to the base class, which
    // is expected to refuse them.
    bool TakeTimer(int clientId, const PVR_TIMER_INFO&) override
    {
      clients.push_back(clientId);
      return true;
    }
    std::vector<int> clients;
  } timers;
  {
    PVR_CALL_HANDLE handle;
    // Ties the handle to this client and this list. The surrounding braces end the open call
    // before its results are checked.
    PVR::CPVRCallScope open(handle, m_client.get(), &timers);
    CAddonCallbacksPVR::PVRTransferChannelEntry(m_root, &handle, &channel);
    CAddonCallbacksPVR::PVRTransferRecordingEntry(m_root, &handle, &recording);
    CAddonCallbacksPVR::PVRTransferTimerEntry(m_root, &handle, &timer);
    CAddonCallbacksPVR::PVRTransferTimerEntry(m_root, &handle, nullptr);
  }
  // With braces this is a vector holding the single value 5; parentheses would make five zeros.
  EXPECT_EQ(std::vector<int>{5}, timers.clients);
  // The three refusals are the channel, the recording and the null timer entry. The valid timer
  // adds no line.
  EXPECT_EQ(3u, Occurrences(m_log.TakeText(), invalid));

  // Groups need a name; a name filling its field is cut inside it.
  CListCollector groups;
  {
    PVR_CALL_HANDLE handle;
    PVR::CPVRCallScope open(handle, m_client.get(), &groups);
    CAddonCallbacksPVR::PVRTransferChannelGroup(m_root, &handle, &group);
    // Fills the array to its last byte and leaves no terminator, so the text may only be read up
    // to the field's size.
    std::memset(group.strGroupName, 'g', sizeof(group.strGroupName));
    CAddonCallbacksPVR::PVRTransferChannelGroup(m_root, &handle, &group);
    // The member entry is still all zero and is accepted nevertheless: the name check applies to
    // groups alone.
    CAddonCallbacksPVR::PVRTransferChannelGroupMember(m_root, &handle, &member);
  }
  log = m_log.TakeText();
  EXPECT_NE(std::string::npos,
            log.find("PVR - ADDON::CAddonCallbacksPVR::PVRTransferChannelGroup - empty group name"))
      << log;
  ASSERT_EQ(1u, groups.groups.size());
  // One byte of the field is given up for the terminator, which leaves 1023 characters.
  EXPECT_EQ(std::string(1023, 'g'), PVR::RecordText(groups.groups[0].strGroupName));
  EXPECT_EQ(1u, groups.members.size());

  // After the group is released the root has no client behind it.
  m_root->GetCallbacks()->PVRLib_UnRegisterMe(m_root);
  {
    PVR_CALL_HANDLE handle;
    // The handle, client and list are as good as before, so a refusal here can only come from the
    // released root.
    PVR::CPVRCallScope open(handle, m_client.get(), &groups);
    CAddonCallbacksPVR::PVRTransferChannelEntry(m_root, &handle, &channel);
  }
  log = m_log.TakeText();
  const size_t nullLine = log.find("PVR - ADDON::CAddonCallbacksPVR::GetPVRClient - called with a "
                                   "null pointer");
  ASSERT_NE(std::string::npos, nullLine) << log;
  // Searching from nullLine also checks the order: the failed client lookup is logged first, then
  // the refused transfer.
  EXPECT_NE(std::string::npos, log.find(invalid, nullLine)) << log;
  EXPECT_EQ(0u, groups.channels.size());
}

TEST_F(PVRCallbacksTest, UpdateRequestsReachTheirHandlerOnly)
{
  std::vector<std::tuple<PVR::PVRUpdateRequest, int, uint32_t>> requests;
  // Sent before a handler is installed: the request is dropped and the call simply returns.
  CAddonCallbacksPVR::PVRTriggerChannelUpdate(m_root);
  EXPECT_TRUE(requests.empty()) << "no handler";
  PVR::SetPVRUpdateHandler([&](PVR::PVRUpdateRequest request, int client, uint32_t uid) {
    requests.emplace_back(request, client, uid);
  });
  CAddonCallbacksPVR::PVRTriggerChannelUpdate(m_root);
  CAddonCallbacksPVR::PVRTriggerTimerUpdate(m_root);
  CAddonCallbacksPVR::PVRTriggerRecordingUpdate(m_root);
  CAddonCallbacksPVR::PVRTriggerChannelGroupsUpdate(m_root);
  CAddonCallbacksPVR::PVRTriggerEpgUpdate(m_root, 77);
  // The handler refers to the local vector, so it must be removed before the test returns; a later
  // request would otherwise write to a destroyed object.
  PVR::SetPVRUpdateHandler(nullptr);
  using R = PVR::PVRUpdateRequest;
  // List updates carry no particular client, hence -1 and 0. Only the guide request names its
  // client, 5, and passes on the 77 it was given.
  const std::vector<std::tuple<R, int, uint32_t>> expected = {{R::Channels, -1, 0},
                                                              {R::Timers, -1, 0},
                                                              {R::Recordings, -1, 0},
                                                              {R::ChannelGroups, -1, 0},
                                                              {R::Epg, 5, 77}};
  EXPECT_EQ(expected, requests);
}

TEST_F(PVRCallbacksTest, RecordingNoticesAndPackets)
{
  testsupport::CTempFolder data{"pemtar-pvr-events"};
  // A fatal assertion inside a helper only leaves that helper; this wrapper makes it end the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(testsupport::LoadProgramSettings(data, "profile"));
  CSettings::Get().SetBool(CSettings::SETTING_EVENTLOG_ENABLEDNOTIFICATIONS, true);
  // A missing name is allowed: the log shows it as empty and the event's details fall back to the
  // file name.
  CAddonCallbacksPVR::PVRRecording(m_root, nullptr, "/rec/news.ts", true);
  CAddonCallbacksPVR::PVRRecording(m_root, "News", "/rec/news.ts", false);
  // A missing file name is refused, so three calls leave two events and one error line.
  CAddonCallbacksPVR::PVRRecording(m_root, "News", nullptr, false);
  const std::string log = m_log.TakeText();
  // Each notice is an event of the client, the second line its details.
  const auto events = CEventLog::GetInstance().Get();
  ASSERT_EQ(2u, events.size());
  for (const EventPtr& event : events)
  {
    EXPECT_EQ(m_client->Name(), event->GetLabel());
    EXPECT_EQ(EventLevel::Information, event->GetLevel());
  }
  EXPECT_EQ("/rec/news.ts", events[0]->GetDetails());
  // When both texts are given, the name wins over the file name.
  EXPECT_EQ("News", events[1]->GetDetails());
  CSettings::Get().Uninitialize();
  EXPECT_NE(std::string::npos, log.find("recording started on client '" + m_client->Name() +
                                        "'. name='' filename='/rec/news.ts'"))
      << log;
  EXPECT_NE(std::string::npos, log.find("recording finished on client")) << log;
  EXPECT_EQ(1u, Occurrences(log, "PVRRecording - invalid handler data")) << log;

  // Covers a negative size, the first one above the limit, and the largest 32-bit value, to which
  // nothing can be added without overflow.
  for (int32_t size : {-1, CAddonCallbacksPVR::MaxPacketSize + 1, 0x7FFFFFFF})
    EXPECT_EQ(nullptr, CAddonCallbacksPVR::PVRAllocateDemuxPacket(m_root, size)) << size;
  DemuxPacket* packet = CAddonCallbacksPVR::PVRAllocateDemuxPacket(m_root, 188);
  ASSERT_NE(nullptr, packet);
  ASSERT_NE(nullptr, packet->pData);
  // Writes every requested byte, so that a memory checker would notice a buffer shorter than 188.
  std::memset(packet->pData, 0x47, 188);
  CAddonCallbacksPVR::PVRFreeDemuxPacket(m_root, packet);
}

} // namespace
