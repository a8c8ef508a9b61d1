/*
 * Substitutes the path, lets CFileFactory choose an IFile for the resulting URL and forwards the
 * work to it. An opened object keeps that implementation in m_pFile; when m_pBuffer is attached,
 * reads and seeks go through it, while writes go straight to the implementation. The static
 * operations other than Copy use a loader made for the one call. Opening, testing, deleting and
 * renaming share CDirectoryCache, which can prove a file absent and so must be told of successful
 * changes. Exceptions from implementations become a log line and a failure value, except that
 * opening, Exists and static Stat follow one CRedirectException.
 */
#include "filesystem/File.h"

#include "core/AutoBuffer.h"
#include "core/BitstreamStats.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/FileCache.h"
#include "filesystem/FileFactory.h"
#include "filesystem/FileServices.h"
#include "filesystem/FileStreamBuffer.h"
#include "filesystem/IFile.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace XFILE
{

namespace
{
// Fits a signed 32-bit number, so a byte count up to this size can be returned as ssize_t even
// where that type has 32 bits.
constexpr size_t MaxReadSize = 0x7FFFFFFF;
constexpr int StreamBufferMinimum = 64 * 1024;
constexpr int CopyBlockMinimum = 128 * 1024;
// LoadFile stops doubling its growth step once the step has reached this size.
constexpr size_t LoadFileStepLimit = 2 * 1024 * 1024;

// Open asks this to keep pictures from internet sources out of the automatic file cache.
bool IsPicture(const std::string& path)
{
  const std::string extensions = ::GetServices<PathServices>()->getPictureExtensions();
  return !extensions.empty() && PathUtils::HasExtension(path, extensions);
}

void LogUnhandled(const char* function)
{
  CLog::Log(LOGERROR, "%s - Unhandled exception", function);
}

// A path after substitution with its text built once. A path given as text
// that no substitution changes and that reads back as given keeps its one
// parse; every other one is parsed again from the substituted text. A path
// without a protocol reads back as its file name: no text is built for it.
class CSubstitutedUrl
{
public:
  // m_text has to be filled before Path() is first called, because Path() reads it for a URL with
  // a protocol. Parsing again after a change keeps m_url and Path() in step, as the CURL
  // constructor does. A plain path such as /music/a.mp3 that no substitution changes costs one
  // parse and no built text.
  explicit CSubstitutedUrl(const std::string& path) : m_url(path)
  {
    if (!m_url.GetProtocol().empty())
      m_text = m_url.Get();
    std::string substituted;
    if (PathUtils::TrySubstitutePath(Path(), substituted) && substituted != Path())
      Reparse(substituted);
    else if (!m_url.GetProtocol().empty() && m_text != path)
      Reparse(std::string(m_text));
  }

  explicit CSubstitutedUrl(const CURL& url) { Reparse(PathUtils::SubstitutePath(url.Get())); }

  const CURL& Url() const { return m_url; }
  // Url().Get()
  const std::string& Path() const
  {
    return m_url.GetProtocol().empty() ? m_url.GetFileName() : m_text;
  }

private:
  void Reparse(const std::string& substituted)
  {
    m_url.Parse(substituted);
    m_text = m_url.GetProtocol().empty() ? std::string() : m_url.Get();
  }

  CURL m_url;
  // Url().Get() when the URL has a protocol.
  std::string m_text;
};

// Creates the folder chain of a local destination; failures are logged by CDirectory.
void CreateMissingFolders(const CURL& dest)
{
  // For the folder /media/usb/a this calls Create on /media/, /media/usb/ and /media/usb/a/ in
  // turn, parents first. The results are ignored, so a level that already exists does not end the
  // chain; if a folder is really missing, Copy notices when it cannot open the destination.
  std::string folder = PathUtils::GetDirectory(dest.Get());
  PathUtils::RemoveSlashAtEnd(folder);
  if (folder.empty())
    return;
  // A bare drive such as C: names no folder that could be created.
  if (folder.size() == 2 && folder[1] == ':')
    return;

  const CURL folderUrl(folder);
  std::vector<std::string> tokens;
  TextUtils::Tokenize(folderUrl.GetFileName(), tokens, "/\\");

  // A URL keeps its host and user part: each step only extends the file name.
  if (!folderUrl.GetProtocol().empty())
  {
    CURL step(folderUrl);
    step.SetOptions("");
    std::string fileName;
    for (const std::string& token : tokens)
    {
      fileName += token + "/";
      step.SetFileName(fileName);
      CDirectory::Create(step);
    }
    return;
  }

  const char separator = PathUtils::IsDOSPath(folder) ? '\\' : '/';
  std::string running;
  if (folder[0] == '/' || folder[0] == '\\')
    running = folder[0];
  for (const std::string& token : tokens)
  {
    running += token;
    running += separator;
    CDirectory::Create(running);
  }
}
} // namespace

CFile::CFile() = default;

CFile::~CFile()
{
  // Close catches what the implementation throws, so no such exception leaves the destructor.
  Close();
}

bool CFile::Open(const std::string& strFileName, uint32_t flags)
{
  return Open(CURL(strFileName), flags);
}

bool CFile::Open(const CURL& file, uint32_t flags)
{
  // Reopening a live object would orphan its implementation's open state.
  Close();
  // Kept for the life of the open file: the steps below may add FILE_OPEN_CACHED, and Read later
  // looks for FILE_OPEN_SINGLE_READ.
  m_flags = flags;
  try
  {
    const CURL url = PathUtils::SubstitutePath(file);
    // Entries of apk and zip archives are looked up without URL options, so that an option does
    // not make an entry seem to be missing from its listing.
    CURL cacheTest(url);
    if (cacheTest.IsProtocol("apk") || cacheTest.IsProtocol("zip"))
      cacheTest.SetOptions("");

    // A cached listing of the folder that lacks the file proves it absent.
    bool inCache = false;
    if (!CDirectoryCache::GetInstance().FileExists(cacheTest.Get(), inCache) && inCache)
      return false;

    // FILE_OPEN_NO_CACHE wins over FILE_OPEN_CACHED, whether the caller set the latter or it would
    // be added here for an internet stream. Once the cache is chosen, this block returns either
    // way: there is no second attempt without the cache, and no stream buffer is put on top of it.
    if (!(m_flags & FILE_OPEN_NO_CACHE))
    {
      if (PathUtils::IsInternetStream(url, true) && !IsPicture(url.Get()))
        m_flags |= FILE_OPEN_CACHED;

      if (m_flags & FILE_OPEN_CACHED)
      {
        m_pFile = std::make_unique<CFileCache>(m_flags);
        if (m_pFile->Open(url))
          return true;
        m_pFile.reset();
        return false;
      }
    }

    if (!OpenImplementation(file, url))
      return false;

    // A nonzero chunk size asks for a stream buffer unless the caller forbids it, as Copy does
    // because it sizes its own blocks. The buffer is given a bare pointer to the implementation,
    // so it has to be released before m_pFile wherever both are dropped.
    if (m_pFile->GetChunkSize() && !(m_flags & FILE_OPEN_NO_BUFFER))
    {
      m_pBuffer = std::make_unique<CFileStreamBuffer>(0);
      m_pBuffer->Attach(m_pFile.get());
    }

    if (m_flags & FILE_OPEN_BITRATE)
    {
      m_bitStreamStats = std::make_unique<BitstreamStats>();
      m_bitStreamStats->Begin();
    }
    return true;
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Open");
  }
  // Reached after an exception; a file that is absent or refused has already returned false above
  // without this message.
  CLog::Log(LOGERROR, "%s - Error opening %s", "XFILE::CFile::Open", file.GetRedacted().c_str());
  m_pBuffer.reset();
  m_pFile.reset();
  return false;
}

// Opens url and uses file, the path as the caller gave it, for log lines. When it returns false,
// m_pFile is null, so the object counts as closed.
bool CFile::OpenImplementation(const CURL& file, const CURL& url)
{
  m_pFile.reset(CFileFactory::CreateLoader(url));
  if (!m_pFile)
    return false;

  try
  {
    if (m_pFile->Open(url))
      return true;
    m_pFile.reset();
    return false;
  }
  catch (CRedirectException& redirect)
  {
    CLog::Log(LOGDEBUG, "File::Open - redirecting implementation for %s",
              file.GetRedacted().c_str());
    // The exception owns the replacement, which is why it is caught by non-const reference and
    // emptied by moves. The assignment also destroys the implementation that threw.
    m_pFile = std::move(redirect.newImplementation);
    const std::unique_ptr<CURL> newUrl = std::move(redirect.newUrl);
    if (!m_pFile)
      return false;
    // One redirect is followed. Whatever this second Open throws, another redirect included, is
    // not seen by the handler below, since handlers of one try block do not guard each other; it
    // goes up to the catch in CFile::Open, which drops m_pFile. Without a new URL the replacement
    // opens the same url.
    if (m_pFile->Open(newUrl ? *newUrl : url))
      return true;
    m_pFile.reset();
    return false;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "File::Open - unknown exception when opening %s",
              file.GetRedacted().c_str());
    m_pFile.reset();
    return false;
  }
}

