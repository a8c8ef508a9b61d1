/*
 * Reads a member of a RAR archive as a file, in one of two ways. A stored member is streamed: a
 * thread extracts into one shared buffer, and Read and Seek trade that buffer with it through
 * events. Any other member is first extracted to a cached copy, which then serves the calls. In
 * streaming mode the buffer belongs to one side at a time, and the reader tracks which stretch of
 * the member it holds. A timeout or failure marks the stream broken; reads then fail until a seek
 * extracts the member again from its start.
 */
#include "filesystem/protocols/RarFile.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/RarFileExtractThread.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CmdExtract.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/VolumeChange.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace XFILE
{

namespace
{
constexpr int BUFFER = RarPort::ArchiveDataIO::STREAM_BUFFER;
// The RAR method byte of a member that is stored without compression.
constexpr int StoredMethod = 0x30;
constexpr size_t MaxExtractionPath = 1038;
constexpr size_t MaxPassword = 127;

// The member's name with forward slashes, so that it can be compared with the path from the URL.
std::string HeaderName(const RarPort::FileHeader& header)
{
  std::string name = CRarManager::MemberName(header.fileName, header.fileNameW);
  TextUtils::Replace(name, '\\', '/');
  return name;
}
} // namespace

CRarFile::CRarFile() = default;

CRarFile::~CRarFile()
{
  // Close() does nothing for a file that is not open, so the extraction is ended separately. The
  // thread object goes last.
  Close();
  CloseExtraction();
  m_thread.reset();
}

// Options look like "?flags=4&cache=/tmp/": substr(1) drops the '?', and parts without '=' are
// skipped. Of the flags the low 8 bits are kept, so 260 becomes 4. A cache option replaces the
// default folder as it stands.
void CRarFile::ParseUrl(const CURL& url)
{
  m_cacheFolder = GetServices<RarManagerServices>()->getCachePath();
  PathUtils::AddSlashAtEnd(m_cacheFolder);
  m_archivePath = url.GetHostName();
  m_password = url.GetUserName();
  m_memberPath = url.GetFileName();
  m_openFlags = 0;

  const std::string& options = url.GetOptions();
  if (options.empty())
    return;
  for (const std::string& option : TextUtils::Split(options.substr(1), "&"))
  {
    const size_t equals = option.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string key = option.substr(0, equals);
    const std::string value = option.substr(equals + 1);
    if (key == "flags")
      m_openFlags = static_cast<uint8_t>(std::strtoll(value.c_str(), nullptr, 10) & 0xFF);
    else if (key == "cache")
      m_cacheFolder = value;
  }
}

bool CRarFile::Open(const CURL& url)
{
  Close();
  ParseUrl(url);
  CRarManager& manager = CRarManager::GetInstance();
  const auto members = manager.GetMembers(m_archivePath, m_password);
  if (!members)
    return false;
  const auto member = std::find_if(members->begin(), members->end(), [this](const auto& info) {
    return !info.IsFolder() && info.name == m_memberPath;
  });
  if (member == members->end())
    return false;

  // Stored bytes can be streamed out of the archive at any offset; compressed members go through a
  // copy on disk below.
  if (member->method == StoredMethod)
  {
    if (!OpenInArchive())
      return false;
    m_size = member->size;
    m_open = true;
    m_seekable = true;
    const auto record = manager.FindCachedMember(m_archivePath, m_memberPath, m_password);
    // In the record 0 means known not to be seekable and -1 not yet tried. Without a record the
    // member is taken as seekable, and no probe is made.
    if (record && record->seekable == 0)
    {
      m_seekable = false;
    }
    else if (record && record->seekable == -1)
    {
      // The probe goes to the last byte, offset 999 of a 1000-byte member, which forces a real
      // move of the extraction unless the buffer already holds it.
      if (Seek(-1, SEEK_END) == -1)
      {
        m_seekable = false;
        manager.MarkNotSeekable(m_archivePath, m_memberPath, m_password);
      }
      else
      {
        // The probe must not move where reading begins.
        Seek(0, SEEK_SET);
      }
    }
    return true;
  }

  if ((m_openFlags & RARFILE_NOCACHE) != 0)
  {
    // With this flag nothing new may be extracted: the open succeeds only if an earlier copy is
    // still on disk.
    const auto record = manager.FindCachedMember(m_archivePath, m_memberPath, m_password);
    if (!record || record->cachedPath.empty() || !CFile::Exists(record->cachedPath, true))
      return false;
  }
  std::string cachedPath;
  if (!manager.CacheMember(cachedPath, m_archivePath, m_memberPath,
                           m_openFlags | RARFILE_AUTODELETE, m_cacheFolder, member->size,
                           m_password))
  {
    CLog::Log(LOGERROR, "filerar::open failed to cache file %s", m_memberPath.c_str());
    return false;
  }
  if (!m_copy.Open(cachedPath, 0))
  {
    CLog::Log(LOGERROR, "filerar::open failed to open file in cache: %s", cachedPath.c_str());
    // CacheMember succeeded, so its hold on the copy has to be released here; Close() will not do
    // it, as m_open is still false.
    manager.ReleaseMember(m_archivePath, m_memberPath, m_password);
    return false;
  }
  m_readsFromCopy = true;
  m_open = true;
  return true;
}

bool CRarFile::OpenForWrite(const CURL& /*url*/, bool /*bOverWrite*/)
{
  return false;
}

// Finds the member's header and starts the extraction thread at the member's beginning. Also used
// by SeekInArchive to start over, so it first drops any running extraction and resets the window,
// the position and the broken mark. On failure nothing is left half open.
bool CRarFile::OpenInArchive()
{
  CloseExtraction();
  m_errors.Reset();
  RarPort::CScopedErrorState errors(m_errors);
  try
  {
    m_command = std::make_unique<RarPort::RarCommandLine>();
    m_command->command = "X";
    m_command->AddArchiveName(m_archivePath);
    m_command->extrPath = m_cacheFolder.substr(0, MaxExtractionPath);
    RarPort::EnsureTrailingSeparator(m_command->extrPath);
    if (m_password.size() > MaxPassword)
      CLog::Log(LOGWARNING, "OpenInArchive: Supplied password is too long %d",
                static_cast<int>(m_password.size()));
    m_command->password = m_password.substr(0, MaxPassword);
    m_command->FinishArguments();

    m_archive = std::make_unique<RarPort::Archive>(m_command.get());
    if (!m_archive->OpenExisting(m_archivePath) || !m_archive->Identify(true) ||
        (m_archive->encrypted && m_command->password.empty()))
    {
      CloseExtraction();
      return false;
    }

    // The member's first header; members may begin in a later volume.
    int headerSize = 0;
    while ((headerSize = m_archive->ReadBlock()) != 0)
    {
      const int type = m_archive->GetHeaderType();
      if (type == RarPort::FILE_HEAD && HeaderName(m_archive->fileHead) == m_memberPath)
        break;
      if (type == RarPort::ENDARC_HEAD)
      {
        if ((m_archive->endArcHead.flags & RarPort::EARC_NEXT_VOLUME) == 0 ||
            !RarPort::MoveToNextVolume(*m_archive, nullptr, false))
        {
          // The end block was read with a size of its own; 0 marks the member as not found for the
          // test after the loop.
          headerSize = 0;
          break;
        }
        // After the move to the next volume reading goes on from its current block, without
        // skipping one.
        m_archive->SeekTo(m_archive->CurBlockPos());
        continue;
      }
      m_archive->SkipToNextBlock();
    }
    if (headerSize == 0)
    {
      CloseExtraction();
      return false;
    }

    m_buffer = std::make_unique<uint8_t[]>(BUFFER);
    m_extract = std::make_unique<RarPort::CmdExtract>();
    m_thread = std::make_unique<CRarFileExtractThread>();
    m_head = m_buffer.get();
    m_available = 0;
    m_position = 0;
    m_bufferStart = 0;
    m_bufferEnd = 0;
    m_taken = false;
    m_broken = false;
    m_extract->BeginArchive(m_command.get(), m_archive.get());
    // Started last: from here on the thread works on the archive, the command, the extractor and
    // the buffer, so all of them and the reader's state must be ready.
    m_thread->Start(m_archive.get(), m_command.get(), m_extract.get(), headerSize, m_buffer.get(),
                    BUFFER);
    return true;
  }
  catch (const std::exception&)
  {
    CLog::Log(LOGERROR, "filerar failed in RarPort while CFileRar::OpenInArchive with an "
                        "Unknown exception");
    CloseExtraction();
    return false;
  }
}

void CRarFile::CloseExtraction()
{
  // The thread has to quit before the objects it works on are freed below.
  if (m_thread)
    m_thread->Quit();
  m_extract.reset();
  m_archive.reset();
  m_command.reset();
  m_buffer.reset();
  m_head = nullptr;
  m_available = 0;
  m_taken = false;
}

// Waits until the thread hands over a filled buffer. A timeout, a failed thread or a failed member
// marks the stream broken, which makes Read return -1 and the next real Seek extract anew.
bool CRarFile::TakeBuffer(unsigned waitMs, const char* function)
{
  if (!m_thread->bufferFilled.WaitMSec(waitMs))
  {
    CLog::Log(LOGERROR, "%s - Timeout waiting for buffer to empty", function);
    m_broken = true;
    return false;
  }
  m_taken = true;
  if (m_thread->Failed() || m_extract->dataIO.MemberFailed())
  {
    m_broken = true;
    return false;
  }
  return true;
}

// Gives a used buffer back and waits for the next one. The first call after opening has nothing to
// give back, as the thread is already filling the buffer.
bool CRarFile::NextBuffer()
{
  RarPort::ArchiveDataIO& io = m_extract->dataIO;
  if (m_taken)
  {
    // The sink must be reset before the event is set, because the thread may start writing at
    // once.
    io.sinkAddress = m_buffer.get();
    io.sinkFree = BUFFER;
    m_taken = false;
    m_thread->bufferEmptied.Set();
  }
  if (!TakeBuffer(HandOverWaitMs, "XFILE::CRarFile::Read"))
    return false;
  const int free = io.sinkFree;
  if (free < 0 || free > BUFFER)
  {
    CLog::Log(LOGERROR, "CRarFile::Read - Data buffer in inconsistent state");
    m_broken = true;
    return false;
  }
  // The new window begins where the last one ended. With a buffer of 100 bytes, 30 of them free,
  // and a last window ending at 200, it covers 200 to 270.
  m_bufferStart = m_bufferEnd;
  m_bufferEnd = m_bufferStart + (BUFFER - free);
  m_head = m_buffer.get();
  m_available = BUFFER - free;
  return true;
}

ssize_t CRarFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_open)
    return -1;
  const size_t size = std::min<size_t>(uiBufSize, INT_MAX);
  if (m_readsFromCopy)
    return m_copy.Read(lpBuf, size);
  // Tested before the broken mark, so a file read to its end reports the end and not an error.
  if (m_position >= GetLength())
    return 0;
  if (m_broken)
    return -1;

  auto* out = static_cast<uint8_t*>(lpBuf);
  // Never past the member's end, whatever the buffer holds beyond it.
  int64_t remaining = std::min<int64_t>(static_cast<int64_t>(size), m_size - m_position);
  int64_t copied = 0;
  while (remaining > 0)
  {
    if (m_available > 0)
    {
      const int64_t count = std::min(m_available, remaining);
      std::memcpy(out + copied, m_head, static_cast<size_t>(count));
      m_head += count;
      m_available -= count;
      m_position += count;
      remaining -= count;
      copied += count;
      continue;
    }
    // Bytes copied before a failure are still returned; the broken mark makes the next call return
    // -1.
    if (!NextBuffer())
      return copied > 0 ? static_cast<ssize_t>(copied) : -1;
    // An empty buffer is the member's end.
    if (m_available == 0)
      break;
  }
  return static_cast<ssize_t>(copied);
}

