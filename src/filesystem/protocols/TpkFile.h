#pragma once

#include "filesystem/IFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTPKFFile;
class CTPKFFrame;
class CTPKFReader;

namespace XFILE
{

// A member of a texture bundle (tpk://<bundle, encoded>/<member path>) as a
// read-only file: the concatenation of its frames, each unpacked on first
// use and kept while the file is open. Member paths are looked up in lower
// case. One caller at a time.
class CTpkFile : public IFile
{
public:
  CTpkFile();
  ~CTpkFile() override;

  // False when already open.
  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(struct stat* buffer) override;
  // The bundle file's status with the member's size; the bundle's root
  // (empty file name) is a folder.
  int Stat(const CURL& url, struct stat* buffer) override;
  // A frame that cannot be unpacked closes the file and gives -1.
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // Targets from 0 to before the end; the end itself is refused.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // The first frame's record (width, height, format); false when closed or
  // the member has no frames.
  bool GetFirstFrameRecord(CTPKFFrame& frame) const;

private:
  bool ReaderAndMember(const CURL& url, std::shared_ptr<CTPKFReader>& reader,
                       CTPKFFile& member) const;
  // The current frame's bytes, unpacked on first use; null (and the file
  // closed) when it cannot be.
  const uint8_t* CurrentFrame();

  std::string m_url;
  bool m_open = false;
  std::shared_ptr<CTPKFReader> m_reader;
  std::unique_ptr<CTPKFFile> m_member;
  std::vector<uint64_t> m_frameStarts;
  uint32_t m_frame = 0;
  uint64_t m_frameOffset = 0;
  uint64_t m_position = 0;
  std::vector<std::unique_ptr<uint8_t[]>> m_frames;
};

} // namespace XFILE