bool CFile::OpenForWrite(const std::string& strFileName, bool bOverWrite)
{
  return OpenForWrite(CURL(strFileName), bOverWrite);
}

bool CFile::OpenForWrite(const CURL& file, bool bOverWrite)
{
  Close();
  try
  {
    const CURL url = PathUtils::SubstitutePath(file);
    m_pFile.reset(CFileFactory::CreateLoader(url));
    if (m_pFile && m_pFile->OpenForWrite(url, bOverWrite))
    {
      // Without this entry a cached listing made before the file existed would let Open and Exists
      // report the new file as absent.
      CDirectoryCache::GetInstance().AddFile(url.Get());
      return true;
    }
    return false;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - Unhandled exception opening %s", "XFILE::CFile::OpenForWrite",
              file.GetRedacted().c_str());
  }
  CLog::Log(LOGERROR, "%s - Error opening %s", "XFILE::CFile::OpenForWrite",
            file.GetRedacted().c_str());
  return false;
}

ssize_t CFile::LoadFile(const CURL& file, CAutoBuffer& outputBuffer)
{
  return LoadFile(file, outputBuffer, MaxReadSize);
}

// Read decides where the file ends; the reported length serves for an early refusal and for the
// size of the first block. A file that turns out longer or shorter than reported is therefore
// still read to its end, within maxSize.
ssize_t CFile::LoadFile(const CURL& file, CAutoBuffer& outputBuffer, size_t maxSize,
                        bool* tooLargeOut)
{
  outputBuffer.Clear();
  if (tooLargeOut != nullptr)
    *tooLargeOut = false;
  if (!Open(file, FILE_OPEN_SINGLE_READ))
    return 0;

  // With this cap maxSize + 1 cannot overflow below, and the total fits the return type.
  maxSize = std::min(maxSize, MaxReadSize);
  const auto tooLarge = [&]() {
    if (tooLargeOut != nullptr)
      *tooLargeOut = true;
    else
      CLog::Log(LOGERROR, "%s - %s is larger than %zu bytes, not loaded", "XFILE::CFile::LoadFile",
                file.GetRedacted().c_str(), maxSize);
    outputBuffer.Clear();
    return -1;
  };
  const int64_t length = GetLength();
  // A length over the limit is refused before anything is read. At the general cap the answer is
  // 0, under a smaller limit it is -1 by way of tooLarge.
  if (length > static_cast<int64_t>(maxSize))
    return maxSize == MaxReadSize ? 0 : tooLarge();

  // With the length known the file arrives in one block one byte larger, and
  // the final empty read ends the loop without growing it.
  size_t step = length > 0 ? static_cast<size_t>(length) + 1
                           : static_cast<size_t>(GetChunkSize(GetChunkSize(), StreamBufferMinimum));
  size_t total = 0;
  try
  {
    while (true)
    {
      // Growing or refusing has to come before the read: with a full buffer Read would be asked
      // for 0 bytes, and its answer of 0 would pass for the end of the file. A successful load
      // thus never holds more than maxSize bytes.
      if (total == outputBuffer.size())
      {
        // One byte past the limit tells a file of exactly the limit from a larger one.
        if (total > maxSize)
          return tooLarge();
        // A file of 10 bytes gets a buffer of 11: one read may bring all 10, the next finds the
        // end in the spare byte. With no known length and no chunk size the buffer grows to 65536,
        // 196608 and 458752 bytes, each step twice the last, which keeps the number of
        // reallocations low. Resize must preserve the bytes already loaded.
        outputBuffer.Resize(std::min(outputBuffer.size() + step, maxSize + 1));
        if (step < LoadFileStepLimit)
          step *= 2;
      }
      const ssize_t read = Read(outputBuffer.get() + total, outputBuffer.size() - total);
      if (read < 0)
      {
        // The part already loaded is dropped, so a caller cannot take it for the file.
        outputBuffer.Clear();
        return -1;
      }
      if (read == 0)
      {
        // Cuts off the spare space, so that the buffer's size is the number of bytes loaded.
        outputBuffer.Resize(total);
        return static_cast<ssize_t>(total);
      }
      total += static_cast<size_t>(read);
    }
  }
  catch (const std::bad_alloc&)
  {
    CLog::Log(LOGERROR, "%s - out of memory loading %s", "XFILE::CFile::LoadFile",
              file.GetRedacted().c_str());
  }
  outputBuffer.Clear();
  return -1;
}

