// The clients' stream operations: opening a channel on its own client makes
// that client the playing one; the rest go to the playing client.
#include "core/Log.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"

#include <ctime>

namespace PVR
{

namespace
{

// The playing client when it is ready, else null.
ClientRef Ready(const ClientRef& client)
{
  // The result is a copy of the shared pointer, so a caller that passes the member under the lock
  // still holds the client after the lock is gone. A client that has stopped being ready counts as
  // no client here.
  return client != nullptr && client->IsReady() ? client : nullptr;
}

} // namespace

bool CPVRClients::IsPlayingTV() const
{
  // The lambda holds the lock only while it copies the pointer. The question to the client then
  // runs unlocked, so a slow client does not keep other threads away from the set's members.
  const ClientRef client = [this] {
    CScopedLock lock(m_critSection);
    return m_playingClient;
  }();
  return client != nullptr && client->IsPlayingLiveTV();
}

bool CPVRClients::IsPlayingRadio() const
{
  const ClientRef client = [this] {
    CScopedLock lock(m_critSection);
    return m_playingClient;
  }();
  return client != nullptr && client->IsPlayingLiveRadio();
}

std::shared_ptr<CPVRChannel> CPVRClients::GetPlayingChannel() const
{
  ClientRef client;
  return GetPlayingClient(client) ? client->GetPlayingChannel() : nullptr;
}

bool CPVRClients::OpenStream(const std::shared_ptr<CPVRChannel>& channel)
{
  // Closing comes before the checks, so a null channel, an unknown client id or a refused open
  // returns false with the old stream already closed; nothing falls back to it.
  CloseStream();
  ClientRef client;
  if (channel == nullptr || !GetClient(channel->ClientID(), client) || !client->IsReady())
    return false;
  if (!client->OpenStream(channel))
    return false;
  // Reached only after the client accepted the channel, so a failed open is not recorded as
  // playing.
  SetPlaying(channel->ClientID(), true, false);
  return true;
}

void CPVRClients::CloseStream()
{
  ClientRef client;
  if (GetPlayingClient(client))
    client->CloseStream();
  // Runs even when no playing client was found, so leftover playing state is dropped too.
  ClearPlaying();
}

bool CPVRClients::SwitchChannel(const std::shared_ptr<CPVRChannel>& channel)
{
  if (channel == nullptr)
    return false;
  {
    CScopedLock lock(m_critSection);
    // Test and set happen under one hold of the lock, so of two threads only one gets past. The
    // loser returns false at once and its channel is not queued. A flag is used because the lock
    // itself is recursive and is not held during the switch.
    if (m_bIsSwitchingChannels)
    {
      CLog::Log(LOGDEBUG,
                "PVRClients - %s - can't switch to channel '%s'. waiting for the "
                "previous switch to complete",
                "PVR::CPVRClients::SwitchChannel", channel->ChannelName().c_str());
      return false;
    }
    m_bIsSwitchingChannels = true;
  }
  bool switched = false;
  ClientRef playing;
  // The same client switches inside its stream; another one, or a channel
  // the player opens by its URL, opens anew.
  if (GetPlayingClient(playing) && playing->GetID() == channel->ClientID() &&
      channel->StreamURL().empty() && playing->GetPlayingChannel() != nullptr &&
      playing->GetPlayingChannel()->StreamURL().empty())
    switched = playing->SwitchChannel(channel);
  else
    switched = OpenStream(channel);
  // Needed for the in-stream switch, which does not go through OpenStream; after OpenStream it
  // repeats the same values.
  if (switched)
    SetPlaying(channel->ClientID(), true, false);
  CScopedLock lock(m_critSection);
  // No path returns between setting the flag and this line. An early return added there would
  // leave the flag set and have later switches refused.
  m_bIsSwitchingChannels = false;
  return switched;
}

std::string CPVRClients::GetLiveStreamURL(const std::shared_ptr<CPVRChannel>& channel) const
{
  ClientRef client;
  if (channel == nullptr || !GetClient(channel->ClientID(), client))
    return "";
  // Asks the client that owns the channel, which need not be the playing one.
  return client->GetLiveStreamURL(channel);
}

// Expands to a whole function body. The call text is pasted behind "client->", so a member chain
// works as well as a call. The client is used outside the lock, through the copied pointer. The
// use site supplies the final semicolon.
#define PVR_ON_PLAYING(call, refused)                                                              \
  const ClientRef client = [this] {                                                                \
    CScopedLock lock(m_critSection);                                                               \
    return Ready(m_playingClient);                                                                 \
  }();                                                                                             \
  if (client == nullptr)                                                                           \
    return refused;                                                                                \
  return client->call

void CPVRClients::HurryLiveStream()
{
  // The empty second argument turns the refusal into a plain "return;", which a void function
  // needs.
  PVR_ON_PLAYING(HurryLiveStream(), );
}

int CPVRClients::ReadStream(void* buffer, unsigned int size)
{
  PVR_ON_PLAYING(ReadStream(buffer, size), -22);
}

int64_t CPVRClients::SeekStream(int64_t position, int whence)
{
  PVR_ON_PLAYING(SeekStream(position, whence), -22);
}

int64_t CPVRClients::GetStreamPosition()
{
  PVR_ON_PLAYING(GetStreamPosition(), -22);
}

int64_t CPVRClients::GetStreamLength()
{
  PVR_ON_PLAYING(GetStreamLength(), -22);
}

bool CPVRClients::HandlesInputStream() const
{
  PVR_ON_PLAYING(GetAddonCapabilities().bHandlesInputStream, false);
}

bool CPVRClients::HandlesDemuxing() const
{
  PVR_ON_PLAYING(GetAddonCapabilities().bHandlesDemuxing, false);
}

bool CPVRClients::CanPauseStream()
{
  PVR_ON_PLAYING(CanPauseStream(), false);
}

void CPVRClients::PauseStream(bool paused)
{
  PVR_ON_PLAYING(PauseStream(paused), );
}

bool CPVRClients::CanSeekStream()
{
  PVR_ON_PLAYING(CanSeekStream(), false);
}

bool CPVRClients::SeekTime(int time, bool backwards, double* startpts)
{
  PVR_ON_PLAYING(SeekTime(time, backwards, startpts), false);
}

void CPVRClients::SetSpeed(int speed)
{
  PVR_ON_PLAYING(SetSpeed(speed), );
}

bool CPVRClients::IsTimeshifting()
{
  PVR_ON_PLAYING(IsTimeshifting(), false);
}

time_t CPVRClients::GetPlayingTime()
{
  // The fallback is evaluated only when no client is ready: the wall clock then stands in for the
  // playing time.
  PVR_ON_PLAYING(GetPlayingTime(), std::time(nullptr));
}

time_t CPVRClients::GetBufferTimeStart()
{
  PVR_ON_PLAYING(GetBufferTimeStart(), 0);
}

time_t CPVRClients::GetBufferTimeEnd()
{
  PVR_ON_PLAYING(GetBufferTimeEnd(), 0);
}

#undef PVR_ON_PLAYING

} // namespace PVR
