/*
 * Reads one CD audio track as a file by mapping byte positions to disc sectors. Open finds the
 * track's first and last sector and sets the range that Read, Seek and the length calls work in;
 * m_lsnEnd is one past the last sector. Positions are kept as absolute sector numbers and turned
 * into bytes relative to the track's start on the way out. The drive handle m_cdio is null
 * whenever the file is closed.
 */
#include "filesystem/protocols/FileCDDA.h"

#include "core/Log.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace XFILE
{

namespace
{
constexpr int kFallbackSectors = 10;
constexpr size_t kDirectoryLength = 13; // "cdda://local/"
constexpr size_t kExtensionLength = 5; // ".cdda"
} // namespace

CFileCDDA::CFileCDDA() = default;

CFileCDDA::~CFileCDDA()
{
  Close();
}

int CFileCDDA::TrackNumber(const CURL& url)
{
  const std::string text = url.Get();
  if (text.size() <= kDirectoryLength + kExtensionLength)
    return 0;
  return std::atoi(
      text.substr(kDirectoryLength, text.size() - kDirectoryLength - kExtensionLength).c_str());
}

bool CFileCDDA::Open(const CURL& url)
{
  // A handle left open by Exists is not leaked by a second open.
  Close();
  const auto drive = GetServices<OpticalDriveServices>();
  const std::string drivePath = url.GetWithoutFilename();
  if (!drive->hasCdInfo(drivePath) || !PathUtils::HasExtension(url.Get(), ".cdda"))
    return false;

  m_cdio = drive->cdioOpen(drive->translateDevicePath(drivePath));
  if (m_cdio == nullptr)
  {
    CLog::Log(LOGERROR, "file cdda: Opening the dvd drive failed");
    return false;
  }

  const int track = TrackNumber(url);
  m_lsnStart = drive->cdioGetTrackLsn(m_cdio, track);
  const int lastSector = drive->cdioGetTrackLastLsn(m_cdio, track);
  m_lsnCurrent = m_lsnStart;
  // The last sector libcdio reports belongs to the track: the end is the
  // one after it.
  m_lsnEnd = lastSector + 1;
  // The last sector is tested before the one is added, as m_lsnEnd would no longer equal
  // InvalidSector.
  if (m_lsnStart == InvalidSector || lastSector == InvalidSector)
  {
    drive->cdioDestroy(m_cdio);
    m_cdio = nullptr;
    return false;
  }
  return true;
}

// On success the drive stays open; the next Open, Close or the destructor releases it.
bool CFileCDDA::Exists(const CURL& url)
{
  if (!PathUtils::HasExtension(url.Get(), ".cdda"))
    return false;
  const int track = TrackNumber(url);
  if (!Open(url))
    return false;
  const int last = GetServices<OpticalDriveServices>()->cdioGetLastTrackNum(m_cdio);
  // Without this check 255 would pass as the last track and let nearly any number through.
  if (last == 255)
    return false;
  return track >= 1 && track <= last;
}

// Goes through Open and Close, so a track already open on this object is closed by the call.
int CFileCDDA::Stat(const CURL& url, struct stat* buffer)
{
  if (!Open(url))
  {
    errno = ENOENT;
    return -1;
  }
  memset(buffer, 0, sizeof(*buffer));
  buffer->st_size = GetLength();
  buffer->st_mode = S_IFREG;
  Close();
  return 0;
}

ssize_t CFileCDDA::Read(void* lpBuf, size_t uiBufSize)
{
  const auto drive = GetServices<OpticalDriveServices>();
  // No disc information any more: the disc was taken out.
  if (m_cdio == nullptr || !drive->hasCdInfo(""))
    return -1;

  // Rounds down to whole sectors: 100000 bytes asked become 42 sectors, or 98784 bytes. One call
  // returns at most m_iSectorCount sectors, so callers must expect short reads.
  const size_t wanted = std::min<size_t>(uiBufSize, INT_MAX) / SectorSize;
  int sectors = std::min(static_cast<int>(wanted), m_iSectorCount);
  if (sectors <= 0)
    return -1;
  // Three sectors past the end this yields -3, and the branch below returns -7056.
  if (m_lsnCurrent + sectors > m_lsnEnd)
    sectors = m_lsnEnd - m_lsnCurrent;
  if (sectors <= 0)
  {
    // 0 at the end; after a seek beyond the end, a failure that also moves
    // the position back to the end.
    m_lsnCurrent += sectors;
    return static_cast<ssize_t>(sectors) * SectorSize;
  }

  const int asked = sectors;
  // Runs at most twice: a failed read of more than 10 sectors is tried again with 10, and a
  // failure at 10 or fewer is final. The position moves only after a success.
  while (true)
  {
    const int code = drive->cdioReadAudioSectors(m_cdio, lpBuf, m_lsnCurrent, sectors);
    if (code >= 0)
      break;
    if (sectors > kFallbackSectors)
    {
      sectors = kFallbackSectors;
      continue;
    }
    CLog::Log(LOGERROR,
              "file cdda: Reading %d sectors of audio data starting at lsn %d failed with error "
              "code %i",
              sectors, m_lsnCurrent, code);
    return -1;
  }
  // A drive that failed a large read keeps to small ones.
  if (sectors < asked)
    m_iSectorCount = sectors;
  m_lsnCurrent += sectors;
  return static_cast<ssize_t>(sectors) * SectorSize;
}

int64_t CFileCDDA::Seek(int64_t iFilePosition, int iWhence)
{
  if (m_cdio == nullptr)
    return -1;
  // Division drops the part of a sector: a seek to byte 5000 lands on sector 2, and 4704 is
  // returned. Callers must use the returned position.
  const int sectorOffset = static_cast<int32_t>(static_cast<uint32_t>(iFilePosition)) / SectorSize;
  switch (iWhence)
  {
    case SEEK_SET:
      m_lsnCurrent = m_lsnStart + sectorOffset;
      break;
    case SEEK_CUR:
      m_lsnCurrent += sectorOffset;
      break;
    case SEEK_END:
      m_lsnCurrent = m_lsnEnd + sectorOffset;
      break;
    default:
      return -1;
  }
  return static_cast<int64_t>(m_lsnCurrent - m_lsnStart) * SectorSize;
}

void CFileCDDA::Close()
{
  if (m_cdio == nullptr)
    return;
  GetServices<OpticalDriveServices>()->cdioDestroy(m_cdio);
  m_cdio = nullptr;
}

int64_t CFileCDDA::GetPosition()
{
  if (m_cdio == nullptr)
    return 0;
  return static_cast<int64_t>(m_lsnCurrent - m_lsnStart) * SectorSize;
}

int64_t CFileCDDA::GetLength()
{
  if (m_cdio == nullptr)
    return 0;
  // A track from sector 100 to 199 has its end at 200, so 100 sectors or 235200 bytes.
  return static_cast<int64_t>(m_lsnEnd - m_lsnStart) * SectorSize;
}

} // namespace XFILE
