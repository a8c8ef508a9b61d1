/*
 * Each call of ProcessBuffers does one round: it takes at most one input buffer, passes it through
 * the DSP chain if that is active, resamples it into m_procSample and moves that buffer to
 * m_outputSamples when it is due. Without a resampler the input buffers themselves move to the
 * output queue. Changes of settings are requested through m_rebuildDsp and m_rebuildResampler,
 * which hold back new input until the old resampler has run empty. While a chain runs,
 * m_inputFormat describes what the chain puts out and m_dspFormat what goes into it.
 */
#include "audio/streams/ActiveAEBufferPoolResample.h"

#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/ActiveAEResampleFFMPEG.h"
#include "audio/streams/AudioDSPServices.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ActiveAE
{

namespace
{

bool SameSignal(const AEAudioFormat& a, const AEAudioFormat& b)
{
  // The frame count is left out on purpose: buffers of another size need no conversion.
  // EnsureDspOutputPool compares it separately.
  return a.m_channelLayout == b.m_channelLayout && a.m_sampleRate == b.m_sampleRate &&
         a.m_dataFormat == b.m_dataFormat;
}

double SecondsOf(const AESampleBuffer* buffer)
{
  // Each buffer is measured at its own rate, since buffers before and after the resampler can
  // differ in it.
  if (!buffer || buffer->pkt->config.sampleRate <= 0)
    return 0.0;
  return static_cast<double>(buffer->pkt->nbSamples) / buffer->pkt->config.sampleRate;
}

int BytesPerFrame(const AEPacket& packet)
{
  // This is the step within one plane. Six channels of 4-byte samples give 24 bytes when packed in
  // one plane, and 4 when spread over six.
  return packet.bytesPerSample * packet.config.channels / packet.planes;
}

void ReleaseAll(std::deque<AESampleBuffer*>& queue)
{
  for (AESampleBuffer* buffer : queue)
    buffer->Unref();
  queue.clear();
}

} // namespace

CActiveAEBufferPoolResample::CActiveAEBufferPoolResample(const AEAudioFormat& inputFormat,
                                                         const AEAudioFormat& outputFormat,
                                                         AEQuality quality)
    : CActiveAEBufferPool(outputFormat), m_inputFormat(inputFormat), m_quality(quality)
{
  if (IsRawFormat(m_inputFormat.m_dataFormat))
    m_inputFormat.m_dataFormat = AE_FMT_S16NE;
}

CActiveAEBufferPoolResample::~CActiveAEBufferPoolResample()
{
  m_resampler.reset();
  if (m_dspActive)
    GetServices<AudioDSPServices>()->destroyDSPs(m_dspStreamId);
  // The sample belongs to m_dspOutputPool, so it has to be given back before that pool is
  // destroyed.
  if (m_dspSample)
    m_dspSample->Unref();
  m_dspOutputPool.reset();
  m_processor.reset();
}

bool CActiveAEBufferPoolResample::Configure(unsigned totalTime, bool remap, bool upmix,
                                            bool normalize, bool useDSP)
{
  m_totalTime = totalTime;
  if (!Allocate(totalTime))
    return false;
  m_remapToOutput = remap;
  m_upmixStereo = upmix;
  m_needsConversion = m_rebuildResampler;

  if ((useDSP || m_rebuildDsp) && !m_dspBypass)
  {
    // StartDsp replaces m_inputFormat with the chain's output format, so the channel counts and
    // the format comparison further down must come after it.
    m_dspActive = StartDsp(false);
    if (m_dspActive)
    {
      m_alwaysResample = true;
      // Only the local flag is cleared: the chain already delivers more than stereo. m_upmixStereo
      // keeps the request for later rebuilds.
      if (m_inputFormat.m_channelLayout.Count() > 2)
        upmix = false;
      if (!m_dspOutputPool)
        return false;
    }
  }

  m_rebuildDsp = false;
  // Normalisation can be switched off only when the output has fewer channels than the input, that
  // is, for a real downmix.
  m_normalizeMix = normalize ||
                   m_format.m_channelLayout.Count() >= m_inputFormat.m_channelLayout.Count();

  if (!SameSignal(m_inputFormat, m_format) || m_alwaysResample)
    m_needsConversion = true;

  if (m_needsConversion || m_rebuildResampler)
    CreateResampler(upmix);
  m_rebuildResampler = false;
  return true;
}

bool CActiveAEBufferPoolResample::StartDsp(bool wasActive)
{
  // The format before the chain is saved here, so m_inputFormat must hold the stream's own format
  // at this point. RebuildDsp restores it first for that reason.
  m_dspFormat = m_inputFormat;
  AEAudioFormat chainOutput;
  const bool running = GetServices<AudioDSPServices>()->createDSPs(
      m_dspStreamId, m_processor, m_dspFormat, m_format, m_upmixStereo, m_quality, m_profile,
      m_matrixEncoding, m_audioServiceType, wasActive, chainOutput);
  if (!running)
    return false;
  m_inputFormat.m_channelLayout = chainOutput.m_channelLayout;
  m_inputFormat.m_sampleRate = chainOutput.m_sampleRate;
  m_inputFormat.m_dataFormat = chainOutput.m_dataFormat;
  m_inputFormat.m_frames = chainOutput.m_frames;
  EnsureDspOutputPool();
  return true;
}

void CActiveAEBufferPoolResample::EnsureDspOutputPool()
{
  // A chain started by a rebuild on a stage configured without DSP, or with
  // another output format, needs a pool in the chain's format.
  if (m_dspOutputPool && SameSignal(m_dspOutputPool->GetFormat(), m_inputFormat) &&
      m_dspOutputPool->GetFormat().m_frames == m_inputFormat.m_frames)
    return;
  // The old pool is about to be destroyed, and this sample is one of its buffers.
  if (m_dspSample)
  {
    m_dspSample->Unref();
    m_dspSample = nullptr;
  }
  m_dspOutputPool = std::make_unique<CActiveAEBufferPool>(m_inputFormat);
  // Without a pool Configure fails; after a rebuild, ProcessBuffers finds no DSP buffer and drops
  // the input instead.
  if (!m_dspOutputPool->Allocate(m_totalTime))
    m_dspOutputPool.reset();
}

bool CActiveAEBufferPoolResample::CreateResampler(bool upmix)
{
  m_resampler = std::make_unique<CActiveAEResampleFFMPEG>();
  const AEAudioFormat& out = m_format;
  const AEAudioFormat& in = m_inputFormat;
  // A channel mask cannot express an order, so for remapping the output layout itself is handed
  // over as well.
  return m_resampler->Init(
      CAEUtil::ToFFmpegChannelMask(out.m_channelLayout),
      static_cast<int>(out.m_channelLayout.Count()), static_cast<int>(out.m_sampleRate),
      CAEUtil::ToFFmpegSampleFormat(out.m_dataFormat),
      static_cast<int>(FormatUsedBits(out.m_dataFormat)), FormatAlignShift(out.m_dataFormat),
      CAEUtil::ToFFmpegChannelMask(in.m_channelLayout),
      static_cast<int>(in.m_channelLayout.Count()), static_cast<int>(in.m_sampleRate),
      CAEUtil::ToFFmpegSampleFormat(in.m_dataFormat),
      static_cast<int>(FormatUsedBits(in.m_dataFormat)), FormatAlignShift(in.m_dataFormat), upmix,
      m_normalizeMix, m_remapToOutput ? &m_format.m_channelLayout : nullptr, m_quality,
      m_alwaysResample);
}

bool CActiveAEBufferPoolResample::ProcessBuffers(int64_t timestamp)
{
  if (!m_resampler)
  {
    if (m_rebuildDsp)
    {
      // Starting a chain sets m_rebuildResampler, so a stage that passed buffers through gets its
      // resampler in the same call, before any queued input moves on.
      RebuildDsp();
      if (m_rebuildResampler)
        RebuildResampler();
      return true;
    }
    if (m_rebuildResampler)
    {
      RebuildResampler();
      return true;
    }
    bool moved = false;
    while (!m_inputSamples.empty())
    {
      AESampleBuffer* buffer = m_inputSamples.front();
      m_inputSamples.pop_front();
      if (timestamp)
      {
        buffer->timestamp = timestamp;
        buffer->clockId = -1;
      }
      m_outputSamples.push_back(buffer);
      moved = true;
    }
    return moved;
  }

  int freeFrames = 0;
  if (m_procSample)
    freeFrames = m_procSample->pkt->maxNbSamples - m_procSample->pkt->nbSamples;
  else if (m_freeSamples.empty())
    return false;
  else
    freeFrames = static_cast<int>(m_format.m_frames);

  // Input is skipped when the resampler can fill the free room from what it already holds. If the
  // last round produced nothing, input is fed regardless, as the stage could otherwise stall.
  const bool skipInput = !m_resampler->NeedsInput(freeFrames) && !m_resamplerIdle;
  if (m_inputSamples.empty() && !skipInput && !m_draining && !m_rebuildResampler && !m_rebuildDsp)
    return false;

  if (!m_procSample)
    m_procSample = TakeFreeBuffer();

  AESampleBuffer* in = nullptr;
  // While a rebuild is pending the input stays queued, so it is processed with the new settings.
  if (!m_inputSamples.empty() && !skipInput && !m_rebuildResampler && !m_rebuildDsp)
  {
    in = m_inputSamples.front();
    m_inputSamples.pop_front();
  }

  if (m_dspActive && in)
  {
    // A sample left over from a failed round is used again.
    if (!m_dspSample && m_dspOutputPool)
      m_dspSample = m_dspOutputPool->TakeFreeBuffer();
    const bool processed = m_dspSample && GetServices<AudioDSPServices>()->processDSPs(
                                              m_processor.get(), in, m_dspSample);
    if (processed)
    {
      m_dspSample->timestamp = in->timestamp;
      m_dspSample->clockId = in->clockId;
      m_dspSample->pkt_start_offset = in->pkt_start_offset;
    }
    // The chain has written its result to m_dspSample, so the stream's buffer can go back; from
    // here on, in stands for the chain's output.
    in->Unref();
    in = nullptr;
    if (processed)
    {
      in = m_dspSample;
      m_dspSample = nullptr;
    }
    else
    {
      m_droppedInput = true;
    }
  }

  AEPacket& out = *m_procSample->pkt;
  const int outBytesPerFrame = BytesPerFrame(out);
  for (int p = 0; p < out.planes && p < AE_CH_MAX; ++p)
    m_planes[p] = out.data[p] + out.nbSamples * outBytesPerFrame;

  // No input planes make swresample flush: it pads its filter as at the end
  // of the stream. Only a drain or a rebuild wants that; a round that skips
  // input only takes out what the resampler holds.
  const bool flush = m_draining || m_rebuildResampler || m_rebuildDsp;
  uint8_t nothing[16] = {};
  uint8_t* noFrames[AE_CH_MAX];
  std::fill(std::begin(noFrames), std::end(noFrames), static_cast<uint8_t*>(nothing));
  // A non-null plane array with zero frames lets swresample return held output without treating
  // the stream as ended.
  uint8_t** inPlanes = in ? in->pkt->data : (flush ? nullptr : noFrames);
  const int inFrames = in ? in->pkt->nbSamples : 0;
  int frames = m_resampler->Resample(m_planes, out.maxNbSamples - out.nbSamples, inPlanes, inFrames,
                                     m_rateRatio);
  if (frames < 0)
  {
    // A failed conversion counts as zero frames, which also marks the resampler idle. The branch
    // for pending rebuilds below therefore replaces it within this same call.
    frames = 0;
    m_rebuildResampler = true;
  }
  out.nbSamples += frames;
  m_resamplerIdle = frames == 0;

  const int outRate = static_cast<int>(m_format.m_sampleRate);
  if (in)
  {
    if (timestamp == 0)
    {
      m_lastTimestampMs = in->timestamp;
      m_procSample->clockId = in->clockId;
    }
    else
    {
      m_lastTimestampMs = timestamp;
      // The caller's timestamp applies to the first frame of the input, so an offset that belonged
      // to the buffer's own timestamp must not be subtracted.
      in->pkt_start_offset = 0;
      m_procSample->clockId = -1;
    }
    // In milliseconds at the input's own rate: whole seconds would stand
    // still over every short packet.
    const int inRate = in->pkt->config.sampleRate;
    // m_lastTimestampMs now marks the end of the input. A buffer stamped 1000 with 1024 frames at
    // 48000 Hz and offset 0 gives 1021.
    if (inRate > 0)
      m_lastTimestampMs += static_cast<int64_t>(inFrames - in->pkt_start_offset) * 1000 / inRate;
  }

  // Offset and timestamp belong together: the timestamp is the time at the end of the frames
  // written so far. Output still inside the resampler has not reached the buffer, so its length is
  // subtracted: with 480 frames held at 48000 Hz, 1021 becomes 1011.
  m_procSample->pkt_start_offset = out.nbSamples;
  m_procSample->timestamp =
      m_lastTimestampMs -
      (outRate > 0 ? static_cast<int64_t>(m_resampler->BufferedOutputFrames()) * 1000 / outRate
                   : 0);

  bool busy = true;
  // The resampler must be idle first; until then further rounds collect its remaining output,
  // which a rebuild would discard.
  if ((m_draining || m_rebuildResampler || m_rebuildDsp) && m_resamplerIdle)
  {
    if (m_padPackets)
    {
      const int start = out.nbSamples * outBytesPerFrame;
      for (int p = 0; p < out.planes; ++p)
      {
        // Clears the unused tail of each plane, so that data from the buffer's earlier use is not
        // left there.
        if (start < out.lineSize)
          std::memset(out.data[p] + start, 0, out.lineSize - start);
      }
    }
    // An empty buffer at this point means the drain is complete: it returns to the pool, and false
    // tells the caller that nothing is left.
    if (m_draining && out.nbSamples == 0)
    {
      m_procSample->Unref();
      busy = false;
    }
    else
    {
      m_outputSamples.push_back(m_procSample);
    }
    m_procSample = nullptr;
    // The chain goes first because it can change m_inputFormat and request or cancel the resampler
    // rebuild that follows.
    if (m_rebuildDsp)
      RebuildDsp();
    if (m_rebuildResampler)
      RebuildResampler();
  }
  else if (!m_padPackets || out.nbSamples == out.maxNbSamples)
  {
    m_outputSamples.push_back(m_procSample);
    m_procSample = nullptr;
  }

  // The resampler read from this buffer's planes, so it is released only now. It may come from
  // m_dspOutputPool, but RebuildDsp cannot have removed that pool in this round: in is null
  // whenever m_rebuildDsp is set.
  if (in)
    in->Unref();
  return busy;
}

void CActiveAEBufferPoolResample::RebuildResampler()
{
  // Output still held by the old resampler is lost here. ProcessBuffers therefore drains it first,
  // while Flush relies on the loss.
  m_resampler.reset();
  bool upmix = m_upmixStereo;
  if (m_dspActive && m_inputFormat.m_channelLayout.Count() > 2)
    upmix = false;
  CreateResampler(upmix);
  m_rebuildResampler = false;
}

void CActiveAEBufferPoolResample::RebuildDsp()
{
  bool wasActive = false;
  if (m_dspActive)
  {
    // Undoes the change StartDsp made, so the new chain starts from the stream's format and not
    // from the old chain's output.
    m_inputFormat = m_dspFormat;
    wasActive = true;
  }

  if (StartDsp(wasActive))
  {
    m_dspActive = true;
    m_rebuildResampler = true;
  }
  else
  {
    if (wasActive)
    {
      // The chain is gone and the stream already matches the output, so the stage returns to
      // passing buffers through. If Configure found a conversion necessary, m_needsConversion
      // keeps the resampler, which is rebuilt for the stream's own format.
      if (SameSignal(m_inputFormat, m_format) && !m_needsConversion)
      {
        m_resampler.reset();
        if (m_dspSample)
        {
          m_dspSample->Unref();
          m_dspSample = nullptr;
        }
        m_dspOutputPool.reset();
        m_rebuildResampler = false;
      }
      else
      {
        m_rebuildResampler = true;
      }
      GetServices<AudioDSPServices>()->destroyDSPs(m_dspStreamId);
    }
    m_dspActive = false;
  }
  m_rebuildDsp = false;
}

float CActiveAEBufferPoolResample::QueuedSeconds() const
{
  // Audio is counted wherever it can wait: the two buffers in work, both queues and the resampler,
  // whose frames are at the output rate.
  double seconds = SecondsOf(m_procSample) + SecondsOf(m_dspSample);
  for (const AESampleBuffer* buffer : m_inputSamples)
    seconds += SecondsOf(buffer);
  for (const AESampleBuffer* buffer : m_outputSamples)
    seconds += SecondsOf(buffer);
  if (m_resampler && m_format.m_sampleRate)
    seconds += static_cast<double>(m_resampler->BufferedOutputFrames()) / m_format.m_sampleRate;
  return static_cast<float>(seconds);
}

float CActiveAEBufferPoolResample::ChainDelay() const
{
  return m_dspActive ? GetServices<AudioDSPServices>()->dspDelay(m_processor.get()) : 0.0f;
}

void CActiveAEBufferPoolResample::Flush()
{
  if (m_procSample)
  {
    m_procSample->Unref();
    m_procSample = nullptr;
  }
  if (m_dspSample)
  {
    m_dspSample->Unref();
    m_dspSample = nullptr;
  }
  ReleaseAll(m_inputSamples);
  ReleaseAll(m_outputSamples);
  // Rebuilding is how the resampler's held audio is discarded. A stage without a resampler stays
  // that way.
  if (m_resampler)
    RebuildResampler();
}

} // namespace ActiveAE
