#pragma once

#include "core/Log.h"
#include "player/core/DVDMessageQueue.h"
#include "player/streams/demuxers/DemuxPacket.h"

#include <atomic>

// The thread loop of a player that only takes data packets (teletext, radio
// data): a purge or a decoder reset clears its state, a paused player reads
// the queue's urgent messages first, and each packet's bytes go to decode.
template<class Reset, class Decode>
void RunDataStreamLoop(CDVDMessageQueue& queue, const std::atomic<bool>& stop, int& speed,
                       Reset&& reset, Decode&& decode)
{
  while (!stop)
  {
    CDVDMsg* message = nullptr;
    int priority = speed == 0 ? 1 : 0;
    const int ret = queue.Get(&message, 2000, priority);
    if (ret == MSGQ_EXPIRED)
      continue;
    if (ret == MSGQ_ABORT)
      break;
    if (MSGQ_IS_ERROR(ret))
    {
      CLog::Log(LOGERROR, "data stream - message queue failed (%i)", ret);
      break;
    }
    if (message->IsType(CDVDMsg::GENERAL_PURGE) || message->IsType(CDVDMsg::GENERAL_RESET_DECODER))
    {
      reset();
    }
    else if (message->IsType(CDVDMsg::PLAYER_SETSPEED))
    {
      speed = *static_cast<CDVDMsgInt*>(message);
    }
    else if (message->IsType(CDVDMsg::DEMUXER_DATA))
    {
      const DemuxPacket* packet = static_cast<CDVDMsgDemuxerPacket*>(message)->GetPacket();
      if (packet && packet->pData)
        decode(packet->pData, packet->iSize);
    }
    message->Release();
  }
}
