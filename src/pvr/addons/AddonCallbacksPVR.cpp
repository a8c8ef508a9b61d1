/*
 * Receives the calls a PVR back-end makes into the program and hands their data to the PVR model.
 * For a list request, CPVRCallScope registers the call's handle in g_calls; the transfer functions
 * find it through WithOpenCall, adjust a copy of the entry where needed and give it to the call's
 * target. The scope's destructor waits for running transfers, so a target is not used after its
 * call has ended. Trigger functions pass update requests to the handler set by
 * SetPVRUpdateHandler. The map g_groups links an add-on's callback root to its callback table and
 * client.
 */
#include "pvr/addons/AddonCallbacksPVR.h"

#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonCallbacksPVRRegistry.h"
#include "core/Log.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "eventlog/EventLog.h"
#include "gui/LocalizeStrings.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace PVR
{

namespace
{

// What is known about a list call while it runs. WithOpenCall works on a copy of it, so the count
// of transfers has to be changed in the map and not in the copy.
struct OpenCall
{
  CPVRClient* client = nullptr;
  IPVRListTarget* target = nullptr;
  int32_t identifier = 0;
  int transfers = 0;
};

// Guards g_calls and the transfer counts in it. The condition variable below is used with the same
// mutex to tell a closing scope that a transfer has finished.
std::mutex g_callsLock;
std::condition_variable g_callsDone;
// The key is the address of the handle, so calls running side by side stay apart as long as each
// has its own handle object.
std::map<const PVR_CALL_HANDLE*, OpenCall> g_calls;

std::mutex g_updateLock;
PVRUpdateHandler g_update;

// Runs deliver with the open call behind handle; false when the handle
// names no running call. The call stays open until deliver returns.
template<class Deliver>
bool WithOpenCall(const PVR_CALL_HANDLE* handle, Deliver&& deliver)
{
  OpenCall call;
  {
    std::lock_guard<std::mutex> lock(g_callsLock);
    const auto found = g_calls.find(handle);
    if (found == g_calls.end())
      return false;
    // Counted under the same lock as the lookup, so the scope can't remove the entry between
    // finding it and using it.
    ++found->second.transfers;
    call = found->second;
  }
  // The lock is free while deliver runs, so a slow target does not hold up other calls. Deliver
  // must not end the scope of its own call: the destructor would wait for a transfer that can't
  // finish.
  bool taken = false;
  try
  {
    taken = deliver(call);
  }
  catch (...)
  {
    std::lock_guard<std::mutex> lock(g_callsLock);
    // The count has to go down on an exception too, or the scope's destructor would wait for ever.
    --g_calls[handle].transfers;
    g_callsDone.notify_all();
    throw;
  }
  std::lock_guard<std::mutex> lock(g_callsLock);
  // The entry is sure to be there still, because the scope does not erase it while the count is
  // above 0.
  --g_calls[handle].transfers;
  // Scopes of different calls share this condition variable, so all are woken and each checks its
  // own count.
  g_callsDone.notify_all();
  return taken;
}

void Update(PVRUpdateRequest request, int clientId, uint32_t channelUid)
{
  PVRUpdateHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_updateLock);
    // The handler is copied and then called without the lock, so it can take its time or even set
    // another handler without blocking on this mutex.
    handler = g_update;
  }
  if (handler)
    handler(request, clientId, channelUid);
}

} // namespace

// Opens the call: from the end of this constructor until the destructor, transfers that name this
// handle are accepted. The handle and the target must outlive the scope, which keeps plain
// pointers to them.
CPVRCallScope::CPVRCallScope(PVR_CALL_HANDLE& handle, CPVRClient* client, IPVRListTarget* target,
                             int32_t identifier)
    : m_handle(&handle)
{
  handle.callerAddress = client;
  handle.dataAddress = target;
  handle.dataIdentifier = identifier;
  std::lock_guard<std::mutex> lock(g_callsLock);
  g_calls[m_handle] = OpenCall{client, target, identifier, 0};
}

CPVRCallScope::~CPVRCallScope()
{
  std::unique_lock<std::mutex> lock(g_callsLock);
  // Waits until no transfer is running and erases the entry under the same lock, so no new one can
  // slip in between. With two transfers running the count goes 2, 1, 0 and only the last one lets
  // the wait end. Later transfers with this handle are refused.
  g_callsDone.wait(lock, [this] { return g_calls[m_handle].transfers == 0; });
  g_calls.erase(m_handle);
}

