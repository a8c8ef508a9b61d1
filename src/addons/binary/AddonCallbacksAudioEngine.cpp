/*
 * Gives binary add-ons a C table for making audio streams, feeding them and reading their state. A
 * registry shared by all groups records the streams made here, and the AEStream entries look a
 * handle up there before touching it. Making a stream carries no caller, so it starts without an
 * owner and StreamOf binds it to the first group that uses it. From then on other groups are
 * refused, and the owning group's destructor frees what is still registered. The registry is
 * guarded by its own lock, which is not held during calls into the engine.
 */
#include "addons/binary/AddonCallbacksAudioEngine.h"

#include "addons/binary/AddonCallbacks.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAEStream.h"
#include "core/Log.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace ADDON
{

namespace
{

// Every stream the callbacks made and not yet freed, with the group that
// owns it (null until a group's entry first uses it).
std::mutex g_streamsLock;
// The key is the pointer the add-on holds as its handle. An entry must leave the map before the
// stream is freed, because the engine may reuse the address for a new stream.
std::map<IAEStream*, CAddonCallbacksAudioEngine*> g_streams;

// Takes the short entry name, such as "AEStream_Pause", and adds the class prefix itself.
void InvalidStream(const char* entry)
{
  CLog::Log(LOGERROR, "libMIVO_audioengine - %s%s - invalid stream data",
            "ADDON::CAddonCallbacksAudioEngine::", entry);
}

// Null for a null handle and for a root without an audio engine group; callers treat both alike.
// The cast is unchecked, so the handle has to be the CAddonCallbacks root.
CAddonCallbacksAudioEngine* GroupOf(void* addonData)
{
  auto* root = static_cast<CAddonCallbacks*>(addonData);
  return root != nullptr ? root->GetHelperAudioEngine() : nullptr;
}

// The stream behind an entry's arguments, bound to the caller's group on
// first use; null (after the entry's error line) when either is unknown or
// another group owns it.
IAEStream* StreamOf(void* addonData, AEStreamHandle stream, const char* entry)
{
  // Fetched before the lock is taken, which keeps the locked part down to the map lookup.
  CAddonCallbacksAudioEngine* group = GroupOf(addonData);
  IAEStream* found = nullptr;
  if (group != nullptr && stream != nullptr)
  {
    std::lock_guard lock(g_streamsLock);
    // The handle is used only as a key here, so a stale or made-up pointer is rejected without
    // being dereferenced.
    const auto it = g_streams.find(static_cast<IAEStream*>(stream));
    if (it != g_streams.end() && (it->second == nullptr || it->second == group))
    {
      // Binds an unowned stream and changes nothing for one already bound. If group A calls
      // AEStream_GetSpace first, the stream is A's, and a later call from group B gets null and
      // the error line.
      it->second = group;
      found = it->first;
    }
  }
  if (found == nullptr)
    InvalidStream(entry);
  return found;
}

} // namespace

// The add-on receives these as plain function pointers, which works because the entries are
// static. MakeStream and FreeStream take no handle, which is why ownership has to be settled
// later, in StreamOf.
CAddonCallbacksAudioEngine::CAddonCallbacksAudioEngine(CAddonDllBase* addon)
    : m_callbacks(std::make_unique<CB_AudioEngineLib>()), m_addon(addon)
{
  CB_AudioEngineLib& t = *m_callbacks;
  t.MakeStream = AudioEngine_MakeStream;
  t.FreeStream = AudioEngine_FreeStream;
  t.GetCurrentSinkFormat = AudioEngine_GetCurrentSinkFormat;
  t.AEStream_GetSpace = AEStream_GetSpace;
  t.AEStream_AddData = AEStream_AddData;
  t.AEStream_GetDelay = AEStream_GetDelay;
  t.AEStream_IsBuffering = AEStream_IsBuffering;
  t.AEStream_GetCacheTime = AEStream_GetCacheTime;
  t.AEStream_GetCacheTotal = AEStream_GetCacheTotal;
  t.AEStream_Pause = AEStream_Pause;
  t.AEStream_Resume = AEStream_Resume;
  t.AEStream_Drain = AEStream_Drain;
  t.AEStream_IsDraining = AEStream_IsDraining;
  t.AEStream_IsDrained = AEStream_IsDrained;
  t.AEStream_Flush = AEStream_Flush;
  t.AEStream_GetVolume = AEStream_GetVolume;
  t.AEStream_SetVolume = AEStream_SetVolume;
  t.AEStream_GetAmplification = AEStream_GetAmplification;
  t.AEStream_SetAmplification = AEStream_SetAmplification;
  t.AEStream_GetFrameSize = AEStream_GetFrameSize;
  t.AEStream_GetChannelCount = AEStream_GetChannelCount;
  t.AEStream_GetSampleRate = AEStream_GetSampleRate;
  t.AEStream_GetEncodedSampleRate = AEStream_GetEncodedSampleRate;
  t.AEStream_GetDataFormat = AEStream_GetDataFormat;
  t.AEStream_GetResampleRatio = AEStream_GetResampleRatio;
  t.AEStream_SetResampleRatio = AEStream_SetResampleRatio;
  t.AEStream_Discontinuity = AEStream_Discontinuity;
}

CAddonCallbacksAudioEngine::~CAddonCallbacksAudioEngine()
{
  // Streams are collected and unregistered under the lock but freed after it is released, so other
  // groups' entries do not wait for the engine. Once out of the map, a handle is refused by the
  // entries.
  std::vector<IAEStream*> left;
  {
    std::lock_guard lock(g_streamsLock);
    for (auto it = g_streams.begin(); it != g_streams.end();)
    {
      if (it->second == this)
      {
        left.push_back(it->first);
        // erase returns the next valid iterator, so only the other branch advances; doing both
        // would skip an entry.
        it = g_streams.erase(it);
      }
      else
        ++it;
    }
  }
  // Without an engine there is nothing to free the streams with; their registry entries are gone
  // all the same.
  IAE* engine = CAEEngineAccess::GetEngine();
  if (engine == nullptr)
    return;
  for (IAEStream* stream : left)
  {
    CLog::Log(LOGWARNING, "CAddonCallbacksAudioEngine - freeing a stream the add-on left open");
    engine->FreeStream(stream);
  }
}

// Creates a stream and registers it, answering null when the channel list is null, there is no
// engine or the engine makes none.
AEStreamHandle CAddonCallbacksAudioEngine::AudioEngine_MakeStream(int32_t dataFormat,
                                                                  uint32_t sampleRate,
                                                                  uint32_t encodedRate,
                                                                  const int32_t* channels,
                                                                  uint32_t options)
{
  if (channels == nullptr)
  {
    CLog::Log(LOGERROR,
              "CAddonCallbacksAudioEngine - %s - Invalid input! Channels is a NULL pointer!",
              "ADDON::CAddonCallbacksAudioEngine::AudioEngine_MakeStream");
    return nullptr;
  }
  CAEChannelInfo layout;
  // The list ends at the first AE_CH_NULL or after AE_CH_MAX entries, whichever comes first, so a
  // shorter list needs the terminator. Two channels followed by AE_CH_NULL append two; a list that
  // starts with AE_CH_NULL leaves the layout empty for the engine to judge.
  for (unsigned i = 0; i < AE_CH_MAX && channels[i] != AE_CH_NULL; ++i)
    layout.Append(static_cast<AEChannel>(channels[i]));
  IAE* engine = CAEEngineAccess::GetEngine();
  if (engine == nullptr)
    return nullptr;
  IAEStream* stream = engine->MakeStream(static_cast<AEDataFormat>(dataFormat), sampleRate,
                                         encodedRate, layout, options);
  if (stream != nullptr)
  {
    // Without this entry the stream would be unusable: StreamOf and AudioEngine_FreeStream both
    // refuse a pointer that is not in the map.
    std::lock_guard lock(g_streamsLock);
    g_streams[stream] = nullptr;
  }
  return stream;
}

// Frees a stream that is in the registry, whichever group it is bound to, as no caller is passed
// in.
void CAddonCallbacksAudioEngine::AudioEngine_FreeStream(AEStreamHandle stream)
{
  bool known = false;
  if (stream != nullptr)
  {
    std::lock_guard lock(g_streamsLock);
    // The erase is both the check and the claim: of two calls with the same pointer only one gets
    // a count of 1, and the other ends in the error line instead of a second free. It precedes the
    // engine call so that a new stream at the same address cannot lose its entry.
    known = g_streams.erase(static_cast<IAEStream*>(stream)) > 0;
  }
  if (!known)
  {
    CLog::Log(LOGERROR, "CAddonCallbacksAudioEngine - %s - invalid stream data",
              "ADDON::CAddonCallbacksAudioEngine::AudioEngine_FreeStream");
    return;
  }
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->FreeStream(static_cast<IAEStream*>(stream));
}

// Copies the engine's current output format into the add-on's plain struct. The handle is only
// checked for a group, as the format is not tied to a stream.
bool CAddonCallbacksAudioEngine::AudioEngine_GetCurrentSinkFormat(void* addonData,
                                                                  AddonSinkFormat* format)
{
  const char* entry = "ADDON::CAddonCallbacksAudioEngine::AudioEngine_GetCurrentSinkFormat";
  if (GroupOf(addonData) == nullptr || format == nullptr)
  {
    CLog::Log(LOGERROR, "libMIVO_audioengine - %s - invalid input data!", entry);
    return false;
  }
  // Filled first as a local, so the add-on's struct stays untouched when the engine is absent or
  // has no format to give.
  AEAudioFormat current;
  IAE* engine = CAEEngineAccess::GetEngine();
  if (engine == nullptr || !engine->GetCurrentSinkFormat(current))
  {
    CLog::Log(LOGERROR, "libMIVO_audioengine - %s - failed to get current sink format from AE!",
              entry);
    return false;
  }
  format->channelCount = current.m_channelLayout.Count();
  // Two limits apply: the number of channels present and the size of the add-on's array. Elements
  // past the last copied channel keep what the caller had in them.
  for (unsigned i = 0; i < format->channelCount && i < ADDON_SINK_CHANNELS; ++i)
    format->channels[i] = current.m_channelLayout[i];
  format->dataFormat = current.m_dataFormat;
  format->sampleRate = current.m_sampleRate;
  format->encodedRate = current.m_encodedRate;
  format->frames = current.m_frames;
  format->frameSamples = current.m_frameSamples;
  format->frameSize = current.m_frameSize;
  return true;
}

// Defines an entry that returns a value from a stream call without arguments.
// AE_STREAM_ANSWER(GetDelay, double, -1.0, GetDelay()) becomes AEStream_GetDelay, which returns
// own->GetDelay() as a double, or -1.0 when StreamOf refuses the handle. The cast turns engine
// types, such as the data format, into the plain type of the table.
#define AE_STREAM_ANSWER(name, result, failure, call)                                              \
  result CAddonCallbacksAudioEngine::AEStream_##name(void* addonData, AEStreamHandle stream)       \
  {                                                                                                \
    IAEStream* own = StreamOf(addonData, stream, "AEStream_" #name);                               \
    return own != nullptr ? static_cast<result>(own->call) : (failure);                            \
  }

// The same for calls without a result: a refused handle is logged by StreamOf and otherwise
// ignored.
#define AE_STREAM_DO(name, call)                                                                   \
  void CAddonCallbacksAudioEngine::AEStream_##name(void* addonData, AEStreamHandle stream)         \
  {                                                                                                \
    if (IAEStream* own = StreamOf(addonData, stream, "AEStream_" #name))                           \
      own->call;                                                                                   \
  }

// The third argument is what the add-on sees for a refused stream: 0 for sizes, counts and rates,
// false for states, and -1 for times, volume, amplification, data format and ratio.
AE_STREAM_ANSWER(GetSpace, uint32_t, 0u, GetSpace())
AE_STREAM_ANSWER(GetDelay, double, -1.0, GetDelay())
AE_STREAM_ANSWER(IsBuffering, bool, false, IsBuffering())
AE_STREAM_ANSWER(GetCacheTime, double, -1.0, GetCacheTime())
AE_STREAM_ANSWER(GetCacheTotal, double, -1.0, GetCacheTotal())
AE_STREAM_DO(Pause, Pause())
AE_STREAM_DO(Resume, Resume())
AE_STREAM_ANSWER(IsDraining, bool, false, IsDraining())
AE_STREAM_ANSWER(IsDrained, bool, false, IsDrained())
AE_STREAM_DO(Flush, Flush())
AE_STREAM_ANSWER(GetVolume, float, -1.0f, GetVolume())
AE_STREAM_ANSWER(GetAmplification, float, -1.0f, GetAmplification())
AE_STREAM_ANSWER(GetFrameSize, uint32_t, 0u, GetFrameSize())
AE_STREAM_ANSWER(GetChannelCount, uint32_t, 0u, GetChannelCount())
AE_STREAM_ANSWER(GetSampleRate, uint32_t, 0u, GetSampleRate())
AE_STREAM_ANSWER(GetEncodedSampleRate, uint32_t, 0u, GetEncodedSampleRate())
AE_STREAM_ANSWER(GetDataFormat, int32_t, -1, GetDataFormat())
AE_STREAM_ANSWER(GetResampleRatio, double, -1.0, GetResampleRatio())
AE_STREAM_DO(Discontinuity, Discontinuity())

#undef AE_STREAM_ANSWER
#undef AE_STREAM_DO

uint32_t CAddonCallbacksAudioEngine::AEStream_AddData(void* addonData, AEStreamHandle stream,
                                                      uint8_t* const* data, uint32_t offset,
                                                      uint32_t frames)
{
  // StreamOf runs before the data check, so even a call with null data binds an unowned stream.
  // Null data answers 0 without a log line.
  IAEStream* own = StreamOf(addonData, stream, "AEStream_AddData");
  if (own == nullptr || data == nullptr)
    return 0;
  // offset and frames are passed on unchecked, so the planes behind data have to hold that many
  // frames from that offset.
  return own->AddData(data, offset, frames, 0.0);
}

void CAddonCallbacksAudioEngine::AEStream_Drain(void* addonData, AEStreamHandle stream, bool wait)
{
  // Written out by hand, like the setters below, because the macros cover only calls without a
  // parameter. The flag goes to the stream as given.
  if (IAEStream* own = StreamOf(addonData, stream, "AEStream_Drain"))
    own->Drain(wait);
}

void CAddonCallbacksAudioEngine::AEStream_SetVolume(void* addonData, AEStreamHandle stream,
                                                    float volume)
{
  if (IAEStream* own = StreamOf(addonData, stream, "AEStream_SetVolume"))
    own->SetVolume(volume);
}

void CAddonCallbacksAudioEngine::AEStream_SetAmplification(void* addonData, AEStreamHandle stream,
                                                           float amplify)
{
  if (IAEStream* own = StreamOf(addonData, stream, "AEStream_SetAmplification"))
    own->SetAmplification(amplify);
}

bool CAddonCallbacksAudioEngine::AEStream_SetResampleRatio(void* addonData, AEStreamHandle stream,
                                                           double ratio)
{
  IAEStream* own = StreamOf(addonData, stream, "AEStream_SetResampleRatio");
  // False covers both a refused handle and a ratio the stream did not take; only the first leaves
  // an error line from StreamOf.
  return own != nullptr && own->SetResampleRatio(ratio);
}

} // namespace ADDON
