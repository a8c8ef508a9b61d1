/*
 * Runs one audio stream through a chain of DSP add-on stages, with optional resamplers and a
 * channel mixer between them. Create picks the stages and opens the add-on streams, Process
 * carries one period through the chain, and ReleaseAddonStreams closes the streams. Samples become
 * planar float on entry and move between two plane sets that swap roles after each step that
 * writes output. Process holds m_lock for its whole run, while m_queryLock guards the stage lists
 * for callers that only ask; where both are held, m_lock comes first. Changes of mode or layout
 * take effect in a reinit at the start of a period.
 */
#include "audio/dsp/ActiveAEDSPProcess.h"

#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/streams/AEResampleFactory.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/IAEResample.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "settings/MediaSettings.h"

// The FFmpeg headers declare plain C functions without a C++ guard of their own, so they need C
// linkage here or the link would fail.
extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ActiveAE
{

namespace
{

constexpr const char* kCreate = "ActiveAE::CActiveAEDSPProcess::Create";
constexpr const char* kProcess = "ActiveAE::CActiveAEDSPProcess::Process";
constexpr const char* kModeChange = "ActiveAE::CActiveAEDSPProcess::MasterModeChange";

// The DSP channel index of an engine channel: both orders run FL to TBC.
constexpr int DspChannel(int aeChannel)
{
  // FL becomes 0, so the result serves both as an index into a plane set and as a bit number in
  // the channel flags.
  return aeChannel - AE_CH_FL;
}

// FFmpeg's plane number of a channel in a mask: the set bits below its own.
int PlaneOf(uint64_t mask, uint64_t bit)
{
  // A channel without an FFmpeg bit arrives as 0 and also ends here as -1, meaning not present.
  if ((mask & bit) == 0)
    return -1;
  // With front left, front right, back left and back right the mask is 0x33. Back left is bit
  // 0x10, and 0x33 & 0x0F leaves two set bits, so it is plane 2.
  return std::popcount(mask & (bit - 1));
}

// Fills the table from engine channel to FFmpeg plane. Entries of absent channels are -1, and
// every user of the table tests for that before indexing with it.
void ComputePlaneIndex(uint64_t mask, std::array<int, AE_CH_MAX>& index)
{
  index.fill(-1);
  for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
    index[channel] = PlaneOf(mask, CAEUtil::ToFFmpegChannel(static_cast<AEChannel>(channel)));
}

// Turns a plane table into the add-ons' channel bit field, so the flags describe the layout of the
// packets in hand and not the format announced to Create.
uint32_t FlagsOf(const std::array<int, AE_CH_MAX>& index)
{
  uint32_t flags = 0;
  for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
    if (index[channel] >= 0)
      flags |= 1u << DspChannel(channel);
  return flags;
}

// The period clock: milliseconds since first use, in 100-ns units.
uint64_t PeriodClock()
{
  // The start is fixed by the first call, which therefore returns 0. Later values grow in steps of
  // 10000, one millisecond each.
  static const unsigned int start = VrinThreads::SystemClockMillis();
  return static_cast<uint64_t>(VrinThreads::SystemClockMillis() - start) * 10000;
}

// Counts the processor time of the calling thread alone, so two readings can be compared only when
// the same thread took both. One second and 500 ns give 10000005.
uint64_t ThreadTime()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<uint64_t>(now.tv_sec) * 10000000 + static_cast<uint64_t>(now.tv_nsec) / 100;
}

// The elapsed time of a stage call, in 100-ns units.
uint64_t Elapsed(int64_t start)
{
  const int64_t ticks = AEPerformanceCounter() - start;
  // A counter that did not advance, or went backwards, counts as 0 instead of wrapping to a huge
  // unsigned value.
  return ticks > 0 ? static_cast<uint64_t>(ticks) * 10000000 / AEPerformanceFrequency : 0;
}

// Null when no context can be made; the caller checks that it initialised.
SwrContext* MakeConverter(uint64_t mask, int channels, AVSampleFormat from, AVSampleFormat to,
                          int rate)
{
  // Layout and rate are the same on both sides, so the converter changes nothing but the sample
  // format and the interleaving. Without a usable mask the default layout for the channel count
  // stands in.
  AVChannelLayout layout{};
  if (mask == 0 || av_channel_layout_from_mask(&layout, mask) < 0)
    av_channel_layout_default(&layout, channels);
  SwrContext* context = nullptr;
  if (swr_alloc_set_opts2(&context, &layout, to, rate, &layout, from, rate, 0, nullptr) < 0)
    context = nullptr;
  av_channel_layout_uninit(&layout);
  // The result of the init is not passed on; Create asks swr_is_initialized, which lets it log a
  // missing context and a failed init as different errors.
  if (context != nullptr)
    swr_init(context);
  return context;
}

// The codec name goes before the channel count: "dts" with two channels is DTS, not stereo.
// Unlisted codecs are sorted by channels, so "aac" with 6 is multichannel, with 2 stereo, and with
// 1 or 0 mono. Names must match exactly, including case. The result also picks the column of the
// master mode settings.
int BaseTypeOf(const std::string& codec, int channels)
{
  if (codec == "ac3")
    return AE_DSP_ABASE_AC3;
  if (codec == "eac3")
    return AE_DSP_ABASE_EAC3;
  if (codec == "dca" || codec == "dts")
    return AE_DSP_ABASE_DTS;
  if (codec == "dtshd_hra")
    return AE_DSP_ABASE_DTSHD_HRA;
  if (codec == "dtshd_ma")
    return AE_DSP_ABASE_DTSHD_MA;
  if (codec == "truehd")
    return AE_DSP_ABASE_TRUEHD;
  if (codec == "mlp")
    return AE_DSP_ABASE_MLP;
  if (codec == "flac")
    return AE_DSP_ABASE_FLAC;
  if (channels > 2)
    return AE_DSP_ABASE_MULTICHANNEL;
  return channels == 2 ? AE_DSP_ABASE_STEREO : AE_DSP_ABASE_MONO;
}

// StreamTypeName has no text for a basic stream, so the summary supplies it here. The automatic
// type reads "Unknown" in the summary, where StreamTypeName would say "Automatic".
const char* SummaryTypeName(int streamType)
{
  return streamType == AE_DSP_ASTREAM_BASIC  ? "Basic"
         : streamType == AE_DSP_ASTREAM_AUTO ? "Unknown"
                                             : CActiveAEDSPProcess::StreamTypeName(streamType);
}

} // namespace

// Allocates both plane sets zeroed, with PlaneHeadroom samples beyond what m_planeCapacity
// reports. Frame counts are checked against the capacity, so the headroom never counts as usable
// room. The plane tables start at -1 until the first packet's layout is known.
CActiveAEDSPProcess::CActiveAEDSPProcess(unsigned int streamId) : m_streamId(streamId)
{
  m_inputPlaneIndex.fill(-1);
  m_outputPlaneIndex.fill(-1);
  for (auto& set : m_planes)
    for (float*& plane : set)
      plane = static_cast<float*>(std::calloc(InitialCapacity + PlaneHeadroom, sizeof(float)));
  m_planeCapacity = InitialCapacity;
}

// Closes no add-on stream. ReleaseAddonStreams has to run earlier for that, because clearing the
// selection drops the list of add-ons that own one. swr_free accepts a converter that was never
// made.
CActiveAEDSPProcess::~CActiveAEDSPProcess()
{
  ClearStageSelection();
  m_channelMixer.reset();
  FreePlanes();
  swr_free(&m_inputConverter);
  swr_free(&m_outputConverter);
}

void CActiveAEDSPProcess::FreePlanes()
{
  for (auto& set : m_planes)
    for (float*& plane : set)
    {
      std::free(plane);
      plane = nullptr;
    }
}

const char* CActiveAEDSPProcess::StreamTypeName(int streamType)
{
  switch (streamType)
  {
    case AE_DSP_ASTREAM_MUSIC:
      return "Music";
    case AE_DSP_ASTREAM_MOVIE:
      return "Movie";
    case AE_DSP_ASTREAM_GAME:
      return "Game";
    case AE_DSP_ASTREAM_APP:
      return "App";
    case AE_DSP_ASTREAM_PHONE:
      return "Phone";
    case AE_DSP_ASTREAM_MESSAGE:
      return "Message";
    case AE_DSP_ASTREAM_AUTO:
      return "Automatic";
    default:
      return "Unknown";
  }
}