ssize_t CFile::Read(void* bufPtr, size_t bufSize)
{
  if (!m_pFile)
    return -1;
  if (!bufPtr && bufSize != 0)
    return -1;
  // A larger request is shortened, not refused; the caller sees a short read.
  if (bufSize > MaxReadSize)
    bufSize = MaxReadSize;

  try
  {
    if (bufSize == 0)
    {
      // A test read: implementations never see a null buffer.
      char scratch = 0;
      return m_pFile->Read(&scratch, 0);
    }

    char* const buffer = static_cast<char*>(bufPtr);
    ssize_t result = 0;
    if (m_pBuffer)
    {
      std::streamsize wanted = static_cast<std::streamsize>(bufSize);
      if (m_flags & FILE_OPEN_SINGLE_READ)
      {
        // A single read takes no more than the buffer reports as available, so fewer bytes than
        // requested do not mean the end. A negative report counts as nothing available.
        const std::streamsize available = m_pBuffer->in_avail();
        wanted = std::min(wanted, std::max<std::streamsize>(available, 0));
      }
      m_pBuffer->ClearReadError();
      result = wanted > 0 ? static_cast<ssize_t>(m_pBuffer->sgetn(buffer, wanted)) : 0;
      // A failed refill with nothing delivered is an error, not the end:
      // a copy must not pass a truncated file for a whole one.
      if (result == 0 && m_pBuffer->ReadFailed())
        return -1;
    }
    else if (m_flags & FILE_OPEN_SINGLE_READ)
    {
      result = m_pFile->Read(buffer, bufSize);
    }
    else
    {
      // Without a buffer or the single-read flag, short reads are joined until the request is
      // filled or the source stops. Bytes already delivered outrank an error: if 60 of 100 bytes
      // arrive and the next read fails, the result is 60, and -1 is returned when the first read
      // fails.
      size_t done = 0;
      while (done < bufSize)
      {
        const ssize_t read = m_pFile->Read(buffer + done, bufSize - done);
        if (read <= 0)
        {
          if (read < 0 && done == 0)
            return -1;
          break;
        }
        done += static_cast<size_t>(read);
      }
      result = static_cast<ssize_t>(done);
    }

    // The cast loses nothing, since bufSize was capped at MaxReadSize above.
    if (m_bitStreamStats && result > 0)
      m_bitStreamStats->AddBytes(static_cast<unsigned int>(result));
    return result;
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Read");
  }
  return -1;
}

