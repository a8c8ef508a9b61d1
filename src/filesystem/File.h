#pragma once

#include "core/Archive.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class BitstreamStats;
class CAutoBuffer;
class CURL;

namespace XFILE
{

class IFile;
class CFileStreamBuffer;

// Progress of CFile::Copy.
class IFileCallback
{
public:
  // speed in bytes per second; false stops the copy.
  virtual bool OnFileCallback(void* pContext, int ipercent, float avgSpeed) = 0;
  virtual ~IFileCallback() = default;
};

// The one object through which files of every protocol are opened, read,
// written, tested, copied, deleted and renamed. Picks the implementation through
// the file factory, follows redirects, reads internet streams through the file
// cache, buffers chunked implementations, and keeps every exception of an
// implementation away from the caller. Paths pass the advanced settings' path
// substitution first. An object belongs to one thread at a time; the static
// operations may run on any thread.
class CFile : public IArchiveFile
{
public:
  CFile();
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // The object must be closed. flags: FILE_OPEN_* bits (filesystem/IFile.h).
  bool Open(const CURL& file, uint32_t flags = 0);
  bool Open(const std::string& strFileName, uint32_t flags = 0);
  // A refused loader stays attached until Close.
  bool OpenForWrite(const CURL& file, bool bOverWrite = false);
  bool OpenForWrite(const std::string& strFileName, bool bOverWrite = false);

  // The whole file into outputBuffer; the file stays open. Bytes read, 0 when it
  // cannot be opened or is too large, -1 on a read error.
  ssize_t LoadFile(const CURL& file, CAutoBuffer& outputBuffer);
  // As above, failing with one error when the file holds more than maxSize bytes.
  // With tooLarge given, that failure sets it and the caller reports it.
  ssize_t LoadFile(const CURL& file, CAutoBuffer& outputBuffer, size_t maxSize,
                   bool* tooLarge = nullptr);

  // Bytes read, 0 at the end, -1 on error (also when closed).
  ssize_t Read(void* bufPtr, size_t bufSize) override;
  // One text line. Through the stream buffer the terminator is stripped; straight
  // from the implementation it is kept.
  bool ReadString(char* szLine, int iLineLength);
  // Bytes written, -1 on error.
  ssize_t Write(const void* bufPtr, size_t bufSize) override;
  void Flush();
  // New position, -1 on error.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET);
  // -1 when closed.
  int Truncate(int64_t iSize);
  // -1 when closed.
  int64_t GetPosition() const;
  // 0 when closed.
  int64_t GetLength();
  void Close();
  // The implementation's chunk size; 0 when closed.
  int GetChunkSize();
  // -1 when closed. An unknown IoSeekPossible answer is worked out here.
  int IoControl(int request, void* param);
  std::string GetContentCharset();
  // The implementation's MIME type; "" when closed.
  std::string GetContent();
  // Of the open implementation; closed: zeroed record, errno ENOENT, -1.
  int Stat(struct stat* buffer);
  // Null unless opened with FILE_OPEN_BITRATE.
  const BitstreamStats* GetBitstreamStats() const { return m_bitStreamStats.get(); }

  // The smallest multiple of chunk that is at least minimum; minimum for chunk 0.
  static int GetChunkSize(int chunk, int minimum);

  static bool Exists(const CURL& file, bool bUseCache = true);
  static bool Exists(const std::string& strFileName, bool bUseCache = true);
  // The implementation's answer (0 success), -1 on failure.
  static int Stat(const CURL& file, struct stat* buffer);
  static int Stat(const std::string& strFileName, struct stat* buffer);
  static bool Delete(const CURL& file);
  static bool Delete(const std::string& strFileName);
  static bool Rename(const CURL& file, const CURL& urlNewFile);
  static bool Rename(const std::string& strFileName, const std::string& strNewFileName);
  // Marks the file hidden.
  static bool SetHidden(const CURL& file);
  static bool SetHidden(const std::string& strFileName);
  // Creates the missing folders of a local destination; a refused callback or a
  // short copy deletes the destination. pCallback may be null.
  static bool Copy(const CURL& file, const CURL& dest, IFileCallback* pCallback = nullptr,
                   void* pContext = nullptr);
  static bool Copy(const std::string& strFileName, const std::string& strDest,
                   IFileCallback* pCallback = nullptr, void* pContext = nullptr);

private:
  bool OpenImplementation(const CURL& file, const CURL& url);

  uint32_t m_flags = 0;
  std::unique_ptr<IFile> m_pFile;
  std::unique_ptr<CFileStreamBuffer> m_pBuffer;
  std::unique_ptr<BitstreamStats> m_bitStreamStats;
};

} // namespace XFILE