// Forgets the stages, the stream add-ons and a pending mode request, but closes nothing.
// Afterwards ActiveMaster returns null until Create pushes the passover stage again.
void CActiveAEDSPProcess::ClearStageSelection()
{
  CScopedLock query(m_queryLock);
  m_pendingMasterMode = -1;
  m_pendingStreamType = AE_DSP_ASTREAM_INVALID;
  m_inputResampleStage = AEDSPStage();
  m_outputResampleStage = AEDSPStage();
  m_inputStages.clear();
  m_preStages.clear();
  m_masterStages.clear();
  m_postStages.clear();
  m_activeMasterIndex = 0;
  m_streamAddons.clear();
}

// Points into m_masterStages, so the result is valid only until that list is next changed. The
// range check covers the empty list before Create and after a release.
AEDSPStage* CActiveAEDSPProcess::ActiveMaster()
{
  if (m_activeMasterIndex < 0 || m_activeMasterIndex >= static_cast<int>(m_masterStages.size()))
    return nullptr;
  return &m_masterStages[m_activeMasterIndex];
}

// A music tag wins over the video checks. An item without tags still counts as a movie while the
// player shows video, and whatever is left is basic. The result is kept so that a later change to
// the automatic type can return to it.
void CActiveAEDSPProcess::DetectStreamType()
{
  const auto services = GetServices<AudioDSPManagerServices>();
  const CFileItem item = services->getCurrentItem();
  if (item.HasMusicInfoTag())
    m_detectedStreamType = AE_DSP_ASTREAM_MUSIC;
  else if (item.HasVideoInfoTag() || services->playerHasVideo())
    m_detectedStreamType = AE_DSP_ASTREAM_MOVIE;
  else
    m_detectedStreamType = AE_DSP_ASTREAM_BASIC;
}

// Describes the stream from the player when it has audio streams, otherwise from the input format.
// m_streamType must be settled before the call, since it is copied into the info here.
void CActiveAEDSPProcess::FillStreamInfo()
{
  const auto services = GetServices<AudioDSPManagerServices>();
  if (services->getAudioStreamCount() > 0)
  {
    // A negative number in the video settings falls back to the player's current stream, and if
    // that is negative too, to stream 0.
    int number = CMediaSettings::Get().GetCurrentVideoSettings().audioStream;
    if (number < 0)
      number = services->getAudioStream();
    if (number < 0)
      number = 0;
    const AudioStreamInfo info = services->getAudioStreamInfo(number);
    m_streamInfo.identifier = static_cast<uint32_t>(number);
    m_streamName = info.name;
    m_streamLanguage = info.language;
    m_streamCodec = info.codecName;
    m_streamInfo.channels = info.channels;
    m_streamInfo.sampleRate = static_cast<uint32_t>(info.samplerate);
  }
  else
  {
    m_streamInfo.identifier = m_streamId;
    m_streamInfo.sampleRate = m_inputFormat.m_sampleRate;
    m_streamName = "Unknown";
    m_streamLanguage.clear();
    m_streamCodec.clear();
    m_streamInfo.channels = static_cast<int32_t>(m_inputFormat.m_channelLayout.Count());
  }
  // The info holds bare pointers into the member strings. They are taken after the strings have
  // their final values, because an assignment may move the text; changing a string later means
  // setting its pointer again.
  m_streamInfo.name = m_streamName.c_str();
  m_streamInfo.language = m_streamLanguage.c_str();
  m_streamInfo.codecId = m_streamCodec.c_str();
  m_streamInfo.streamId = m_streamId;
  m_streamInfo.streamType = m_streamType;
}

