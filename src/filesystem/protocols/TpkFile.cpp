/*
 * Reads one member of a texture bundle as a plain stream of unpacked bytes. A member consists of
 * frames; each is unpacked whole when first needed and kept in memory until Close. Open records
 * where every frame starts, and Read and Seek move a frame index, an offset in that frame and a
 * total position together. While the file is open, the position equals the start of the current
 * frame plus the offset.
 */
#include "filesystem/protocols/TpkFile.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/BundleReaderCache.h"
#include "paths/URL.h"
#include "rendering/lib/TPKFReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace XFILE
{

CTpkFile::CTpkFile() : m_member(std::make_unique<CTPKFFile>()) {}

CTpkFile::~CTpkFile()
{
  Close();
}

// Shared by Open, Exists and Stat. Options are dropped before the reader is looked up, and the
// member path is lowered before it is searched for.
bool CTpkFile::ReaderAndMember(const CURL& url, std::shared_ptr<CTPKFReader>& reader,
                               CTPKFFile& member) const
{
  CURL plain(url);
  plain.SetOptions("");
  reader = CBundleReaderCache::GetInstance().AcquireReader(plain);
  if (!reader)
    return false;
  std::string path = url.GetFileName();
  TextUtils::ToLower(path);
  return reader->Get(path, member);
}

bool CTpkFile::Open(const CURL& url)
{
  // An open file must be closed before it can be opened again.
  if (m_open)
    return false;
  if (!ReaderAndMember(url, m_reader, *m_member))
    return false;
  m_url = url.Get();
  m_open = true;
  m_frameStarts.clear();
  // Frames of 100, 100 and 50 unpacked bytes start at 0, 100 and 200.
  uint64_t start = 0;
  for (const CTPKFFrame& frame : m_member->frames)
  {
    m_frameStarts.push_back(start);
    start += frame.unpackedSize;
  }
  m_frame = 0;
  m_frameOffset = 0;
  m_position = 0;
  m_frames.clear();
  m_frames.resize(m_member->frames.size());
  return true;
}

// Also called when a frame fails to load. The reader and the member record stay until the next
// Open replaces them.
void CTpkFile::Close()
{
  m_frames.clear();
  m_frameStarts.clear();
  m_frame = 0;
  m_frameOffset = 0;
  m_position = 0;
  m_open = false;
}

// Needs a valid frame index. The pointer stays good until Close; a failed load closes the file, so
// later reads return -1 as well.
const uint8_t* CTpkFile::CurrentFrame()
{
  std::unique_ptr<uint8_t[]>& slot = m_frames[m_frame];
  if (!slot && m_reader->LoadUnpacked(m_member->frames[m_frame], slot) != TPKFLoadResult::Ok)
  {
    Close();
    return nullptr;
  }
  return slot.get();
}

ssize_t CTpkFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (lpBuf == nullptr || !m_open)
    return -1;
  if (m_member->frames.empty())
    return 0;
  const uint64_t length = static_cast<uint64_t>(GetLength());
  if (m_position >= length)
    return 0;

  // Never runs past the end of the member, and a single call delivers at most INT_MAX bytes.
  const size_t count = static_cast<size_t>(
      std::min<uint64_t>({uiBufSize, length - m_position, uint64_t{INT_MAX}}));
  auto* out = static_cast<uint8_t*>(lpBuf);
  size_t done = 0;
  while (done < count)
  {
    const uint8_t* frame = CurrentFrame();
    // The caller gets -1 even if earlier frames have already been copied into its buffer.
    if (frame == nullptr)
      return -1;
    const uint64_t frameSize = m_member->frames[m_frame].unpackedSize;
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>(count - done, frameSize - m_frameOffset));
    std::memcpy(out + done, frame + m_frameOffset, piece);
    done += piece;
    m_frameOffset += piece;
    m_position += piece;
    // With frames of 100, 100 and 50, reading 120 bytes from position 50 copies 50 and then 70,
    // ending in frame 1 at offset 70. After the last frame the index stays put, so that it remains
    // valid.
    if (m_frameOffset >= frameSize && m_frame + 1 < m_member->frames.size())
    {
      ++m_frame;
      m_frameOffset = 0;
    }
  }
  return static_cast<ssize_t>(count);
}