int64_t CRarFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_open || !m_seekable)
    return -1;
  if (m_readsFromCopy)
    return m_copy.Seek(iFilePosition, iWhence);

  int64_t target = 0;
  switch (iWhence)
  {
    case SEEK_SET:
      target = iFilePosition;
      break;
    case SEEK_CUR:
      // A plain query for the position, answered even when the stream is broken.
      if (iFilePosition == 0)
        return m_position;
      target = m_position + iFilePosition;
      break;
    case SEEK_END:
      target = m_size + iFilePosition;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > m_size)
    return -1;
  if (target == m_position && !m_broken)
    return target;
  // Nothing is read at the end: no need to move the extraction there.
  if (target == m_size && !m_broken)
  {
    m_position = target;
    m_available = 0;
    return target;
  }
  // The target lies in the buffer the reader holds. With a window from 1000 to 5000, a seek to
  // 1500 puts the head 500 bytes in and leaves 3500 available, without involving the thread.
  if (m_taken && !m_broken && target >= m_bufferStart && target < m_bufferEnd)
  {
    m_position = target;
    m_head = m_buffer.get() + (target - m_bufferStart);
    m_available = m_bufferEnd - target;
    return target;
  }
  return SeekInArchive(target);
}

int64_t CRarFile::SeekInArchive(int64_t target)
{
  // Before the window (or after a failure) the member is extracted again
  // from its start.
  if (m_broken || target < m_bufferStart)
  {
    if (!OpenInArchive())
    {
      m_broken = true;
      return -1;
    }
    // The fresh extraction already starts at 0.
    if (target == 0)
      return 0;
  }

  RarPort::ArchiveDataIO& io = m_extract->dataIO;
  // The target must be written before the event is set. The extraction side changes seekTarget,
  // which afterwards counts back from the buffer's end.
  io.seekTarget = target;
  m_taken = false;
  m_thread->seekRequested.Set();
  if (!m_thread->seekDone.WaitMSec(HandOverWaitMs))
  {
    CLog::Log(LOGERROR, "%s - Timeout waiting for seek to finish", "XFILE::CRarFile::Seek");
    m_broken = true;
    return -1;
  }
  if (!TakeBuffer(HandOverWaitMs, "XFILE::CRarFile::Seek"))
    return -1;

  // The writer filled the buffer with a window of the member: the target
  // lies seekTarget bytes before the buffer's end.
  const int64_t offset = BUFFER - io.seekTarget;
  const int64_t filled = BUFFER - io.sinkFree;
  if (filled < 0 || filled > BUFFER || offset < 0 || offset > filled)
  {
    CLog::Log(LOGERROR, "CRarFile::Seek - Data buffer in inconsistent state");
    m_broken = true;
    return -1;
  }
  m_bufferStart = target - offset;
  m_bufferEnd = m_bufferStart + filled;
  m_head = m_buffer.get() + offset;
  m_available = filled - offset;
  m_position = target;
  return target;
}

