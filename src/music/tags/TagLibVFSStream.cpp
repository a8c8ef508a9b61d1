/*
 * Lets TagLib read through the file layer while refusing every change to the file. Reads and seeks
 * are bounded by the length taken in the constructor, so sizes and offsets claimed by a damaged
 * tag stay within the file. The writing calls only log.
 */
#include "music/tags/TagLibVFSStream.h"

#include "core/Log.h"

#include <algorithm>
#include <climits>

namespace MUSIC_INFO
{

TagLibVFSStream::TagLibVFSStream(const std::string& fileName, bool /*readOnly*/)
    : m_strFileName(fileName)
{
  // A request to write is not honoured: tags are only ever read here.
  m_bIsOpen = m_file.Open(fileName, 0);
  m_bIsReadOnly = true;
  m_length = m_file.GetLength();
}

TagLibVFSStream::~TagLibVFSStream()
{
  m_file.Close();
}

TagLib::FileName TagLibVFSStream::name() const
{
  return m_strFileName.c_str();
}

TagLib::ByteVector TagLibVFSStream::readBlock(unsigned long length)
{
  if (length == 0)
    return TagLib::ByteVector();
  // A size claimed inside the file costs no more memory than the file holds.
  const int64_t position = m_file.GetPosition();
  const int64_t size = m_length;
  if (position >= 0 && size >= 0)
    length = static_cast<unsigned long>(
        std::min<int64_t>(static_cast<int64_t>(length), std::max<int64_t>(size - position, 0)));
  if (length == 0)
    return TagLib::ByteVector();
  TagLib::ByteVector block(static_cast<unsigned int>(length));
  const ssize_t read = m_file.Read(block.data(), length);
  if (read <= 0)
    return TagLib::ByteVector();
  block.resize(static_cast<unsigned int>(read));
  return block;
}

void TagLibVFSStream::writeBlock(const TagLib::ByteVector& /*data*/)
{
  CLog::Log(LOGDEBUG, "TagLibVFSStream: refused to write to %s", m_strFileName.c_str());
}

void TagLibVFSStream::insert(const TagLib::ByteVector& /*data*/, unsigned long /*start*/,
                             unsigned long /*replace*/)
{
  CLog::Log(LOGDEBUG, "TagLibVFSStream: refused to insert into %s", m_strFileName.c_str());
}

void TagLibVFSStream::removeBlock(unsigned long /*start*/, unsigned long /*length*/)
{
  CLog::Log(LOGDEBUG, "TagLibVFSStream: refused to remove from %s", m_strFileName.c_str());
}

// Targets outside the file are moved to its nearest end: with a length of 1000, Beginning plus
// 5000 lands on 1000, and 50 back from position 20 lands on 0.
void TagLibVFSStream::seek(long offset, Position p)
{
  const int64_t fileLength = m_length;
  if (m_bIsReadOnly && fileLength > 0)
  {
    int64_t start = -1;
    switch (p)
    {
      case Beginning:
        start = 0;
        break;
      case Current:
        start = m_file.GetPosition();
        break;
      case End:
        start = fileLength;
        break;
      default:
        return;
    }
    if (start >= 0)
    {
      const int64_t target = start + offset;
      if (target < 0)
      {
        m_file.Seek(0, SEEK_SET);
        return;
      }
      if (offset > 0 && target > fileLength)
      {
        m_file.Seek(fileLength, SEEK_SET);
        return;
      }
    }
  }
  // Reached for targets inside the file, and when the length or current position is not known.
  switch (p)
  {
    case Beginning:
      m_file.Seek(offset, SEEK_SET);
      break;
    case Current:
      m_file.Seek(offset, SEEK_CUR);
      break;
    case End:
      m_file.Seek(offset, SEEK_END);
      break;
  }
}

long TagLibVFSStream::tell() const
{
  // The limit is INT_MAX even where long is wider; positions beyond it are reported as -1.
  const int64_t position = m_file.GetPosition();
  if (position > INT_MAX)
    return -1;
  return static_cast<long>(position);
}

long TagLibVFSStream::length()
{
  return static_cast<long>(m_length);
}

void TagLibVFSStream::truncate(long /*length*/)
{
  CLog::Log(LOGDEBUG, "TagLibVFSStream: refused to truncate %s", m_strFileName.c_str());
}

} // namespace MUSIC_INFO
