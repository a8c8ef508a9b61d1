/*
 * Opens one ALSA PCM for the engine, settles a format the device takes and writes interleaved
 * frames to it. Initialize closes whatever was open, checks the name and goes down either the
 * pass-through or the PCM path; both end in Start, which sets the device up, completes the
 * caller's format and keeps a copy in m_format. AddPackets, GetDelay and GetCacheTotal calculate
 * from that copy, so they depend on an Initialize that succeeded. EnumerateDevicesEx works apart
 * from this state, probing each listed PCM through a handle of its own.
 */
#include "audio/sinks/AESinkALSA.h"

#include "audio/streams/AEDeviceInfo.h"
#include "compat/audio/Alsa.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <cstdio>

using compataudio::AlsaFormat;

namespace
{

// Highest first, and the order matters: in the search for the closest rate a tie keeps the one met
// first, so the higher. The enumeration lists its rates in this order too.
constexpr unsigned int Rates[] = {384000, 192000, 176400, 96000, 88200,
                                  48000,  44100,  32000,  22050, 11025};

// Both names are kept because the way back from ALSA is ambiguous: S32LE alone does not tell which
// of the two 32-bit rows was chosen.
struct FormatRow
{
  AEDataFormat format;
  AlsaFormat alsa;
};

// The exclusive sinks' order; ALSA has one 32-bit format for both 32-bit
// rows.
constexpr FormatRow Formats[] = {{AE_FMT_FLOAT, AlsaFormat::FloatLE},
                                 {AE_FMT_S24NE4MSB, AlsaFormat::S32LE},
                                 {AE_FMT_S32NE, AlsaFormat::S32LE},
                                 {AE_FMT_S24NE3, AlsaFormat::S24LE3},
                                 {AE_FMT_S16NE, AlsaFormat::S16LE}};

// The exclusive sinks' layouts in their trial order.
constexpr AEChannel L = AE_CH_FL, R = AE_CH_FR, C = AE_CH_FC, LFE = AE_CH_LFE, BL = AE_CH_BL,
                    BR = AE_CH_BR, BC = AE_CH_BC, SL = AE_CH_SL, SR = AE_CH_SR, FLOC = AE_CH_FLOC,
                    FROC = AE_CH_FROC, TC = AE_CH_TC, TFL = AE_CH_TFL, TFR = AE_CH_TFR,
                    TFC = AE_CH_TFC, TBL = AE_CH_TBL, TBR = AE_CH_TBR, TBC = AE_CH_TBC,
                    N = AE_CH_NULL;
// Each row ends in AE_CH_NULL, and the longest, 15 channels and the end mark, fills all 16 places.
// InitializePcm tries a channel count once, so the first row of a given count decides the layout:
// for four channels that is L, R, BL, BR and never L, R, C, BC.
constexpr AEChannel Layouts[29][16] = {
    {C, N},
    {L, R, N},
    {L, R, BL, BR, N},
    {L, R, C, BC, N},
    {L, R, C, LFE, SL, SR, N},
    {L, R, C, LFE, SL, SR, BL, BR, N},
    {L, R, LFE, N},
    {L, R, C, LFE, BL, BR, N},
    {L, R, C, LFE, BL, BR, FLOC, FROC, N},
    {L, R, C, N},
    {L, R, C, LFE, N},
    {L, R, BL, BR, LFE, N},
    {L, R, C, BC, LFE, N},
    {L, R, C, SL, SR, N},
    {L, R, C, BL, BR, N},
    {L, R, C, SL, SR, BC, N},
    {L, R, C, BL, BC, BR, N},
    {L, R, C, LFE, BL, BR, TC, N},
    {L, R, C, BL, BR, BC, LFE, N},
    {L, R, C, SL, SR, BL, BR, N},
    {L, R, C, BL, BR, FLOC, FROC, N},
    {L, R, C, LFE, SL, SR, BL, BC, BR, N},
    {L, R, C, LFE, SL, SR, BL, BR, FLOC, FROC, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, TFC, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, TBL, TBR, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, TFC, TBL, TBR, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, TFC, TBL, TBR, TBC, N},
    {L, R, C, LFE, SL, SR, BL, BR, TFL, TFR, TFC, TBL, TBR, TBC, TC, N},
};

// Formats without a case, float among them, come out as FloatLE. InitializePcm relies on this and
// names them AE_FMT_FLOAT once the device has accepted.
AlsaFormat ToAlsa(AEDataFormat format)
{
  switch (format)
  {
    case AE_FMT_S16NE:
    case AE_FMT_S16LE:
      return AlsaFormat::S16LE;
    case AE_FMT_S24NE3:
      return AlsaFormat::S24LE3;
    case AE_FMT_S24NE4:
      return AlsaFormat::S24LE;
    case AE_FMT_S32NE:
    case AE_FMT_S32LE:
    case AE_FMT_S24NE4MSB:
      return AlsaFormat::S32LE;
    default:
      return AlsaFormat::FloatLE;
  }
}

bool StartsWith(const std::string& text, const char* start)
{
  // Searching backwards from position 0 can match only at the start, so the rest of the text is
  // not scanned.
  return text.rfind(start, 0) == 0;
}

// The IEC958 channel status byte 3: the sampling frequency.
unsigned int RateCode(unsigned int rate)
{
  // 48000 has no case of its own: it takes the default, as does any rate not listed.
  switch (rate)
  {
    case 22050:
      return 0x04;
    case 24000:
      return 0x06;
    case 32000:
      return 0x03;
    case 44100:
      return 0x00;
    case 88200:
      return 0x08;
    case 96000:
      return 0x0a;
    case 176400:
      return 0x0c;
    case 192000:
      return 0x0e;
    default:
      return 0x02;
  }
}

// The match is on the whole name, so a listed name with further parameters added is refused.
// "default" passes without asking the list.
bool IsListed(const std::string& device)
{
  if (device == "default")
    return true;
  for (const compataudio::AlsaDevice& listed : compataudio::ListAlsaDevices())
  {
    if (listed.name == device)
      return true;
  }
  return false;
}

AEDeviceType TypeOf(const std::string& name)
{
  if (StartsWith(name, "hdmi"))
    return AE_DEVTYPE_HDMI;
  if (StartsWith(name, "iec958"))
    return AE_DEVTYPE_IEC958;
  return AE_DEVTYPE_PCM;
}

CAEChannelInfo LayoutForCount(unsigned count)
{
  static constexpr AEStdChLayout byCount[] = {AE_CH_LAYOUT_1_0, AE_CH_LAYOUT_2_0, AE_CH_LAYOUT_3_0,
                                              AE_CH_LAYOUT_4_0, AE_CH_LAYOUT_5_0, AE_CH_LAYOUT_5_1,
                                              AE_CH_LAYOUT_7_0, AE_CH_LAYOUT_7_1};
  // Eight channels take index 7, the 7.1 layout; 0 or more than 8 give an empty layout instead of
  // reading outside the table.
  return count >= 1 && count <= 8 ? CAEChannelInfo(byCount[count - 1]) : CAEChannelInfo();
}

} // namespace

