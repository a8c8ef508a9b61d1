#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/ZipManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace XFILE
{

// One member of a ZIP archive (zip://<archive, encoded>/<member path>) as a
// read-only, seekable file. Stored members are read straight from the
// archive; deflated ones are inflated on the fly, except that one of more than
// 4 MiB that is seeked backwards is inflated once into a copy under
// special://temp/ and read from there (unless the options are "?cache=no").
// The copy is named after the archive, the member and the archive's
// modification time, so that another archive or an edited one never serves
// its bytes; it is removed when its last reader closes. One thread at a time.
class CZipFile : public IFile
{
public:
  CZipFile();
  ~CZipFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  // The archive's (or the copy's) status with the member's size and times;
  // device and inode are mixed with the member's CRC, so that each member has
  // an identity of its own.
  int Stat(struct stat* buffer) override;
  // A member's size and times; the archive's root (empty file name) is a
  // folder while the archive exists.
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // Backward seeks in a deflated member restart it from its first byte.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // Appends the contents of the ZIP members held in data (local headers one
  // after the other, as downloaded) and returns the number of bytes
  // appended. With singleStream the whole of data is one gzip or zlib stream.
  // Sizes read from data are held to what data holds, and the output to a
  // limit.
  static int UnpackLocalMembers(std::string& out, const std::string& data,
                                bool singleStream = false);
  // Inflates one gzip stream; false (logged) on bad or truncated data.
  static bool InflateGzipText(const std::string& in, std::string& out);
  // Removes the copies an earlier run left behind; called at start-up.
  static void RemoveTemporaryCopies();

private:
  struct Inflater;

  bool OpenCachedCopy(const CURL& url);
  // Goes on reading from a copy, at position of the member.
  bool SwitchToCopy(int64_t position);
  void ReleaseCopy();
  bool ResetDecompressor();
  bool RefillInput();
  void EndDecompressor();
  // Inflates and drops distance bytes; false when the member ends first.
  bool SkipForward(int64_t distance);
  // Counts read bytes at data into the check; false when they end the member
  // and it is damaged.
  bool CheckServed(const void* data, size_t read);

  CFile m_file;
  ZipMemberInfo m_member;
  int64_t m_memberPos = 0;
  int64_t m_inputPos = 0;
  std::unique_ptr<Inflater> m_inflater;
  // -1 until the decompressor was set up once.
  int m_inflaterState = -1;
  bool m_flush = false;
  bool m_streamEnded = false;
  bool m_cached = false;
  // The member's URL while a backward seek would make a copy; the copy's
  // path while this reads from it.
  std::string m_copySource;
  std::string m_copyPath;
  // CRC-32 of the bytes served so far, while they were served in order from
  // the start; checked when the member's end is reached.
  uint32_t m_crc = 0;
  bool m_crcValid = true;
};

} // namespace XFILE
