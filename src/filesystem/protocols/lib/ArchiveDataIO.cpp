#include "filesystem/protocols/lib/ArchiveDataIO.h"

#include "core/Event.h"
#include "core/Log.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CipherState.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCrc.h"
#include "filesystem/protocols/lib/VolumeChange.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace RarPort
{

namespace
{
constexpr int64_t HALF_WINDOW = ArchiveDataIO::STREAM_BUFFER / 2;
// Sizes of members whose size the header does not know.
constexpr int64_t UNKNOWN_SIZE = 0x7FFFFFFF00000000LL;
} // namespace

ArchiveDataIO::ArchiveDataIO()
{
  Reset();
}

ArchiveDataIO::~ArchiveDataIO() = default;

void ArchiveDataIO::Reset()
{
  m_memorySink = false;
  m_fixedSink = false;
  m_sinkStart = nullptr;
  sinkAddress = nullptr;
  sinkFree = -1;
  m_lastWriteAddr = nullptr;
  m_lastWriteSize = 0;
  m_packedLeft = 0;
  m_testMode = false;
  m_skipUnpCrc = true;
  m_packVolume = false;
  m_nextVolumeMissing = false;
  m_readError = false;
  m_seeked = false;
  stopRequested = false;
  m_srcArc = nullptr;
  m_memorySource = nullptr;
  m_memorySourceSize = 0;
  m_vectorSink = nullptr;
  m_vectorLimit = 0;
  m_dstFile = nullptr;
  subHead = nullptr;
  m_packedRead = m_unpackedWritten = m_partStart = 0;
  m_unpFileCrc = 0xFFFFFFFF;
  m_packedCrc = 0xFFFFFFFF;
  m_decryption = 0;
  m_command = 0;
  m_progress = nullptr;
  m_progressContext = nullptr;
  m_memberState = MEMBER_RUNNING;
}

void ArchiveDataIO::SetFiles(Archive* source, File* output)
{
  if (source != nullptr)
    m_srcArc = source;
  if (output != nullptr)
    m_dstFile = output;
}

bool ArchiveDataIO::SetDecryption(int method, const std::string& password, const uint8_t* salt)
{
  m_decryption = password.empty() ? 0 : method;
  if (m_decryption == 0)
    return true;
  if (!CipherState::Supported(method))
  {
    m_decryption = 0;
    return false;
  }
  if (!m_cipher)
    m_cipher = std::make_unique<CipherState>();
  m_cipher->SetKeys(password, salt, method);
  return true;
}

void ArchiveDataIO::SetExpected(uint32_t crc, int64_t size, bool oldFormat)
{
  m_expectedCrc = crc;
  m_expectedSize = size;
  m_oldFormat = oldFormat;
  m_unpFileCrc = oldFormat ? 0 : 0xFFFFFFFF;
  m_packedRead = m_unpackedWritten = m_partStart = 0;
  if (m_srcArc != nullptr)
  {
    m_firstVolume = m_srcArc->Name();
    m_firstHeaderPos = m_srcArc->CurBlockPos();
  }
  m_seeked = false;
  m_readError = false;
  m_nextVolumeMissing = false;
  m_memberState = MEMBER_RUNNING;
}

void ArchiveDataIO::SetUnpackFromMemory(const uint8_t* data, int size)
{
  m_memorySource = data;
  m_memorySourceSize = size;
}

void ArchiveDataIO::SetUnpackToVector(std::vector<uint8_t>* data, int64_t limit)
{
  m_vectorSink = data;
  m_vectorLimit = limit;
}

void ArchiveDataIO::SetUnpackToMemory(uint8_t* address, int size)
{
  m_memorySink = true;
  m_fixedSink = bufferFilled == nullptr;
  m_sinkStart = address;
  sinkAddress = address;
  sinkFree = size;
}

void ArchiveDataIO::SetProgress(RarProgressCallback callback, void* context)
{
  m_progress = callback;
  m_progressContext = context;
}

const FileHeader& ArchiveDataIO::CurrentHeader() const
{
  return subHead != nullptr ? *subHead : m_srcArc->fileHead;
}

bool ArchiveDataIO::QuitRequested() const
{
  return quit != nullptr && quit->Signaled();
}

bool ArchiveDataIO::SeekPending() const
{
  return Streaming() && seekRequested != nullptr && seekRequested->Signaled();
}

bool ArchiveDataIO::ReturnToFirstPart()
{
  // A seek back into an earlier volume starts over at the member's first
  // part; the following volumes are then passed as for a seek forward.
  if (m_firstVolume.empty() || subHead != nullptr)
    return false;
  m_srcArc->CloseFile();
  if (!m_srcArc->OpenExisting(m_firstVolume) || !m_srcArc->Identify(true))
    return false;
  m_srcArc->SeekTo(m_firstHeaderPos);
  if (m_srcArc->ReadBlock() == 0 || m_srcArc->GetHeaderType() != FILE_HEAD)
    return false;
  m_srcArc->SeekTo(m_srcArc->DataStart());
  m_packedLeft = m_srcArc->fileHead.fullPackSize;
  m_packedRead = 0;
  m_partStart = 0;
  m_packedCrc = 0xFFFFFFFF;
  return true;
}

bool ArchiveDataIO::Reposition()
{
  // Stored members only: packed and unpacked offsets are the same.
  const FileHeader& header = CurrentHeader();
  const int64_t partStart = m_partStart;
  const int64_t partSize = header.fullPackSize;
  const int64_t memberSize = header.fullUnpSize;
  const int64_t dataStart = m_srcArc->NextBlockPos() - partSize;
  int64_t target = std::max<int64_t>(seekTarget, 0);
  // Back in the first part, the seek is placed at once: reading on would
  // pass the volumes up to this part again and come back here for ever.
  if (target < partStart && ReturnToFirstPart())
    return Reposition();
  if (target < partStart)
    target = partStart;
  if (target > partStart + partSize)
  {
    if ((header.flags & LHD_SPLIT_AFTER) != 0)
    {
      // In a later volume: this part counts as read and the switch follows.
      m_packedRead = partStart + partSize;
      m_packedLeft = 0;
      return false;
    }
    target = partStart + partSize;
  }
  // The window holds the target, starts inside this part and, where the
  // member allows, holds a whole buffer; short parts start at the part.
  int64_t window = std::max(partStart, std::min(target - HALF_WINDOW, memberSize - STREAM_BUFFER));
  if (m_decryption > 20)
  {
    // Cipher blocks decrypt from a block boundary, chained to the block
    // before it, which must lie in this part.
    window &= ~int64_t{15};
    if (window != 0 && window - 16 < partStart)
      window += 16;
    if (window > target || (window != 0 && window - 16 < partStart))
    {
      CLog::Log(LOGERROR, "RarPort: cannot seek to %lld in an encrypted member",
                static_cast<long long>(target));
      m_readError = true;
      window = std::max<int64_t>(partStart, 0);
    }
    uint8_t previous[16];
    if (window != 0 && window - 16 >= partStart)
    {
      m_srcArc->SeekTo(dataStart + (window - 16 - partStart));
      if (m_srcArc->ReadBytes(previous, 16) != 16)
        m_readError = true;
    }
    m_cipher->RestartChain(window == 0 ? nullptr : previous);
  }
  windowStart = window;
  m_packedLeft = partStart + partSize - window;
  const int64_t position = dataStart + (window - partStart);
  if (position <= m_srcArc->Length())
    m_srcArc->SeekTo(position);
  m_packedRead = window;
  m_unpackedWritten = partStart + (m_srcArc->Position() - dataStart);
  seekTarget = STREAM_BUFFER - (target - window);
  m_seeked = true;
  // The window refills the whole buffer, whatever the reader left in the
  // sink fields; a buffer handed over before the seek no longer counts.
  sinkAddress = m_sinkStart;
  sinkFree = STREAM_BUFFER;
  bufferFilled->Reset();
  seekRequested->Reset();
  seekDone->Set();
  return true;
}

int ArchiveDataIO::ReadPacked(uint8_t* buffer, int count)
{
  if (m_memorySource != nullptr)
  {
    const int piece = std::min(count, m_memorySourceSize);
    std::memcpy(buffer, m_memorySource, static_cast<size_t>(std::max(piece, 0)));
    m_memorySource += piece;
    m_memorySourceSize -= piece;
    return piece;
  }
  if (m_srcArc == nullptr)
    return -1;
  uint8_t* const start = buffer;
  const int requested = count;
  int total = 0;
  while (count > 0)
  {
    if (QuitRequested())
      return -1;
    if (SeekPending())
    {
      // What this call read so far belongs to the old position.
      Reposition();
      buffer = start;
      count = requested;
      total = 0;
    }
    const int want = static_cast<int>(std::min<int64_t>(count, m_packedLeft));
    int got = 0;
    if (want > 0)
    {
      got = m_srcArc->ReadBytes(buffer, want);
      if (m_srcArc->ReadFailed())
      {
        m_readError = true;
        return -1;
      }
    }
    const FileHeader& header = CurrentHeader();
    if (got > 0)
    {
      if ((header.flags & LHD_SPLIT_AFTER) != 0)
        m_packedCrc = RarCrc32(m_packedCrc, buffer, static_cast<size_t>(got));
      m_packedRead += got;
      m_packedLeft -= got;
      buffer += got;
      count -= got;
      total += got;
    }
    if (m_packedLeft == 0 && (header.flags & LHD_SPLIT_AFTER) != 0)
    {
      if (!MoveToNextVolume(*m_srcArc, this, false))
      {
        m_nextVolumeMissing = true;
        return -1;
      }
      m_partStart = m_packedRead;
      m_packedCrc = 0xFFFFFFFF;
      // The header of a member's last part holds the checksum of its data;
      // earlier parts hold that of their packed part.
      m_expectedCrc = CurrentHeader().fileCrc;
      if (m_progress != nullptr && !m_progress(m_progressContext, -1, m_srcArc->Path().c_str()))
        stopRequested = true;
      continue;
    }
    if (got < want || m_packedLeft == 0 || want == 0)
      break;
  }
  if (m_decryption != 0 && total > 0)
  {
    // Block ciphers take whole units: the caller's buffer always has room
    // for the last one.
    const int size = m_decryption > 20 ? std::min((total + 15) & ~15, requested) : total;
    m_cipher->Decrypt(start, static_cast<size_t>(size));
  }
  return total;
}

void ArchiveDataIO::WriteUnpacked(const uint8_t* data, int count)
{
  m_lastWriteAddr = data;
  m_lastWriteSize = count;
  if (count <= 0)
    return;
  if (m_vectorSink != nullptr)
  {
    const int64_t room = m_vectorLimit - static_cast<int64_t>(m_vectorSink->size());
    const int64_t take = std::min<int64_t>(count, std::max<int64_t>(room, 0));
    m_vectorSink->insert(m_vectorSink->end(), data, data + take);
  }
  else if (m_memorySink)
  {
    const uint8_t* from = data;
    int left = count;
    while (left > 0)
    {
      // Data written while a seek waits belongs to the old position.
      if (SeekPending())
        return;
      if (sinkFree <= 0)
      {
        if (m_fixedSink)
          break;
        if (!HandOverBuffer())
        {
          stopRequested = true;
          return;
        }
        continue;
      }
      const int piece = std::min(left, sinkFree);
      std::memcpy(sinkAddress, from, static_cast<size_t>(piece));
      sinkAddress += piece;
      sinkFree -= piece;
      from += piece;
      left -= piece;
    }
  }
  else if (!m_testMode && m_dstFile != nullptr)
  {
    m_dstFile->WriteBytes(data, count);
  }
  m_unpackedWritten += count;
  if (!m_skipUnpCrc)
  {
    if (m_oldFormat)
    {
      uint32_t sum = m_unpFileCrc & 0xFFFF;
      for (int i = 0; i < count; ++i)
      {
        sum = (sum + data[i]) & 0xFFFF;
        sum = ((sum << 1) | (sum >> 15)) & 0xFFFF;
      }
      m_unpFileCrc = sum;
    }
    else
    {
      m_unpFileCrc = RarCrc32(m_unpFileCrc, data, static_cast<size_t>(count));
    }
  }
  if (m_progress != nullptr)
  {
    const int64_t size = m_expectedSize;
    const int percent = size > 0 ? static_cast<int>(static_cast<double>(m_unpackedWritten) * 100.0 /
                                                    static_cast<double>(size))
                                 : 0;
    if (!m_progress(m_progressContext, percent, nullptr))
      stopRequested = true;
  }
}

bool ArchiveDataIO::HandOverBuffer()
{
  if (bufferFilled == nullptr || bufferEmptied == nullptr)
    return false;
  // A reader that asks for a seek sets seekRequested: the seek is served
  // instead of a hand-over.
  if (SeekPending())
    return true;
  bufferEmptied->Reset();
  if (SeekPending())
    return true;
  bufferFilled->Set();
  if (quit != nullptr && seekRequested != nullptr)
  {
    // Woken by whichever comes first; the time-out only guards the loop.
    CEventGroup group{bufferEmptied, quit, seekRequested};
    while (group.Wait(100) != bufferEmptied)
    {
      if (QuitRequested())
        return false;
      if (SeekPending())
        return true;
    }
    return true;
  }
  while (!bufferEmptied->WaitMSec(1))
    if (QuitRequested())
      return false;
  return true;
}

void ArchiveDataIO::CopyStored(int64_t size)
{
  std::vector<uint8_t> buffer;
  try
  {
    buffer.resize(STREAM_BUFFER);
  }
  catch (const std::bad_alloc&)
  {
    ErrorState::Current().Record(RAR_MEMORY_ERROR);
    return;
  }

  if (!Streaming())
  {
    int64_t left = size;
    while (!stopRequested)
    {
      const int got = ReadPacked(buffer.data(), STREAM_BUFFER);
      if (got == -1)
        m_nextVolumeMissing = m_nextVolumeMissing || !m_readError;
      if (got <= 0)
        break;
      const int write = left >= 0 ? static_cast<int>(std::min<int64_t>(got, left)) : got;
      WriteUnpacked(buffer.data(), write);
      if (left >= 0)
        left -= write;
    }
    return;
  }

  while (!QuitRequested())
  {
    const int got = ReadPacked(buffer.data(), STREAM_BUFFER);
    if (SeekPending() && !m_nextVolumeMissing)
      continue;
    if (got > 0)
    {
      // An encrypted member's data ends in the padding of its last block.
      int write = got;
      if (m_decryption != 0 && m_expectedSize >= 0 && m_expectedSize != UNKNOWN_SIZE)
        write = static_cast<int>(
            std::clamp<int64_t>(m_expectedSize - m_unpackedWritten, 0, static_cast<int64_t>(got)));
      WriteUnpacked(buffer.data(), write);
      continue;
    }
    // The member's end: hand over the last buffer; the reader may still
    // seek back, so the copy goes on until it quits.
    if (m_nextVolumeMissing)
      seekDone->Set();
    else if (SeekPending())
      continue;
    CheckMember();
    if (!HandOverBuffer())
      break;
  }
}

bool ArchiveDataIO::MemberIsGood() const
{
  if (m_readError || m_nextVolumeMissing)
    return false;
  if (m_seeked)
    return true;
  if (m_expectedSize >= 0 && m_expectedSize != UNKNOWN_SIZE && m_unpackedWritten != m_expectedSize)
    return false;
  if (m_skipUnpCrc)
    return true;
  if (m_oldFormat)
    return (m_unpFileCrc & 0xFFFF) == (m_expectedCrc & 0xFFFF);
  return ~m_unpFileCrc == m_expectedCrc;
}

bool ArchiveDataIO::CheckMember()
{
  const bool good = MemberIsGood();
  m_memberState = good ? MEMBER_GOOD : MEMBER_BAD;
  return good;
}

} // namespace RarPort