CAESinkALSA::CAESinkALSA() : m_pcm(std::make_unique<compataudio::CAlsaPcm>()) {}

CAESinkALSA::~CAESinkALSA()
{
  Deinitialize();
}

bool CAESinkALSA::Initialize(AEAudioFormat& format, std::string& device)
{
  // Comes before the checks, so a refused call also leaves the earlier device closed.
  Deinitialize();
  // The settings' "DEFAULT" (any letter case) is ALSA's default PCM.
  if (device.empty() || TextUtils::EqualsNoCase(device, "default"))
    device = "default";
  if (!IsListed(device))
  {
    CLog::Log(LOGERROR, "CAESinkALSA::Initialize - %s is not a listed PCM", device.c_str());
    return false;
  }
  if (format.m_sampleRate == 0 || format.m_channelLayout.Count() == 0)
    return false;
  return IsRawFormat(format.m_dataFormat) ? InitializePassthrough(format, device)
                                          : InitializePcm(format, device);
}

bool CAESinkALSA::InitializePassthrough(AEAudioFormat& format, const std::string& device)
{
  std::string name = device;
  // The receiver must know the words are data, not PCM: non-audio bit set.
  if (StartsWith(device, "iec958") || StartsWith(device, "hdmi"))
  {
    char status[64];
    std::snprintf(status, sizeof(status), "AES0=0x06,AES1=0x82,AES2=0x00,AES3=0x%02x",
                  RateCode(format.m_sampleRate));
    // The first parameter after a PCM name follows a colon, later ones a comma: "iec958" at 48 kHz
    // becomes "iec958:AES0=0x06,...,AES3=0x02", while a name that already has a colon gets
    // ",AES0=...".
    name += (device.find(':') == std::string::npos ? ":" : ",") + std::string(status);
  }
  const unsigned channels = format.m_channelLayout.Count();
  // Rate and channel count are taken as asked or not at all, since an encoded stream cannot be
  // resampled or remixed.
  if (!m_pcm->Open(name) || !m_pcm->Supports(AlsaFormat::S16LE, format.m_sampleRate, channels))
  {
    CLog::Log(LOGERROR, "CAESinkALSA::Initialize - %s takes no pass-through", device.c_str());
    m_pcm->Close();
    return false;
  }
  // The raw format stays: the bursts go out as 16-bit words.
  return Start(format, static_cast<int>(AlsaFormat::S16LE), channels);
}

