// The playback side of one back-end: its open stream, reads, seeks,
// channel switches inside the stream, pause and timeshift questions, and the
// packets of an add-on that demuxes itself.
#include "core/Exception.h"
#include "core/Log.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelsServices.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace PVR
{

namespace
{

// A text longer than the field is cut to size - 1 characters and still ends in a terminator: a
// field of 8 bytes keeps the first 7. The text goes in as an argument to "%s", so a percent sign
// in a channel name or URL is copied and not read as a format.
void CopyText(char* field, size_t size, const std::string& text)
{
  std::snprintf(field, size, "%s", text.c_str());
}

// The record a back-end knows its channel by.
void WriteChannelInfo(const CPVRChannel& channel, PVR_CHANNEL_INFO& info)
{
  // The whole record is cleared first, so a field that is not set below reaches the add-on as zero
  // and not as leftover stack content.
  std::memset(&info, 0, sizeof(info));
  info.iUniqueId = static_cast<uint32_t>(channel.UniqueID());
  info.bIsRadio = channel.IsRadio();
  info.iChannelNumber = static_cast<uint32_t>(channel.AddonNumber());
  info.iSubChannelNumber = static_cast<uint32_t>(channel.AddonSubNumber());
  CopyText(info.strChannelName, sizeof(info.strChannelName), channel.AddonChannelName());
  CopyText(info.strInputFormat, sizeof(info.strInputFormat), channel.InputFormat());
  CopyText(info.strStreamURL, sizeof(info.strStreamURL), channel.StreamURL());
  info.iEncryptionSystem = static_cast<uint32_t>(channel.EncryptionSystem());
  CopyText(info.strIconPath, sizeof(info.strIconPath), channel.IconPath());
  info.bIsHidden = channel.IsHidden();
}

} // namespace

// The channel's own kind picks the capability that counts: a ready back-end with TV but without
// radio accepts a TV channel and refuses a radio channel.
bool CPVRClient::CanPlay(const CPVRChannel& channel) const
{
  return m_bReadyToUse &&
         (channel.IsRadio() ? m_addonCapabilities.bSupportsRadio : m_addonCapabilities.bSupportsTV);
}

// Looks the channel up by the pair of this client's id and the channel's unique id, in the group
// of its own kind, radio or TV. The channel is dereferenced without a test, so callers must have
// ruled out null.
std::shared_ptr<CPVRChannel>
CPVRClient::ContainerChannel(const std::shared_ptr<CPVRChannel>& channel) const
{
  const auto all = GetServices<PVRChannelsServices>()->allChannelsGroup(channel->IsRadio());
  if (all != nullptr)
    if (auto found = all->ChannelOf({m_iClientId, channel->UniqueID()}))
      return found;
  return channel;
}

void CPVRClient::SetPlayingChannel(const std::shared_ptr<CPVRChannel>& channel)
{
  // The lookup runs before the lock is taken, so no channel group code is entered while
  // m_streamLock is held.
  const std::shared_ptr<CPVRChannel> playing = ContainerChannel(channel);
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  // Channel and flags change under one lock, so a reader does not see the new channel with the old
  // flags. Clearing the recording flag keeps the two kinds of stream exclusive.
  m_playingChannel = playing;
  // Set for radio channels as well: the flag means that a live channel is open. IsPlayingLiveTV
  // and IsPlayingLiveRadio tell the two apart by asking the channel.
  m_bIsPlayingTV = true;
  m_bIsPlayingRecording = false;
}

// The stream before is closed ahead of any check, so a refused or failed open leaves nothing
// playing rather than the old stream. From there a channel either has a URL, and the add-on is
// asked only for a waiting time, or is opened by the add-on itself.
bool CPVRClient::OpenStream(const std::shared_ptr<CPVRChannel>& channel)
{
  CloseStream();
  PVRClient* table = Table();
  if (channel == nullptr || table == nullptr || !CanPlay(*channel))
  {
    CLog::Log(LOGDEBUG, "add-on '%s' can not play channel '%s'", GetFriendlyName().c_str(),
              channel != nullptr ? channel->ChannelName().c_str() : "");
    return false;
  }

  // Such a channel is marked playing like any other, so the add-on still gets CloseLiveStream for
  // it later, although its OpenLiveStream was not called.
  if (!channel->StreamURL().empty())
  {
    CLog::Log(LOGDEBUG, "opening live stream on url '%s'", channel->StreamURL().c_str());
    uint32_t delay = 0;
    try
    {
      // The delay is optional. A missing entry leaves it at 0, and so does a throw that
      // HandleCallException only logs; the channel is then opened without waiting.
      if (table->GetChannelSwitchDelay != nullptr)
        delay = table->GetChannelSwitchDelay();
    }
    catch (...)
    {
      HandleCallException("PVR::CPVRClient::OpenStream");
    }
    // The delay is in milliseconds and blocks the calling thread: an answer of 500 holds the open
    // back for half a second before the channel counts as playing.
    if (delay != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  else
  {
    CLog::Log(LOGDEBUG, "opening live stream for channel '%s'", channel->ChannelName().c_str());
    PVR_CHANNEL_INFO info;
    WriteChannelInfo(*channel, info);
    bool opened = false;
    try
    {
      // A missing entry counts as a failed open, because the null test ends the expression before
      // the call.
      opened = table->OpenLiveStream != nullptr && table->OpenLiveStream(&info);
    }
    catch (...)
    {
      HandleCallException("PVR::CPVRClient::OpenStream");
    }
    if (!opened)
      return false;
  }
  // Both ways of opening end here, after the delay or the add-on's success, so other threads do
  // not see the channel as playing before that.
  SetPlayingChannel(channel);
  return true;
}

// Follows the same order as for a channel: close, check, call without the lock, then set the
// flags. m_playingChannel may still hold an earlier channel afterwards; the getters test
// m_bIsPlayingTV first, so it does not show.
bool CPVRClient::OpenStream(const PVR_RECORDING_INFO& recording)
{
  CloseStream();
  PVRClient* table = Table();
  if (!m_bReadyToUse || table == nullptr || !m_addonCapabilities.bSupportsRecordings)
    return false;
  bool opened = false;
  try
  {
    opened = table->OpenRecordedStream != nullptr && table->OpenRecordedStream(&recording);
  }
  catch (...)
  {
    HandleCallException("PVR::CPVRClient::OpenStream");
  }
  if (!opened)
    return false;
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  m_bIsPlayingRecording = true;
  m_bIsPlayingTV = false;
  return true;
}

// The two flags exclude each other, so one branch is enough. The add-on is called without
// m_streamLock, which lets other threads ask for the state meanwhile; until the call returns they
// still see the stream as playing. With nothing open no call is made, so closing twice is
// harmless.
void CPVRClient::CloseStream()
{
  PVRClient* table = Table();
  if (IsPlayingLiveStream())
  {
    try
    {
      if (table != nullptr && table->CloseLiveStream != nullptr)
        table->CloseLiveStream();
    }
    catch (...)
    {
      // The flag is cleared before the exception is handled, because HandleCallException passes
      // some exceptions on. The lines after the catch block would then not run, and the closed
      // stream would still count as playing.
      std::lock_guard<std::recursive_mutex> lock(m_streamLock);
      m_bIsPlayingTV = false;
      HandleCallException("CloseLiveStream()");
    }
    std::lock_guard<std::recursive_mutex> lock(m_streamLock);
    m_bIsPlayingTV = false;
  }
  else if (IsPlayingRecording())
  {
    try
    {
      if (table != nullptr && table->CloseRecordedStream != nullptr)
        table->CloseRecordedStream();
    }
    catch (...)
    {
      // Same order as for the live stream: the flag goes first, as the handler may leave this
      // method by an exception.
      std::lock_guard<std::recursive_mutex> lock(m_streamLock);
      m_bIsPlayingRecording = false;
      HandleCallException("CloseRecordedStream()");
    }
    std::lock_guard<std::recursive_mutex> lock(m_streamLock);
    m_bIsPlayingRecording = false;
  }
}

// The live entry while a channel is open, else the recording's; null with
// nothing open. The lock covers the state test only.
#define PVR_STREAM_CALL(live, recorded, refused, text_live, text_recorded, ...)                    \
  PVRClient* table = Table();                                                                      \
  bool channelOpen = false;                                                                        \
  bool recordingOpen = false;                                                                      \
  {                                                                                                \
    std::lock_guard<std::recursive_mutex> lock(m_streamLock);                                      \
    channelOpen = m_bIsPlayingTV;                                                                  \
    recordingOpen = m_bIsPlayingRecording;                                                         \
  }                                                                                                \
  if (!m_bReadyToUse || table == nullptr || (!channelOpen && !recordingOpen))                      \
    return refused;                                                                                \
  const auto entry = channelOpen ? table->live : table->recorded;                                  \
  if (entry == nullptr)                                                                            \
    return refused;                                                                                \
  try                                                                                              \
  {                                                                                                \
    return entry(__VA_ARGS__);                                                                     \
  }                                                                                                \
  catch (...)                                                                                      \
  {                                                                                                \
    HandleCallException(channelOpen ? text_live : text_recorded);                                  \
  }                                                                                                \
  return refused

// The add-on's answer is passed on unchanged, so its own negative codes reach the caller too. A
// value of -22 stands for no open stream, a missing entry or a logged throw.
int CPVRClient::ReadStream(void* buffer, unsigned int size)
{
  PVR_STREAM_CALL(ReadLiveStream, ReadRecordedStream, -22, "ReadLiveStream()",
                  "ReadRecordedStream()", static_cast<unsigned char*>(buffer), size);
}

// Position and whence go to the add-on as given, without a range check here. With a recording
// open, the call ends in SeekRecordedStream.
int64_t CPVRClient::SeekStream(int64_t position, int whence)
{
  PVR_STREAM_CALL(SeekLiveStream, SeekRecordedStream, -22, "SeekLiveStream()",
                  "SeekRecordedStream()", position, whence);
}

int64_t CPVRClient::GetStreamPosition()
{
  // The comma before the closing parenthesis hands the macro an empty last argument, so the entry
  // is called with no arguments.
  PVR_STREAM_CALL(PositionLiveStream, PositionRecordedStream, -22, "PositionLiveStream()",
                  "PositionRecordedStream()", );
}

int64_t CPVRClient::GetStreamLength()
{
  PVR_STREAM_CALL(LengthLiveStream, LengthRecordedStream, -22, "LengthLiveStream()",
                  "LengthRecordedStream()", );
}

#undef PVR_STREAM_CALL

// Changes the channel inside the open live stream, so nothing is closed or reopened and a stream
// must be running already. When the add-on answers false or throws, the playing channel stays the
// earlier one.
bool CPVRClient::SwitchChannel(const std::shared_ptr<CPVRChannel>& channel)
{
  PVRClient* table = Table();
  if (channel == nullptr || !IsPlayingLiveStream() || table == nullptr || !CanPlay(*channel) ||
      table->SwitchChannel == nullptr)
    return false;
  PVR_CHANNEL_INFO info;
  WriteChannelInfo(*channel, info);
  bool switched = false;
  try
  {
    switched = table->SwitchChannel(&info);
  }
  catch (...)
  {
    HandleCallException("PVR::CPVRClient::SwitchChannel");
    return false;
  }
  // The state follows the add-on's answer and not the request, so GetPlayingChannel does not name
  // a channel the add-on refused.
  if (switched)
    SetPlayingChannel(channel);
  return switched;
}

// Needs a live stream, TV or radio; an open recording answers false. Each result other than
// PVR_RESULT_OK also becomes false, so the caller does not learn the code.
bool CPVRClient::SignalQuality(PVR_SIGNAL_INFO& signal)
{
  PVRClient* table = Table();
  if (!IsPlayingLiveStream() || table == nullptr || table->SignalStatus == nullptr)
    return false;
  try
  {
    return table->SignalStatus(&signal) == PVR_RESULT_OK;
  }
  catch (...)
  {
    HandleCallException("PVR::CPVRClient::SignalQuality");
  }
  return false;
}

// Needs no open stream and opens none: a ready back-end that can play this kind of channel is
// enough.
std::string CPVRClient::GetLiveStreamURL(const std::shared_ptr<CPVRChannel>& channel)
{
  PVRClient* table = Table();
  if (channel == nullptr || table == nullptr || !CanPlay(*channel) ||
      table->GetLiveStreamURL == nullptr)
    return "";
  PVR_CHANNEL_INFO info;
  WriteChannelInfo(*channel, info);
  try
  {
    const char* url = table->GetLiveStreamURL(&info);
    // The text is copied before returning, so the caller does not depend on the add-on's buffer.
    // The length is bounded by PVR_ADDON_URL_STRING_LENGTH, so a text without a terminator is read
    // no further than that, and null becomes an empty string.
    return url != nullptr ? std::string(url, strnlen(url, PVR_ADDON_URL_STRING_LENGTH)) : "";
  }
  catch (...)
  {
    HandleCallException("PVR::CPVRClient::GetLiveStreamURL");
  }
  return "";
}

// Works for live streams and recordings. The caller can tell a call that was not made,
// PVR_RESULT_REJECTED, from one that threw, PVR_RESULT_UNKNOWN; other codes are the add-on's own
// and are not logged here.
PVR_RESULT CPVRClient::GetStreamProperties(PVRStreamProperties* properties)
{
  PVRClient* table = Table();
  if (!IsPlaying() || table == nullptr || table->GetStreamProperties == nullptr)
    return PVR_RESULT_REJECTED;
  try
  {
    return table->GetStreamProperties(properties);
  }
  catch (...)
  {
    HandleCallException("PVR::CPVRClient::GetStreamProperties");
  }
  return PVR_RESULT_UNKNOWN;
}

// Tests readiness and the capability instead of the playing state, since IsPlaying would take
// m_streamLock for each packet. The void methods leave the refused value empty, which turns the
// refusals into a plain return.
#define PVR_DEMUX_CALL(name, refused, text)                                                        \
  PVRClient* table = Table();                                                                      \
  if (!m_bReadyToUse || table == nullptr || !m_addonCapabilities.bHandlesDemuxing ||               \
      table->name == nullptr)                                                                      \
    return refused;                                                                                \
  try                                                                                              \
  {                                                                                                \
    return table->name();                                                                          \
  }                                                                                                \
  catch (...)                                                                                      \
  {                                                                                                \
    HandleCallException(text);                                                                     \
  }                                                                                                \
  return refused

void CPVRClient::DemuxReset()
{
  PVR_DEMUX_CALL(DemuxReset, , "PVR::CPVRClient::DemuxReset");
}

void CPVRClient::DemuxAbort()
{
  PVR_DEMUX_CALL(DemuxAbort, , "PVR::CPVRClient::DemuxAbort");
}

void CPVRClient::DemuxFlush()
{
  PVR_DEMUX_CALL(DemuxFlush, , "PVR::CPVRClient::DemuxFlush");
}

// The pointer is passed on as the add-on gave it. Null also stands for a refusal or a logged
// throw, so the caller has to expect it at any read.
DemuxPacket* CPVRClient::DemuxRead()
{
  PVR_DEMUX_CALL(DemuxRead, nullptr, "PVR::CPVRClient::DemuxRead");
}

#undef PVR_DEMUX_CALL

// The playing-guarded calls: the entry, the refused value, the throw text.
#define PVR_PLAYING_CALL(name, refused, text, ...)                                                 \
  PVRClient* table = Table();                                                                      \
  if (!IsPlaying() || table == nullptr || table->name == nullptr)                                  \
    return refused;                                                                                \
  try                                                                                              \
  {                                                                                                \
    return table->name(__VA_ARGS__);                                                               \
  }                                                                                                \
  catch (...)                                                                                      \
  {                                                                                                \
    HandleCallException(text);                                                                     \
  }                                                                                                \
  return refused

bool CPVRClient::CanPauseStream()
{
  PVR_PLAYING_CALL(CanPauseStream, false, "PVR::CPVRClient::CanPauseStream", );
}

// The empty second argument is the refused value of a void method: with nothing playing the
// request is dropped without a log line.
void CPVRClient::PauseStream(bool paused)
{
  PVR_PLAYING_CALL(PauseStream, , "PauseStream()", paused);
}

void CPVRClient::HurryLiveStream()
{
  // Past the table of an older back-end lies nothing of its own.
  if (m_apiVersion < ADDON::AddonVersion(PVR_HURRY_API_VERSION))
    return;
  // The version test has to stay ahead of this line, because the macro reads the entry to compare
  // it with null. A 4.1.0 back-end fills 70 entries, so the 71st would hold nothing it wrote;
  // 4.2.0 is not lower than the limit and passes.
  PVR_PLAYING_CALL(HurryLiveStream, , "HurryLiveStream()", );
}

bool CPVRClient::CanSeekStream()
{
  PVR_PLAYING_CALL(CanSeekStream, false, "PVR::CPVRClient::CanSeekStream", );
}

// The add-on gets startpts directly. A refusal returns before the call, so the target is then left
// as the caller set it.
bool CPVRClient::SeekTime(int time, bool backwards, double* startpts)
{
  PVR_PLAYING_CALL(SeekTime, false, "SeekTime()", time, backwards, startpts);
}

void CPVRClient::SetSpeed(int speed)
{
  PVR_PLAYING_CALL(SetSpeed, , "SetSpeed()", speed);
}

// A refusal or a logged throw gives 0 here, whereas GetPlayingTime puts the current time in its
// place.
time_t CPVRClient::GetBufferTimeStart()
{
  PVR_PLAYING_CALL(GetBufferTimeStart, 0, "PVR::CPVRClient::GetBufferTimeStart", );
}

time_t CPVRClient::GetBufferTimeEnd()
{
  PVR_PLAYING_CALL(GetBufferTimeEnd, 0, "PVR::CPVRClient::GetBufferTimeEnd", );
}

bool CPVRClient::IsTimeshifting()
{
  PVR_PLAYING_CALL(IsTimeshifting, false, "PVR::CPVRClient::IsTimeshifting", );
}

#undef PVR_PLAYING_CALL

// Written out rather than through the macro because a refusal, a throw and an answer of 0 share
// one fallback. An answer of 1000 is returned as 1000; an answer of 0 gives the current time.
time_t CPVRClient::GetPlayingTime()
{
  PVRClient* table = Table();
  int32_t time = 0;
  if (IsPlaying() && table != nullptr && table->GetPlayingTime != nullptr)
  {
    try
    {
      time = table->GetPlayingTime();
    }
    catch (...)
    {
      HandleCallException("PVR::CPVRClient::GetPlayingTime");
    }
  }
  // The local variable hides the library function of the same name, so the std:: prefix is needed
  // here.
  return time != 0 ? static_cast<time_t>(time) : std::time(nullptr);
}

// Readiness is part of the answer, so a client that is not ready reports nothing playing whatever
// the flag says.
bool CPVRClient::IsPlayingLiveStream() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingTV;
}

// The channel is asked while the lock is held, so SetPlayingChannel can not replace the pointer
// between the null test and its use.
bool CPVRClient::IsPlayingLiveTV() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingTV && m_playingChannel != nullptr &&
         !m_playingChannel->IsRadio();
}

bool CPVRClient::IsPlayingLiveRadio() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingTV && m_playingChannel != nullptr &&
         m_playingChannel->IsRadio();
}

bool CPVRClient::PlayingChannelEncrypted() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingTV && m_playingChannel != nullptr &&
         m_playingChannel->IsEncrypted();
}

bool CPVRClient::IsPlayingRecording() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingRecording;
}

// The caller gets its own shared pointer, taken under the lock, so the channel stays alive after a
// switch or close. CloseStream leaves m_playingChannel set, and the flag test is what keeps that
// old channel from being returned.
std::shared_ptr<CPVRChannel> CPVRClient::GetPlayingChannel() const
{
  std::lock_guard<std::recursive_mutex> lock(m_streamLock);
  return m_bReadyToUse && m_bIsPlayingTV ? m_playingChannel : nullptr;
}

} // namespace PVR
