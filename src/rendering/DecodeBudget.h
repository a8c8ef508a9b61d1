#pragma once

#include <cstdint>

// The memory every picture decode of the process may hold at once beyond the
// picture it hands back (which is no larger than its caller asked for): the
// decoders' own frames, coefficient buffers and whole-picture rows, sized
// from the header before they are allocated. A few bytes of header can ask
// for gigabytes, and thumbnails are decoded on several threads at once, so
// each decoder takes its share here first. A share larger than the whole
// budget is refused; one that does not fit beside the decodes under way
// waits for them, large ones in the order asked. A small share that fits
// passes at once, so that a texture of the interface never waits behind a
// large picture.
class CDecodeBudget
{
public:
  // Room for a photograph of 48 million pixels of three bytes each read
  // from its copy in memory, or a 16000 × 16000 picture of one byte a pixel
  // with smaller ones beside it; with the rest of the program well under
  // 1.5 GB.
  static constexpr uint64_t TotalBytes = uint64_t{384} << 20;
  static constexpr uint64_t SmallBytes = TotalBytes / 16;

  // A share held until destroyed; false when it was refused.
  class CShare
  {
  public:
    CShare() = default;
    CShare(CShare&& other) noexcept;
    CShare& operator=(CShare&& other) noexcept;
    ~CShare();
    CShare(const CShare&) = delete;
    CShare& operator=(const CShare&) = delete;

    explicit operator bool() const { return m_granted; }
    uint64_t Bytes() const { return m_bytes; }
    // Gives the share back before its end.
    void Release();

  private:
    friend class CDecodeBudget;
    CShare(uint64_t bytes, bool granted) : m_bytes(bytes), m_granted(granted) {}

    uint64_t m_bytes = 0;
    bool m_granted = false;
  };

  // Waits until `bytes` fit beside the shares held; refused at once, and
  // logged with the picture's size, when they exceed TotalBytes. A share of
  // 0 bytes is granted without waiting. A thread never asks while it holds a
  // share, so no two waits hold each other up.
  static CShare Take(uint64_t bytes, uint64_t width, uint64_t height);

  // What the held shares add up to, and how many takers wait (for tests).
  static uint64_t Held();
  static unsigned int Waiting();
};
