#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <deque>

namespace ActiveAE
{

struct AESampleBuffer;

// Fixed-size sample buffers made once and reused: the engine allocates
// nothing per buffer. Used on the engine thread; Unref of a buffer may come
// from the sink and the streams, serialised by the engine's messages.
class CActiveAEBufferPool
{
public:
  // Raw formats travel as 16-bit words.
  explicit CActiveAEBufferPool(const AEAudioFormat& format);
  virtual ~CActiveAEBufferPool();
  CActiveAEBufferPool(const CActiveAEBufferPool&) = delete;
  CActiveAEBufferPool& operator=(const CActiveAEBufferPool&) = delete;

  // Buffers for at least totalTime ms and at least 5 of them. False when
  // FFmpeg could not allocate one: the pool keeps only the good ones.
  virtual bool Allocate(unsigned totalTime);
  // None when every buffer is in use.
  AESampleBuffer* TakeFreeBuffer();
  void ReturnBuffer(AESampleBuffer* buffer);

  const AEAudioFormat& GetFormat() const { return m_format; }
  size_t AllBufferCount() const { return m_allSamples.size(); }
  size_t FreeBufferCount() const { return m_freeSamples.size(); }

protected:
  AEAudioFormat m_format;
  std::deque<AESampleBuffer*> m_allSamples;
  std::deque<AESampleBuffer*> m_freeSamples;
};

} // namespace ActiveAE