bool CFile::ReadString(char* szLine, int iLineLength)
{
  if (!m_pFile || !szLine || iLineLength <= 0)
    return false;

  try
  {
    if (!m_pBuffer)
      return m_pFile->ReadString(szLine, iLineLength);

    using traits = std::streambuf::traits_type;
    // Peeking first separates the end of the file, which returns false and leaves szLine
    // untouched, from an empty line, which returns true with an empty string.
    if (traits::eq_int_type(m_pBuffer->sgetc(), traits::eof()))
      return false;

    char* out = szLine;
    while (iLineLength > 0)
    {
      const traits::int_type c = m_pBuffer->sbumpc();
      if (traits::eq_int_type(c, traits::eof()))
        break;
      if (c == '\n' || c == '\r')
      {
        // A CR LF or LF CR pair counts as one line end, while two equal characters in a row are
        // two line ends, so blank lines survive.
        const char complement = c == '\n' ? '\r' : '\n';
        if (m_pBuffer->sgetc() == complement)
          m_pBuffer->sbumpc();
        break;
      }
      *out++ = traits::to_char_type(c);
      --iLineLength;
    }
    // iLineLength includes the terminating zero. With 5, the line abcd fits and returns true;
    // abcde uses up all five places, so its last character gives way to the zero and the result is
    // false.
    if (iLineLength == 0)
    {
      // No room for the terminating zero: the line is cut, never left open-ended.
      out[-1] = '\0';
      return false;
    }
    *out = '\0';
    return true;
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::ReadString");
  }
  return false;
}

