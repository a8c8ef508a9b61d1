#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class CURL;

namespace XFILE
{

// Open flags of CFile::Open, passed on to the file cache.
// Each front-object Read makes at most one implementation read (or takes what the buffer holds).
constexpr uint32_t FILE_OPEN_SINGLE_READ = 0x01;
// The caller reads whole chunks itself: no stream buffer in front of a chunked implementation.
constexpr uint32_t FILE_OPEN_NO_BUFFER = 0x02;
constexpr uint32_t FILE_OPEN_CACHED = 0x04;
// Never through the file cache, not even an internet stream; wins over FILE_OPEN_CACHED.
constexpr uint32_t FILE_OPEN_NO_CACHE = 0x08;
// Keep bit-rate statistics of the bytes read.
constexpr uint32_t FILE_OPEN_BITRATE = 0x10;
// The reader reads at several positions at once (interleaved containers).
constexpr uint32_t FILE_OPEN_MULTI_STREAM = 0x20;
// Read as audio/video by the player; the file cache then uses its full size.
constexpr uint32_t FILE_OPEN_AUDIO_VIDEO = 0x40;

// Requests of IFile::IoControl.
enum IoRequest
{
  // No parameter; 1 can seek, 0 cannot, -1 unknown.
  IoSeekPossible = 2,
  // Parameter: a CacheStatus record to fill; 0 when filled.
  IoCacheStatus = 3,
  // Parameter: uint32_t read rate in bytes per second; 0 when stored.
  IoSetCacheRate = 4,
  // Parameter: the file cache that wraps this implementation; answers -1.
  IoSetCache = 8,
  // No parameter; from another thread. The read in flight fails at once, and
  // every read until IoAllowRead, without opening a connection. 0 when done.
  IoCancelRead = 9,
  // No parameter; reads go on (after IoCancelRead). 0 when done.
  IoAllowRead = 10,
};

class IFile;

// Thrown (by value) from IFile::Open, Exists or Stat when another implementation
// must serve the URL. The receiver takes both pointers over; a null newUrl means
// "the same URL".
class CRedirectException
{
public:
  CRedirectException();
  CRedirectException(std::unique_ptr<IFile> implementation, std::unique_ptr<CURL> url = nullptr);
  CRedirectException(CRedirectException&& other) noexcept;
  CRedirectException& operator=(CRedirectException&& other) noexcept;
  ~CRedirectException();

  std::unique_ptr<IFile> newImplementation;
  std::unique_ptr<CURL> newUrl;
};

// One open file of some protocol. Created closed by the file factory, opened once,
// closed and destroyed by its owner (normally CFile). Used by one thread at a time.
// Failures are results (false, negative counts); only Open, Exists and Stat may throw
// CRedirectException. The stat record is the platform's 64-bit struct stat:
// implementations fill what they know and zero the rest.
class IFile
{
public:
  IFile() = default;
  IFile(const IFile&) = delete;
  IFile& operator=(const IFile&) = delete;
  // Must be safe in any state, open or not.
  virtual ~IFile() = default;

  virtual bool Open(const CURL& url) = 0;
  virtual bool OpenForWrite(const CURL& url, bool bOverWrite = false);
  virtual bool Exists(const CURL& url) = 0;
  // Of the open file. Default: zeroed record, errno ENOENT, -1.
  virtual int Stat(struct stat* buffer);
  // By URL; 0 on success.
  virtual int Stat(const CURL& url, struct stat* buffer) = 0;
  // Bytes read, 0 at the end, negative on error.
  virtual ssize_t Read(void* lpBuf, size_t uiBufSize) = 0;
  // Bytes written, negative on error. Default -1.
  virtual ssize_t Write(const void* lpBuf, size_t uiBufSize);
  // Default: one line through Read and Seek, keeping its terminator character.
  virtual bool ReadString(char* szLine, int iLineLength);
  // whence SEEK_SET, SEEK_CUR or SEEK_END; the new position, negative on failure.
  virtual int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) = 0;
  virtual void Close() = 0;
  virtual int64_t GetPosition() = 0;
  virtual int64_t GetLength() = 0;
  virtual void Flush() {}
  virtual int Truncate(int64_t size);
  // Preferred read block in bytes; 0 for none.
  virtual int GetChunkSize() { return 0; }
  // Whether a reader may move on to a next stream at the end.
  virtual bool CanSkipToNext() { return false; }
  virtual bool Delete(const CURL& url);
  virtual bool Rename(const CURL& url, const CURL& urlnew);
  virtual bool SetHidden(const CURL& url, bool hidden);
  // request: an IoRequest. Default -1.
  virtual int IoControl(int request, void* param);
  // MIME type of the open file.
  virtual std::string GetContent();
  virtual std::string GetContentCharset();
};

} // namespace XFILE