int64_t CTpkFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_open)
    return -1;
  const int64_t length = GetLength();
  int64_t target = 0;
  switch (iWhence)
  {
    case SEEK_SET:
      target = iFilePosition;
      break;
    case SEEK_CUR:
      target = static_cast<int64_t>(m_position) + iFilePosition;
      break;
    case SEEK_END:
      target = length + iFilePosition;
      break;
    default:
      return -1;
  }
  // The end itself is refused too, so SEEK_END needs a negative offset. The position is unchanged
  // then.
  if (target < 0 || target >= length)
    return -1;
  const uint64_t wanted = static_cast<uint64_t>(target);
  if (wanted == m_position)
    return target;

  if (wanted < m_position)
  {
    // The last frame that starts at or before the target holds it.
    const auto next = std::upper_bound(m_frameStarts.begin(), m_frameStarts.end(), wanted);
    m_frame = static_cast<uint32_t>(next - m_frameStarts.begin() - 1);
    m_frameOffset = wanted - m_frameStarts[m_frame];
    m_position = wanted;
    return target;
  }

  while (true)
  {
    // Going forward loads each frame on the way, the target's included, and a failure closes the
    // file.
    if (CurrentFrame() == nullptr)
      return -1;
    const uint64_t frameEnd = m_frameStarts[m_frame] + m_member->frames[m_frame].unpackedSize;
    if (wanted < frameEnd || m_frame + 1 >= m_member->frames.size())
    {
      m_frameOffset = wanted - m_frameStarts[m_frame];
      break;
    }
    ++m_frame;
    m_frameOffset = 0;
  }
  m_position = wanted;
  return target;
}

int64_t CTpkFile::GetPosition()
{
  return m_open ? static_cast<int64_t>(m_position) : -1;
}

int64_t CTpkFile::GetLength()
{
  return m_open ? static_cast<int64_t>(m_member->GetUnpackedSize()) : -1;
}

bool CTpkFile::Exists(const CURL& url)
{
  std::shared_ptr<CTPKFReader> reader;
  CTPKFFile member;
  return ReaderAndMember(url, reader, member);
}

int CTpkFile::Stat(const CURL& url, struct stat* buffer)
{
  std::memset(buffer, 0, sizeof(*buffer));
  std::shared_ptr<CTPKFReader> reader;
  CTPKFFile member;
  // The host part of the URL is the path of the bundle file.
  const CURL bundle(url.GetHostName());
  if (ReaderAndMember(url, reader, member))
  {
    if (CFile::Stat(bundle, buffer) != 0)
      return -1;
    // A member borrows the bundle's record and replaces only the size.
    buffer->st_size = static_cast<off_t>(member.GetUnpackedSize());
    return 0;
  }
  if (url.GetFileName().empty() && CFile::Exists(bundle) && CFile::Stat(bundle, buffer) == 0)
  {
    // With an empty inner path, the bundle is reported as a folder; the mode holds the type alone,
    // without permission bits.
    buffer->st_mode = S_IFDIR;
    return 0;
  }
  return -1;
}

int CTpkFile::Stat(struct stat* buffer)
{
  if (!m_open)
    return -1;
  // Looks the member up again by its URL and leaves the read position alone.
  return Stat(CURL(m_url), buffer);
}

bool CTpkFile::GetFirstFrameRecord(CTPKFFrame& frame) const
{
  if (!m_open || m_member->frames.empty())
    return false;
  // Copies the record only; no frame is unpacked.
  frame = m_member->frames.front();
  return true;
}

} // namespace XFILE