ssize_t CFile::Write(const void* bufPtr, size_t bufSize)
{
  if (!m_pFile)
    return -1;
  if (!bufPtr && bufSize != 0)
    return -1;

  try
  {
    // A null pointer gets this far with a size of 0 alone. The implementation is then handed a
    // valid pointer and a count of 0.
    if (!bufPtr)
    {
      const char scratch[255] = {};
      return m_pFile->Write(scratch, 0);
    }
    return m_pFile->Write(bufPtr, bufSize);
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Write");
  }
  return -1;
}

void CFile::Flush()
{
  if (!m_pFile)
    return;
  try
  {
    m_pFile->Flush();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Flush");
  }
}

int64_t CFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_pFile)
    return -1;

  try
  {
    // With a buffer attached the move has to go through it: moving the implementation alone would
    // leave bytes from the old position waiting in the buffer. Other whence values have no stream
    // counterpart and go to the implementation as they are.
    if (m_pBuffer && (iWhence == SEEK_SET || iWhence == SEEK_CUR || iWhence == SEEK_END))
    {
      const std::ios_base::seekdir way = iWhence == SEEK_SET   ? std::ios_base::beg
                                         : iWhence == SEEK_CUR ? std::ios_base::cur
                                                               : std::ios_base::end;
      return static_cast<int64_t>(m_pBuffer->pubseekoff(iFilePosition, way, std::ios_base::in));
    }
    return m_pFile->Seek(iFilePosition, iWhence);
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Seek");
  }
  return -1;
}

int CFile::Truncate(int64_t iSize)
{
  if (!m_pFile)
    return -1;
  try
  {
    return m_pFile->Truncate(iSize);
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Truncate");
  }
  return -1;
}