// Builds the chain for one pair of formats. It returns false only when a converter cannot be made;
// add-on failures are logged and cost the stage or stream concerned. The order matters: the input
// resampler fixes the process rate that the other add-ons are told, the master choice decides on
// the mixer, and the add-on streams are initialised later by the first Process call.
bool CActiveAEDSPProcess::Create(const AEAudioFormat& inputFormat,
                                 const AEAudioFormat& outputFormat, bool upmix, int quality,
                                 int streamType, int matrixEncoding, int audioServiceType,
                                 int profile)
{
  m_inputFormat = inputFormat;
  m_outputFormat = outputFormat;
  m_quality = quality;
  m_matrixEncoding = matrixEncoding;
  m_serviceType = audioServiceType;
  m_codecProfile = profile;
  // Without resampling the chain hands out the rate and frame count it was given; the two
  // resampler steps below overwrite these values.
  m_outputSampleRate = m_inputFormat.m_sampleRate;
  m_outputFrames = m_inputFormat.m_frames;
  m_outputDataFormat = AE_FMT_FLOAT;
  m_activeMasterIndex = 0;

  CScopedLock lock(m_lock);
  CLog::Log(LOGDEBUG, "ActiveAE DSP - %s - Audio DSP processing id %d created:", kCreate,
            m_streamId);

  const uint64_t inMask = CAEUtil::ToFFmpegChannelMask(m_inputFormat.m_channelLayout);
  const uint64_t outMask = CAEUtil::ToFFmpegChannelMask(m_outputFormat.m_channelLayout);
  const int inFormat = CAEUtil::ToFFmpegSampleFormat(m_inputFormat.m_dataFormat);
  // Freeing also sets the pointer to null, so a sample format FFmpeg does not know leads straight
  // to the error below instead of to the converter of an earlier Create.
  swr_free(&m_inputConverter);
  if (inFormat != AV_SAMPLE_FMT_NONE)
    m_inputConverter = MakeConverter(inMask,
                                     static_cast<int>(m_inputFormat.m_channelLayout.Count()),
                                     static_cast<AVSampleFormat>(inFormat), AV_SAMPLE_FMT_FLTP,
                                     static_cast<int>(m_inputFormat.m_sampleRate));
  if (m_inputConverter == nullptr)
  {
    CLog::Log(LOGERROR,
              "ActiveAE DSP - %s - DSP input convert with data format '%s' not supported!", kCreate,
              FormatName(m_inputFormat.m_dataFormat));
    return false;
  }
  if (!swr_is_initialized(m_inputConverter))
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - DSP input convert failed", kCreate);
    return false;
  }

  // The engine takes the chain's output in m_outputDataFormat, so that is
  // what the converter writes.
  const int outFormat = CAEUtil::ToFFmpegSampleFormat(m_outputDataFormat);
  swr_free(&m_outputConverter);
  m_outputConverter = MakeConverter(
      outMask, static_cast<int>(m_outputFormat.m_channelLayout.Count()), AV_SAMPLE_FMT_FLTP,
      static_cast<AVSampleFormat>(outFormat), static_cast<int>(m_outputFormat.m_sampleRate));
  if (m_outputConverter == nullptr)
  {
    CLog::Log(LOGERROR,
              "ActiveAE DSP - %s - DSP output convert with data format '%s' not supported!",
              kCreate, FormatName(m_outputFormat.m_dataFormat));
    return false;
  }
  if (!swr_is_initialized(m_outputConverter))
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - DSP output convert failed", kCreate);
    return false;
  }

  // Create may run again on the same object; without this the passover and upmix stages would be
  // pushed a second time.
  ClearStageSelection();

  DetectStreamType();
  // The automatic type is resolved here, so add-ons are told the detected type.
  m_streamType = streamType == AE_DSP_ASTREAM_AUTO ? m_detectedStreamType : streamType;

  FillStreamInfo();
  const int baseType = BaseTypeOf(m_streamCodec, m_streamInfo.channels);
  m_streamInfo.baseType = baseType;
  // Zeroed first, so fields that the base type does not use read as 0 and not as values of an
  // earlier stream. TrueHD and MLP use the ac3 part but leave its service type at 0.
  std::memset(&m_streamInfo.profile, 0, sizeof(m_streamInfo.profile));
  switch (baseType)
  {
    case AE_DSP_ABASE_AC3:
    case AE_DSP_ABASE_EAC3:
      m_streamInfo.profile.ac3.surroundMatrix = static_cast<uint32_t>(m_matrixEncoding);
      m_streamInfo.profile.ac3.serviceType = static_cast<uint32_t>(m_serviceType);
      break;
    case AE_DSP_ABASE_TRUEHD:
    case AE_DSP_ABASE_MLP:
      m_streamInfo.profile.ac3.surroundMatrix = static_cast<uint32_t>(m_matrixEncoding);
      break;
    case AE_DSP_ABASE_DTS:
    case AE_DSP_ABASE_DTSHD_HRA:
    case AE_DSP_ABASE_DTSHD_MA:
      m_streamInfo.profile.dts.profile = static_cast<uint32_t>(m_codecProfile);
      m_streamInfo.profile.dts.surroundMatrix = static_cast<uint8_t>(m_matrixEncoding);
      break;
    default:
      break;
  }

  // A fresh setup clears the channel flags, which the loop below only adds to. Process frames and
  // rate start equal to the input and change only when an input resampler is accepted.
  m_setup = AEDSPStreamSetup{};
  m_setup.streamId = m_streamId;
  m_setup.streamType = m_streamType;
  m_setup.inChannels = static_cast<int32_t>(m_inputFormat.m_channelLayout.Count());
  m_setup.inFrames = static_cast<int32_t>(m_inputFormat.m_frames);
  m_setup.processFrames = m_setup.inFrames;
  m_setup.inSampleRate = m_inputFormat.m_sampleRate;
  m_setup.processSampleRate = m_inputFormat.m_sampleRate;
  m_setup.outChannels = static_cast<int32_t>(m_outputFormat.m_channelLayout.Count());
  m_setup.outFrames = static_cast<int32_t>(m_outputFormat.m_frames);
  m_setup.outSampleRate = m_outputFormat.m_sampleRate;
  m_setup.inputResampling = 0;
  m_setup.stereoUpmix = upmix ? 1 : 0;
  m_setup.quality = m_quality;
  for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
  {
    if (m_inputFormat.m_channelLayout.Contains(static_cast<AEChannel>(channel)))
      m_setup.inChannelFlags |= 1u << DspChannel(channel);
    if (m_outputFormat.m_channelLayout.Contains(static_cast<AEChannel>(channel)))
      m_setup.outChannelFlags |= 1u << DspChannel(channel);
  }

  {
    CScopedLock query(m_queryLock);
    AEDSPStage passover;
    passover.modeNumber = CActiveAEDSPMode::ModeIdPassover;
    passover.mode = std::make_shared<CActiveAEDSPMode>(CActiveAEDSPMode::ModeIdPassover, baseType);
    // Passover goes in first and must stay at index 0: MasterModeChange returns there to switch
    // processing off, and MasterModeInfoText takes that index to mean that no master is active.
    m_masterStages.push_back(passover);
    // The upmix is offered for mono and stereo input only. Like passover it has no add-on, so
    // Process runs no add-on call for it and the channel mixer does the work.
    if (upmix && m_setup.inChannels <= 2)
    {
      AEDSPStage upmixStage;
      upmixStage.modeNumber = CActiveAEDSPMode::ModeIdStereoUpmix;
      upmixStage.mode = std::make_shared<CActiveAEDSPMode>(CActiveAEDSPMode::ModeIdStereoUpmix,
                                                           baseType);
      m_masterStages.push_back(upmixStage);
    }
    m_activeMasterIndex = 0;
  }

  CActiveAEDSP& manager = CActiveAEDSP::GetInstance();
  AE_DSP_ADDONMAP addons;
  // Without an enabled add-on the stage lists stay empty except for the internal master modes, and
  // the active one remains passover.
  const bool hasAddons = manager.GetEnabledAudioDSPAddons(addons) > 0;
  if (hasAddons)
  {
    const auto addonServices = GetServices<AddonServices>();
    const auto disabled = [&addonServices](const AE_DSP_ADDON& addon) {
      return addonServices->isDisabled(addon->Record().ID());
    };

    // Input resampler.
    int resampleAddonId = -1;
    CLog::Log(LOGDEBUG, "  ---- DSP input resample addon ---");
    const AE_DSP_MODELIST resamplers = manager.GetAvailableModes(AE_DSP_MODE_TYPE_INPUT_RESAMPLE);
    if (resamplers.empty())
      CLog::Log(LOGDEBUG, "  | - no input resample addon present or enabled");
    // The first enabled mode whose add-on can resample input decides the matter. Every path past
    // the checks ends the loop, so a refusal does not pass the job on to the next candidate.
    for (const auto& [mode, addon] : resamplers)
    {
      if (addon == nullptr || disabled(addon) || !addon->GetAddonCapabilities().inputResample ||
          !mode->IsEnabled())
        continue;
      AEDSPStreamHandle handle{};
      // The add-on sees the setup with the process rate still equal to the input rate. If the
      // creation fails, resampleAddonId stays -1 and the loop over all add-ons asks it for a
      // stream again.
      const int result = addon->StreamCreate(&m_setup, &m_streamInfo, &handle);
      if (result != AE_DSP_ERROR_NO_ERROR)
      {
        if (result != AE_DSP_ERROR_IGNORE_ME)
          CLog::Log(LOGERROR,
                    "ActiveAE DSP - %s - input resample addon creation failed on %s with %s",
                    kCreate, addon->GetAudioDSPName().c_str(), CActiveAEDSPAddon::ToString(result));
        break;
      }
      if (!addon->StreamIsModeSupported(&handle, mode->ModeType(),
                                        static_cast<unsigned int>(mode->AddonModeNumber()),
                                        mode->ModeID()))
      {
        // Closed at once: the add-on may still open a stream for its other stages.
        addon->StreamDestroy(&handle);
        break;
      }
      const int rate = addon->InputResampleSampleRate(&handle);
      if (rate == static_cast<int>(m_inputFormat.m_sampleRate))
      {
        CLog::Log(LOGDEBUG,
                  "  | - input resample addon %s ignored, input sample rate %i the same as "
                  "process rate",
                  addon->GetFriendlyName().c_str(), rate);
      }
      else if (rate > 0)
      {
        CLog::Log(LOGDEBUG, "  | - %s with resampling from %i to %i",
                  addon->GetAudioDSPName().c_str(), m_inputFormat.m_sampleRate, rate);
        m_outputSampleRate = static_cast<unsigned int>(rate);
        // Rounded up so that a partial frame has room: 1024 frames from 44100 to 96000 give
        // 2229.1, so 2230. The process values are set in m_setup before the other add-ons are
        // asked for their streams.
        m_outputFrames = static_cast<unsigned int>(std::ceil(
            static_cast<double>(rate) / m_inputFormat.m_sampleRate * m_inputFormat.m_frames));
        m_setup.processSampleRate = static_cast<uint32_t>(rate);
        m_setup.processFrames = static_cast<int32_t>(m_outputFrames);
        m_setup.inputResampling = 1;
        CScopedLock query(m_queryLock);
        m_inputResampleStage = AEDSPStage{mode->AddonModeNumber(), mode, addon, handle, 0};
      }
      else
      {
        CLog::Log(LOGERROR,
                  "ActiveAE DSP - %s - input resample addon %s return invalid samplerate and "
                  "becomes disabled",
                  kCreate, addon->GetFriendlyName().c_str());
      }
      // The stream is kept even when the rate was equal or invalid, since the add-on may serve
      // other stages. Only the resample stage stays empty in those cases.
      m_streamHandles[addon->GetID()] = handle;
      m_streamAddons[addon->GetID()] = addon;
      resampleAddonId = addon->GetID();
      break;
    }

    // Every other add-on gets its stream.
    for (const auto& [id, addon] : addons)
    {
      // The resampling add-on already has its stream; creating another would overwrite the handle
      // of the first, which could then no longer be closed.
      if (disabled(addon) || addon->GetID() == resampleAddonId)
        continue;
      AEDSPStreamHandle handle{};
      const int result = addon->StreamCreate(&m_setup, &m_streamInfo, &handle);
      // Handle and add-on are stored together. StageQualifies relies on this: an id found in
      // m_streamAddons also has a handle. An add-on that asks to be ignored is left out without an
      // error.
      if (result == AE_DSP_ERROR_NO_ERROR)
      {
        m_streamHandles[addon->GetID()] = handle;
        m_streamAddons[addon->GetID()] = addon;
      }
      else if (result != AE_DSP_ERROR_IGNORE_ME)
      {
        CLog::Log(LOGERROR, "ActiveAE DSP - %s - addon creation failed on %s with %s", kCreate,
                  addon->GetAudioDSPName().c_str(), CActiveAEDSPAddon::ToString(result));
      }
    }

    {
      CScopedLock query(m_queryLock);
      // Input stages come from a capability flag and not from a registered mode, so their mode
      // pointer is null and code that walks them must not use it.
      for (const auto& [id, addon] : m_streamAddons)
        if (addon->GetAddonCapabilities().inputProcess)
          m_inputStages.push_back(AEDSPStage{0, nullptr, addon, m_streamHandles[id], 0});
    }

    CLog::Log(LOGDEBUG, "  ---- DSP active pre process modes ---");
    WalkStage(AE_DSP_MODE_TYPE_PRE_PROCESS, m_preStages);
    if (m_preStages.empty())
      CLog::Log(LOGDEBUG, "  | - no pre processing addon's present or enabled");

    CLog::Log(LOGDEBUG, "  ---- DSP active master process modes ---");
    WalkStage(AE_DSP_MODE_TYPE_MASTER_PROCESS, m_masterStages);
    // The internal stages are discounted: stereo input with upmix already has two entries, so only
    // a third one means that an add-on mode was found.
    if (m_masterStages.size() <= 1 + (upmix && m_setup.inChannels <= 2 ? 1u : 0u))
      CLog::Log(LOGDEBUG, "  | - no master processing addon's present or enabled");
  }

  // Master selection from the audio settings; a chain of no known stream
  // type looks up the Basic row.
  if (hasAddons)
  {
    const CAudioSettings settings = CMediaSettings::Get().GetCurrentAudioSettings();
    // A type outside the settings table would index past its rows, so it uses the Basic row
    // instead.
    const int row = m_streamType >= 0 && m_streamType < CAudioSettings::MASTER_PROCESS_TYPES
                        ? m_streamType
                        : AE_DSP_ASTREAM_BASIC;
    int wanted = settings.masterProcess[row][baseType];
    // -1 stands for no stored choice and becomes 0, the id of passover. A stored id that matches
    // no stage leaves index 0 active, with the same effect.
    if (wanted == -1)
      wanted = 0;
    CScopedLock query(m_queryLock);
    for (size_t i = 0; i < m_masterStages.size(); ++i)
    {
      if (m_masterStages[i].mode->ModeID() == wanted)
      {
        m_activeMasterIndex = static_cast<int>(i);
        CLog::Log(LOGDEBUG, "  | -- %s (selected)",
                  m_masterStages[i].mode->AddonModeName().c_str());
        break;
      }
    }
    // -1 marks the master's channel count as unknown; only an add-on master that accepted the mode
    // replaces it. InitFFMpegDSPProcessor reads it to decide about downmixing.
    m_masterOutChannels = -1;
    AEDSPStage& active = m_masterStages[m_activeMasterIndex];
    if (active.addon != nullptr)
    {
      const int result = active.addon->MasterProcessSetMode(
          &active.handle, m_streamType, static_cast<unsigned int>(active.mode->AddonModeNumber()),
          active.mode->ModeID());
      if (result == AE_DSP_ERROR_NO_ERROR)
      {
        m_masterOutChannels = active.addon->MasterProcessGetOutChannels(&active.handle,
                                                                        m_masterOutChannelFlags);
      }
      else
      {
        CLog::Log(LOGERROR,
                  "ActiveAE DSP - %s - addon master mode selection failed on %s with Mode '%s' "
                  "with %s",
                  kCreate, active.addon->GetAudioDSPName().c_str(),
                  active.mode->AddonModeName().c_str(), CActiveAEDSPAddon::ToString(result));
        // A master that refuses its mode leaves the list, so it is not offered again for this
        // chain. It has an add-on and passover has none, so the erased index is never 0 and
        // passover is still there to fall back on. The reference to the stage is invalid from here
        // on.
        m_masterStages.erase(m_masterStages.begin() + m_activeMasterIndex);
        m_activeMasterIndex = 0;
      }
    }
    else
    {
      CLog::Log(LOGDEBUG, "  | -- No master process selected!");
    }
  }

  if (hasAddons)
  {
    CLog::Log(LOGDEBUG, "  ---- DSP active post process modes ---");
    WalkStage(AE_DSP_MODE_TYPE_POST_PROCESS, m_postStages);
    if (m_postStages.empty())
      CLog::Log(LOGDEBUG, "  | - no post processing addon's present or enabled");

    CLog::Log(LOGDEBUG, "  ---- DSP post resample addon ---");
    // The process rate is final at this point, so it shows whether anything is left to resample.
    // The output resample list is looked up only if the two rates differ.
    if (m_setup.processSampleRate == m_outputFormat.m_sampleRate)
    {
      CLog::Log(LOGDEBUG,
                "  | - no final resampling needed, process and final samplerate the same");
    }
    else
    {
      const AE_DSP_MODELIST resamplers = manager.GetAvailableModes(
          AE_DSP_MODE_TYPE_OUTPUT_RESAMPLE);
      if (resamplers.empty())
        CLog::Log(LOGDEBUG, "  | - no final post resample addon present or enabled, becomes "
                            "performed by MIVO");
      for (const auto& [mode, addon] : resamplers)
      {
        if (!StageQualifies(addon, mode, AE_DSP_MODE_TYPE_OUTPUT_RESAMPLE))
          continue;
        // Stages keep their own copy of the handle, taken from the add-on's entry in
        // m_streamHandles.
        AEDSPStreamHandle handle = m_streamHandles[addon->GetID()];
        const int rate = addon->OutputResampleSampleRate(&handle);
        if (rate > 0)
        {
          CLog::Log(LOGDEBUG, "  | - %s with resampling to %i", addon->GetAudioDSPName().c_str(),
                    rate);
          // Scales the process frames, not the input frames: 2230 frames at 96000 going to 48000
          // become 1115. The rate used is the one the add-on reports, which need not equal the
          // requested output rate.
          m_outputFrames = static_cast<unsigned int>(std::ceil(
              static_cast<double>(rate) / m_setup.processSampleRate * m_setup.processFrames));
          m_outputSampleRate = static_cast<unsigned int>(rate);
          CScopedLock query(m_queryLock);
          m_outputResampleStage = AEDSPStage{mode->AddonModeNumber(), mode, addon, handle, 0};
        }
        else
        {
          CLog::Log(LOGERROR,
                    "ActiveAE DSP - %s - post resample addon %s return invalid samplerate and "
                    "becomes disabled",
                    kCreate, addon->GetFriendlyName().c_str());
        }
        break;
      }
    }
  }

  // Has to follow the master selection, because it reads the active stage and m_masterOutChannels.
  InitFFMpegDSPProcessor();
  if (CLog::GetLogLevel() > 0)
    LogSummary();
  // Makes the next Process call initialise the add-on streams, size the planes and fill the
  // pointer tables, none of which has been done yet.
  m_reinitPending = true;
  return true;
}

