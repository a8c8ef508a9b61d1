#pragma once

// Reads one member of a RAR archive the way the RAR file class does: an
// extraction thread writes the member into a 256 KiB memory sink and this
// reader takes the buffers, seeking inside stored members.

#include "core/Event.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/CmdExtract.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/VolumeChange.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>

namespace testsupport
{

class CRarStreamReader
{
public:
  static constexpr int BUFFER = RarPort::ArchiveDataIO::STREAM_BUFFER;

  explicit CRarStreamReader(unsigned timeoutMs = 30000) : m_timeoutMs(timeoutMs) {}
  ~CRarStreamReader() { Close(); }
  CRarStreamReader(const CRarStreamReader&) = delete;
  CRarStreamReader& operator=(const CRarStreamReader&) = delete;

  // member: the listed name in UTF-8 ('/' separators). A non-solid member;
  // encrypted archives need the password.
  bool Open(const std::string& archive, const std::string& member, const std::string& password = {})
  {
    m_command.command.assign(1, 'X');
    m_command.extrPath.assign(1, '/');
    m_command.fileMasks = {member};
    m_command.password = password;
    if (!m_archive.OpenExisting(archive) || !m_archive.Identify(true) ||
        (m_archive.encrypted && password.empty()))
      return false;
    int headerSize = 0;
    while ((headerSize = m_archive.ReadBlock()) != 0)
    {
      if (m_archive.GetHeaderType() == RarPort::FILE_HEAD && NameOf(m_archive.fileHead) == member)
        break;
      if (m_archive.GetHeaderType() == RarPort::ENDARC_HEAD)
      {
        if ((m_archive.endArcHead.flags & RarPort::EARC_NEXT_VOLUME) == 0 ||
            !RarPort::MoveToNextVolume(m_archive, nullptr, false))
          return false;
        m_archive.SeekTo(m_archive.CurBlockPos());
        continue;
      }
      m_archive.SkipToNextBlock();
    }
    if (headerSize == 0)
      return false;
    m_size = m_archive.fileHead.fullUnpSize;

    RarPort::ArchiveDataIO& io = m_extract.dataIO;
    io.bufferFilled = &m_filled;
    io.bufferEmptied = &m_emptied;
    io.seekRequested = &m_seekRequested;
    io.seekDone = &m_seekDone;
    io.quit = &m_quit;
    io.SetUnpackToMemory(m_buffer.get(), BUFFER);
    m_extract.BeginArchive(&m_command, &m_archive);
    m_thread = std::thread([this, headerSize]() {
      RarPort::CScopedErrorState errors(m_errors);
      bool repeat = false;
      m_extract.ExtractCurrentFile(&m_command, &m_archive, headerSize, &repeat);
      m_done = true;
      m_filled.Set();
    });
    return true;
  }

  // Bytes read, 0 at the member's end, -1 when the member failed or the
  // writer did not answer.
  ssize_t Read(void* data, size_t size)
  {
    while (true)
    {
      if (m_position >= m_size)
        return 0;
      if (m_available > 0)
      {
        const size_t count = std::min<size_t>(
            {size, static_cast<size_t>(m_available), static_cast<size_t>(m_size - m_position)});
        std::memcpy(data, m_head, count);
        m_head += count;
        m_available -= static_cast<int>(count);
        m_position += static_cast<int64_t>(count);
        return static_cast<ssize_t>(count);
      }
      if (m_taken)
      {
        m_extract.dataIO.sinkAddress = m_buffer.get();
        m_extract.dataIO.sinkFree = BUFFER;
        m_emptied.Set();
      }
      if (!TakeBuffer())
        return -1;
      ++handOvers;
      m_head = m_buffer.get();
      m_available = BUFFER - m_extract.dataIO.sinkFree;
      // An empty buffer is the member's end, also for members whose size the
      // header does not know.
      if (m_available == 0)
        return 0;
    }
  }

  // Stored members only.
  bool Seek(int64_t position)
  {
    RarPort::ArchiveDataIO& io = m_extract.dataIO;
    io.seekTarget = position;
    m_seekRequested.Set();
    if (!m_seekDone.WaitMSec(m_timeoutMs) || !TakeBuffer())
      return false;
    const int64_t offset = BUFFER - io.seekTarget;
    const int filled = BUFFER - io.sinkFree;
    if (offset < 0 || offset > filled)
      return false;
    lastWindowStart = io.windowStart;
    lastSeekTarget = io.seekTarget;
    m_head = m_buffer.get() + offset;
    m_available = filled - static_cast<int>(offset);
    m_position = position;
    return true;
  }

  void Close()
  {
    m_quit.Set();
    if (m_thread.joinable())
      m_thread.join();
  }

  int64_t Size() const { return m_size; }
  bool Done() const { return m_done; }
  const RarPort::ErrorState& Errors() const { return m_errors; }

  static std::string NameOf(const RarPort::FileHeader& header)
  {
    if (!header.fileNameW.empty())
      return RarPort::WideToUtf8(header.fileNameW);
    return RarPort::OemToAnsi(header.fileName, header.hostOS);
  }

  // Buffers taken from the writer so far.
  int handOvers = 0;
  int64_t lastWindowStart = -1;
  int64_t lastSeekTarget = -1;

private:
  bool TakeBuffer()
  {
    if (!m_filled.WaitMSec(m_timeoutMs))
      return false;
    m_taken = true;
    if (m_extract.dataIO.MemberFailed())
      return false;
    // A writer that ended on its own may have left no verdict: the member
    // must still prove whole, or an early end would read as its end.
    return !m_done || m_extract.dataIO.MemberIsGood();
  }

  unsigned m_timeoutMs;
  RarPort::RarCommandLine m_command;
  RarPort::Archive m_archive{&m_command};
  RarPort::CmdExtract m_extract;
  RarPort::ErrorState m_errors;
  CEvent m_filled;
  CEvent m_emptied;
  CEvent m_seekRequested{true};
  CEvent m_seekDone;
  CEvent m_quit{true};
  std::unique_ptr<uint8_t[]> m_buffer = std::make_unique<uint8_t[]>(BUFFER);
  std::thread m_thread;
  std::atomic<bool> m_done{false};
  bool m_taken = false;
  uint8_t* m_head = nullptr;
  int m_available = 0;
  int64_t m_position = 0;
  int64_t m_size = 0;
};

} // namespace testsupport
