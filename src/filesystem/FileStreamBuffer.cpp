/*
 * Serves stream reads from one in-memory block and refills it from the attached file when it runs
 * out. The file's own position is at the end of the block, ahead of the reader by the unread
 * bytes, and the seek arithmetic rests on that. Attach must come before reading, and the file must
 * outlive the attachment.
 */
#include "filesystem/FileStreamBuffer.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"

#include <cstring>

namespace XFILE
{

namespace
{
constexpr int MinimumFrontSize = 64 * 1024;
}

CFileStreamBuffer::CFileStreamBuffer(int backSize) : m_backsize(backSize > 0 ? backSize : 0) {}

CFileStreamBuffer::~CFileStreamBuffer()
{
  Detach();
}

void CFileStreamBuffer::Attach(IFile* file)
{
  m_file = file;
  m_frontsize = CFile::GetChunkSize(file ? file->GetChunkSize() : 0, MinimumFrontSize);
  m_buffer = std::make_unique<char[]>(static_cast<size_t>(m_backsize) + m_frontsize);
  // An empty get area makes the first read call underflow.
  setg(nullptr, nullptr, nullptr);
}

void CFileStreamBuffer::Detach()
{
  setg(nullptr, nullptr, nullptr);
  m_buffer.reset();
  m_file = nullptr;
}

CFileStreamBuffer::int_type CFileStreamBuffer::underflow()
{
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if (!m_file || !m_buffer)
    return traits_type::eof();

  size_t keep = 0;
  if (m_backsize > 0 && eback())
  {
    // The kept tail never exceeds m_backsize, so tail and new block fit the allocation. With
    // m_backsize 100 and a full 65536-byte block, the last 100 bytes move to the front and the
    // next read lands at offset 100. Source and target may overlap, hence memmove.
    keep = std::min<size_t>(static_cast<size_t>(egptr() - eback()), m_backsize);
    std::memmove(m_buffer.get(), egptr() - keep, keep);
  }

  const ssize_t read = m_file->Read(m_buffer.get() + keep, static_cast<size_t>(m_frontsize));
  if (read <= 0)
  {
    if (read < 0)
    {
      // Stays set through later refills and a new Attach until ClearReadError.
      m_readFailed = true;
      CLog::LogFunction(LOGWARNING, "XFILE::CFileStreamBuffer::underflow",
                        "Error reading file - assuming eof");
    }
    return traits_type::eof();
  }

  char* const begin = m_buffer.get();
  setg(begin, begin + keep, begin + keep + read);
  return traits_type::to_int_type(*gptr());
}

std::streamsize CFileStreamBuffer::showmanyc()
{
  underflow();
  return egptr() - gptr();
}

CFileStreamBuffer::pos_type CFileStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                       std::ios_base::openmode /*mode*/)
{
  if (!m_file)
    return pos_type(off_type(-1));

  const off_type ahead = egptr() - gptr();
  // With the file at 65536 and 65000 bytes unread, the reader is at 536.
  const off_type position = m_file->GetPosition() - ahead;

  off_type move = 0;
  if (way == std::ios_base::cur)
    move = offset;
  else if (way == std::ios_base::beg)
    move = offset - position;
  else if (way == std::ios_base::end)
    move = offset + m_file->GetLength() - position;
  else
    return pos_type(off_type(-1));

  if (move == 0)
    return pos_type(position);

  const off_type behind = gptr() - eback();
  if (move >= -behind && move < ahead)
  {
    // Within the block: no call reaches the file.
    setg(eback(), gptr() + move, egptr());
    return pos_type(position + move);
  }

  // Dropping the block forces a refill from the new file position, even when the seek fails.
  setg(nullptr, nullptr, nullptr);
  int64_t result = -1;
  if (way == std::ios_base::cur)
    result = m_file->Seek(offset - ahead, SEEK_CUR);
  else if (way == std::ios_base::end)
    result = m_file->Seek(offset, SEEK_END);
  else
    result = m_file->Seek(offset, SEEK_SET);
  if (result < 0)
    return pos_type(off_type(-1));
  return pos_type(result);
}

CFileStreamBuffer::pos_type CFileStreamBuffer::seekpos(pos_type pos, std::ios_base::openmode mode)
{
  return seekoff(off_type(pos), std::ios_base::beg, mode);
}

} // namespace XFILE
