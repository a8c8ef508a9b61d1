/*
 * Reads a file or network source through one XFILE::CFile: Open picks the open flags, opens the
 * source and only then puts it in m_pFile, and reads, seeks and queries go to that object until
 * Close takes it away. Abort shares m_pFile and m_aborted with the reading thread; the mutex
 * covers the pointer moves in Open and Close and the cancel in Abort, while Read and Seek wait
 * without it. An abort lasts for the object's life, since nothing clears m_aborted.
 */
#include "player/streams/inputs/DVDInputStreamFile.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/FileCache.h"
#include "filesystem/IFile.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"

#include <cstdio>

namespace
{

// Containers that are read at several places at once.
bool IsMultiStreamContent(const std::string& content)
{
  return content == "video/mp4" || content == "video/x-msvideo" || content == "video/avi" ||
         content == "video/x-matroska" || content == "video/x-matroska-3d";
}

// Added to a requested read rate so that the cache keeps a little ahead.
constexpr unsigned int ReadRateMargin = 0x20000;

} // namespace

CDVDInputStreamFile::CDVDInputStreamFile() : CDVDInputStream(INPUT_TYPE_FILE) {}

CDVDInputStreamFile::~CDVDInputStreamFile()
{
  Close();
}

unsigned int CDVDInputStreamFile::OpenFlags(const CURL& url, const std::string& content)
{
  unsigned int flags = XFILE::FILE_OPEN_SINGLE_READ | XFILE::FILE_OPEN_NO_BUFFER |
                       XFILE::FILE_OPEN_BITRATE;
  const std::string path = url.Get();
  if (!CFileItem(path, false).IsSubtitle())
    flags |= XFILE::FILE_OPEN_AUDIO_VIDEO;

  if (!PathUtils::IsOnDVD(path) && !PathUtils::IsBluray(path))
  {
    // Modes 0 and 2 cache just internet streams, mode 0 passing true as the second argument of
    // that test and mode 2 false. Mode 1 caches each path that gets here, and other values cache
    // none.
    const unsigned int mode = CAdvancedSettings::GetInstance().networkBufferMode;
    if (mode == 0 || mode == 2)
    {
      if (PathUtils::IsInternetStream(url, mode == 0))
        flags |= XFILE::FILE_OPEN_CACHED;
    }
    else if (mode == 1)
      flags |= XFILE::FILE_OPEN_CACHED;
  }
  // One of the two cache flags is always set; paths on a disc skip the mode test and so end up
  // uncached.
  if (!(flags & XFILE::FILE_OPEN_CACHED))
    flags |= XFILE::FILE_OPEN_NO_CACHE;
  if (IsMultiStreamContent(content))
    flags |= XFILE::FILE_OPEN_MULTI_STREAM;
  return flags;
}

bool CDVDInputStreamFile::Open(const char* file, const std::string& content, bool contentLookup)
{
  if (!CDVDInputStream::Open(file, content, contentLookup))
    return false;

  // Opened before Abort can reach it: an open that waits ends with the
  // reading thread's own cancel.
  auto opened = std::make_unique<XFILE::CFile>();
  if (!opened->Open(m_url, OpenFlags(m_url, content)))
    return false;
  // An empty or generic type gives way to the one the opened source reports, while a specific type
  // from the caller stays.
  if (m_content.empty() || m_content == "application/octet-stream")
  {
    const std::string learnt = opened->GetContent();
    if (!learnt.empty())
      m_content = learnt;
  }
  {
    std::lock_guard<std::mutex> lock(m_fileSection);
    m_pFile = std::move(opened);
    // An Abort during the open found m_pFile null and could only set the flag, so its cancel is
    // passed on here.
    if (m_aborted)
      m_pFile->IoControl(XFILE::IoCancelRead, nullptr);
  }
  m_eof = false;
  m_readError = false;
  return true;
}

void CDVDInputStreamFile::Close()
{
  // Moved out under the lock but closed after it, so that Abort never waits for a slow close and
  // finds either a live file or null.
  std::unique_ptr<XFILE::CFile> file;
  {
    std::lock_guard<std::mutex> lock(m_fileSection);
    file = std::move(m_pFile);
  }
  if (file)
    file->Close();
  CDVDInputStream::Close();
  m_eof = true;
}

void CDVDInputStreamFile::Abort()
{
  std::lock_guard<std::mutex> lock(m_fileSection);
  m_aborted = true;
  if (m_pFile)
    m_pFile->IoControl(XFILE::IoCancelRead, nullptr);
}

int CDVDInputStreamFile::Read(uint8_t* buf, int bufSize)
{
  // A source that failed is not waited for again: a demuxer that resyncs
  // after an error would wait as long once more.
  if (!m_pFile || m_aborted || m_readError)
    return -1;
  // A negative size becomes 0, since a plain cast to size_t would turn it into a huge one.
  const ssize_t got = m_pFile->Read(buf, bufSize > 0 ? static_cast<size_t>(bufSize) : 0);
  // An aborted read is no failure of the source.
  m_readError = got < 0 && !m_aborted;
  if (m_readError)
    CLog::Log(LOGERROR, "CDVDInputStreamFile::Read - the source failed: %s",
              CURL::GetRedacted(m_strFileName).c_str());
  if (got < 0)
    return -1;
  if (got == 0)
    m_eof = true;
  return static_cast<int>(got);
}

int64_t CDVDInputStreamFile::Seek(int64_t offset, int whence)
{
  if (!m_pFile)
    return -1;
  if (whence == SEEK_POSSIBLE)
    return m_pFile->IoControl(XFILE::IoSeekPossible, nullptr);
  if (m_aborted)
    return -1;
  const int64_t position = m_pFile->Seek(offset, whence);
  // A successful seek makes reading possible again after the end was reached; a failed one leaves
  // the flag as it was.
  if (position >= 0)
    m_eof = false;
  return position;
}

bool CDVDInputStreamFile::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamFile::GetLength()
{
  return m_pFile ? m_pFile->GetLength() : 0;
}

int CDVDInputStreamFile::GetBlockSize()
{
  return m_pFile ? m_pFile->GetChunkSize() : 0;
}

void CDVDInputStreamFile::SetReadRate(unsigned int rate)
{
  if (!m_pFile)
    return;
  // A requested 1000000 bytes per second becomes 1131072 with the margin.
  uint32_t value = rate + ReadRateMargin;
  if (m_pFile->IoControl(XFILE::IoSetCacheRate, &value) >= 0)
    CLog::Log(LOGDEBUG,
              "CDVDInputStreamFile::SetReadRate - set cache throttle rate to %u bytes per second",
              value);
}

bool CDVDInputStreamFile::GetCacheStatus(XFILE::CacheStatus* status)
{
  return m_pFile && status && m_pFile->IoControl(XFILE::IoCacheStatus, status) >= 0;
}

bool CDVDInputStreamFile::IsEOF()
{
  return !m_pFile || m_eof;
}

BitstreamStats CDVDInputStreamFile::GetBitstreamStats() const
{
  if (m_pFile && m_pFile->GetBitstreamStats())
    return *m_pFile->GetBitstreamStats();
  return m_stats;
}