int64_t CFile::GetPosition() const
{
  if (!m_pFile)
    return -1;
  try
  {
    // The implementation may already be ahead of the caller by the bytes still waiting in the
    // buffer, so the buffer is asked for the position.
    if (m_pBuffer)
      return static_cast<int64_t>(m_pBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
    return m_pFile->GetPosition();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::GetPosition");
  }
  return -1;
}

int64_t CFile::GetLength()
{
  if (!m_pFile)
    return 0;
  try
  {
    return m_pFile->GetLength();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::GetLength");
  }
  return 0;
}

void CFile::Close()
{
  if (!m_pFile)
    return;
  try
  {
    m_pFile->Close();
  }
  catch (...)
  {
    // The implementation stays attached; the destructor closes it again.
    LogUnhandled("XFILE::CFile::Close");
    return;
  }
  // The buffer goes first because it was attached to the implementation by a bare pointer.
  m_pBuffer.reset();
  m_pFile.reset();
}

int CFile::GetChunkSize()
{
  if (!m_pFile)
    return 0;
  try
  {
    return m_pFile->GetChunkSize();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::GetChunkSize");
  }
  return 0;
}

int CFile::IoControl(int request, void* param)
{
  if (!m_pFile)
    return -1;
  try
  {
    const int answer = m_pFile->IoControl(request, param);
    // An implementation that does not know whether it can seek is tested: a length that is not
    // negative and a seek by 0 bytes that succeeds give 1, anything else 0. The seek by 0 keeps
    // the position. Other requests pass their -1 on.
    if (answer != -1 || request != IoSeekPossible)
      return answer;
    return m_pFile->GetLength() >= 0 && m_pFile->Seek(0, SEEK_CUR) >= 0 ? 1 : 0;
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::IoControl");
  }
  return -1;
}

std::string CFile::GetContentCharset()
{
  if (!m_pFile)
    return "";
  try
  {
    return m_pFile->GetContentCharset();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::GetContentCharset");
  }
  return "";
}

std::string CFile::GetContent()
{
  if (!m_pFile)
    return "";
  try
  {
    return m_pFile->GetContent();
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::GetContent");
  }
  return "";
}

int CFile::Stat(struct stat* buffer)
{
  if (!buffer)
    return -1;
  if (!m_pFile)
  {
    *buffer = {};
    errno = ENOENT;
    return -1;
  }
  try
  {
    return m_pFile->Stat(buffer);
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Stat");
  }
  return -1;
}

int CFile::GetChunkSize(int chunk, int minimum)
{
  if (chunk <= 0)
    return minimum;
  // Rounds up by integer division: chunk 50000 with minimum 131072 gives 181071 / 50000 = 3
  // chunks, or 150000 bytes. A chunk of 200000 is already above that minimum and stays 200000.
  return chunk * ((minimum + chunk - 1) / chunk);
}

namespace
{
// "redacted" names the path as the caller gave it, built only for a log line.
template<typename Redacted>
bool ExistsAt(const CSubstitutedUrl& substituted, bool bUseCache, Redacted redacted)
{
  const CURL& url = substituted.Url();
  try
  {
    if (bUseCache)
    {
      bool inCache = false;
      // The cache has three answers: the file is listed, its folder is cached without it (inCache
      // is true), or nothing is known. The implementation is asked in the last case alone.
      if (CDirectoryCache::GetInstance().FileExists(substituted.Path(), inCache))
        return true;
      if (inCache)
        return false;
    }

    std::unique_ptr<IFile> loader(CFileFactory::CreateLoader(url));
    if (!loader)
      return false;
    return loader->Exists(url);
  }
  catch (CRedirectException& redirect)
  {
    CLog::Log(LOGDEBUG, "File::Exists - redirecting implementation for %s", redacted().c_str());
    try
    {
      // Taking both pointers out of the exception makes these locals their owners, so they are
      // freed on each way out of the block.
      const std::unique_ptr<IFile> implementation = std::move(redirect.newImplementation);
      const std::unique_ptr<CURL> newUrl = std::move(redirect.newUrl);
      if (implementation)
      {
        if (!newUrl)
          return implementation->Exists(url);
        // The new URL may lie in another folder, so the lookup made for the old one says nothing
        // about it and the cache is asked again.
        if (bUseCache)
        {
          bool inCache = false;
          if (CDirectoryCache::GetInstance().FileExists(newUrl->Get(), inCache))
            return true;
          if (inCache)
            return false;
        }
        return implementation->Exists(*newUrl);
      }
    }
    catch (...)
    {
      LogUnhandled("XFILE::CFile::Exists");
    }
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Exists");
  }
  // Reached after an exception or a redirect that brought no implementation; a plain "does not
  // exist" has returned earlier without an error in the log.
  CLog::Log(LOGERROR, "%s - Error checking for %s", "XFILE::CFile::Exists", redacted().c_str());
  return false;
}

template<typename Redacted>
int StatAt(const CSubstitutedUrl& substituted, struct stat* buffer, Redacted redacted)
{
  const CURL& url = substituted.Url();
  try
  {
    std::unique_ptr<IFile> loader(CFileFactory::CreateLoader(url));
    if (!loader)
      return -1;
    // Without a redirect the implementation's own result is returned unlogged, a failure too.
    return loader->Stat(url, buffer);
  }
  catch (CRedirectException& redirect)
  {
    CLog::Log(LOGDEBUG, "File::Stat - redirecting implementation for %s", redacted().c_str());
    try
    {
      const std::unique_ptr<IFile> implementation = std::move(redirect.newImplementation);
      const std::unique_ptr<CURL> newUrl = std::move(redirect.newUrl);
      // After a redirect any result other than 0 falls through to the error line below and becomes
      // -1.
      if (implementation && implementation->Stat(newUrl ? *newUrl : url, buffer) == 0)
        return 0;
    }
    catch (...)
    {
      LogUnhandled("XFILE::CFile::Stat");
    }
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Stat");
  }
  CLog::Log(LOGERROR, "%s - Error statting %s", "XFILE::CFile::Stat", redacted().c_str());
  return -1;
}
} // namespace

bool CFile::Exists(const std::string& strFileName, bool bUseCache)
{
  // The lambda puts off building the redacted text until a log line needs it. It refers to
  // strFileName, which outlives the call.
  return ExistsAt(CSubstitutedUrl(strFileName), bUseCache,
                  [&] { return CURL::GetRedacted(strFileName); });
}

bool CFile::Exists(const CURL& file, bool bUseCache)
{
  return ExistsAt(CSubstitutedUrl(file), bUseCache, [&] { return file.GetRedacted(); });
}

int CFile::Stat(const std::string& strFileName, struct stat* buffer)
{
  if (!buffer)
    return -1;
  return StatAt(CSubstitutedUrl(strFileName), buffer,
                [&] { return CURL::GetRedacted(strFileName); });
}

int CFile::Stat(const CURL& file, struct stat* buffer)
{
  if (!buffer)
    return -1;
  return StatAt(CSubstitutedUrl(file), buffer, [&] { return file.GetRedacted(); });
}

bool CFile::Delete(const std::string& strFileName)
{
  return Delete(CURL(strFileName));
}

bool CFile::Delete(const CURL& file)
{
  const CURL url = PathUtils::SubstitutePath(file);
  try
  {
    std::unique_ptr<IFile> loader(CFileFactory::CreateLoader(url));
    if (!loader)
      return false;
    if (loader->Delete(url))
    {
      // Drops the file from the cached listing; otherwise Exists would go on finding it there.
      CDirectoryCache::GetInstance().ClearFile(url.Get());
      return true;
    }
  }
  catch (...)
  {
    LogUnhandled("XFILE::CFile::Delete");
  }
  // The failure is logged if the file still seems to exist, so deleting an absent file returns
  // false without an error in the log.
  if (Exists(file, true))
    CLog::Log(LOGERROR, "%s - Error deleting file %s", "XFILE::CFile::Delete",
              file.GetRedacted().c_str());
  return false;
}

bool CFile::Rename(const std::string& strFileName, const std::string& strNewFileName)
{
  return Rename(CURL(strFileName), CURL(strNewFileName));
}

bool CFile::Rename(const CURL& file, const CURL& urlNewFile)
{
  const CURL url = PathUtils::SubstitutePath(file);
  const CURL newUrl = PathUtils::SubstitutePath(urlNewFile);
  try
  {
    // The old URL alone picks the implementation, which is then given both names.
    std::unique_ptr<IFile> loader(CFileFactory::CreateLoader(url));
    if (!loader)
      return false;
    if (loader->Rename(url, newUrl))
    {
      // Both names have to be updated, or the cache would still list the old one and could report
      // the new one as absent.
      CDirectoryCache::GetInstance().ClearFile(url.Get());
      CDirectoryCache::GetInstance().AddFile(newUrl.Get());
      return true;
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - Unhandled exception ", "XFILE::CFile::Rename");
  }
  CLog::Log(LOGERROR, "%s - Error renaming file %s", "XFILE::CFile::Rename",
            file.GetRedacted().c_str());
  return false;
}

bool CFile::SetHidden(const std::string& strFileName)
{
  return SetHidden(CURL(strFileName));
}

bool CFile::SetHidden(const CURL& file)
{
  const CURL url = PathUtils::SubstitutePath(file);
  try
  {
    std::unique_ptr<IFile> loader(CFileFactory::CreateLoader(url));
    if (!loader)
      return false;
    return loader->SetHidden(url, true);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) - Unhandled exception", "XFILE::CFile::SetHidden",
              file.GetRedacted().c_str());
  }
  return false;
}

