#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace MEDIA_DETECT
{

// File-system type codes: the low four bits of a track's file-system word.
enum DiscFileSystem : int
{
  FS_NO_DATA = 0, // audio only
  FS_HIGH_SIERRA = 1,
  FS_ISO_9660 = 2,
  FS_INTERACTIVE = 3,
  FS_HFS = 4,
  FS_UFS = 5,
  FS_EXT2 = 6,
  FS_ISO_HFS = 7,
  FS_ISO_9660_INTERACTIVE = 8,
  FS_3DO = 9,
  FS_UDF = 11,
  FS_ISO_UDF = 12,
  FS_UNKNOWN = 15,
  FS_MASK = 15,
};

// Analysis flags above the type code.
enum DiscFileSystemFlag : int
{
  XA = 0x10,
  MULTISESSION = 0x20,
  PHOTO_CD = 0x40,
  HIDDEN_TRACK = 0x80,
  CDTV = 0x100,
  BOOTABLE = 0x200,
  VIDEO_CD = 0x400,
  ROCKRIDGE = 0x800,
  JOLIET = 0x1000,
  CVD = 0x2000,
};

// CD-text fields by libcdio's field code.
using CdText = std::map<int, std::string>;
enum CdTextField : int
{
  CDTEXT_TITLE = 0,
  CDTEXT_PERFORMER = 1,
  CDTEXT_GENRE = 8,
};

struct DiscTrackInfo
{
  int fileSystem = FS_NO_DATA; // type code | analysis flags
  int jolietLevel = 0;
  int multisessionOffset = 0;
  int isoSize = 0; // in 2048-byte blocks
  int startAddress = 0; // logical block address
  int minutes = 0;
  int seconds = 0;
  CdText cdText;
};

// What an analysis found on a disc: track kinds, file systems, the CDDB id.
class CDiscInfo
{
public:
  static constexpr int MaxTracks = 100;

  static bool IsIsoBased(int fileSystemWord);

  int GetFirstDataTrack() const { return m_firstDataTrack; }
  int GetDataTrackCount() const { return m_dataTrackCount; }
  int GetFirstAudioTrack() const { return m_firstAudioTrack; }
  int GetAudioTrackCount() const { return m_audioTrackCount; }
  int GetTrackCount() const { return m_trackCount; }
  int GetFirstTrack() const { return m_firstTrack; }
  uint32_t GetCddbDiscId() const { return m_cddbDiscId; }
  int GetDiscLength() const { return m_length; } // seconds
  const std::string& GetDiscLabel() const { return m_discLabel; }
  const CdText& GetDiscCDTextInformation() const { return m_cdText; }

  // Track numbers count from 1; others give an empty record.
  DiscTrackInfo GetTrackInformation(int track) const;
  int GetFileSystem(int track) const { return GetTrackInformation(track).fileSystem & FS_MASK; }
  bool IsAudio(int track) const { return GetFileSystem(track) == FS_NO_DATA; }
  bool IsIso9660(int track) const { return IsIsoBased(GetTrackInformation(track).fileSystem); }
  bool IsVideoCd(int track) const
  {
    return (GetTrackInformation(track).fileSystem & VIDEO_CD) != 0;
  }
  bool HasCDDBInfo() const { return m_hasCddbInfo; }
  void SetNoCDDBInfo() { m_hasCddbInfo = false; }

  void SetFirstDataTrack(int track) { m_firstDataTrack = track; }
  void SetDataTrackCount(int count) { m_dataTrackCount = count; }
  void SetFirstAudioTrack(int track) { m_firstAudioTrack = track; }
  void SetAudioTrackCount(int count) { m_audioTrackCount = count; }
  void SetTrackCount(int count) { m_trackCount = count; }
  void SetFirstTrack(int track) { m_firstTrack = track; }
  void SetCddbDiscId(uint32_t id) { m_cddbDiscId = id; }
  void SetDiscLength(int seconds) { m_length = seconds; }
  void SetDiscLabel(const std::string& label) { m_discLabel = label; }
  void SetCdText(const CdText& text) { m_cdText = text; }
  // Track numbers outside 1..99 are ignored.
  void SetTrackInformation(int track, const DiscTrackInfo& info);

private:
  int m_firstDataTrack = -1;
  int m_dataTrackCount = 0;
  int m_firstAudioTrack = -1;
  int m_audioTrackCount = 0;
  int m_trackCount = 0;
  int m_firstTrack = 0;
  DiscTrackInfo m_tracks[MaxTracks];
  uint32_t m_cddbDiscId = 0;
  int m_length = 0;
  bool m_hasCddbInfo = true;
  std::string m_discLabel;
  CdText m_cdText;
};

} // namespace MEDIA_DETECT