bool CAESinkALSA::InitializePcm(AEAudioFormat& format, const std::string& device)
{
  if (!m_pcm->Open(device))
  {
    CLog::Log(LOGERROR, "CAESinkALSA::Initialize - cannot open %s: %s", device.c_str(),
              m_pcm->LastError().c_str());
    return false;
  }
  // AddPackets writes from data[0] alone, so the samples must be interleaved.
  if (IsPlanarFormat(format.m_dataFormat))
    format.m_dataFormat = AE_FMT_FLOAT;

  const unsigned requested = format.m_channelLayout.Count();
  const AlsaFormat wanted = ToAlsa(format.m_dataFormat);
  if (m_pcm->Supports(wanted, format.m_sampleRate, requested))
  {
    // The device takes the request as it is; only the name changes, to the one the engine uses for
    // that sample layout.
    if (format.m_dataFormat == AE_FMT_S16LE)
      format.m_dataFormat = AE_FMT_S16NE;
    else if (format.m_dataFormat == AE_FMT_S32LE)
      format.m_dataFormat = AE_FMT_S32NE;
    else if (ToAlsa(format.m_dataFormat) == AlsaFormat::FloatLE)
      format.m_dataFormat = AE_FMT_FLOAT;
    return Start(format, static_cast<int>(wanted), requested);
  }

  // The requested count, every layout of at least as many channels, then
  // stereo; within each, the formats and rates in trial order.
  std::vector<CAEChannelInfo> layouts = {format.m_channelLayout};
  for (const auto& row : Layouts)
  {
    const CAEChannelInfo layout(row);
    if (layout.Count() >= requested)
      layouts.push_back(layout);
  }
  layouts.push_back(CAEChannelInfo(AE_CH_LAYOUT_2_0));
  std::vector<unsigned> tried;
  for (const CAEChannelInfo& layout : layouts)
  {
    const unsigned channels = layout.Count();
    // Supports is asked about a count, not a layout, so a second layout of the same size would get
    // the same answer. A request for 6 channels tries 6, 8, 7, then 9 to 15, and last 2.
    if (std::find(tried.begin(), tried.end(), channels) != tried.end())
      continue;
    tried.push_back(channels);
    for (const FormatRow& row : Formats)
    {
      unsigned closest = 0;
      for (unsigned rate : Rates)
      {
        if (!m_pcm->Supports(row.alsa, rate, channels))
          continue;
        // Leaving early only saves probes: an exact rate has distance 0 and would win the
        // comparison below as well.
        if (rate == format.m_sampleRate && row.format <= format.m_dataFormat)
        {
          closest = rate;
          break;
        }
        const auto distance = [&format](unsigned r) {
          // The smaller is taken from the larger because an unsigned difference would wrap.
          return r > format.m_sampleRate ? r - format.m_sampleRate : format.m_sampleRate - r;
        };
        // With 48000 asked of a device that takes 96000 and 44100, the distances are 48000 and
        // 3900, so 44100 is chosen.
        if (closest == 0 || distance(rate) < distance(closest))
          closest = rate;
      }
      // No rate works with this sample format. Format goes before rate: an earlier row at another
      // rate beats a later row at the exact one.
      if (closest == 0)
        continue;
      format.m_channelLayout = channels == requested ? format.m_channelLayout : layout;
      format.m_dataFormat = row.format;
      format.m_sampleRate = closest;
      return Start(format, static_cast<int>(row.alsa), channels);
    }
  }
  CLog::Log(LOGERROR, "CAESinkALSA::Initialize - no format %s takes", device.c_str());
  m_pcm->Close();
  return false;
}

bool CAESinkALSA::Start(AEAudioFormat& format, int alsaFormat, unsigned channels)
{
  // A period is 20 ms but at least 256 frames, and the buffer holds four. 48000 Hz gives 960 and
  // 3840 frames; 11025 Hz would give 220 and is raised to 256.
  unsigned period = std::max(256u, format.m_sampleRate / 50);
  unsigned buffer = period * 4;
  if (!m_pcm->Configure(static_cast<AlsaFormat>(alsaFormat), format.m_sampleRate, channels, period,
                        buffer))
  {
    CLog::Log(LOGERROR, "CAESinkALSA::Initialize - cannot set the parameters: %s",
              m_pcm->LastError().c_str());
    m_pcm->Close();
    return false;
  }
  // Pass-through goes out as 16-bit words, so a stereo frame is 4 bytes whatever the raw format.
  const unsigned bytes = IsRawFormat(format.m_dataFormat) ? 2 : FormatBits(format.m_dataFormat) / 8;
  format.m_frames = period;
  format.m_frameSize = channels * bytes;
  format.m_frameSamples = period * channels;
  m_bufferFrames = buffer;
  m_format = format;
  return true;
}

