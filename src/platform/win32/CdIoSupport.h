#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>

struct _CdIo;

namespace MEDIA_DETECT
{

class CDiscInfo;

// The one gate into libcdio, which is not thread-safe: every call of the
// program into the library runs under this recursive lock.
class CLibcdio : public CCriticalSection
{
public:
  static std::shared_ptr<CLibcdio> GetInstance();

  ~CLibcdio();
  CLibcdio(const CLibcdio&) = delete;
  CLibcdio& operator=(const CLibcdio&) = delete;

  // A drive, or a disc image standing in for one; null when it cannot be
  // opened.
  _CdIo* OpenDrive(const char* source);
  void Destroy(_CdIo* cdio);
  // 255 when unknown.
  int GetLastTrackNum(_CdIo* cdio);
  // -45301 (libcdio's invalid LSN) when unknown.
  int GetTrackLsn(_CdIo* cdio, int track);
  int GetTrackLastLsn(_CdIo* cdio, int track);
  // Raw audio sectors of 2352 bytes; 0 on success, libcdio's negative
  // driver code otherwise.
  int ReadAudioSectors(_CdIo* cdio, void* buffer, int lsn, int sectors);
  // Through libcdio's warning log.
  void Warn(const std::string& text);

  // "VRIN_DVD_DEVICE" when set, else libcdio's default device, else "".
  // Kept once found; an empty answer is looked for again next time.
  std::string GetDeviceFileName();

private:
  CLibcdio();

  char* m_defaultDevice = nullptr;
};

// One analysis of the disc in a drive (or of a disc image libcdio can read).
class CCdIoSupport
{
public:
  CCdIoSupport();
  ~CCdIoSupport();
  CCdIoSupport(const CCdIoSupport&) = delete;
  CCdIoSupport& operator=(const CCdIoSupport&) = delete;

  // Null device: the default optical device. The record is the caller's;
  // null when the disc cannot be read.
  CDiscInfo* GetCdInfo(const char* device = nullptr);

  // The disc's volume label as the ISO 9660 primary descriptor gives it,
  // trailing blanks removed; "" when it has none. Works for drives, ISO
  // files and the disc images libcdio opens.
  static std::string ReadVolumeLabel(const std::string& device);

private:
  CDiscInfo* AnalyseIsoImage(const std::string& source);
  int ClassifyFilesystem(int startLsn, int track);
  void LogAnalysis(int fileSystem, int audioTracks);
  uint32_t ComputeCddbDiscId();
  int CddbDecDigitSum(int n) const;
  unsigned int MsfSeconds(int track);

  std::shared_ptr<CLibcdio> m_cdio;
  _CdIo* m_handle = nullptr;
  uint8_t m_trackCount = 0;
  uint8_t m_firstTrackNumber = 0;
  int m_currentTrack = 0;
  int m_session = 0;
  int m_startLsn = 0;
  int m_isoSize = 0;
  int m_jolietLevel = 0;
  int m_multisessionOffset = 0;
  int m_dataStart = 0;
  int m_fileSystem = 0;
  int m_udfMinor = 0;
  int m_udfMajor = 0;
  std::string m_isoLabel;
  int m_firstData = -1;
  int m_dataTracks = 0;
  int m_firstAudio = -1;
  int m_audioTracks = 0;
};

} // namespace MEDIA_DETECT