// Tells whether a mode may join the chain. The add-on must own a stream, be enabled along with the
// mode, offer the stage and support this mode on its stream. The stream check comes before the
// handle lookup, because operator[] would otherwise create an empty handle. Create checks input
// resamplers itself, since they have no stream at that point.
bool CActiveAEDSPProcess::StageQualifies(const AE_DSP_ADDON& addon, const CActiveAEDSPModePtr& mode,
                                         int modeType)
{
  if (addon == nullptr || m_streamAddons.count(addon->GetID()) == 0 ||
      GetServices<AddonServices>()->isDisabled(addon->Record().ID()) || !mode->IsEnabled())
    return false;
  const AEDSPAddonFeatures& features = addon->GetAddonCapabilities();
  const bool offers = modeType == AE_DSP_MODE_TYPE_PRE_PROCESS       ? features.preProcess
                      : modeType == AE_DSP_MODE_TYPE_MASTER_PROCESS  ? features.masterProcess
                      : modeType == AE_DSP_MODE_TYPE_POST_PROCESS    ? features.postProcess
                      : modeType == AE_DSP_MODE_TYPE_OUTPUT_RESAMPLE ? features.outputResample
                                                                     : features.inputResample;
  if (!offers)
    return false;
  return addon->StreamIsModeSupported(&m_streamHandles[addon->GetID()], mode->ModeType(),
                                      static_cast<unsigned int>(mode->AddonModeNumber()),
                                      mode->ModeID());
}