// An empty handler switches the requests off, as Update tests it before the call. A request
// already under way may still finish with the earlier handler.
void SetPVRUpdateHandler(PVRUpdateHandler handler)
{
  std::lock_guard<std::mutex> lock(g_updateLock);
  g_update = std::move(handler);
}

} // namespace PVR

namespace ADDON
{

namespace
{

// Guards g_groups, which owns the callback groups. An entry lives until ReleaseGroup, or until
// MakeGroup replaces it for the same root.
std::mutex g_groupsLock;
std::map<CAddonCallbacks*, std::unique_ptr<CAddonCallbacksPVR>> g_groups;

void Invalid(const char* function)
{
  CLog::Log(LOGERROR, "PVR - %s - invalid handler data", function);
}

void* MakeGroup(CAddonCallbacks* root)
{
  std::lock_guard<std::mutex> lock(g_groupsLock);
  auto& group = g_groups[root];
  group = std::make_unique<CAddonCallbacksPVR>(root->GetAddon());
  return group->GetCallbacks();
}

void ReleaseGroup(CAddonCallbacks* root)
{
  std::lock_guard<std::mutex> lock(g_groupsLock);
  g_groups.erase(root);
}

} // namespace

// The table holds plain functions without an object. Those that need the client get it from the
// addonData argument through GetPVRClient.
CAddonCallbacksPVR::CAddonCallbacksPVR(CAddonDllBase* addon) : m_addon(addon)
{
  m_table.TransferEpgEntry = PVRTransferEpgEntry;
  m_table.TransferChannelEntry = PVRTransferChannelEntry;
  m_table.TransferTimerEntry = PVRTransferTimerEntry;
  m_table.TransferRecordingEntry = PVRTransferRecordingEntry;
  m_table.AddMenuHook = PVRAddMenuHook;
  m_table.Recording = PVRRecording;
  m_table.TriggerChannelUpdate = PVRTriggerChannelUpdate;
  m_table.TriggerTimerUpdate = PVRTriggerTimerUpdate;
  m_table.TriggerRecordingUpdate = PVRTriggerRecordingUpdate;
  m_table.TriggerChannelGroupsUpdate = PVRTriggerChannelGroupsUpdate;
  m_table.TriggerEpgUpdate = PVRTriggerEpgUpdate;
  m_table.FreeDemuxPacket = PVRFreeDemuxPacket;
  m_table.AllocateDemuxPacket = PVRAllocateDemuxPacket;
  m_table.TransferChannelGroup = PVRTransferChannelGroup;
  m_table.TransferChannelGroupMember = PVRTransferChannelGroupMember;
}

void CAddonCallbacksPVR::RegisterGroup()
{
  // The two functions are registered as a pair, so a group made for a root can be released by the
  // same root.
  CAddonCallbacksPVRRegistry::Set(MakeGroup, ReleaseGroup);
}

PVR::CPVRClient* CAddonCallbacksPVR::GetPVRClient(void* addonData)
{
  CAddonDllBase* addon = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_groupsLock);
    // The pointer is only compared with the known roots and not dereferenced, so an unknown value
    // is simply not found.
    const auto found = addonData != nullptr
                           ? g_groups.find(static_cast<CAddonCallbacks*>(addonData))
                           : g_groups.end();
    if (found != g_groups.end())
      addon = found->second->GetAddon();
  }
  if (addon == nullptr)
  {
    CLog::Log(LOGERROR, "PVR - %s - called with a null pointer",
              "ADDON::CAddonCallbacksPVR::GetPVRClient");
    return nullptr;
  }
  // The cast gives null for an add-on that is not a PVR client. That case is not logged here, so
  // callers have to test the result and report it themselves.
  return dynamic_cast<PVR::CPVRClient*>(addon);
}

