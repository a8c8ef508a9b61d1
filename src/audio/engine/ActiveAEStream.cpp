/*
 * Carries a client's audio to the engine in buffers that the engine lends over the stream port.
 * AddData takes a STREAMBUFFER message, fills that buffer across as many calls as it needs and
 * posts it back as STREAMSAMPLE once full; Drain posts a part-filled one early, and Flush forgets
 * it. Channels that are not in FFmpeg's order are rearranged just before posting. Volume, gain,
 * fade and ratio changes are passed on to the engine, while delay and cache figures come from its
 * statistics. Flags shared between threads are read and written here under m_streamLock.
 */
#include "audio/engine/ActiveAEStream.h"

#include "audio/engine/ActiveAE.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEResampleFFMPEG.h"
#include "core/Deadline.h"
#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ActiveAE
{

namespace
{

// Copies the payload out as bytes, so the message data needs no particular alignment. A message
// without data gives a zero value, which is a null pointer for buffer messages; the data must hold
// at least sizeof(T) bytes.
template<class T>
T Payload(const Actor::Message* msg)
{
  T value{};
  if (msg && msg->data)
    std::memcpy(&value, msg->data, sizeof(T));
  return value;
}

} // namespace

// The engine must not be null, as it is called right here. The space per buffer is in bytes:
// frames of 8 bytes and 1024 frames make 8192.
CActiveAEStream::CActiveAEStream(const AEAudioFormat& format, CActiveAE* engine)
    : m_format(format), m_engine(engine)
{
  m_streamSpace = m_format.m_frameSize * m_format.m_frames;
  m_leftoverBuffer.resize(m_format.m_frameSize);
  m_engine->SetStreamVolume(this, 1.0f);
}

CActiveAEStream::~CActiveAEStream()
{
  if (m_remapBuffer && m_remapBuffer->data)
    m_remapBuffer.reset();
}

unsigned int CActiveAEStream::GetSpace()
{
  CScopedLock lock(m_streamLock);
  // A negative count would turn into a huge unsigned number, hence the floor at 0. Room left in
  // the part-filled buffer is not counted: with 3 free buffers of 8192 bytes the answer is 24576.
  return static_cast<unsigned int>(std::max(0, m_streamFreeBuffers)) * m_streamSpace;
}

// Needs a current buffer. Reordering waits until here because it works on the whole packet at
// once, and the pointer is cleared because the buffer belongs to the engine from the moment it is
// sent.
void CActiveAEStream::PostCurrentBuffer()
{
  if (m_remapper)
    RemapBuffer();
  MsgStreamSample msg;
  msg.buffer = m_currentBuffer;
  msg.stream = this;
  m_streamPort->SendOutMessage(CActiveAEDataProtocol::STREAMSAMPLE, &msg, sizeof(msg));
  m_currentBuffer = nullptr;
}

// Returns the frames taken, which are fewer than asked when the wait for a buffer times out or is
// aborted. The caller has to offer the rest again.
unsigned int CActiveAEStream::AddData(const uint8_t* const* data, unsigned int offset,
                                      unsigned int frames, double pts)
{
  {
    CScopedLock lock(m_streamLock);
    // Data arriving after a flush re-arms Flush, which otherwise returns early.
    m_streamIsFlushed = false;
  }
  unsigned int copied = 0;
  while (copied < frames)
  {
    if (m_currentBuffer)
    {
      AEPacket& pkt = *m_currentBuffer->pkt;
      const int planes = std::max(1, pkt.planes);
      const unsigned int held = static_cast<unsigned int>(pkt.nbSamples);
      const unsigned int space = static_cast<unsigned int>(pkt.maxNbSamples) - held;
      // Takes what fits: with 1000 of 1024 frames held and 100 offered, 24 go in here and the
      // other 76 wait for the next buffer.
      const unsigned int count = std::min(frames - copied, space);
      const size_t start = static_cast<size_t>(held) * pkt.bytesPerSample * pkt.config.channels /
                           static_cast<size_t>(planes);
      // The source position counts from the caller's offset plus what earlier rounds copied.
      // Dividing by the planes gives bytes within one plane, so interleaved and planar data share
      // the same code.
      const size_t from = static_cast<size_t>(offset + copied) * m_format.m_frameSize / planes;
      const size_t bytes = static_cast<size_t>(count) * m_format.m_frameSize / planes;
      for (int p = 0; p < planes; ++p)
        std::memcpy(pkt.data[p] + start, data[p] + from, bytes);
      // The pts describes the first frame of this call, so only the buffer receiving that frame is
      // stamped. The start offset records where in the buffer it lies, since older frames may come
      // before it.
      if (copied == 0)
      {
        m_currentBuffer->timestamp = static_cast<int64_t>(pts);
        m_currentBuffer->clockId = m_clockId;
        m_currentBuffer->pkt_start_offset = static_cast<int>(held);
      }
      copied += count;
      {
        // The sample count and the buffered time change together under the statistics lock, so a
        // reader holding it sees both or neither.
        CScopedLock lock(*m_statsLock);
        pkt.nbSamples += static_cast<int>(count);
        if (pkt.config.sampleRate > 0)
          bufferedTime += static_cast<float>(count) / static_cast<float>(pkt.config.sampleRate);
      }
      // Posting as soon as the buffer is full means the next round never meets one without space.
      if (pkt.nbSamples == pkt.maxNbSamples)
        PostCurrentBuffer();
      continue;
    }

    Actor::Message* msg = nullptr;
    if (m_streamPort->ReceiveInMessage(&msg))
    {
      if (msg->signal == CActiveAEDataProtocol::STREAMBUFFER)
      {
        m_currentBuffer = Payload<AESampleBuffer*>(msg);
        // Clears the stamp left from the buffer's last use; it stays 0 if this call's first frame
        // went into an earlier buffer.
        m_currentBuffer->timestamp = 0;
        msg->Release();
        CScopedLock lock(m_streamLock);
        m_streamFreeBuffers--;
        continue;
      }
      CLog::Log(LOGERROR, "CActiveAEStream::AddData - unknown signal");
      msg->Release();
      return copied;
    }
    // The abort flag is tested before the wait, for an abort that came earlier, and after it, for
    // one that ended the wait. Each exchange also clears the flag, so one abort stops one call
    // only.
    if (m_addAborted.exchange(false) || !m_inMsgEvent.WaitMSec(200) || m_addAborted.exchange(false))
      return copied;
  }
  return copied;
}

void CActiveAEStream::AbortAddData()
{
  // The flag goes up before the event, so that the woken AddData finds it set.
  m_addAborted = true;
  m_inMsgEvent.Set();
}

double CActiveAEStream::GetDelay()
{
  AEDelayInfo info;
  m_engine->GetStats()->GetStreamDelay(info, this);
  return info.CurrentDelay();
}

int64_t CActiveAEStream::GetPlayingMs()
{
  return m_engine->GetStats()->GetPlayingPts();
}

bool CActiveAEStream::IsBuffering()
{
  CScopedLock lock(m_streamLock);
  return m_streamIsBuffering;
}

double CActiveAEStream::GetCacheTime()
{
  return m_engine->GetStats()->GetCacheTime(this);
}

double CActiveAEStream::GetCacheTotal()
{
  return m_engine->GetStats()->GetCacheTotal() + 0.4;
}

void CActiveAEStream::Pause()
{
  m_engine->PauseStream(this, true);
}

void CActiveAEStream::Resume()
{
  m_engine->PauseStream(this, false);
}

// Without wait, returns as soon as the port has no message left, and IsDrained tells the rest.
// With wait, stays until STREAMDRAINED arrives or the deadline passes.
void CActiveAEStream::Drain(bool wait)
{
  {
    CScopedLock lock(m_streamLock);
    m_streamDraining = true;
    m_streamDrained = false;
  }

  // The last part-filled buffer goes ahead of the drain on the same port:
  // sent after it, the engine could find the stream empty in between, end
  // the drain and start the stream that follows, and these samples were lost.
  if (m_currentBuffer)
    PostCurrentBuffer();

  CActiveAEStream* self = this;
  Actor::Message* reply = nullptr;
  // A missing reply is not fatal: the loop below still runs, under its own limit of 2000 ms.
  if (m_streamPort->SendOutMessageSync(CActiveAEDataProtocol::DRAINSTREAM, &reply, 2000, &self,
                                       sizeof(self)))
  {
    if (reply->signal != CActiveAEDataProtocol::ACC)
      CLog::Log(LOGERROR, "CActiveAEStream::Drain - no acc");
    reply->Release();
  }

  CDeadline deadline(2000);
  while (true)
  {
    if (deadline.IsTimePast())
    {
      CLog::Log(LOGERROR, "CActiveAEStream::Drain - timeout out");
      return;
    }
    Actor::Message* msg = nullptr;
    if (m_streamPort->ReceiveInMessage(&msg))
    {
      if (msg->signal == CActiveAEDataProtocol::STREAMBUFFER)
      {
        // A buffer that arrives during the drain has nothing to carry, so it goes straight back to
        // the engine. It still leaves the free count, just as in AddData.
        MsgStreamSample sample;
        sample.buffer = Payload<AESampleBuffer*>(msg);
        sample.stream = this;
        m_streamPort->SendOutMessage(CActiveAEDataProtocol::STREAMSAMPLE, &sample, sizeof(sample));
        msg->Release();
        CScopedLock lock(m_streamLock);
        m_streamFreeBuffers--;
        continue;
      }
      if (msg->signal == CActiveAEDataProtocol::STREAMDRAINED)
      {
        msg->Release();
        return;
      }
      msg->Release();
    }
    else if (!wait)
      return;
    // Sleeps no longer than the time left, so the whole loop keeps to one deadline however many
    // messages wake it.
    m_inMsgEvent.WaitMSec(deadline.MillisLeft());
  }
}

bool CActiveAEStream::IsDraining()
{
  CScopedLock lock(m_streamLock);
  return m_streamDraining;
}

bool CActiveAEStream::IsDrained()
{
  CScopedLock lock(m_streamLock);
  return m_streamDrained;
}

void CActiveAEStream::Flush()
{
  {
    // A second flush with no AddData in between has nothing to drop, so the engine is not asked
    // again.
    CScopedLock lock(m_streamLock);
    if (m_streamIsFlushed)
      return;
  }
  // The engine takes back every buffer it lent, this one included.
  m_currentBuffer = nullptr;
  m_leftoverBytes = 0;
  m_engine->FlushStream(this);
  CScopedLock lock(m_streamLock);
  m_streamIsFlushed = true;
}

float CActiveAEStream::GetVolume()
{
  return m_streamVolume;
}

void CActiveAEStream::SetVolume(float volume)
{
  // NaN has to be caught first, as clamp would let it through: every comparison with it is false.
  if (std::isnan(volume))
    return;
  volume = std::clamp(volume, 0.0f, 1.0f);
  m_streamVolume = volume;
  m_engine->SetStreamVolume(this, volume);
}

float CActiveAEStream::GetReplayGainFactor()
{
  return m_streamRgain;
}

void CActiveAEStream::SetReplayGainFactor(float factor)
{
  if (std::isnan(factor))
    return;
  factor = std::max(0.0f, factor);
  m_streamRgain = factor;
  m_engine->SetStreamReplayGain(this, factor);
}

float CActiveAEStream::GetAmplification()
{
  return m_streamAmplify;
}

void CActiveAEStream::SetAmplification(float amplify)
{
  if (std::isnan(amplify))
    return;
  m_streamAmplify = amplify;
  m_engine->SetStreamAmplification(this, amplify);
}

void CActiveAEStream::SetCodecInfo(int profile, int matrixEncoding, int audioServiceType)
{
  m_engine->SetStreamCodecInfo(this, profile, matrixEncoding, audioServiceType);
}

unsigned int CActiveAEStream::GetFrameSize() const
{
  return m_format.m_frameSize;
}

unsigned int CActiveAEStream::GetChannelCount() const
{
  return m_format.m_channelLayout.Count();
}

unsigned int CActiveAEStream::GetSampleRate() const
{
  return m_format.m_sampleRate;
}

unsigned int CActiveAEStream::GetEncodedSampleRate() const
{
  return m_format.m_encodedRate;
}

AEDataFormat CActiveAEStream::GetDataFormat() const
{
  return m_format.m_dataFormat;
}

double CActiveAEStream::GetResampleRatio()
{
  return m_streamResampleRatio;
}

bool CActiveAEStream::SetResampleRatio(double ratio)
{
  // The engine is told only about a real change, so callers may repeat the same ratio freely.
  if (ratio != m_streamResampleRatio)
    m_engine->SetStreamResampleRatio(this, ratio);
  m_streamResampleRatio = ratio;
  return true;
}

void CActiveAEStream::StartFade(float from, float target, unsigned int time)
{
  // A fade of no length and raw data, whose bytes are not samples to scale, are both ignored. The
  // fading flag then stays as it was, so nobody waits for a fade that never starts.
  if (time == 0 || IsRawFormat(m_format.m_dataFormat))
    return;
  {
    CScopedLock lock(m_streamLock);
    m_streamFading = true;
  }
  m_engine->SetStreamFade(this, from, target, time);
}

bool CActiveAEStream::IsFadeRunning()
{
  CScopedLock lock(m_streamLock);
  return m_streamFading;
}

void CActiveAEStream::SetFollowStream(IAEStream* stream)
{
  CScopedLock lock(m_streamLock);
  m_streamSlave = static_cast<CActiveAEStream*>(stream);
}

void CActiveAEStream::Discontinuity()
{
  // Buffers stamped from now on carry the new id. Sink reports still carrying the old one no
  // longer give a playing position.
  m_clockId = m_engine->GetStats()->NewClockId();
}

bool CActiveAEStream::IsDspActive()
{
  return m_engine->HasDSP();
}

void CActiveAEStream::InitRemapper()
{
  const CAEChannelInfo& layout = m_format.m_channelLayout;
  const unsigned int count = layout.Count();
  if (count == 0)
    return;
  bool ordered = true;
  // FFmpeg orders channels by rising bit: front left 1, front right 2, front centre 4. Left,
  // right, centre passes, while centre, left, right fails at left, because 1 is below 4.
  uint64_t last = 0;
  for (unsigned int i = 0; i < count; ++i)
  {
    const uint64_t bit = CAEUtil::ToFFmpegChannel(layout[i]);
    if (bit < last)
      ordered = false;
    last = bit;
  }
  // With no remapper, PostCurrentBuffer sends the packets unchanged.
  if (ordered)
    return;

  CLog::Log(LOGDEBUG, "CActiveAEStream::%s - initialize remapper",
            "ActiveAE::CActiveAEStream::InitRemapper");
  m_remapper = std::make_unique<CActiveAEResampleFFMPEG>();

  const uint64_t mask = CAEUtil::ToFFmpegChannelMask(layout);
  const CAEChannelInfo sorted = CAEUtil::FromFFmpegChannelMask(mask);
  auto positionInLayout = [&](AEChannel channel) {
    for (unsigned int i = 0; i < count; ++i)
    {
      if (layout[i] == channel)
        return i;
    }
    return 0u;
  };
  // The resampler takes the input to be in mask order, so each slot goes by the name of the sorted
  // channel at that index. For centre, left, right the sorted order is left, right, centre; real
  // left sits in slot 1, which is called right. The list becomes right, centre, left, and the
  // output comes out as left, right, centre.
  CAEChannelInfo remap;
  for (unsigned int j = 0; j < sorted.Count(); ++j)
    remap.Append(sorted[positionInLayout(sorted[j])]);

  // Input and output get the same format, rate and mask, so only the channel order changes. The
  // input pool must already exist.
  const AEAudioFormat& poolFormat = m_inputBuffers->GetFormat();
  const int fmt = CAEUtil::ToFFmpegSampleFormat(poolFormat.m_dataFormat);
  const int bits = static_cast<int>(FormatUsedBits(poolFormat.m_dataFormat));
  const int shift = FormatAlignShift(poolFormat.m_dataFormat);
  const int rate = static_cast<int>(poolFormat.m_sampleRate);
  const int channels = static_cast<int>(count);
  m_remapper->Init(mask, channels, rate, fmt, bits, shift, mask, channels, rate, fmt, bits, shift,
                   false, false, &remap, AE_QUALITY_MEDIUM, false);

  AESampleConfig config;
  config.fmt = fmt;
  config.channelLayout = mask;
  config.channels = channels;
  config.sampleRate = rate;
  config.bitsPerSample = bits;
  config.alignShift = shift;
  m_remapBuffer = std::make_unique<AEPacket>(config, static_cast<int>(poolFormat.m_frames));
}

void CActiveAEStream::RemapBuffer()
{
  if (!m_remapper || !m_remapBuffer || !m_currentBuffer)
    return;
  AEPacket* current = m_currentBuffer->pkt;
  // A ratio of 1.0 at equal rates should give back as many frames as went in; any other count is
  // logged, and the buffer is still passed on.
  const int frames = m_remapper->Resample(m_remapBuffer->data, m_remapBuffer->maxNbSamples,
                                          current->data, current->nbSamples, 1.0);
  if (frames != current->nbSamples)
    CLog::Log(LOGERROR, "CActiveAEStream::%s - error remapping",
              "ActiveAE::CActiveAEStream::RemapBuffer");
  m_remapBuffer->nbSamples = current->nbSamples;
  // The buffer keeps the reordered packet; the stream keeps the other one.
  m_currentBuffer->pkt = m_remapBuffer.release();
  // Swapping the packets saves copying the result back. The old packet becomes the target of the
  // next remap, so both need the same layout and capacity.
  m_remapBuffer.reset(current);
}

} // namespace ActiveAE
