/*
 * Moves PCM from a codec into a ring buffer and hands it to the player in blocks, with a status
 * that tells both sides how far the file has got. Create opens the codec, sizes the ring and sets
 * QUEUING; repeated ReadSamples calls then fill the ring, and GetDataSize followed by GetData
 * empties it. The status passes to QUEUED when the ring is nearly full, to PLAYING once the player
 * allows it, to ENDING when the codec has no more, and to ENDED as the ring runs out. Callers
 * count single samples over all channels, while the ring counts bytes.
 */
#include "player/audioonly/AudioDecoder.h"

#include "audio/streams/AEAudioFormat.h"
#include "core/Log.h"
#include "items/FileItem.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "player/audioonly/CodecFactory.h"
#include "settings/Settings.h"

#include <cmath>

namespace
{

constexpr unsigned int OutputBytes = CAudioDecoder::OutputSamples * sizeof(float);
// Room for one read of the widest sample the codecs give (64-bit double).
constexpr unsigned int InputBytes = CAudioDecoder::OutputSamples * 8;

// The tests run in order, and the internet setting is what remains when none matches. The setting
// is multiplied by 1024, so 4096 gives 4194304 bytes; zero or a negative value gives 0.
unsigned int CacheSizeFor(const CFileItem& file)
{
  const std::string& path = file.GetPath();
  const char* setting = CSettings::SETTING_CACHEAUDIO_INTERNET;
  if (PathUtils::IsHD(path))
    setting = CSettings::SETTING_CACHE_HARDDISK;
  else if (PathUtils::IsOnDVD(path) || file.m_iDriveType == CMediaSource::DriveTypeOptical)
    setting = CSettings::SETTING_CACHEAUDIO_DVDROM;
  else if (PathUtils::IsOnLAN(path))
    setting = CSettings::SETTING_CACHEAUDIO_LAN;
  const int kb = CSettings::Get().GetInt(setting);
  return kb > 0 ? static_cast<unsigned int>(kb) * 1024 : 0;
}

ReplayGainRecord Record(float gain, float peak)
{
  ReplayGainRecord r;
  r.gain = gain;
  r.peak = peak;
  return r;
}

} // namespace

ReplayGainSettings ReplayGainSettings::FromSettings()
{
  const CSettings& s = CSettings::Get();
  ReplayGainSettings r;
  r.iType = s.GetInt(CSettings::SETTING_MUSICPLAYER_REPLAYGAINTYPE);
  r.iPreAmp = s.GetInt(CSettings::SETTING_MUSICPLAYER_REPLAYGAINPREAMP);
  r.iNoGainPreAmp = s.GetInt(CSettings::SETTING_MUSICPLAYER_REPLAYGAINNOGAINPREAMP);
  r.bAvoidClipping = s.GetBool(CSettings::SETTING_MUSICPLAYER_REPLAYGAINAVOIDCLIPPING);
  return r;
}

CAudioDecoder::CAudioDecoder()
    : m_outputBuffer(CAudioDecoder::OutputSamples), m_inputBuffer(InputBytes)
{}

CAudioDecoder::~CAudioDecoder()
{
  Destroy();
}

void CAudioDecoder::Destroy()
{
  CScopedLock lock(m_critSection);
  m_status = STATUS_NO_FILE;
  m_pcmBuffer.Destroy();
  m_codec.reset();
  m_canPlay = false;
}

// Gives 0 without a codec, which is why GetDataSize tests the result before dividing by it.
unsigned int CAudioDecoder::BytesPerSample() const
{
  return m_codec ? static_cast<unsigned int>(m_codec->m_BitsPerSample) / 8 : 0;
}