void CAddonCallbacksPVR::PVRTransferEpgEntry(void*, const PVR_CALL_HANDLE* handle,
                                             const PVR_BROADCAST_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferEpgEntry";
  // The null tests come first, so the lambda can use entry freely. One message covers a null
  // argument, a handle without a running call and an entry the target did not take.
  if (handle == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        if (call.target == nullptr)
          return false;
        // The back-end's entry is const, so the times are converted in a copy.
        PVR_BROADCAST_INFO copy = *entry;
        copy.startTime = PVR::FromAddonTime(copy.startTime);
        copy.endTime = PVR::FromAddonTime(copy.endTime);
        // A 0 is passed on unchanged, so the target can still tell it from a converted time.
        if (copy.firstAired != 0)
          copy.firstAired = PVR::FromAddonTime(copy.firstAired);
        return call.target->TakeEpgEntry(copy, call.identifier == 1);
      }))
    Invalid(function);
}

void CAddonCallbacksPVR::PVRTransferChannelEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                                 const PVR_CHANNEL_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferChannelEntry";
  // The client is looked up only when there is a handle, which avoids a second log line for the
  // same bad call. Its id tells the target which back-end the channel came from.
  PVR::CPVRClient* client = handle != nullptr ? GetPVRClient(addonData) : nullptr;
  if (client == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        return call.target != nullptr && call.target->TakeChannel(client->GetID(), *entry);
      }))
    Invalid(function);
}

void CAddonCallbacksPVR::PVRTransferTimerEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                               const PVR_TIMER_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferTimerEntry";
  PVR::CPVRClient* client = handle != nullptr ? GetPVRClient(addonData) : nullptr;
  if (client == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        if (call.target == nullptr)
          return false;
        PVR_TIMER_INFO copy = *entry;
        copy.startTime = PVR::FromAddonTime(copy.startTime);
        copy.endTime = PVR::FromAddonTime(copy.endTime);
        if (copy.firstDay != 0)
          copy.firstDay = PVR::FromAddonTime(copy.firstDay);
        return call.target->TakeTimer(client->GetID(), copy);
      }))
    Invalid(function);
}

void CAddonCallbacksPVR::PVRTransferRecordingEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                                   const PVR_RECORDING_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferRecordingEntry";
  PVR::CPVRClient* client = handle != nullptr ? GetPVRClient(addonData) : nullptr;
  if (client == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        if (call.target == nullptr)
          return false;
        // The copy is placed on the heap, which keeps a whole recording entry off the stack of the
        // calling thread. It is freed when the lambda returns, so it is valid only during
        // TakeRecording.
        auto copy = std::make_unique<PVR_RECORDING_INFO>(*entry);
        copy->recordingTime = PVR::FromAddonTime(copy->recordingTime);
        return call.target->TakeRecording(client->GetID(), *copy);
      }))
    Invalid(function);
}

void CAddonCallbacksPVR::PVRTransferChannelGroup(void*, const PVR_CALL_HANDLE* handle,
                                                 const PVR_GROUP_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferChannelGroup";
  // Set inside the lambda and read after it. An empty name returns true there, so it gets its own
  // message below instead of the one for invalid handler data.
  bool empty = false;
  if (handle == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        if (call.target == nullptr)
          return false;
        PVR_GROUP_INFO copy = *entry;
        // The last byte is forced to zero, because a name that fills the whole array would
        // otherwise have no end. Such a name loses its last character.
        copy.strGroupName[sizeof(copy.strGroupName) - 1] = '\0';
        if (copy.strGroupName[0] == '\0')
        {
          empty = true;
          return true;
        }
        return call.target->TakeGroup(copy);
      }))
    Invalid(function);
  else if (empty)
    CLog::Log(LOGERROR, "PVR - %s - empty group name", function);
}

void CAddonCallbacksPVR::PVRTransferChannelGroupMember(void* addonData,
                                                       const PVR_CALL_HANDLE* handle,
                                                       const PVR_GROUP_MEMBER_INFO* entry)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRTransferChannelGroupMember";
  PVR::CPVRClient* client = handle != nullptr ? GetPVRClient(addonData) : nullptr;
  if (client == nullptr || entry == nullptr ||
      !PVR::WithOpenCall(handle, [&](const PVR::OpenCall& call) {
        if (call.target == nullptr)
          return false;
        PVR_GROUP_MEMBER_INFO copy = *entry;
        copy.strGroupName[sizeof(copy.strGroupName) - 1] = '\0';
        return call.target->TakeGroupMember(client->GetID(), copy);
      }))
    Invalid(function);
}

