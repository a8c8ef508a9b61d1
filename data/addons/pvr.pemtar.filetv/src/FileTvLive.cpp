#include "FileTvLive.h"

#include "FileTvDemux.h"
#include "FileTvStream.h"
#include "player/streams/demuxers/PVRStreamProperties.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace filetv::live
{

namespace
{

std::recursive_mutex g_lock;
std::string g_profile;
FindChannel g_find;
Logger g_log;
bool g_paced = true;
int g_timeshiftMinutes = 30;
bool g_demux = false;
AllocatePacket g_allocate;
CLiveStream g_stream;
CDemuxer g_demuxer;
// Held by each use of the demuxer, and by what replaces or closes it: a
// switch never frees the demuxer under a read of the player's.
std::mutex g_demuxLock;

DemuxPacket* Allocate(int size)
{
  return g_allocate ? g_allocate(size) : nullptr;
}

bool OpenChannel(const PVR_CHANNEL_INFO* record)
{
  if (record == nullptr || !g_find)
    return false;
  const std::optional<Channel> channel = g_find(record->iUniqueId);
  // Only the lineup's own files: a URL channel goes to the player as given.
  if (!channel || channel->file.empty())
    return false;
  CLiveStream::Options options;
  options.paced = g_paced;
  options.bufferFile = g_profile + "/timeshift.ts";
  options.bufferSeconds = g_timeshiftMinutes * 60.0;
  // A read of the channel before, waiting for its time, ends now.
  g_stream.Interrupt();
  std::lock_guard<std::mutex> demux(g_demuxLock);
  g_demuxer.Close();
  bool opened = g_stream.Open(channel->file, options);
  if (opened && g_demux)
  {
    std::vector<UecpFrame> rds;
    if (channel->radio)
      rds = ReadUecpFile(UecpFileOf(channel->file), [](const std::string& text) {
        if (g_log)
          g_log(LogError, text);
      });
    opened = g_demuxer.Open(g_stream, Allocate, std::move(rds));
  }
  if (!opened && g_log)
    g_log(LogError, "cannot open the stream of channel '" + channel->name + "'");
  return opened;
}

} // namespace

void Configure(const std::string& profile, FindChannel find, AllocatePacket allocate, Logger log)
{
  CDemuxer::KeepLibrariesLoaded();
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_profile = profile;
  g_find = std::move(find);
  g_allocate = std::move(allocate);
  g_log = std::move(log);
}

bool SetSetting(const char* id, const void* value)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (std::strcmp(id, "pacing") == 0)
    g_paced = *static_cast<const bool*>(value);
  else if (std::strcmp(id, "demux") == 0)
    g_demux = *static_cast<const bool*>(value);
  else if (std::strcmp(id, "timeshift") == 0)
    g_timeshiftMinutes = std::max(0, *static_cast<const int32_t*>(value));
  else
    return false;
  return true;
}

void AddCapabilities(PVR_CAPABILITIES& capabilities)
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  capabilities.bHandlesDemuxing = g_demux;
}

void Stop()
{
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_stream.Interrupt();
  std::lock_guard<std::mutex> demux(g_demuxLock);
  g_demuxer.Close();
  g_stream.Close();
}

void Release()
{
  Stop();
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  std::string().swap(g_profile);
  g_find = nullptr;
  g_allocate = nullptr;
  g_log = nullptr;
}

// The reads are not under the back-end's lock: a pause or a signal query
// may come while one waits for real time. The stream and the demuxer keep
// their own readers apart from a switch.
void Fill(PVRClient* t)
{
  t->OpenLiveStream = [](const PVR_CHANNEL_INFO* channel) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return OpenChannel(channel);
  };
  t->CloseLiveStream = [] { Stop(); };
  t->ReadLiveStream = [](unsigned char* buffer, uint32_t size) -> int32_t {
    return buffer != nullptr ? g_stream.Read(buffer, size) : -1;
  };
  t->SeekLiveStream = [](int64_t, int32_t) -> int64_t { return -1; };
  t->PositionLiveStream = []() -> int64_t { return -1; };
  t->LengthLiveStream = []() -> int64_t { return -1; };
  t->SwitchChannel = [](const PVR_CHANNEL_INFO* channel) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return OpenChannel(channel);
  };
  t->SignalStatus = [](PVR_SIGNAL_INFO* signal) {
    if (signal == nullptr)
      return PVR_RESULT_INVALID_PARAMETERS;
    std::memset(signal, 0, sizeof(*signal));
    std::snprintf(signal->strAdapterName, sizeof(signal->strAdapterName), "file source");
    std::snprintf(signal->strAdapterStatus, sizeof(signal->strAdapterStatus), "OK");
    signal->iSignal = 65535;
    return PVR_RESULT_OK;
  };
  t->GetChannelSwitchDelay = []() -> uint32_t { return 0; };
  t->CanPauseStream = [] { return g_stream.IsOpen(); };
  t->PauseStream = [](bool paused) { g_stream.Pause(paused); };
  // Live, only within the time-shift buffer, and by time.
  t->CanSeekStream = [] { return g_stream.IsTimeshifting(); };
  // The player asks in its packets' time, which counts from the stream's
  // first time stamp; the buffer's clock counts from 0 at the first byte.
  t->SeekTime = [](int32_t time, bool backwards, double* startpts) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::lock_guard<std::mutex> demux(g_demuxLock);
    double reached = 0;
    if (!g_stream.SeekTime(time / 1000.0 - g_demuxer.StartUs() / 1e6, backwards, reached))
      return false;
    g_demuxer.Flush();
    if (startpts != nullptr)
      *startpts = g_demuxer.StartUs() + reached * 1e6;
    return true;
  };
  t->GetPlayingTime = []() -> int32_t {
    return g_stream.IsOpen() ? static_cast<int32_t>(g_stream.PlayingTime()) : 0;
  };
  t->GetBufferTimeStart = []() -> int32_t {
    return g_stream.IsOpen() ? static_cast<int32_t>(g_stream.BufferStart()) : 0;
  };
  t->GetBufferTimeEnd = []() -> int32_t {
    return g_stream.IsOpen() ? static_cast<int32_t>(g_stream.BufferEnd()) : 0;
  };
  t->IsTimeshifting = [] { return g_stream.IsTimeshifting(); };
  t->HurryLiveStream = [] { g_stream.Hurry(); };
  // Demuxing: the packets and the stream list of the open channel.
  t->GetStreamProperties = [](PVRStreamProperties* properties) {
    if (properties == nullptr)
      return PVR_RESULT_INVALID_PARAMETERS;
    std::lock_guard<std::mutex> demux(g_demuxLock);
    return g_demuxer.Properties(*properties) ? PVR_RESULT_OK : PVR_RESULT_FAILED;
  };
  t->DemuxRead = []() -> DemuxPacket* {
    std::lock_guard<std::mutex> demux(g_demuxLock);
    return g_demuxer.Read();
  };
  t->DemuxFlush = [] {
    std::lock_guard<std::mutex> demux(g_demuxLock);
    g_demuxer.Flush();
  };
  t->DemuxReset = [] {
    std::lock_guard<std::mutex> demux(g_demuxLock);
    g_demuxer.Flush();
  };
  t->DemuxAbort = [] {};
}

} // namespace filetv::live