bool CAudioDecoder::Create(const CFileItem& file, int64_t seekOffset)
{
  Destroy();
  CScopedLock lock(m_critSection);
  m_eof = false;

  const unsigned int cacheSize = CacheSizeFor(file);
  m_codec = CreateAudioCodecForStream(file.GetPath(), file.GetMimeType(), cacheSize);
  // The factory may return a DVDPlayerCodec that it has already opened on this path as a probe;
  // Init then returns true at once.
  if (!m_codec || !m_codec->Init(file.GetPath(), cacheSize))
  {
    CLog::Log(LOGERROR, "CAudioDecoder: Unable to Init Codec while loading file %s",
              CURL::GetRedacted(file.GetPath()).c_str());
    // Destroy takes m_critSection again on the same thread, so this relies on the lock being
    // recursive.
    Destroy();
    return false;
  }

  const unsigned int blockSize = BytesPerSample() * m_codec->GetChannelInfo().Count();
  if (blockSize == 0)
  {
    CLog::Log(LOGERROR, "CAudioDecoder: Codec provided invalid parameters (%d-bit, %u channels)",
              m_codec->m_BitsPerSample, m_codec->GetChannelInfo().Count());
    return false;
  }
  // Two seconds of audio: 16-bit stereo at 44100 Hz has blocks of 4 bytes, which gives 4 * 44100 *
  // 2 = 352800 bytes.
  m_pcmBuffer.Create(blockSize * static_cast<unsigned int>(m_codec->m_SampleRate) * 2);

  PlayerMusicTag tag;
  if (GetServices<AudioOnlyServices>()->musicTag(file, tag))
  {
    if (tag.durationSeconds > 0)
      m_codec->SetTotalTime(tag.durationSeconds * 1000);
    // Gain the codec already holds wins. The item's tag fills in a record only where the codec's
    // own is invalid, separately for album and track.
    if (tag.hasReplayGain)
    {
      const ReplayGainRecord album = Record(tag.albumGain, tag.albumPeak);
      const ReplayGainRecord track = Record(tag.trackGain, tag.trackPeak);
      if (!m_codec->m_replayGain.album.Valid() && album.Valid())
        m_codec->m_replayGain.album = album;
      if (!m_codec->m_replayGain.track.Valid() && track.Valid())
        m_codec->m_replayGain.track = track;
    }
  }

  if (seekOffset)
    m_codec->Seek(seekOffset);
  m_status = STATUS_QUEUING;
  return true;
}

void CAudioDecoder::GetDataFormat(CAEChannelInfo* layout, unsigned int* sampleRate,
                                  unsigned int* encodedSampleRate, int* dataFormat)
{
  if (!m_codec)
    return;
  if (layout)
    *layout = m_codec->GetChannelInfo();
  if (sampleRate)
    *sampleRate = static_cast<unsigned int>(m_codec->m_SampleRate);
  if (encodedSampleRate)
    *encodedSampleRate = static_cast<unsigned int>(m_codec->m_EncodedSampleRate);
  if (dataFormat)
    *dataFormat = m_codec->m_DataFormat;
}

// Times are in milliseconds. The ring is emptied first so that no audio from the old position is
// played, and the target is held between 0 and the codec's total time; a total of 0 sends each
// request to the start.
int64_t CAudioDecoder::Seek(int64_t time)
{
  m_pcmBuffer.Clear();
  if (!m_codec)
    return 0;
  if (time < 0)
    time = 0;
  if (time > m_codec->m_TotalTime)
    time = m_codec->m_TotalTime;
  return m_codec->Seek(time);
}

// While the status is QUEUING this reports 0 even if the ring holds data, which keeps the player
// waiting until the ring has filled or the file has ended.
unsigned int CAudioDecoder::GetDataSize()
{
  if (m_status == STATUS_QUEUING || m_status == STATUS_NO_FILE)
    return 0;
  const unsigned int bytes = BytesPerSample();
  if (bytes == 0)
    return 0;
  if (m_status == STATUS_ENDING && m_pcmBuffer.GetMaxReadSize() < OutputSamples)
    m_status = STATUS_ENDED;
  return std::min(m_pcmBuffer.GetMaxReadSize() / bytes, OutputSamples);
}

// The pointer returned is m_outputBuffer itself, so its content lasts until the next call
// overwrites it.
void* CAudioDecoder::GetData(unsigned int samples)
{
  unsigned int size = samples * BytesPerSample();
  // The buffer has 3840 * 4 = 15360 bytes: a full block of 16-bit samples needs 7680, and one of
  // floats fills it exactly.
  if (size > OutputBytes)
  {
    CLog::Log(LOGERROR,
              "CAudioDecoder::GetData - More data was requested then we have space to buffer!");
    return nullptr;
  }
  if (size > m_pcmBuffer.GetMaxReadSize())
  {
    CLog::Log(LOGWARNING,
              "CAudioDecoder::GetData() more bytes/samples (%i) requested than we have to give "
              "(%i)!",
              static_cast<int>(size), static_cast<int>(m_pcmBuffer.GetMaxReadSize()));
    size = m_pcmBuffer.GetMaxReadSize();
  }
  if (!m_pcmBuffer.ReadData(reinterpret_cast<char*>(m_outputBuffer.data()), size))
  {
    CLog::Log(LOGERROR, "CAudioDecoder::GetData() ReadBinary failed with %i samples",
              static_cast<int>(samples));
    return nullptr;
  }
  if (m_status == STATUS_ENDING && m_pcmBuffer.GetMaxReadSize() == 0)
    m_status = STATUS_ENDED;
  return m_outputBuffer.data();
}