void CRarFile::Close()
{
  if (!m_open)
    return;
  if (m_readsFromCopy)
  {
    // The copy is closed before its hold is released, since the manager may delete it after that.
    m_copy.Close();
    CRarManager::GetInstance().ReleaseMember(m_archivePath, m_memberPath, m_password);
  }
  else
  {
    CloseExtraction();
    m_thread.reset();
  }
  m_readsFromCopy = false;
  m_open = false;
}

int64_t CRarFile::GetPosition()
{
  if (!m_open)
    return -1;
  return m_readsFromCopy ? m_copy.GetPosition() : m_position;
}

int64_t CRarFile::GetLength()
{
  if (!m_open)
    return 0;
  return m_readsFromCopy ? m_copy.GetLength() : m_size;
}

void CRarFile::Flush()
{
  if (m_readsFromCopy)
    m_copy.Flush();
}

bool CRarFile::Exists(const CURL& url)
{
  ParseUrl(url);
  if (!CFile::Exists(m_archivePath, false))
    return false;
  bool found = false;
  // The return value tells whether the archive could be asked, and the flag whether the member is
  // in it; both are needed.
  return CRarManager::GetInstance().HasMember(found, m_archivePath, m_memberPath, m_password) &&
         found;
}

int CRarFile::Stat(const CURL& url, struct stat* buffer)
{
  if (buffer == nullptr)
    return -1;
  std::memset(buffer, 0, sizeof(*buffer));
  ParseUrl(url);
  const auto members = CRarManager::GetInstance().GetMembers(m_archivePath, m_password);
  if (members)
  {
    for (const RarMemberInfo& member : *members)
    {
      // Folder records are passed over, because a folder may exist only through its members'
      // paths. The directory test below answers for both kinds.
      if (member.IsFolder() || member.name != m_memberPath)
        continue;
      buffer->st_size = member.size;
      buffer->st_mode = S_IFREG;
      return 0;
    }
  }
  if (CDirectory::Exists(url.Get(), true))
  {
    buffer->st_mode = S_IFDIR;
    return 0;
  }
  errno = ENOENT;
  return -1;
}

} // namespace XFILE