// Appends the qualifying modes of one type in the manager's order, which is then the order in
// which Process runs them.
void CActiveAEDSPProcess::WalkStage(int modeType, std::vector<AEDSPStage>& stages)
{
  const AE_DSP_MODELIST modes = CActiveAEDSP::GetInstance().GetAvailableModes(modeType);
  int position = 0;
  for (const auto& [mode, addon] : modes)
  {
    // Counted before the check, so the logged number is the mode's place in the manager's list and
    // skipped modes leave gaps.
    const int here = position++;
    if (!StageQualifies(addon, mode, modeType))
      continue;
    // A master mode takes on the base type of the current stream, which ActiveMasterModeType
    // reports later.
    if (modeType == AE_DSP_MODE_TYPE_MASTER_PROCESS)
      mode->SetBaseType(m_streamInfo.baseType);
    CLog::Log(LOGDEBUG, "  | - %i - %s (%s)", here, mode->AddonModeName().c_str(),
              addon->GetAudioDSPName().c_str());
    // Taken per entry, so the add-on calls above run without this lock and a query has to wait
    // only for the push itself.
    CScopedLock query(m_queryLock);
    stages.push_back(
        AEDSPStage{mode->AddonModeNumber(), mode, addon, m_streamHandles[addon->GetID()], 0});
  }
}

// Must run after InitFFMpegDSPProcessor, because the line on internal processing reports whether a
// mixer exists.
void CActiveAEDSPProcess::LogSummary()
{
  CLog::Log(LOGDEBUG, "  ----  Input stream  ----");
  CLog::Log(LOGDEBUG, "  | Identifier           : %d", m_streamInfo.identifier);
  CLog::Log(LOGDEBUG, "  | Stream Type          : %s", SummaryTypeName(m_streamType));
  CLog::Log(LOGDEBUG, "  | Name                 : %s", m_streamName.c_str());
  CLog::Log(LOGDEBUG, "  | Language             : %s", m_streamLanguage.c_str());
  CLog::Log(LOGDEBUG, "  | Codec                : %s", m_streamCodec.c_str());
  CLog::Log(LOGDEBUG, "  | Sample Rate          : %d", m_streamInfo.sampleRate);
  CLog::Log(LOGDEBUG, "  | Channels             : %d", m_streamInfo.channels);
  CLog::Log(LOGDEBUG, "  ----  Input format  ----");
  CLog::Log(LOGDEBUG, "  | Sample Rate          : %d", m_setup.inSampleRate);
  CLog::Log(LOGDEBUG, "  | Sample Format        : %s", FormatName(m_inputFormat.m_dataFormat));
  CLog::Log(LOGDEBUG, "  | Channel Count        : %d", m_inputFormat.m_channelLayout.Count());
  CLog::Log(LOGDEBUG, "  | Channel Layout       : %s",
            m_inputFormat.m_channelLayout.ToText().c_str());
  CLog::Log(LOGDEBUG, "  | Frames               : %d", m_setup.inFrames);
  CLog::Log(LOGDEBUG, "  ----  Process format ----");
  CLog::Log(LOGDEBUG, "  | Sample Rate          : %d", m_setup.processSampleRate);
  CLog::Log(LOGDEBUG, "  | Sample Format        : %s", "AE_FMT_FLOATP");
  CLog::Log(LOGDEBUG, "  | Frames               : %d", m_setup.processFrames);
  CLog::Log(LOGDEBUG, "  | Internal processing  : %s", m_channelMixer ? "yes" : "no");
  CLog::Log(LOGDEBUG, "  ----  Output format ----");
  CLog::Log(LOGDEBUG, "  | Sample Rate          : %d", m_outputSampleRate);
  CLog::Log(LOGDEBUG, "  | Sample Format        : %s", FormatName(m_outputFormat.m_dataFormat));
  CLog::Log(LOGDEBUG, "  | Channel Count        : %d", m_outputFormat.m_channelLayout.Count());
  CLog::Log(LOGDEBUG, "  | Channel Layout       : %s",
            m_outputFormat.m_channelLayout.ToText().c_str());
  CLog::Log(LOGDEBUG, "  | Frames               : %d", m_outputFrames);
}

// Decides anew whether the chain needs a channel mixer, and drops the old one first. Create and
// MasterModeChange both call it, since the answer depends on the active master.
void CActiveAEDSPProcess::InitFFMpegDSPProcessor()
{
  m_channelMixer.reset();
  const AEDSPStage* active = ActiveMaster();
  const bool upmix = m_setup.stereoUpmix && active != nullptr &&
                     active->mode->ModeID() == CActiveAEDSPMode::ModeIdStereoUpmix;
  // Besides the upmix, a mixer is needed when there are more input than output channels and the
  // master does not reduce them itself. For 6 in and 2 out, a master that reports 2 needs none;
  // one that reports 6, or no count (0 or less), gets one.
  if (!upmix && !(m_setup.inChannels > m_setup.outChannels &&
                  (m_masterOutChannels <= 0 || m_masterOutChannels > m_setup.outChannels)))
    return;

  std::unique_ptr<IAEResample> mixer(CAEResampleFactory::Create());
  const int rate = static_cast<int>(m_setup.processSampleRate);
  // The output side is given first, then the input side. Both use the process rate, so the frame
  // count stays the same and only the channels change. If this fails, m_channelMixer stays null
  // and Process skips the mixing step.
  if (!mixer->Init(
          CAEUtil::ToFFmpegChannelMask(m_outputFormat.m_channelLayout),
          static_cast<int>(m_outputFormat.m_channelLayout.Count()), rate, AV_SAMPLE_FMT_FLTP, 32, 0,
          CAEUtil::ToFFmpegChannelMask(m_inputFormat.m_channelLayout),
          static_cast<int>(m_inputFormat.m_channelLayout.Count()), rate, AV_SAMPLE_FMT_FLTP, 32, 0,
          upmix, true, nullptr, static_cast<AEQuality>(m_quality), true))
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - Initialize of channel mixer failed",
              "ActiveAE::CActiveAEDSPProcess::InitFFMpegDSPProcessor");
    return;
  }
  m_channelMixer = std::move(mixer);
}

// Switches the master mode and, unless streamType is the invalid value, the stream type. False
// means that the mode was not found, is disabled or was refused by its add-on. Process calls this
// while it holds m_lock, so that lock has to be recursive.
bool CActiveAEDSPProcess::MasterModeChange(int modeId, int streamType)
{
  {
    const AEDSPStage* active = ActiveMaster();
    if (active != nullptr && active->mode->ModeID() == modeId &&
        streamType == AE_DSP_ASTREAM_INVALID)
      return true;
  }

  CScopedLock lock(m_lock);
  CScopedLock query(m_queryLock);
  CLog::Log(LOGDEBUG, "ActiveAE DSP - %s - Audio DSP processing id %d mode change:", kModeChange,
            m_streamId);
  if (streamType != AE_DSP_ASTREAM_INVALID && streamType != m_streamType)
  {
    const int old = m_streamType;
    CLog::Log(LOGDEBUG, "  ----  Input stream  ----");
    // The automatic type goes back to what Create detected; the item is not examined again.
    m_streamType = streamType == AE_DSP_ASTREAM_AUTO ? m_detectedStreamType : streamType;
    CLog::Log(LOGDEBUG, "  | Stream Type change   : From '%s' to '%s'",
              old == AE_DSP_ASTREAM_BASIC ? "Basic" : StreamTypeName(old),
              StreamTypeName(m_streamType));
  }
  // Written to both structures, since m_setup goes to the add-ons in the StreamInitialize calls
  // that follow in Process.
  m_setup.streamType = m_streamType;
  m_streamInfo.streamType = m_streamType;
  // Forgets the channel count of the previous master. Internal modes never set one, so for them
  // the mixer decision rests on the input and output channels alone.
  m_masterOutChannels = -1;

  bool answer = false;
  // Id 0 is passover and takes the other branch, as does a negative id. The upmix id 0xFF00 is
  // 65280, so it is searched for like an add-on's mode.
  if (modeId > 0)
  {
    for (size_t i = 0; i < m_masterStages.size(); ++i)
    {
      AEDSPStage& stage = m_masterStages[i];
      if (stage.mode->ModeID() != modeId || !stage.mode->IsEnabled())
        continue;
      if (stage.addon != nullptr)
      {
        const int result = stage.addon->MasterProcessSetMode(
            &stage.handle, m_streamType, static_cast<unsigned int>(stage.mode->AddonModeNumber()),
            modeId);
        if (result != AE_DSP_ERROR_NO_ERROR)
        {
          CLog::Log(LOGERROR,
                    "ActiveAE DSP - %s - addon master mode selection failed on %s with Mode "
                    "'%s' with %s",
                    kModeChange, stage.addon->GetAudioDSPName().c_str(),
                    stage.mode->AddonModeName().c_str(), CActiveAEDSPAddon::ToString(result));
        }
        else
        {
          CLog::Log(LOGINFO, "ActiveAE DSP - Switching master mode to '%s' as '%s' on '%s'",
                    stage.mode->AddonModeName().c_str(), StreamTypeName(m_streamType),
                    stage.addon->GetAudioDSPName().c_str());
          // The index moves only after the add-on has accepted the mode, so the stage that Process
          // runs as master is always one that agreed to it.
          m_activeMasterIndex = static_cast<int>(i);
          m_masterOutChannels = stage.addon->MasterProcessGetOutChannels(&stage.handle,
                                                                         m_masterOutChannelFlags);
          answer = true;
        }
      }
      else
      {
        CLog::Log(LOGINFO, "ActiveAE DSP - Switching master mode to internal '%s' as '%s'",
                  stage.mode->AddonModeName().c_str(), StreamTypeName(m_streamType));
        m_activeMasterIndex = static_cast<int>(i);
        answer = true;
      }
      break;
    }
  }
  else
  {
    CLog::Log(LOGINFO, "ActiveAE DSP - Switching master mode off");
    m_activeMasterIndex = 0;
    answer = true;
  }
  // Whether a mixer is needed can change with the master, for example when a mode that reduced 6
  // channels to 2 is switched off.
  InitFFMpegDSPProcessor();
  return answer;
}