// Returns 0 when data went into the ring, 1 when there was nothing to add and -1 when the codec
// reported an error.
int CAudioDecoder::ReadSamples()
{
  if (m_status == STATUS_NO_FILE || m_status == STATUS_ENDING || m_status == STATUS_ENDED)
    return 1;
  if (m_status == STATUS_QUEUED && m_canPlay)
    m_status = STATUS_PLAYING;

  // The status was tested without the lock, so Destroy may have run in between; the codec is
  // tested again under it.
  CScopedLock lock(m_critSection);
  if (!m_codec)
    return 1;
  const unsigned int bytes = BytesPerSample();
  const unsigned int channels = std::max(1u, m_codec->GetChannelInfo().Count());
  unsigned int samples = std::min(m_pcmBuffer.GetMaxWriteSize() / bytes, OutputSamples);
  // Only whole frames are requested, or the channels would shift in the ring. With 7 channels,
  // 3840 samples become 3836.
  samples -= samples % channels;
  if (samples == 0)
    return 1;

  int got = 0;
  const int result = m_codec->ReadPCM(m_inputBuffer.data(), static_cast<int>(samples * bytes),
                                      &got);
  if (result == 1)
  {
    CLog::Log(LOGERROR, "CAudioDecoder: Error while decoding %i", result);
    return -1;
  }
  // The comparison uses the order of the enum so that the status only moves forward. A file too
  // short to fill the ring goes from QUEUING straight to ENDING, which lets GetDataSize report its
  // data.
  const auto endOfFile = [&] {
    m_eof = true;
    if (m_status < STATUS_ENDING)
      m_status = STATUS_ENDING;
  };
  if (got > 0)
  {
    m_pcmBuffer.WriteData(reinterpret_cast<const char*>(m_inputBuffer.data()),
                          static_cast<unsigned int>(got));
    // For a ring of 352800 bytes, queuing ends above 317520.
    if (m_status == STATUS_QUEUING && m_pcmBuffer.GetMaxReadSize() > m_pcmBuffer.GetSize() * 0.9)
    {
      CLog::Log(LOGINFO, "AudioDecoder: File is queued");
      m_status = STATUS_QUEUED;
    }
    if (result == -1)
      endOfFile();
    return 0;
  }
  if (result == -1)
    endOfFile();
  return 1;
}

float CAudioDecoder::GetReplayGain() const
{
  if (!m_codec)
    return 1.0f;
  return ReplayGainFactor(m_codec->m_replayGain, ReplayGainSettings::FromSettings());
}

float CAudioDecoder::ReplayGainFactor(const ReplayGainInfo& info,
                                      const ReplayGainSettings& settings)
{
  if (settings.iType == 0)
    return 1.0f;
  float gainDb = static_cast<float>(settings.iNoGainPreAmp);
  float peak = 0.0f;
  const ReplayGainRecord* record = nullptr;
  // The preferred kind falls back to the other one. With neither valid, the gain stays at
  // iNoGainPreAmp and the peak at 0.
  if (settings.iType == 1)
    record = info.album.Valid() ? &info.album : info.track.Valid() ? &info.track : nullptr;
  else if (settings.iType == 2)
    record = info.track.Valid() ? &info.track : info.album.Valid() ? &info.album : nullptr;
  if (record)
  {
    gainDb = static_cast<float>(settings.iPreAmp) + record->gain;
    peak = record->peak;
  }
  // 89 dB is the neutral level: a pre-amp of 89 with a gain of -6 gives 83, and 10^(-6 * 0.05) is
  // a factor of about 0.5.
  float factor = static_cast<float>(std::pow(10.0, (gainDb - 89.0f) * 0.05f));
  // A factor of 2 with a peak of 0.9 would reach 1.8, so it is cut to 1 / 0.9, about 1.11. A peak
  // of 0 cannot pass the test, so there is no division by zero.
  if (settings.bAvoidClipping && std::fabs(factor * peak) > 1.0f)
    factor = 1.0f / std::fabs(peak);
  CLog::Log(LOGDEBUG,
            "AudioDecoder::GetReplayGain - Final Replaygain applied: %f, Track/Album Gain %f, "
            "Peak %f",
            static_cast<double>(factor), static_cast<double>(gainDb), static_cast<double>(peak));
  return factor;
}
