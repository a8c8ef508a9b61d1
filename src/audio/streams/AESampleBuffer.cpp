/*
 * Allocates sample memory for packets and counts references to the buffers that carry them. A
 * buffer owns its packet, and the last Unref returns it to its pool, if it has one, instead of
 * deleting it.
 */
#include "audio/streams/AESampleBuffer.h"

#include "audio/streams/ActiveAEBufferPool.h"

extern "C"
{
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace ActiveAE
{

AEPacket::AEPacket(const AESampleConfig& conf, int frames) : config(conf)
{
  const AVSampleFormat format = static_cast<AVSampleFormat>(config.fmt);
  bytesPerSample = av_get_bytes_per_sample(format);
  planes = av_sample_fmt_is_planar(format) ? config.channels : 1;
  maxNbSamples = frames;
  // data stays null, so Valid() reports false.
  if (planes <= 0 || frames <= 0 || bytesPerSample <= 0)
    return;
  data = new uint8_t*[planes]();
  if (av_samples_alloc(data, &lineSize, config.channels, frames, format, 16) < 0)
  {
    delete[] data;
    data = nullptr;
    lineSize = 0;
  }
}

AEPacket::~AEPacket()
{
  if (!data)
    return;
  // av_samples_alloc puts all planes in one block starting at data[0], so one free covers them.
  av_freep(&data[0]);
  delete[] data;
}

AESampleBuffer::~AESampleBuffer()
{
  delete pkt;
}

AESampleBuffer* AESampleBuffer::Acquire()
{
  ++refCount;
  return this;
}

void AESampleBuffer::Unref()
{
  // A buffer already back in its pool must not enter the free queue twice.
  if (refCount <= 0)
    return;
  if (--refCount > 0 || !pool)
    return;
  pkt->nbSamples = 0;
  pool->ReturnBuffer(this);
}

} // namespace ActiveAE
