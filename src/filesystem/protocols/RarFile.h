#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/lib/ErrorState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace RarPort
{
class Archive;
class CmdExtract;
struct RarCommandLine;
} // namespace RarPort

namespace XFILE
{

class CRarFileExtractThread;

// One member of a RAR archive (rar://[password@]<archive, encoded>/<member
// path>[?flags=N&cache=folder]) as a read-only file. A stored member streams
// straight out of the archive through a 256 KiB buffer that an extraction
// thread fills, seekable both ways; any other member is extracted once to
// disk by the RAR manager and its copy read. One thread at a time.
class CRarFile : public IFile
{
public:
  // The longest wait for the extraction thread: for a buffer, or for each
  // step of a seek.
  static constexpr unsigned HandOverWaitMs = 30000;

  CRarFile();
  ~CRarFile() override;

  bool Open(const CURL& url) override;
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  // A member's listed size as a regular file, or a folder of the archive;
  // nothing is extracted.
  int Stat(const CURL& url, struct stat* buffer) override;
  // -1 also when the member turns out damaged or its extraction failed.
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Flush() override;

private:
  void ParseUrl(const CURL& url);
  bool OpenInArchive();
  void CloseExtraction();
  // Hands the buffer back and takes the next one.
  bool NextBuffer();
  // Takes the buffer the thread handed over; false when it failed.
  bool TakeBuffer(unsigned waitMs, const char* function);
  int64_t SeekInArchive(int64_t target);

  std::string m_cacheFolder;
  std::string m_archivePath;
  std::string m_password;
  std::string m_memberPath;
  uint8_t m_openFlags = 0;
  int64_t m_position = 0;
  int64_t m_size = 0;
  bool m_readsFromCopy = false;
  bool m_open = false;
  bool m_seekable = true;
  CFile m_copy;

  std::unique_ptr<RarPort::RarCommandLine> m_command;
  std::unique_ptr<RarPort::Archive> m_archive;
  std::unique_ptr<RarPort::CmdExtract> m_extract;
  std::unique_ptr<CRarFileExtractThread> m_thread;
  RarPort::ErrorState m_errors;
  std::unique_ptr<uint8_t[]> m_buffer;
  // The unread bytes of the buffer: m_available of them at m_head.
  uint8_t* m_head = nullptr;
  int64_t m_available = 0;
  // The member's bytes the buffer holds: from m_bufferStart to m_bufferEnd.
  int64_t m_bufferStart = 0;
  int64_t m_bufferEnd = 0;
  // The thread handed the buffer over and waits until it is asked for more.
  bool m_taken = false;
  // A failed or stalled extraction: reads fail until a seek starts it over.
  bool m_broken = false;
};

} // namespace XFILE