bool CFile::Copy(const std::string& strFileName, const std::string& strDest,
                 IFileCallback* pCallback, void* pContext)
{
  return Copy(CURL(strFileName), CURL(strDest), pCallback, pContext);
}

bool CFile::Copy(const CURL& file, const CURL& dest, IFileCallback* pCallback, void* pContext)
{
  if (dest.Get().empty())
    return false;

  // Open ignores URL options of zip and apk entries when it checks the cached listing, so the
  // option set here does not make the source look absent.
  CURL source(file);
  if (PathUtils::IsInZIP(source.Get()) || PathUtils::IsInAPK(source.Get()))
    source.SetOptions("?cache=no");

  CFile sourceFile;
  // The source is opened before the destination is touched: if that fails, an existing destination
  // stays as it was. Reading single and unbuffered brings each result of the implementation here
  // directly, so an error is not hidden behind a partly filled block.
  if (!sourceFile.Open(source, FILE_OPEN_SINGLE_READ | FILE_OPEN_NO_BUFFER))
    return false;

  if (PathUtils::IsHD(dest.Get()))
    CreateMissingFolders(dest);

  if (Exists(dest, true))
    Delete(dest);

  CFile destFile;
  if (!destFile.OpenForWrite(dest, true))
  {
    sourceFile.Close();
    return false;
  }

  // Reads are sized in whole chunks of the source, at least 128 KB, in place of the stream buffer
  // that was turned off.
  const int blockSize = GetChunkSize(sourceFile.GetChunkSize(), CopyBlockMinimum);
  std::vector<char> buffer(static_cast<size_t>(blockSize));
  // A source of unknown length (negative) is copied to its end like one of length 0.
  const int64_t sourceLength = sourceFile.GetLength();
  const uint64_t length = sourceLength > 0 ? static_cast<uint64_t>(sourceLength) : 0;
  uint64_t position = 0;
  bool failed = false;
  const auto start = std::chrono::steady_clock::now();
  double lastReport = 0.0;
  const auto services = ::GetServices<FileServices>();

  while (true)
  {
    // Done for each block, so that a long copy keeps resetting it.
    services->resetScreenSaver();

    const ssize_t read = sourceFile.Read(buffer.data(), buffer.size());
    if (read == 0)
      break;
    if (read < 0)
    {
      CLog::Log(LOGERROR, "%s - Failed read from file %s", "XFILE::CFile::Copy",
                source.GetRedacted().c_str());
      failed = true;
      break;
    }

    ssize_t written = 0;
    // Write may accept part of a block; the rest is offered again from where it stopped. A result
    // of 0 ends the attempt like an error, as the loop could otherwise run forever.
    while (written < read)
    {
      const ssize_t n = destFile.Write(buffer.data() + written,
                                       static_cast<size_t>(read - written));
      if (n <= 0)
        break;
      written += n;
    }
    if (written < read)
    {
      CLog::Log(LOGERROR, "%s - Failed write to file %s", "XFILE::CFile::Copy",
                dest.GetRedacted().c_str());
      failed = true;
      break;
    }
    position += static_cast<uint64_t>(read);

    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reports come more than half a second apart, the first no sooner than that after the start,
    // so a quick copy may finish without one. The speed is the average since the start.
    if (pCallback && elapsed - lastReport > 0.5 && elapsed != 0.0)
    {
      lastReport = elapsed;
      const float speed = static_cast<float>(static_cast<double>(position) / elapsed);
      // With 3 MB of 4 MB copied this gives 75. A source whose length is unknown reports 0
      // throughout.
      const int percent = length != 0 ? static_cast<int>((position * 100) / length) : 0;
      if (!pCallback->OnFileCallback(pContext, percent, speed))
      {
        CLog::Log(LOGERROR, "%s - User aborted copy", "XFILE::CFile::Copy");
        failed = true;
        break;
      }
    }
  }

  // Both files are closed before the check, so that a failed copy is deleted when no handle to it
  // is open here.
  sourceFile.Close();
  destFile.Close();
  // A source that ends early looks like a normal end to the loop; the count exposes it, as with
  // 900 of 1000 bytes. With an unknown length this test is skipped and the end of the source is
  // taken at its word.
  if (failed || (length != 0 && position != length))
  {
    Delete(dest);
    return false;
  }
  return true;
}

} // namespace XFILE