// Queues a master mode for the next period; true means accepted, not yet active. The switch is
// left to Process, which makes it inside its reinit and so rebuilds the plane tables with it. A
// second request before that period replaces the first.
bool CActiveAEDSPProcess::RequestMasterMode(int streamType, int modeId, bool switchStreamType)
{
  {
    // This scope ends before m_lock is taken. Process can take m_queryLock while holding m_lock,
    // so waiting here in the opposite order could deadlock.
    CScopedLock query(m_queryLock);
    const AEDSPStage* active = ActiveMaster();
    if (active != nullptr && active->mode->ModeID() == modeId && !switchStreamType)
      return true;
  }
  CScopedLock lock(m_lock);
  m_pendingMasterMode = modeId;
  m_pendingStreamType = switchStreamType ? streamType : AE_DSP_ASTREAM_INVALID;
  m_reinitPending = true;
  return true;
}

// Replaces all planes or none. The new blocks are allocated first and the old ones are given up
// only when every allocation has worked, so both sets always have the same size. The caller
// updates m_planeCapacity. Pointer tables that refer to the old blocks are invalid afterwards,
// which is why this runs only inside a reinit, before they are filled.
bool CActiveAEDSPProcess::ReallocProcessArray(unsigned int frames)
{
  // Starting from null lets the failure path free the whole array, as free ignores the entries not
  // reached.
  float* grown[2][PlaneCount] = {};
  bool ok = true;
  for (int set = 0; set < 2 && ok; ++set)
    for (int i = 0; i < PlaneCount && ok; ++i)
    {
      grown[set][i] = static_cast<float*>(std::calloc(frames + PlaneHeadroom, sizeof(float)));
      ok = grown[set][i] != nullptr;
    }
  if (!ok)
  {
    // Every plane keeps its old block.
    for (auto& set : grown)
      for (float* plane : set)
        std::free(plane);
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - realloc of process data array failed",
              "ActiveAE::CActiveAEDSPProcess::ReallocProcessArray");
    return false;
  }
  // Growing from 4096 to 8192 copies 4096 samples plus the headroom; the rest stays zero from
  // calloc.
  const unsigned int keep = std::min(frames, m_planeCapacity) + PlaneHeadroom;
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < PlaneCount; ++i)
    {
      std::memcpy(grown[set][i], m_planes[set][i], keep * sizeof(float));
      std::free(m_planes[set][i]);
      m_planes[set][i] = grown[set][i];
    }
  return true;
}

// Finds the largest size that the period or any stage asks for and grows the planes to it. The
// search starts at the current capacity, so planes never shrink. False means that the memory could
// not be had and the old planes are still in place.
bool CActiveAEDSPProcess::EnsureCapacity(unsigned int frames)
{
  unsigned int needed = std::max(m_planeCapacity, frames);
  const auto grow = [&needed](unsigned int size) { needed = std::max(needed, size); };
  if (m_inputResampleStage.addon)
    grow(m_inputResampleStage.addon->InputResampleProcessNeededSamplesize(
        &m_inputResampleStage.handle));
  for (AEDSPStage& stage : m_preStages)
    grow(stage.addon->PreProcessNeededSamplesize(&stage.handle,
                                                 static_cast<unsigned int>(stage.modeNumber)));
  if (AEDSPStage* master = ActiveMaster(); master != nullptr && master->addon)
    grow(master->addon->MasterProcessNeededSamplesize(&master->handle));
  for (AEDSPStage& stage : m_postStages)
    grow(stage.addon->PostProcessNeededSamplesize(&stage.handle,
                                                  static_cast<unsigned int>(stage.modeNumber)));
  if (m_outputResampleStage.addon)
    grow(m_outputResampleStage.addon->OutputResampleProcessNeededSamplesize(
        &m_outputResampleStage.handle));
  if (m_planeCapacity < needed && ReallocProcessArray(needed))
    m_planeCapacity = needed;
  return m_planeCapacity >= needed;
}

// Closes one measuring window. The chain's load comes from the thread's processor clock and a
// stage's load from the time its calls took, so the stage figures need not add up to the chain's.
void CActiveAEDSPProcess::UpdateLoad(uint64_t now)
{
  const uint64_t threadTime = ThreadTime();
  // An empty window would divide by zero below.
  if (now != m_lastLoadTime)
  {
    // Process sets the thread time to 0 on a reinit to say that there is no earlier reading. The
    // first window then yields stage loads only. After that, 500000 units of thread time in a
    // window of 10000000 give 5 percent.
    if (m_lastThreadTime != 0 && m_lastLoadTime != 0)
      m_chainLoad = static_cast<float>(threadTime - m_lastThreadTime) /
                    static_cast<float>(now - m_lastLoadTime) * 100.0f;
    // Turns busy time into percent of the window: 200000 units in one second, which is 10000000
    // units, make 2 percent. The busy time is then reset so that the next window starts empty.
    const double factor = 100.0 / static_cast<double>(now - m_lastLoadTime);
    const auto store = [factor](AEDSPStage& stage) {
      if (stage.mode)
        stage.mode->SetCPUUsage(static_cast<float>(stage.busyTime * factor));
      stage.busyTime = 0;
    };
    if (m_inputResampleStage.addon)
      store(m_inputResampleStage);
    for (AEDSPStage& stage : m_preStages)
      store(stage);
    // An internal master has its value stored as well, because Process charges the channel mixer's
    // time to it.
    if (AEDSPStage* master = ActiveMaster(); master != nullptr)
      store(*master);
    for (AEDSPStage& stage : m_postStages)
      store(stage);
    if (m_outputResampleStage.addon)
      store(m_outputResampleStage);
  }
  m_lastThreadTime = threadTime;
  m_lastLoadTime = now;
}

