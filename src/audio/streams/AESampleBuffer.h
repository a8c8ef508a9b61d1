#pragma once

#include <cstdint>

namespace ActiveAE
{

class CActiveAEBufferPool;

// How one packet's samples are laid out (FFmpeg's format and mask).
struct AESampleConfig
{
  int fmt = 0;
  uint64_t channelLayout = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int alignShift = 0;
};

// One block of samples; planes come from FFmpeg's allocator, 16-byte
// aligned for the SIMD sample operations.
struct AEPacket
{
  // Valid() is false when the allocator failed: such a packet has no planes.
  AEPacket(const AESampleConfig& config, int frames);
  ~AEPacket();
  AEPacket(const AEPacket&) = delete;
  AEPacket& operator=(const AEPacket&) = delete;

  bool Valid() const { return data != nullptr; }

  uint8_t** data = nullptr;
  AESampleConfig config;
  int bytesPerSample = 0;
  int lineSize = 0;
  int planes = 0;
  int nbSamples = 0;
  int maxNbSamples = 0;
};

// The handle that travels between stream, engine and sink; it returns to
// its pool when the last holder lets go.
struct AESampleBuffer
{
  AESampleBuffer() = default;
  ~AESampleBuffer();
  AESampleBuffer(const AESampleBuffer&) = delete;
  AESampleBuffer& operator=(const AESampleBuffer&) = delete;

  // Takes one more reference.
  AESampleBuffer* Acquire();
  // Drops one; at none left the buffer is emptied and back in its pool's
  // free queue.
  void Unref();

  AEPacket* pkt = nullptr;
  CActiveAEBufferPool* pool = nullptr;
  int64_t timestamp = 0;
  int clockId = -1;
  int pkt_start_offset = 0;
  int refCount = 0;
};

} // namespace ActiveAE
