/*
 * Reads the layout of a CD, DVD or disc image through libcdio and turns it into a CDiscInfo with
 * tracks, CD-Text, CDDB id, file systems and label. CLibcdio is one shared object whose lock
 * serialises the library calls. GetCdInfo holds that lock for the whole analysis, opens the source
 * into m_handle, walks the tracks once to count and measure them, then classifies file systems
 * according to those counts. Classification leaves size, label and Joliet level in members that
 * the logging and the checks on later tracks read, so the steps depend on their order.
 */
#include "platform/win32/CdIoSupport.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "platform/win32/DiscInfo.h"

#include <cdio/cdio.h>
// after cdio.h, whose types it uses
#include <cdio/cd_types.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <cdio/util.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace MEDIA_DETECT
{

namespace
{

// libcdio accepts this number in place of a track and answers with the start of the lead-out,
// which is where the last track ends.
constexpr int LeadoutTrack = CDIO_CDROM_LEADOUT_TRACK; // 170

void DiscardLibcdioLog(cdio_log_level_t, const char*) {}

// The libcdio analysis codes as this system numbers its file systems.
int FileSystemFromLibcdio(int code)
{
  // Translate by name, not by value: the two sets of constants are separate, and a code without a
  // case here becomes FS_UNKNOWN.
  switch (code)
  {
    case CDIO_FS_AUDIO:
      return FS_NO_DATA;
    case CDIO_FS_HIGH_SIERRA:
      return FS_HIGH_SIERRA;
    case CDIO_FS_ISO_9660:
      return FS_ISO_9660;
    case CDIO_FS_INTERACTIVE:
      return FS_INTERACTIVE;
    case CDIO_FS_HFS:
      return FS_HFS;
    case CDIO_FS_UFS:
      return FS_UFS;
    case CDIO_FS_EXT2:
      return FS_EXT2;
    case CDIO_FS_ISO_HFS:
      return FS_ISO_HFS;
    case CDIO_FS_ISO_9660_INTERACTIVE:
      return FS_ISO_9660_INTERACTIVE;
    case CDIO_FS_3DO:
      return FS_3DO;
    case CDIO_FS_UDF:
      return FS_UDF;
    case CDIO_FS_ISO_UDF:
      return FS_ISO_UDF;
    default:
      return FS_UNKNOWN;
  }
}

// The CD-Text of a track (0: the disc), by libcdio's field codes; a disc
// without CD-Text gives nothing.
CdText ReadCdText(CdIo_t* handle, track_t track)
{
  CdText text;
  const cdtext_t* cdtext = cdio_get_cdtext(handle);
  if (cdtext == nullptr)
    return text;
  for (int field = CDTEXT_FIELD_TITLE; field < MAX_CDTEXT_FIELDS; ++field)
  {
    const char* value = cdtext_get_const(cdtext, static_cast<cdtext_field_t>(field), track);
    // Empty fields are skipped, so an entry in the result always has text.
    if (value != nullptr && value[0] != '\0')
      text[field] = value;
  }
  return text;
}

} // namespace

std::shared_ptr<CLibcdio> CLibcdio::GetInstance()
{
  // One instance for the whole process means one lock for all callers. Holders of the shared
  // pointer also keep it alive should they outlast this static at exit.
  static const std::shared_ptr<CLibcdio> instance(new CLibcdio);
  return instance;
}

CLibcdio::CLibcdio()
{
  // The handler is global to libcdio, so setting it once here covers handles opened anywhere in
  // the process.
  cdio_log_set_handler(DiscardLibcdioLog);
}

CLibcdio::~CLibcdio()
{
  // The name comes from strdup, so it is released with free, not delete.
  free(m_defaultDevice);
}

// Returns null when nothing could be opened. Otherwise the caller owns the handle and gives it
// back through Destroy.
_CdIo* CLibcdio::OpenDrive(const char* source)
{
  CScopedLock lock(*this);
  // Any driver: the Linux one for drives, the image drivers for the BIN/CUE
  // and NRG files that stand in for a drive.
  return cdio_open(source, DRIVER_UNKNOWN);
}

void CLibcdio::Destroy(_CdIo* cdio)
{
  CScopedLock lock(*this);
  cdio_destroy(cdio);
}

// Failure comes back as CDIO_INVALID_TRACK, which is a positive number because track_t is
// unsigned. A test for a negative result would miss it.
int CLibcdio::GetLastTrackNum(_CdIo* cdio)
{
  CScopedLock lock(*this);
  return cdio_get_last_track_num(cdio);
}

int CLibcdio::GetTrackLsn(_CdIo* cdio, int track)
{
  CScopedLock lock(*this);
  return cdio_get_track_lsn(cdio, static_cast<track_t>(track));
}

// The last sector is inclusive: a track from LSN 1000 to 1999 has 1999 - 1000 + 1 = 1000 sectors.
int CLibcdio::GetTrackLastLsn(_CdIo* cdio, int track)
{
  CScopedLock lock(*this);
  return cdio_get_track_last_lsn(cdio, static_cast<track_t>(track));
}

// The buffer must hold 2352 bytes for each sector asked for, so 10 sectors need 23520 bytes.
int CLibcdio::ReadAudioSectors(_CdIo* cdio, void* buffer, int lsn, int sectors)
{
  CScopedLock lock(*this);
  // Checked before the cast to unsigned below, where -1 would turn into a request for 4294967295
  // sectors.
  if (sectors <= 0)
    return DRIVER_OP_BAD_PARAMETER;
  return cdio_read_audio_sectors(cdio, buffer, static_cast<lsn_t>(lsn),
                                 static_cast<uint32_t>(sectors));
}

void CLibcdio::Warn(const std::string& text)
{
  CScopedLock lock(*this);
  // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  cdio_warn("%s", text.c_str());
}

// Finds the default drive once and caches it: first the environment variable, then whatever drive
// libcdio picks by itself. The result is empty when neither gives a name.
std::string CLibcdio::GetDeviceFileName()
{
  CScopedLock lock(*this);
  // An empty cached name records an earlier search that found nothing. Dropping it makes this call
  // search again, so a drive that appears later is still found.
  if (m_defaultDevice != nullptr && *m_defaultDevice == '\0')
  {
    free(m_defaultDevice);
    m_defaultDevice = nullptr;
  }
  if (m_defaultDevice == nullptr)
  {
    const char* fromEnvironment = std::getenv("VRIN_DVD_DEVICE");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
    {
      m_defaultDevice = strdup(fromEnvironment);
    }
    else if (CdIo_t* cdio = cdio_open(nullptr, DRIVER_UNKNOWN))
    {
      const char* source = cdio_get_arg(cdio, "source");
      // The source string belongs to the handle, so it is copied before the handle is destroyed.
      m_defaultDevice = strdup(source != nullptr ? source : "");
      cdio_destroy(cdio);
    }
    else
    {
      m_defaultDevice = strdup("");
    }
  }
  // strdup can return null when memory runs out, and a std::string must not be built from null.
  return m_defaultDevice != nullptr ? m_defaultDevice : "";
}

CCdIoSupport::CCdIoSupport() : m_cdio(CLibcdio::GetInstance()) {}

CCdIoSupport::~CCdIoSupport() = default;

// Returns a new CDiscInfo that the caller must delete, or null when the source can't be opened or
// its tracks can't be read. A null device means the default drive.
CDiscInfo* CCdIoSupport::GetCdInfo(const char* device)
{
  // Held until return. GetDeviceFileName and ClassifyFilesystem lock the same object again on this
  // thread, so the lock has to be recursive.
  CScopedLock lock(*m_cdio);

  const std::string source = device != nullptr ? device : m_cdio->GetDeviceFileName();
  // The handle is a member because the helpers read it. Each return below leaves it destroyed and
  // null, so no helper may be called after GetCdInfo ends.
  m_handle = source.empty() ? nullptr : cdio_open(source.c_str(), DRIVER_UNKNOWN);
  if (m_handle == nullptr)
  {
    // A plain ISO file lands here because cdio_open refuses it. An empty source also comes this
    // way and is turned down at once.
    if (CDiscInfo* image = AnalyseIsoImage(source))
      return image;
    CLog::Log(LOGERROR, "%s: Error in automatically selecting driver with input",
              "MEDIA_DETECT::CCdIoSupport::GetCdInfo");
    return nullptr;
  }

  m_firstTrackNumber = cdio_get_first_track_num(m_handle);
  m_trackCount = cdio_get_num_tracks(m_handle);
  if (m_firstTrackNumber == CDIO_INVALID_TRACK || m_trackCount == CDIO_INVALID_TRACK)
  {
    cdio_destroy(m_handle);
    m_handle = nullptr;
    return nullptr;
  }

  auto* info = new CDiscInfo;
  info->SetTrackCount(m_trackCount);
  info->SetFirstTrack(m_firstTrackNumber);

  for (int i = m_firstTrackNumber; i <= LeadoutTrack; ++i)
  {
    msf_t msf;
    if (!cdio_get_track_msf(m_handle, static_cast<track_t>(i), &msf))
    {
      info->SetTrackInformation(i, {});
      CLog::Log(LOGDEBUG, "cdio_track_msf for track %i failed, I give up.", i);
      // One unreadable track drops the whole result: the caller gets null, not a disc with part of
      // its tracks.
      delete info;
      cdio_destroy(m_handle);
      m_handle = nullptr;
      return nullptr;
    }

    // Whatever is not audio counts as data, including TRACK_FORMAT_ERROR. In the first-track
    // members -1 stands for none seen yet.
    if (cdio_get_track_format(m_handle, static_cast<track_t>(i)) != TRACK_FORMAT_AUDIO)
    {
      ++m_dataTracks;
      if (m_firstData == -1)
        m_firstData = i;
    }
    else
    {
      ++m_audioTracks;
      m_fileSystem = FS_NO_DATA;
      if (m_firstAudio == -1)
        m_firstAudio = i;
    }

    DiscTrackInfo track;
    track.startAddress = cdio_get_track_lba(m_handle, static_cast<track_t>(i));
    // A track lasts until the next one starts, the last until the lead-out:
    // its length is what the tag of a CD track shows.
    const int next = i >= m_firstTrackNumber + m_trackCount - 1 ? LeadoutTrack : i + 1;
    const lba_t end = cdio_get_track_lba(m_handle, static_cast<track_t>(next));
    // An invalid or non-increasing end leaves the length unset. With a start of 150 and an end of
    // 15150, 15000 frames / 75 give 200 seconds, stored as 3 minutes 20.
    if (end != CDIO_INVALID_LBA && end > track.startAddress)
    {
      const int length = (end - track.startAddress) / CDIO_CD_FRAMES_PER_SEC;
      track.minutes = length / 60;
      track.seconds = length % 60;
    }
    track.cdText = ReadCdText(m_handle, static_cast<track_t>(i));
    info->SetTrackInformation(i, track);

    if (i == m_trackCount)
      break;
  }

  info->SetCddbDiscId(ComputeCddbDiscId());
  info->SetCdText(ReadCdText(m_handle, 0));
  // An LBA counts the 150 frames before LSN 0, so this length includes those two seconds: a
  // lead-out at LBA 270150 gives 3602.
  info->SetDiscLength(cdio_get_track_lba(m_handle, LeadoutTrack) / CDIO_CD_FRAMES_PER_SEC);
  info->SetAudioTrackCount(m_audioTracks);
  info->SetDataTrackCount(m_dataTracks);
  info->SetFirstAudioTrack(m_firstAudio);
  info->SetFirstDataTrack(m_firstData);

  CLog::Log(LOGINFO, "CD Analysis Report");
  CLog::Log(LOGINFO, "__________________________________\n");

  if (m_dataTracks == 0)
  {
    msf_t msf;
    cdio_get_track_msf(m_handle, 1, &msf);
    m_startLsn = cdio_msf_to_lsn(&msf);
    // LSN 0 lies at MSF 00:02:00. A first track at 00:04:00 starts at LSN 150, which passes this
    // test and has the sectors before it examined.
    if (m_startLsn > 100)
    {
      // Sectors before track 1 may hold a hidden data track.
      m_fileSystem = ClassifyFilesystem(0, 1);
      if ((m_fileSystem & FS_MASK) == FS_UNKNOWN)
      {
        CLog::Log(LOGDEBUG, "Oops: %i unused sectors at start, but hidden track check failed.",
                  m_startLsn);
        m_fileSystem &= ~FS_MASK;
      }
      else
      {
        m_fileSystem |= HIDDEN_TRACK;
      }
    }
    LogAnalysis(m_fileSystem, m_audioTracks);
  }
  else
  {
    // The session holding track 1 counts as the first, so the first later start that gets logged
    // is number 2.
    m_session = 2;
    for (m_currentTrack = m_firstData; m_currentTrack <= m_trackCount; ++m_currentTrack)
    {
      const auto track = static_cast<track_t>(m_currentTrack);
      msf_t msf;
      const bool haveMsf = cdio_get_track_msf(m_handle, track, &msf);
      if (cdio_get_track_format(m_handle, track) == TRACK_FORMAT_AUDIO)
      {
        // Audio after the data: it starts no session of its own.
        DiscTrackInfo audio;
        audio.startAddress = cdio_get_track_lba(m_handle, track);
        info->SetTrackInformation(m_currentTrack, audio);
        m_fileSystem = FS_NO_DATA;
        continue;
      }

      // Without a valid MSF there is nothing to convert, so the start falls back to 0.
      m_startLsn = (m_currentTrack == 1 || !haveMsf) ? 0 : cdio_msf_to_lsn(&msf);
      if (m_currentTrack == m_firstData)
        m_dataStart = m_startLsn;

      // A track that starts inside the file system already measured belongs to it and is not
      // classified again. With data from LSN 0 and 200000 blocks, a track at 150000 is skipped and
      // one at 211000 is examined.
      if (m_startLsn < m_dataStart + m_isoSize)
        continue;

      // Saved before the update below, so the record of a track carries the offset known before
      // it. With later sessions at 11000 and 20000, the track at 20000 stores 11000.
      const int offsetBefore = m_multisessionOffset;
      m_fileSystem = ClassifyFilesystem(m_startLsn, m_currentTrack);
      info->SetDiscLabel(m_isoLabel);
      if (m_currentTrack == 1)
      {
        LogAnalysis(m_fileSystem, m_audioTracks);
      }
      else
      {
        m_multisessionOffset = m_startLsn;
        CLog::Log(LOGINFO, "Session #%d starts at track %2i, LSN: %6i, ISO 9660 blocks: %6i",
                  m_session++, m_currentTrack, m_startLsn, m_isoSize);
        CLog::Log(LOGINFO, "ISO 9660: %i blocks, label %s", m_isoSize, m_isoLabel.c_str());
        m_fileSystem |= MULTISESSION;
      }

      DiscTrackInfo data;
      data.fileSystem = m_fileSystem;
      data.jolietLevel = m_jolietLevel;
      data.multisessionOffset = offsetBefore;
      data.isoSize = m_isoSize;
      data.startAddress = cdio_get_track_lba(m_handle, track);
      info->SetTrackInformation(m_currentTrack, data);
    }
  }

  cdio_destroy(m_handle);
  m_handle = nullptr;
  return info;
}

// libcdio opens disc images of raw sectors (BIN/CUE, NRG, TOC) but not a
// plain ISO 9660 file: read as a disc of one data track, as a DVD drive
// shows the same file system.
CDiscInfo* CCdIoSupport::AnalyseIsoImage(const std::string& source)
{
  if (source.empty())
    return nullptr;
  iso9660_t* iso = iso9660_open(source.c_str());
  if (iso == nullptr)
    return nullptr;
  iso9660_pvd_t pvd;
  const bool havePvd = iso9660_ifs_read_pvd(iso, &pvd);
  uint8_t jolietLevel = iso9660_ifs_get_joliet_level(iso);
  // The descriptor was copied into pvd, so the image can be closed before its fields are read.
  iso9660_close(iso);
  if (!havePvd)
    return nullptr;

  char* volumeId = iso9660_get_volume_id(&pvd);
  std::string label = volumeId != nullptr ? volumeId : "";
  // libcdio allocates the volume id and leaves it to the caller. Freeing null is allowed, so no
  // check is needed.
  free(volumeId);
  // Volume ids are padded with spaces to a fixed width in the descriptor.
  TextUtils::TrimRight(label);

  auto* info = new CDiscInfo;
  info->SetTrackCount(1);
  info->SetFirstTrack(1);
  DiscTrackInfo data;
  data.fileSystem = FS_ISO_9660 | (jolietLevel > 0 ? JOLIET : 0);
  data.jolietLevel = jolietLevel;
  data.isoSize = static_cast<int>(iso9660_get_pvd_space_size(&pvd));
  info->SetTrackInformation(1, data);
  info->SetDiscLabel(label);
  info->SetDataTrackCount(1);
  info->SetFirstDataTrack(1);
  info->SetAudioTrackCount(0);
  // A first track of -1 tells readers of the result that there is no audio track.
  info->SetFirstAudioTrack(-1);
  CLog::Log(LOGINFO, "ISO 9660 image: %i blocks, label %s", data.isoSize, label.c_str());
  return info;
}

// Returns the file system type for the given start and track, and overwrites m_isoLabel, m_isoSize
// and m_jolietLevel as a side effect. Needs an open m_handle.
int CCdIoSupport::ClassifyFilesystem(int startLsn, int track)
{
  CScopedLock lock(*m_cdio);
  cdio_iso_analysis_t analysis;
  // Cleared first because a failed guess may fill in nothing: label and sizes then read as empty
  // and zero, not as stack contents.
  memset(&analysis, 0, sizeof(analysis));

  // A DVD is taken as ISO 9660 without probing. Its size comes from the last sector of the disc
  // and its label stays empty.
  if (cdio_is_discmode_dvd(cdio_get_discmode(m_handle)))
  {
    m_isoLabel.clear();
    m_isoSize = cdio_get_disc_last_lsn(m_handle);
    m_jolietLevel = cdio_get_joliet_level(m_handle);
    return FS_ISO_9660;
  }

  const int guessed = cdio_guess_cd_type(m_handle, startLsn, static_cast<track_t>(track),
                                         &analysis);
  // The guess combines a type with feature bits. CDIO_FSTYPE strips those bits, as the switch in
  // FileSystemFromLibcdio matches bare types only.
  const int code = FileSystemFromLibcdio(CDIO_FSTYPE(guessed));
  if (code == FS_UDF || code == FS_ISO_UDF)
  {
    m_udfMinor = analysis.UDFVerMinor;
    m_udfMajor = analysis.UDFVerMajor;
  }
  // Forces an end to the label within its array, even if the library filled every byte.
  analysis.iso_label[sizeof(analysis.iso_label) - 1] = '\0';
  m_isoLabel = analysis.iso_label;
  m_isoSize = static_cast<int>(analysis.isofs_size);
  m_jolietLevel = static_cast<int>(analysis.joliet_level);
  return code;
}

// Only writes to the log. Size, label, Joliet level and UDF version come from the members of the
// last classification, so that has to run first.
void CCdIoSupport::LogAnalysis(int fileSystem, int audioTracks)
{
  // The masked bits hold one type, which the switch names. The bits outside the mask are
  // independent flags, tested one by one below.
  const int type = fileSystem & FS_MASK;
  switch (type)
  {
    case FS_NO_DATA:
      CLog::Log(LOGINFO, "CD-ROM with audio tracks");
      break;
    case FS_HIGH_SIERRA:
      CLog::Log(LOGINFO, "CD-ROM with High Sierra filesystem");
      break;
    case FS_ISO_9660:
    {
      std::string line = "CD-ROM with ISO 9660 filesystem";
      if (fileSystem & JOLIET)
        line += TextUtils::Format(" with joliet extension level %d", m_jolietLevel);
      if (fileSystem & ROCKRIDGE)
        line += " and rockridge extensions";
      CLog::Log(LOGINFO, "%s", line.c_str());
      break;
    }
    case FS_INTERACTIVE:
      CLog::Log(LOGINFO, "CD-Interactive%s", audioTracks > 0 ? "/Ready" : "");
      break;
    case FS_HFS:
      CLog::Log(LOGINFO, "CD-ROM with Macintosh HFS");
      break;
    case FS_UFS:
      CLog::Log(LOGINFO, "CD-ROM with Unix UFS");
      break;
    case FS_EXT2:
      CLog::Log(LOGINFO, "CD-ROM with Linux second extended filesystem");
      break;
    case FS_ISO_HFS:
      CLog::Log(LOGINFO, "CD-ROM with both Macintosh HFS and ISO 9660 filesystem");
      break;
    case FS_ISO_9660_INTERACTIVE:
      CLog::Log(LOGINFO, "CD-ROM with CD-RTOS and ISO 9660 filesystem");
      break;
    case FS_3DO:
      CLog::Log(LOGINFO, "CD-ROM with Panasonic 3DO filesystem");
      break;
    case FS_UDF:
      CLog::Log(LOGINFO, "CD-ROM with UDF filesystem");
      break;
    case FS_ISO_UDF:
      CLog::Log(LOGINFO, "CD-ROM with both UDF and ISO 9660 filesystem");
      break;
    case FS_UNKNOWN:
      CLog::Log(LOGINFO, "CD-ROM with unknown filesystem");
      break;
    default:
      break;
  }

  if (CDiscInfo::IsIsoBased(type))
    CLog::Log(LOGINFO, "ISO 9660: %i blocks, label %s", m_isoSize, m_isoLabel.c_str());
  // The version parts are printed in hexadecimal with a two-digit minor: major 1 and minor 2 show
  // as 1.02.
  if (type == FS_UDF || type == FS_ISO_UDF)
    CLog::Log(LOGINFO, "UDF: version %x.%2.2x\n", m_udfMajor, m_udfMinor);
  if (m_firstData == 1 && audioTracks > 0)
    CLog::Log(LOGINFO, "mixed mode CD   ");
  if (fileSystem & XA)
    CLog::Log(LOGINFO, "XA sectors   ");
  if (fileSystem & MULTISESSION)
    CLog::Log(LOGINFO, "Multisession, offset = %i   ", m_multisessionOffset);
  if (fileSystem & HIDDEN_TRACK)
    CLog::Log(LOGINFO, "Hidden Track   ");
  if (fileSystem & PHOTO_CD)
    CLog::Log(LOGINFO, "%sPhoto CD   ", audioTracks > 0 ? " Portfolio " : "");
  if (fileSystem & CDTV)
    CLog::Log(LOGINFO, "Commodore CDTV   ");
  if (m_firstData > 1)
    CLog::Log(LOGINFO, "CD-Plus/Extra   ");
  if (fileSystem & BOOTABLE)
    CLog::Log(LOGINFO, "bootable CD   ");
  if ((fileSystem & VIDEO_CD) && audioTracks == 0)
    CLog::Log(LOGINFO, "Video CD   ");
  if (fileSystem & CVD)
    CLog::Log(LOGINFO, "Chaoji Video CD");
}

// Adds up the decimal digits: 185 gives 5 + 8 + 1 = 14. Zero or a negative number gives 0.
int CCdIoSupport::CddbDecDigitSum(int n) const
{
  int sum = 0;
  for (; n > 0; n /= 10)
    sum += n % 10;
  return sum;
}

unsigned int CCdIoSupport::MsfSeconds(int track)
{
  msf_t msf;
  if (!cdio_get_track_msf(m_handle, static_cast<track_t>(track), &msf))
    return 0;
  // MSF fields are binary-coded decimal, so 0x12 means 12 and must be decoded before the
  // arithmetic. A start at 03:25 gives 3 * 60 + 25 = 205.
  return cdio_from_bcd8(msf.m) * 60u + cdio_from_bcd8(msf.s);
}

// Packs the digit sum, the playing time in seconds and the track count into 8, 16 and 8 bits. Two
// tracks at 2 and 185 seconds with the lead-out at 3602 give sum 2 + 14 = 16, length 3600 and
// count 2, so 0x100E1002.
uint32_t CCdIoSupport::ComputeCddbDiscId()
{
  int digitSum = 0;
  for (int i = 1; i <= m_trackCount; ++i)
    digitSum += CddbDecDigitSum(static_cast<int>(MsfSeconds(i)));
  const unsigned int length = MsfSeconds(LeadoutTrack) - MsfSeconds(1);
  return (static_cast<uint32_t>(digitSum % 0xff) << 24) | (length << 8) | m_trackCount;
}

// Works from the device name alone and opens its own handle, so no GetCdInfo call is needed before
// it. An empty string means no label could be read.
std::string CCdIoSupport::ReadVolumeLabel(const std::string& device)
{
  if (device.empty())
    return "";
  const std::shared_ptr<CLibcdio> cdio = CLibcdio::GetInstance();
  CScopedLock lock(*cdio);

  char* volumeId = nullptr;
  // Tries the source as a plain ISO file first and as a drive or raw image second. Each branch
  // closes what it opened, and the id outlives the handle because it is a separate allocation.
  if (iso9660_t* iso = iso9660_open(device.c_str()))
  {
    if (!iso9660_ifs_get_volume_id(iso, &volumeId))
      volumeId = nullptr;
    iso9660_close(iso);
  }
  else if (CdIo_t* handle = cdio_open(device.c_str(), DRIVER_UNKNOWN))
  {
    iso9660_pvd_t pvd;
    if (iso9660_fs_read_pvd(handle, &pvd))
      volumeId = iso9660_get_volume_id(&pvd);
    cdio_destroy(handle);
  }
  if (volumeId == nullptr)
    return "";
  std::string label = volumeId;
  free(volumeId);
  TextUtils::TrimRight(label);
  return label;
}

} // namespace MEDIA_DETECT
