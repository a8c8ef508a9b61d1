#pragma once

#include "player/streams/inputs/DVDInputStream.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace XFILE
{
class CFile;
}

// Reads through the virtual file system, through its cache where the
// buffer mode asks for it.
class CDVDInputStreamFile : public CDVDInputStream
{
public:
  CDVDInputStreamFile();
  ~CDVDInputStreamFile() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  // -1 on an error, which leaves end-of-file alone: a stalled cache is not
  // the end of the input. After an error of the source every read fails at
  // once.
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  // From any thread: a read or seek waiting on the file (its cache, its
  // protocol) fails at once, and so does every one after.
  void Abort() override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  int GetBlockSize() override;
  void SetReadRate(unsigned int rate) override;
  bool GetCacheStatus(XFILE::CacheStatus* status) override;
  bool IsEOF() override;
  bool HasReadError() const override { return m_readError; }
  BitstreamStats GetBitstreamStats() const override;

  // The FILE_OPEN_* flags Open passes for a path and content; apart so that
  // the cache choice can be checked without a server.
  static unsigned int OpenFlags(const CURL& url, const std::string& content);

private:
  // Guards m_pFile against Abort; never held across a call that waits.
  std::mutex m_fileSection;
  std::unique_ptr<XFILE::CFile> m_pFile;
  std::atomic<bool> m_aborted{false};
  bool m_eof = true;
  bool m_readError = false;
};