// Handles one period: reinit if needed, convert to planar float, run the stages, convert back.
// False means that the period failed; the output packet's sample count is set only on success.
bool CActiveAEDSPProcess::Process(const AESampleBuffer* in, AESampleBuffer* out)
{
  CScopedLock lock(m_lock);
  if (in == nullptr || in->pkt == nullptr || out == nullptr || out->pkt == nullptr)
    return false;
  // Kept as a local copy because the member is cleared partway through, while the mixer and output
  // tables further down still need to know.
  bool reinit = m_reinitPending;
  const uint64_t now = PeriodClock();
  unsigned int frames = static_cast<unsigned int>(in->pkt->nbSamples);

  // The plane numbers depend on the packet's layout, so a new layout calls for new tables even
  // when nobody asked for a reinit.
  if (in->pkt->config.channelLayout != m_lastInputLayout)
  {
    m_lastInputLayout = in->pkt->config.channelLayout;
    ComputePlaneIndex(m_lastInputLayout, m_inputPlaneIndex);
    reinit = true;
  }
  if (out->pkt->config.channelLayout != m_lastOutputLayout)
  {
    m_lastOutputLayout = out->pkt->config.channelLayout;
    ComputePlaneIndex(m_lastOutputLayout, m_outputPlaneIndex);
    reinit = true;
  }

  if (reinit)
  {
    m_setup.inChannelFlags = FlagsOf(m_inputPlaneIndex);
    m_setup.outChannelFlags = FlagsOf(m_outputPlaneIndex);
    m_setup.streamId = m_streamId;
    m_setup.inChannels = in->pkt->config.channels;
    m_setup.outChannels = out->pkt->config.channels;
    m_setup.inSampleRate = static_cast<uint32_t>(in->pkt->config.sampleRate);
    // The active resamplers are asked for their rates again; without one, a rate carries over from
    // the step before it.
    m_setup.processSampleRate = m_inputResampleStage.addon
                                    ? static_cast<uint32_t>(
                                          m_inputResampleStage.addon->InputResampleSampleRate(
                                              &m_inputResampleStage.handle))
                                    : m_setup.inSampleRate;
    m_setup.outSampleRate = m_outputResampleStage.addon
                                ? static_cast<uint32_t>(
                                      m_outputResampleStage.addon->OutputResampleSampleRate(
                                          &m_outputResampleStage.handle))
                                : m_setup.processSampleRate;

    // Applied before StreamInitialize, so the add-ons are initialised with the new stream type. -1
    // means nothing is pending, so a request with a negative id is not carried out.
    if (m_pendingMasterMode >= 0)
    {
      MasterModeChange(m_pendingMasterMode, m_pendingStreamType);
      m_pendingMasterMode = -1;
      m_pendingStreamType = AE_DSP_ASTREAM_INVALID;
    }

    for (const auto& [id, addon] : m_streamAddons)
    {
      const int result = addon->StreamInitialize(&m_streamHandles[id], &m_setup);
      if (result != AE_DSP_ERROR_NO_ERROR)
        CLog::Log(LOGERROR, "ActiveAE DSP - %s - addon initialize failed on %s with %s", kProcess,
                  addon->GetAudioDSPName().c_str(), CActiveAEDSPAddon::ToString(result));
    }

    // A period with more frames than the planes hold is refused: no stage
    // may be handed more than the capacity.
    if (!EnsureCapacity(frames))
      return false;

    // Clears the output channels in both sets, so a channel that no stage writes gives silence and
    // not leftovers from before the reinit.
    for (auto& set : m_planes)
      for (int i = 0; i < PlaneCount; ++i)
        if (m_setup.outChannelFlags & (1u << i))
          std::memset(set[i], 0, m_planeCapacity * sizeof(float));

    // Cleared only after the planes are large enough; when that fails, a flag that was set stays
    // set for the next period. The load measurement starts over, as older readings belong to
    // another chain.
    m_reinitPending = false;
    m_lastLoadTime = now;
    m_lastThreadTime = 0;
    m_chainLoad = 0.0f;

    // FFmpeg numbers its planes by the channels present, the DSP side by fixed position. With the
    // mask 0x33, FFmpeg's plane 2 must therefore point to the back left plane. Set 0 is right here
    // because every period starts in it.
    for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
      if (m_inputPlaneIndex[channel] >= 0)
        m_inputConvertPlanes[m_inputPlaneIndex[channel]] = reinterpret_cast<uint8_t*>(
            m_planes[0][DspChannel(channel)]);
  }
  // Needed in periods without a reinit too, since EnsureCapacity has not seen their frame count.
  if (frames > m_planeCapacity)
    return false;

  if (swr_convert(m_inputConverter, m_inputConvertPlanes, static_cast<int>(m_planeCapacity),
                  const_cast<const uint8_t**>(in->pkt->data), static_cast<int>(frames)) < 0)
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - input audio convert failed", kProcess);
    return false;
  }

  // These stages only read the converted input: they get const planes and return no frame count,
  // so the sets do not swap. The first one to fail ends the period.
  for (size_t i = 0; i < m_inputStages.size(); ++i)
  {
    AEDSPStage& stage = m_inputStages[i];
    if (!stage.addon->InputProcess(&stage.handle, const_cast<const float**>(m_planes[0]), frames))
    {
      CLog::Log(LOGERROR, "ActiveAE DSP - %s - input process failed on addon No. %i", kProcess,
                static_cast<int>(i));
      return false;
    }
  }

  int current = 0;
  // Runs one stage from the current set into the other. The stage returns the frames it wrote; 0
  // or more than the capacity ends the period. Otherwise that count becomes the next stage's input
  // and the sets swap: if the first stage goes from set 0 to set 1, the second goes from 1 to 0.
  const auto run = [&](AEDSPStage& stage, auto&& call) {
    const int64_t start = AEPerformanceCounter();
    const unsigned int n = call(m_planes[current], m_planes[1 - current]);
    if (n == 0 || n > m_planeCapacity)
      return false;
    stage.busyTime += Elapsed(start);
    frames = n;
    current = 1 - current;
    return true;
  };

  if (m_inputResampleStage.addon && !run(m_inputResampleStage, [&](float** from, float** to) {
        return m_inputResampleStage.addon->InputResampleProcess(&m_inputResampleStage.handle, from,
                                                                to, frames);
      }))
    return false;

  for (AEDSPStage& stage : m_preStages)
    if (!run(stage, [&](float** from, float** to) {
          return stage.addon->PreProcess(&stage.handle, static_cast<unsigned int>(stage.modeNumber),
                                         from, to, frames);
        }))
      return false;

  AEDSPStage* master = ActiveMaster();
  // Passover and upmix have no add-on and are skipped without a swap, so the data stays in the
  // current set.
  if (master != nullptr && master->addon && !run(*master, [&](float** from, float** to) {
        return master->addon->MasterProcess(&master->handle, from, to, frames);
      }))
    return false;

  if (m_channelMixer)
  {
    // The tables can be kept between reinits because the same stages run in each period, so this
    // point is reached with the same current set. Whatever adds or removes a running stage must
    // therefore cause a reinit.
    if (reinit)
    {
      for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
      {
        if (m_inputPlaneIndex[channel] >= 0)
          m_mixerInputPlanes[m_inputPlaneIndex[channel]] = reinterpret_cast<uint8_t*>(
              m_planes[current][DspChannel(channel)]);
        if (m_outputPlaneIndex[channel] >= 0)
          m_mixerOutputPlanes[m_outputPlaneIndex[channel]] = reinterpret_cast<uint8_t*>(
              m_planes[1 - current][DspChannel(channel)]);
      }
    }
    const int64_t start = AEPerformanceCounter();
    const int n = m_channelMixer->Resample(m_mixerOutputPlanes, static_cast<int>(frames),
                                           m_mixerInputPlanes, static_cast<int>(frames), 1.0);
    if (n <= 0)
    {
      CLog::Log(LOGERROR, "CActiveAEResample::Resample - resample failed");
      return false;
    }
    // The mixer has no mode of its own, so its time is added to the active master's.
    if (master != nullptr)
      master->busyTime += Elapsed(start);
    frames = static_cast<unsigned int>(n);
    current = 1 - current;
  }

  for (AEDSPStage& stage : m_postStages)
    if (!run(stage, [&](float** from, float** to) {
          return stage.addon->PostProcess(
              &stage.handle, static_cast<unsigned int>(stage.modeNumber), from, to, frames);
        }))
      return false;

  if (m_outputResampleStage.addon && !run(m_outputResampleStage, [&](float** from, float** to) {
        return m_outputResampleStage.addon->OutputResampleProcess(&m_outputResampleStage.handle,
                                                                  from, to, frames);
      }))
    return false;

  // Which set holds the result depends on how many steps swapped: after three swaps it is set 1,
  // after two set 0. As with the mixer, that number stays the same until the next reinit.
  if (reinit)
  {
    for (int channel = AE_CH_FL; channel <= AE_CH_TBC; ++channel)
      if (m_outputPlaneIndex[channel] >= 0)
        m_outputConvertPlanes[m_outputPlaneIndex[channel]] = reinterpret_cast<uint8_t*>(
            m_planes[current][DspChannel(channel)]);
  }
  // The packet may hold less than the planes. A result that does not fit is refused whole, so no
  // samples are dropped unnoticed.
  const int capacity = std::min(static_cast<int>(m_planeCapacity), out->pkt->maxNbSamples);
  if (static_cast<int>(frames) > capacity)
    return false;
  if (swr_convert(m_outputConverter, out->pkt->data, capacity,
                  const_cast<const uint8_t**>(m_outputConvertPlanes), static_cast<int>(frames)) < 0)
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - output audio convert failed", kProcess);
    return false;
  }
  // Resamplers can change the count, so the packet gets the number left at the end of the chain,
  // not the one that came in.
  out->pkt->nbSamples = static_cast<int>(frames);

  // One second in 100-ns units; the loads are therefore refreshed at most once a second.
  if (now >= m_lastLoadTime + 10000000)
    UpdateLoad(now);
  return true;
}

