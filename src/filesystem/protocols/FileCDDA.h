#pragma once

#include "filesystem/IFile.h"

namespace XFILE
{

// cdda://local/NN.cdda: one audio track of the CD in the optical drive as
// raw 16-bit stereo PCM, 2352 bytes a sector, read through libcdio. The
// file covers the track's sectors up to and including its last sector as
// libcdio reports it. One thread at a time.
class CFileCDDA : public IFile
{
public:
  static constexpr int SectorSize = 2352;
  static constexpr int InvalidSector = -45301;

  CFileCDDA();
  ~CFileCDDA() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  // Whole sectors only: less than one sector asked fails.
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  int GetChunkSize() override { return 52 * SectorSize; }

private:
  static int TrackNumber(const CURL& url);

  void* m_cdio = nullptr;
  int m_lsnStart = InvalidSector;
  int m_lsnCurrent = 0;
  int m_lsnEnd = 0;
  int m_iSectorCount = 52;
};

} // namespace XFILE
