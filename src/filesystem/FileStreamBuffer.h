#pragma once

#include <memory>
#include <streambuf>

namespace XFILE
{

class IFile;

// A read-only std::streambuf over any IFile. Each refill reads one whole block
// of at least 64 KiB; seeks within the block stay in memory. One thread at a time.
class CFileStreamBuffer : public std::streambuf
{
public:
  // backSize: bytes of already-read data kept before the read position on refill.
  explicit CFileStreamBuffer(int backSize = 0);
  ~CFileStreamBuffer() override;
  CFileStreamBuffer(const CFileStreamBuffer&) = delete;
  CFileStreamBuffer& operator=(const CFileStreamBuffer&) = delete;

  // The file is not owned.
  void Attach(IFile* file);
  void Detach();

  // Whether a refill since the last ClearReadError failed, as opposed to
  // reaching the end: the stream interface can only report both as eof.
  bool ReadFailed() const { return m_readFailed; }
  void ClearReadError() { m_readFailed = false; }

private:
  int_type underflow() override;
  std::streamsize showmanyc() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                   std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out) override;
  pos_type seekpos(pos_type pos,
                   std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out) override;

  IFile* m_file = nullptr;
  std::unique_ptr<char[]> m_buffer;
  int m_backsize = 0;
  int m_frontsize = 0;
  bool m_readFailed = false;
};

} // namespace XFILE