// Sums what the add-on stages report; input stages, the channel mixer and the two converters add
// nothing. Taking m_queryLock alone lets a caller ask while Process holds m_lock for a period.
float CActiveAEDSPProcess::TotalDelay()
{
  CScopedLock query(m_queryLock);
  float delay = 0.0f;
  if (m_inputResampleStage.addon)
    delay += m_inputResampleStage.addon->InputResampleGetDelay(&m_inputResampleStage.handle);
  for (AEDSPStage& stage : m_preStages)
    delay += stage.addon->PreProcessGetDelay(&stage.handle,
                                             static_cast<unsigned int>(stage.modeNumber));
  if (AEDSPStage* master = ActiveMaster(); master != nullptr && master->addon)
    delay += master->addon->MasterProcessGetDelay(&master->handle);
  for (AEDSPStage& stage : m_postStages)
    delay += stage.addon->PostProcessGetDelay(&stage.handle,
                                              static_cast<unsigned int>(stage.modeNumber));
  if (m_outputResampleStage.addon)
    delay += m_outputResampleStage.addon->OutputResampleGetDelay(&m_outputResampleStage.handle);
  return delay;
}

// Closes the add-on streams and then empties the chain, in that order, because clearing also
// empties the list walked here. If the manager is not active it returns early and leaves streams
// and stages as they are. Holding m_lock keeps a running period from losing its streams midway.
void CActiveAEDSPProcess::ReleaseAddonStreams()
{
  CScopedLock lock(m_lock);
  if (!CActiveAEDSP::GetInstance().IsActive())
    return;
  for (const auto& [id, addon] : m_streamAddons)
    addon->StreamDestroy(&m_streamHandles[id]);
  ClearStageSelection();
}

// Returns a shared pointer, so the mode stays alive for the caller even if the stage is removed
// once the lock is gone.
CActiveAEDSPModePtr CActiveAEDSPProcess::ActiveMasterMode()
{
  CScopedLock query(m_queryLock);
  const AEDSPStage* active = ActiveMaster();
  return active != nullptr ? active->mode : nullptr;
}

// Always returns true; without an active stage both values are -1, and that is what a caller has
// to test.
bool CActiveAEDSPProcess::ActiveMasterModeType(int& baseType, int& modeId)
{
  const CActiveAEDSPModePtr mode = ActiveMasterMode();
  baseType = mode ? mode->BaseType() : -1;
  modeId = mode ? mode->ModeID() : -1;
  return true;
}

// Passover gives an empty text and true. An active upmix has no add-on to ask, so it gives false
// and leaves the text alone.
bool CActiveAEDSPProcess::MasterModeInfoText(std::string& text)
{
  CScopedLock query(m_queryLock);
  if (m_activeMasterIndex <= 0)
  {
    text.clear();
    return true;
  }
  AEDSPStage* active = ActiveMaster();
  if (active == nullptr || !active->addon)
    return false;
  text = active->addon->MasterProcessGetStreamInfoString(&active->handle);
  return true;
}

// Appends to the caller's list in processing order without clearing it. Internal masters are left
// out, and so are input stages, which have no mode.
void CActiveAEDSPProcess::CollectActiveModes(std::vector<CActiveAEDSPModePtr>& modes)
{
  CScopedLock query(m_queryLock);
  if (m_inputResampleStage.addon)
    modes.push_back(m_inputResampleStage.mode);
  for (const AEDSPStage& stage : m_preStages)
    modes.push_back(stage.mode);
  if (const AEDSPStage* master = ActiveMaster(); master != nullptr && master->addon)
    modes.push_back(master->mode);
  for (const AEDSPStage& stage : m_postStages)
    modes.push_back(stage.mode);
  if (m_outputResampleStage.addon)
    modes.push_back(m_outputResampleStage.mode);
}

void CActiveAEDSPProcess::CollectMasterModesFor(int streamType,
                                                std::vector<CActiveAEDSPModePtr>& modes)
{
  // Indexed by stream type, so the entries must stay in the numeric order of the stream type
  // constants. A type outside the table matches nothing.
  static constexpr unsigned int bits[] = {AE_DSP_PRSNT_ASTREAM_BASIC,  AE_DSP_PRSNT_ASTREAM_MUSIC,
                                          AE_DSP_PRSNT_ASTREAM_MOVIE,  AE_DSP_PRSNT_ASTREAM_GAME,
                                          AE_DSP_PRSNT_ASTREAM_APP,    AE_DSP_PRSNT_ASTREAM_PHONE,
                                          AE_DSP_PRSNT_ASTREAM_MESSAGE};
  if (streamType < 0 || streamType >= static_cast<int>(std::size(bits)))
    return;
  CScopedLock query(m_queryLock);
  // Looks at every master stage and not just the active one. The internal modes carry the basic,
  // music and movie bits, so they do not appear for a game stream, for example.
  for (const AEDSPStage& stage : m_masterStages)
    if (stage.mode->StreamTypeFlags() & bits[streamType])
      modes.push_back(stage.mode);
}

bool CActiveAEDSPProcess::IsHookModeActive(int category, int addonId, int addonModeNumber)
{
  CScopedLock query(m_queryLock);
  const auto matches = [addonId, addonModeNumber](const AEDSPStage& stage) {
    // The zero test rules out passover and the null test an unused resample stage. Upmix has a
    // mode number but the add-on id -1, so it cannot match a real add-on.
    return stage.modeNumber != 0 && stage.mode && stage.mode->AddonID() == addonId &&
           stage.mode->AddonModeNumber() == addonModeNumber;
  };
  const auto any = [&matches](const std::vector<AEDSPStage>& stages) {
    return std::any_of(stages.begin(), stages.end(), matches);
  };
  switch (category)
  {
    case 1:
      return any(m_preStages);
    // For master modes this means being in the list and so selectable, not being the one selected.
    case 2:
      return any(m_masterStages);
    case 3:
      return any(m_postStages);
    case 4:
      return matches(m_inputResampleStage) || matches(m_outputResampleStage);
    default:
      return false;
  }
}

// False also when a resampling add-on is present but reported the input's own rate, because Create
// then leaves the stage empty.
bool CActiveAEDSPProcess::HasInputResample()
{
  CScopedLock query(m_queryLock);
  return m_inputResampleStage.addon != nullptr;
}

bool CActiveAEDSPProcess::HasPreProcess()
{
  CScopedLock query(m_queryLock);
  return !m_preStages.empty();
}

// True after Create even without any add-on, because passover is always in the list.
bool CActiveAEDSPProcess::HasMasterProcess()
{
  CScopedLock query(m_queryLock);
  return !m_masterStages.empty();
}

bool CActiveAEDSPProcess::HasPostProcess()
{
  CScopedLock query(m_queryLock);
  return !m_postStages.empty();
}

bool CActiveAEDSPProcess::HasOutputResample()
{
  CScopedLock query(m_queryLock);
  return m_outputResampleStage.addon != nullptr;
}

// Waits for a running period, since a reinit in Process may be rewriting the rate.
unsigned int CActiveAEDSPProcess::ProcessSampleRate()
{
  CScopedLock lock(m_lock);
  return m_setup.processSampleRate;
}

// In percent. It reads 0 after a reinit until the second measuring window has closed, because the
// first one only supplies the starting point.
float CActiveAEDSPProcess::CPUUsage()
{
  CScopedLock lock(m_lock);
  return m_chainLoad;
}

} // namespace ActiveAE
