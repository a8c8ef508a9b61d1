/*
 * Allocate creates every buffer up front and records it in two lists: m_allSamples owns the
 * buffers until the destructor, and m_freeSamples holds those that can be handed out.
 * TakeFreeBuffer and ReturnBuffer then only move pointers through the free list, first in, first
 * out.
 */
#include "audio/streams/ActiveAEBufferPool.h"

#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "core/Log.h"

#include <algorithm>

namespace ActiveAE
{

namespace
{

constexpr size_t MinimumBuffers = 5;

} // namespace

CActiveAEBufferPool::CActiveAEBufferPool(const AEAudioFormat& format) : m_format(format)
{
  if (IsRawFormat(m_format.m_dataFormat))
    m_format.m_dataFormat = AE_FMT_S16NE;
}

CActiveAEBufferPool::~CActiveAEBufferPool()
{
  // Buffers are deleted whether or not they are in the free list, so no one may still hold one
  // when the pool goes.
  for (AESampleBuffer* buffer : m_allSamples)
    delete buffer;
}

bool CActiveAEBufferPool::Allocate(unsigned totalTime)
{
  // At least a millisecond a buffer, so that tiny periods still end the loop.
  const unsigned bufferTime = m_format.m_sampleRate
                                  ? std::max(1u, m_format.m_frames * 1000 / m_format.m_sampleRate)
                                  : 1;

  AESampleConfig config;
  config.fmt = CAEUtil::ToFFmpegSampleFormat(m_format.m_dataFormat);
  config.bitsPerSample = static_cast<int>(FormatUsedBits(m_format.m_dataFormat));
  config.alignShift = FormatAlignShift(m_format.m_dataFormat);
  config.channels = static_cast<int>(m_format.m_channelLayout.Count());
  config.sampleRate = static_cast<int>(m_format.m_sampleRate);
  config.channelLayout = CAEUtil::ToFFmpegChannelMask(m_format.m_channelLayout);

  unsigned time = 0;
  // 1024 frames at 48000 Hz count as 21 ms, so a totalTime of 200 makes 10 buffers, while 50 still
  // makes the minimum of 5.
  while (time < totalTime || m_allSamples.size() < MinimumBuffers)
  {
    auto* packet = new AEPacket(config, static_cast<int>(m_format.m_frames));
    if (!packet->Valid())
    {
      delete packet;
      CLog::Log(LOGERROR, "CActiveAEBufferPool::Allocate - no memory for %u frames of %u channels",
                m_format.m_frames, m_format.m_channelLayout.Count());
      return false;
    }
    auto* buffer = new AESampleBuffer;
    buffer->pkt = packet;
    buffer->pool = this;
    m_allSamples.push_back(buffer);
    m_freeSamples.push_back(buffer);
    time += bufferTime;
  }
  return true;
}

AESampleBuffer* CActiveAEBufferPool::TakeFreeBuffer()
{
  if (m_freeSamples.empty())
    return nullptr;
  AESampleBuffer* buffer = m_freeSamples.front();
  m_freeSamples.pop_front();
  // The taker holds the first reference.
  buffer->refCount = 1;
  return buffer;
}

void CActiveAEBufferPool::ReturnBuffer(AESampleBuffer* buffer)
{
  // The buffer is queued without a check, so it must come back only once per take.
  m_freeSamples.push_back(buffer);
}

} // namespace ActiveAE