void CAddonCallbacksPVR::PVRAddMenuHook(void* addonData, const PVR_MENU_ENTRY* hook)
{
  PVR::CPVRClient* client = GetPVRClient(addonData);
  if (client == nullptr || hook == nullptr)
  {
    Invalid("ADDON::CAddonCallbacksPVR::PVRAddMenuHook");
    return;
  }
  client->AddMenuHook(*hook);
}

void CAddonCallbacksPVR::PVRRecording(void* addonData, const char* name, const char* fileName,
                                      bool on)
{
  const char* function = "ADDON::CAddonCallbacksPVR::PVRRecording";
  PVR::CPVRClient* client = GetPVRClient(addonData);
  // The file name is required, but the name may be null or empty. With name "" and file name
  // "a.ts" the notification shows "a.ts".
  if (client == nullptr || fileName == nullptr)
  {
    Invalid(function);
    return;
  }
  std::string heading = CLocalizeStrings::GetApplicationStrings().Get(on ? 19197 : 19198);
  // Only the first "%s" is replaced, and 2 is its length. "Started on %s" with a client named
  // "Home" becomes "Started on Home"; a text without the mark stays as it is. As this is a plain
  // replacement, percent signs in the client name do no harm.
  const size_t at = heading.find("%s");
  if (at != std::string::npos)
    heading.replace(at, 2, client->Name());
  const std::string text = name != nullptr && *name != '\0' ? name : fileName;
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, heading, text, 5000, false, 1000);
  CEventLog::GetInstance().Add(std::make_shared<CNotificationEvent>(
      client->Name(), heading, client->Icon(), EventLevel::Information, text));
  CLog::Log(LOGDEBUG, "PVR - %s - recording %s on client '%s'. name='%s' filename='%s'", function,
            on ? "started" : "finished", client->Name().c_str(), name != nullptr ? name : "",
            fileName);
}

void CAddonCallbacksPVR::PVRTriggerChannelUpdate(void*)
{
  // The list updates concern all back-ends, so -1 and 0 fill the places of the client id and the
  // channel uid.
  PVR::Update(PVR::PVRUpdateRequest::Channels, -1, 0);
}

void CAddonCallbacksPVR::PVRTriggerTimerUpdate(void*)
{
  PVR::Update(PVR::PVRUpdateRequest::Timers, -1, 0);
}

void CAddonCallbacksPVR::PVRTriggerRecordingUpdate(void*)
{
  PVR::Update(PVR::PVRUpdateRequest::Recordings, -1, 0);
}

void CAddonCallbacksPVR::PVRTriggerChannelGroupsUpdate(void*)
{
  PVR::Update(PVR::PVRUpdateRequest::ChannelGroups, -1, 0);
}

void CAddonCallbacksPVR::PVRTriggerEpgUpdate(void* addonData, uint32_t channelUid)
{
  // Unlike the other triggers this one needs the client, because the channel uid has to be passed
  // on together with the id of the back-end it came from.
  PVR::CPVRClient* client = GetPVRClient(addonData);
  if (client == nullptr)
  {
    Invalid("ADDON::CAddonCallbacksPVR::PVRTriggerEpgUpdate");
    return;
  }
  PVR::Update(PVR::PVRUpdateRequest::Epg, client->GetID(), channelUid);
}

void CAddonCallbacksPVR::PVRFreeDemuxPacket(void*, DemuxPacket* packet)
{
  // Packets from PVRAllocateDemuxPacket have to come back through this function or the same
  // utility class, so that one side both allocates and frees them.
  CDVDDemuxUtils::FreeDemuxPacket(packet);
}

DemuxPacket* CAddonCallbacksPVR::PVRAllocateDemuxPacket(void*, int32_t size)
{
  // The size comes from the back-end and is signed, so both ends are checked: -1 is refused, while
  // 0 and MaxPacketSize itself are passed on. The back-end has to expect null after a refusal.
  if (size < 0 || size > MaxPacketSize)
  {
    CLog::Log(LOGERROR, "PVR - %s - refused a packet of %d bytes",
              "ADDON::CAddonCallbacksPVR::PVRAllocateDemuxPacket", size);
    return nullptr;
  }
  return CDVDDemuxUtils::AllocateDemuxPacket(size);
}

} // namespace ADDON
