/*
 * Plays interleaved float samples through a CPulseOutput stream and lists the server's sinks.
 * Initialize refuses raw formats and unknown sink names, then fixes the period and buffer sizes
 * and opens the stream; AddPackets, GetDelay and Drain work on that stream until Deinitialize
 * closes it. Speaker positions cross between the engine and the server as bit numbers of the
 * FFmpeg channel mask.
 */
#include "audio/sinks/AESinkPULSE.h"

#include "audio/streams/AEUtil.h"
#include "compat/audio/PulseAudio.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>

namespace
{

constexpr unsigned int StandardRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

int SpeakerIndex(AEChannel channel)
{
  // The mask's lowest bit number is the position, so 0x4 gives 2. Counting zeros in 0 is
  // undefined, hence -1 for a channel without a mask.
  const uint64_t mask = CAEUtil::ToFFmpegChannel(channel);
  return mask ? __builtin_ctzll(mask) : -1;
}

CAEChannelInfo LayoutOf(const std::vector<int>& positions)
{
  uint64_t mask = 0;
  for (int position : positions)
  {
    // Positions of -1 are skipped and repeated ones fall together, so the layout can have fewer
    // channels than the sink.
    if (position >= 0)
      mask |= 1ULL << position;
  }
  return CAEUtil::FromFFmpegChannelMask(mask);
}

} // namespace

CAESinkPULSE::CAESinkPULSE() : m_output(std::make_unique<compataudio::CPulseOutput>()) {}

CAESinkPULSE::~CAESinkPULSE()
{
  Deinitialize();
}

bool CAESinkPULSE::Initialize(AEAudioFormat& format, std::string& device)
{
  Deinitialize();
  if (IsRawFormat(format.m_dataFormat))
    return false;
  const unsigned channels = format.m_channelLayout.Count();
  if (channels == 0 || format.m_sampleRate == 0)
    return false;

  // Only a server that answers: the stream would otherwise start one.
  std::vector<compataudio::PulseSink> sinks;
  if (!compataudio::ListPulseSinks(sinks))
  {
    CLog::Log(LOGERROR, "CAESinkPULSE::Initialize - no PulseAudio server answers");
    return false;
  }
  // The settings' "DEFAULT" (any letter case) is the server's default sink.
  const bool byDefault = device.empty() || TextUtils::EqualsNoCase(device, "default");
  // A sink name has to match exactly, unlike "default".
  if (!byDefault && std::none_of(sinks.begin(), sinks.end(),
                                 [&device](const auto& sink) { return sink.name == device; }))
  {
    CLog::Log(LOGERROR, "CAESinkPULSE::Initialize - no sink %s", device.c_str());
    return false;
  }

  // One entry per channel in the order of the interleaved samples, with -1 kept so that the count
  // still matches.
  std::vector<int> positions;
  for (unsigned c = 0; c < channels; ++c)
    positions.push_back(SpeakerIndex(format.m_channelLayout[c]));

  format.m_dataFormat = AE_FMT_FLOAT;
  // At 48000 Hz a period is 960 frames (20 ms) and the buffer 3840 (80 ms); 256 is the least the
  // factory accepts.
  format.m_frames = std::max(256u, format.m_sampleRate / 50);
  format.m_frameSize = channels * 4;
  format.m_frameSamples = format.m_frames * channels;
  m_bufferFrames = format.m_frames * 4;
  if (!m_output->Open(byDefault ? std::string() : device, "Pemtar", format.m_sampleRate, positions,
                      format.m_frames, m_bufferFrames))
  {
    CLog::Log(LOGERROR, "CAESinkPULSE::Initialize - cannot open a stream: %s",
              m_output->LastError().c_str());
    return false;
  }
  m_format = format;
  return true;
}

void CAESinkPULSE::Deinitialize()
{
  m_output->Close();
}

double CAESinkPULSE::GetCacheTotal()
{
  return m_format.m_sampleRate ? static_cast<double>(m_bufferFrames) / m_format.m_sampleRate : 0.0;
}

unsigned int CAESinkPULSE::AddPackets(uint8_t** data, unsigned int frames, unsigned int offset)
{
  if (!m_output->IsOpen())
    return ErrorFrames;
  // The offset counts frames: 480 frames of stereo float start 3840 bytes in.
  const uint8_t* start = data[0] + static_cast<size_t>(offset) * m_format.m_frameSize;
  if (!m_output->Write(start, static_cast<size_t>(frames) * m_format.m_frameSize))
  {
    CLog::Log(LOGERROR, "CAESinkPULSE::AddPackets - %s", m_output->LastError().c_str());
    return ErrorFrames;
  }
  return frames;
}

void CAESinkPULSE::GetDelay(AEDelayInfo& status)
{
  const double latency = m_output->Latency();
  // A latency that is not positive is reported as no delay, so the clocks never see a negative
  // one.
  status.delay = latency > 0.0 ? latency : 0.0;
  status.maxCorrection = status.delay;
  status.tick = AEPerformanceCounter();
}

void CAESinkPULSE::Drain()
{
  if (m_output->IsOpen())
    m_output->Drain();
}

void CAESinkPULSE::EnumerateDevicesEx(AEDeviceList& list)
{
  std::vector<compataudio::PulseSink> sinks;
  if (!compataudio::ListPulseSinks(sinks))
    return;
  for (const compataudio::PulseSink& sink : sinks)
  {
    CAEDeviceInfo info;
    info.m_deviceName = sink.name;
    info.m_displayName = sink.description;
    info.m_displayNameExtra = "PulseAudio";
    info.m_deviceType = AE_DEVTYPE_PCM;
    info.m_channels = LayoutOf(sink.positions);
    // The sink's own rate comes first and is not repeated: 48000 is followed by 44100, 88200 and
    // so on.
    info.m_sampleRates.push_back(sink.rate);
    for (unsigned int rate : StandardRates)
    {
      if (rate != sink.rate)
        info.m_sampleRates.push_back(rate);
    }
    info.m_dataFormats.push_back(AE_FMT_FLOAT);
    list.push_back(info);
  }
}
