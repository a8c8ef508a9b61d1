// File TV's live stream: a channel's MPEG-TS file served as if it were
// broadcast now, paced by the stream's own clock (PCR) so a reader never
// runs ahead of real time, with a time-shift buffer while it is paused.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace filetv
{

// Follows the PCR of 188-byte transport packets: how far, in seconds, the
// bytes seen so far reach past the first clock value. Jumps back or ahead
// (a loop, a splice) start the count again from the stream time reached.
class CPcrClock
{
public:
  void Reset();
  // Reset, counting on from that many seconds.
  void StartAt(double seconds);
  // Looks at whole packets only; a partial one is kept for the next call.
  void Feed(const unsigned char* data, size_t size);
  // Feed, ending with the packet that reaches past `until`: the bytes
  // looked at.
  size_t FeedUntil(const unsigned char* data, size_t size, double until);
  // At the last clock value seen.
  double Seconds() const { return m_seconds; }
  // At the last packet seen: a stream's bytes come at an even rate between
  // two clock values, taken here as the rate between the last two.
  double Reached() const;

private:
  void Packet(const unsigned char* packet);

  unsigned char m_partial[188];
  size_t m_partialSize = 0;
  bool m_haveBase = false;
  int64_t m_base = 0;
  int64_t m_last = 0;
  double m_offset = 0;
  double m_seconds = 0;
  int64_t m_bytes = 0;
  int64_t m_clockBytes = 0;
  double m_bytesPerSecond = 0;
};

class CLiveStream
{
public:
  struct Options
  {
    // Off only for measurements: the file is read as fast as it comes.
    bool paced = true;
    // Seconds the reader may be ahead of real time, so a player can fill
    // its buffer at the start.
    double lead = 2.0;
    // The time-shift file and how many seconds of broadcast it may hold;
    // 0 keeps nothing.
    std::string bufferFile;
    double bufferSeconds = 0;
  };

  CLiveStream() = default;
  ~CLiveStream() { Close(); }
  CLiveStream(const CLiveStream&) = delete;
  CLiveStream& operator=(const CLiveStream&) = delete;

  // Open and Close wait for a read in progress, which they end early: a
  // switch never mixes the channel before into the new one, and no read
  // goes on pacing itself by the old channel's clock.
  bool Open(const std::string& file, const Options& options);
  // A switch is coming: the read waiting for the clock returns now, and
  // the reads run up to a second of broadcast ahead of it until the next
  // Open; unhurried, the pacing goes on from there.
  void Hurry();
  void Close();
  bool IsOpen() const { return m_open.load(); }
  // Ends a read in progress (and every read until the next Open) at once,
  // without waiting for it: -1.
  void Interrupt();
  // 0 at the end of the file (or of a truncated one), -1 on an error or
  // once interrupted.
  int32_t Read(unsigned char* buffer, uint32_t size);
  // Paused, the broadcast goes on into the time-shift file.
  void Pause(bool paused);
  bool IsTimeshifting() const;
  // Seconds since 1970 of what is read now, and of the buffer's ends.
  time_t PlayingTime() const;
  time_t BufferStart() const;
  time_t BufferEnd() const;
  // Moves the reader to the buffered broadcast at that many seconds of the
  // stream's clock (the nearest point at or before it, or at or after it
  // going forwards); false outside the buffer. reached is where it went.
  bool SeekTime(double seconds, bool backwards, double& reached);

private:
  void CloseLocked();
  int32_t ReadLocked(unsigned char* buffer, uint32_t size);
  void Pace();
  void Buffer();
  int32_t ReadSource(unsigned char* buffer, uint32_t size);

  // Held by a read from start to end, and by Open and Close: one reader
  // at a time, and none while the stream changes under it.
  std::mutex m_readerLock;
  std::atomic<bool> m_open{false};
  int m_fd = -1;
  Options m_options;
  // The live side's clock and the reader's.
  CPcrClock m_clock;
  CPcrClock m_readerClock;
  int64_t m_startNs = 0;
  time_t m_startTime = 0;
  // The live side (bytes of the source taken so far) and the reader's.
  int64_t m_sourcePosition = 0;
  int64_t m_readerPosition = 0;

  // Time shift: while paused a thread reads the source on into the file.
  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::thread m_buffering;
  bool m_paused = false;
  bool m_stop = false;
  // Broadcast seconds the reads may reach unpaced.
  double m_hurryUntil = -1;
  int m_bufferFd = -1;
  // Source offset of the buffer's first byte, and its size.
  int64_t m_bufferFrom = 0;
  int64_t m_bufferSize = 0;
  bool m_timeshifting = false;
  bool m_bufferDone = false;
  double m_bufferStartSeconds = 0;
  // Where each buffered chunk starts: (stream seconds, source offset), in
  // order; what a seek by time looks up.
  std::vector<std::pair<double, int64_t>> m_index;
};

} // namespace filetv