void CAESinkALSA::Deinitialize()
{
  m_pcm->Close();
}

double CAESinkALSA::GetCacheTotal()
{
  // 3840 frames at 48000 Hz are 0.08 seconds.
  return m_format.m_sampleRate ? static_cast<double>(m_bufferFrames) / m_format.m_sampleRate : 0.0;
}

unsigned int CAESinkALSA::AddPackets(uint8_t** data, unsigned int frames, unsigned int offset)
{
  if (!m_pcm->IsOpen())
    return ErrorFrames;
  // The offset counts frames: 1024 with 4-byte frames skips 4096 bytes. The result may be fewer
  // frames than offered, and the caller gets that count.
  const long written = m_pcm->Write(data[0] + static_cast<size_t>(offset) * m_format.m_frameSize,
                                    frames);
  if (written < 0)
  {
    CLog::Log(LOGERROR, "CAESinkALSA::AddPackets - %s", m_pcm->LastError().c_str());
    return ErrorFrames;
  }
  return static_cast<unsigned int>(written);
}

void CAESinkALSA::GetDelay(AEDelayInfo& status)
{
  long frames = 0;
  // Reset first, so that a failed query leaves the default delay and not the caller's old value.
  status = AEDelayInfo();
  if (m_pcm->Delay(frames) && m_format.m_sampleRate)
    status.delay = static_cast<double>(frames) / m_format.m_sampleRate;
  status.tick = AEPerformanceCounter();
}

void CAESinkALSA::Drain()
{
  m_pcm->Drain();
}

void CAESinkALSA::EnumerateDevicesEx(AEDeviceList& list)
{
  for (const compataudio::AlsaDevice& device : compataudio::ListAlsaDevices())
  {
    compataudio::CAlsaPcm pcm;
    // A PCM that cannot be opened now is left out of the list.
    if (!pcm.Open(device.name))
      continue;
    CAEDeviceInfo info;
    info.m_deviceName = device.name;
    const size_t newline = device.description.find('\n');
    info.m_displayName = device.description.substr(0, newline);
    if (newline != std::string::npos)
      info.m_displayNameExtra = device.description.substr(newline + 1);
    if (info.m_displayName.empty())
      info.m_displayName = device.name;
    info.m_deviceType = TypeOf(device.name);

    // Counts down so that the widest layout the device takes is the one reported.
    for (unsigned channels = 8; channels >= 1; --channels)
    {
      if (pcm.Supports(AlsaFormat::S16LE, 48000, channels))
      {
        info.m_channels = LayoutForCount(channels);
        break;
      }
    }
    if (info.m_deviceType != AE_DEVTYPE_PCM)
    {
      // The HD formats need eight 16-bit channels at 192 kHz, E-AC3 two at that rate, and DTS and
      // AC3 two at 48 kHz.
      if (pcm.Supports(AlsaFormat::S16LE, 192000, 8))
        info.m_dataFormats.insert(info.m_dataFormats.end(), {AE_FMT_DTSHD, AE_FMT_TRUEHD});
      if (pcm.Supports(AlsaFormat::S16LE, 192000, 2))
        info.m_dataFormats.push_back(AE_FMT_EAC3);
      if (pcm.Supports(AlsaFormat::S16LE, 48000, 2))
        info.m_dataFormats.insert(info.m_dataFormats.end(), {AE_FMT_DTS, AE_FMT_AC3});
    }
    const AEDataFormat probed[] = {AE_FMT_FLOAT, AE_FMT_S32NE, AE_FMT_S24NE4, AE_FMT_S24NE3,
                                   AE_FMT_S16NE};
    for (AEDataFormat format : probed)
    {
      if (pcm.Supports(ToAlsa(format), 48000, 2))
        info.m_dataFormats.push_back(format);
    }
    for (unsigned rate : Rates)
    {
      // A rate is listed only if the device takes it in 16-bit stereo.
      if (pcm.Supports(AlsaFormat::S16LE, rate, 2))
        info.m_sampleRates.push_back(rate);
    }
    list.push_back(info);
  }
  compataudio::ReleaseAlsaConfiguration();
}
