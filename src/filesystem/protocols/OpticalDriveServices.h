#pragma once

#include "core/ServiceStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the disc track table says of the disc in a drive, as the audio-CD
// protocol reads it.
struct OpticalDiscTracks
{
  // As the disc information record holds it (signed).
  int trackCount = 0;
  // The file-system word of tracks 1, 2, ...; its low four bits are 0 for
  // an audio track.
  std::vector<int> fileSystems;

  bool IsDataTrack(int track) const
  {
    return track >= 1 && track <= static_cast<int>(fileSystems.size()) &&
           (fileSystems[static_cast<size_t>(track - 1)] & 0x0f) != 0;
  }
};

// What the disc protocols (iso9660://, cdda://) ask of the media manager,
// the drive layer and the libcdio gate of the platform layer, and of the
// music library. The platform layer sits above the file system, so its
// wiring fills these. Any thread, no lock of the caller's held except where a
// slot says so. Empty: there is no drive and no disc, every read fails.
struct OpticalDriveServices
{
  // ---- media manager ----

  // CMediaManager::HasCdInfo: disc information is cached for the drive of
  // the path ("" or "cdda://local/..." is the default optical drive).
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<bool(const std::string& drivePath)> hasCdInfo;
  // CMediaManager::GetCdInfo: the disc's tracks, probed and cached; none
  // without a disc.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<std::optional<OpticalDiscTracks>(const std::string& drivePath)> getCdInfo;
  // CMediaManager::TranslateDevicePath towards the device: the device form
  // of a drive path ("" the default optical drive); "" without a drive.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<std::string(const std::string& drivePath)> translateDevicePath;

  // ---- drive layer (CIoSupport); the ISO reader calls these holding its
  // drive lock, which serialises the layer's shared transfer buffer ----

  // The default optical drive, opened for shared random-access reads; -1
  // when it cannot be opened.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int()> openOpticalDrive{[] { return -1; }};
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<void(int drive)> closeOpticalDrive;
  // A positioned read of size bytes at a 64-bit byte offset; the bytes read,
  // -1 on failure.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int64_t(int drive, int64_t offset, char* buffer, size_t size)> readBytes{
      [](int, int64_t, char*, size_t) -> int64_t { return -1; }};
  // One 2048-byte sector; 2048, or -1 after the layer's retries.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(int drive, uint32_t sector, char* buffer)> readSector{
      [](int, uint32_t, char*) { return -1; }};
  // The 2324 data bytes of a CD-ROM XA form 2 sector; 2324, or -1.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(int drive, uint32_t sector, char* buffer)> readXaForm2Sector{
      [](int, uint32_t, char*) { return -1; }};

  // ---- libcdio, through the process-wide gate (MEDIA_DETECT::CLibcdio),
  // which serialises every call under its own lock ----

  // cdio_open on a device form (a drive or a disc image); null when it
  // cannot be opened. The handle is opaque here.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<void*(const std::string& device)> cdioOpen;
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<void(void* cdio)> cdioDestroy;
  // 255 (libcdio's invalid track) when unknown.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(void* cdio)> cdioGetLastTrackNum{[](void*) { return 255; }};
  // -45301 (libcdio's invalid sector) when unknown.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(void* cdio, int track)> cdioGetTrackLsn{[](void*, int) { return -45301; }};
  // The track's last sector; -45301 when unknown.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(void* cdio, int track)> cdioGetTrackLastLsn{[](void*, int) { return -45301; }};
  // cdio_read_audio_sectors: 0 on success, libcdio's negative driver code
  // otherwise.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<int(void* cdio, void* buffer, int lsn, int sectors)> cdioReadAudioSectors{
      [](void*, void*, int, int) { return -1; }};
  // libcdio's warning log (cdio_warn). Empty: dropped.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<void(const std::string& text)> cdioWarn;

  // ---- music library ----

  // The disc's CD information looked up without forcing a query, so that
  // the tag readers find the disc's CDDB information. Called on the
  // listing thread.
  // Filled by: music/cdrip (WireCdRip).
  CServiceSlot<void()> lookUpDiscInfo;
};
