#pragma once

#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstdint>
#include <functional>

namespace PVR
{
class CPVRClient;
class IPVRListTarget;

// A list call's handle is served only while the call runs: the client opens
// it before the call and closes it after, and closing waits for a transfer
// under way. A back-end thread that calls late is refused before the handle,
// which lived on the caller's stack, is read.
class CPVRCallScope
{
public:
  CPVRCallScope(PVR_CALL_HANDLE& handle, CPVRClient* client, IPVRListTarget* target,
                int32_t identifier = 0);
  ~CPVRCallScope();
  CPVRCallScope(const CPVRCallScope&) = delete;
  CPVRCallScope& operator=(const CPVRCallScope&) = delete;

private:
  const PVR_CALL_HANDLE* m_handle;
};

// What the back-ends' update requests reach: the PVR manager's job queue,
// which registers here while it runs. Unset: the request is dropped, as
// before the manager has started.
enum class PVRUpdateRequest
{
  Channels,
  Timers,
  Recordings,
  ChannelGroups,
  Epg
};
using PVRUpdateHandler =
    std::function<void(PVRUpdateRequest request, int clientId, uint32_t channelUid)>;
void SetPVRUpdateHandler(PVRUpdateHandler handler);

} // namespace PVR

namespace ADDON
{

class CAddonCallbacks;
class CAddonDllBase;

// The live-TV group of one created back-end's callbacks: the transfers of
// list entries into the list its call handle names, menu hooks, recording
// notices, update requests and demux packets. No lock of its own: the
// handles are checked against the open calls, the lists guard themselves.
class CAddonCallbacksPVR
{
public:
  explicit CAddonCallbacksPVR(CAddonDllBase* addon);

  CB_PVRLib* GetCallbacks() { return &m_table; }
  CAddonDllBase* GetAddon() const { return m_addon; }

  // Registers the group's maker with the root tables.
  static void RegisterGroup();

  static void PVRTransferEpgEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                  const PVR_BROADCAST_INFO* entry);
  static void PVRTransferChannelEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                      const PVR_CHANNEL_INFO* entry);
  static void PVRTransferTimerEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                    const PVR_TIMER_INFO* entry);
  static void PVRTransferRecordingEntry(void* addonData, const PVR_CALL_HANDLE* handle,
                                        const PVR_RECORDING_INFO* entry);
  static void PVRAddMenuHook(void* addonData, const PVR_MENU_ENTRY* hook);
  static void PVRRecording(void* addonData, const char* name, const char* fileName, bool on);
  static void PVRTriggerChannelUpdate(void* addonData);
  static void PVRTriggerTimerUpdate(void* addonData);
  static void PVRTriggerRecordingUpdate(void* addonData);
  static void PVRTriggerChannelGroupsUpdate(void* addonData);
  static void PVRTriggerEpgUpdate(void* addonData, uint32_t channelUid);
  static void PVRFreeDemuxPacket(void* addonData, DemuxPacket* packet);
  static DemuxPacket* PVRAllocateDemuxPacket(void* addonData, int32_t size);
  static void PVRTransferChannelGroup(void* addonData, const PVR_CALL_HANDLE* handle,
                                      const PVR_GROUP_INFO* entry);
  static void PVRTransferChannelGroupMember(void* addonData, const PVR_CALL_HANDLE* handle,
                                            const PVR_GROUP_MEMBER_INFO* entry);

  // The largest packet a back-end may ask for, as the player's demuxers
  // never read more at once.
  static constexpr int32_t MaxPacketSize = 16 * 1024 * 1024;

private:
  static PVR::CPVRClient* GetPVRClient(void* addonData);

  CB_PVRLib m_table{};
  CAddonDllBase* m_addon;
};

} // namespace ADDON
