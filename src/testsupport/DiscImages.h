#pragma once

#include "core/TextUtils.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Disc images for the optical-drive tests: BIN/CUE images of audio and data
// tracks, and ISO 9660 images made by genisoimage.
namespace testsupport
{

inline constexpr int kRawSector = 2352;

// One track of a test disc: audio of some length, or the sectors of an ISO image.
struct ImageTrack
{
  bool audio = true;
  int sectors = 0;
  std::string iso;
};

inline std::string Msf(int frames)
{
  return TextUtils::Format("%02d:%02d:%02d", frames / 4500, (frames / 75) % 60, frames % 75);
}

inline uint8_t Bcd(int value)
{
  return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// A raw mode 1 sector: sync, BCD address (with the 2-second lead-in), mode,
// the 2048 data bytes; EDC and ECC left zero, which images do not check.
inline void AppendMode1Sector(std::string& bin, int lsn, const char* data, size_t size)
{
  std::string sector(kRawSector, '\0');
  for (int i = 1; i <= 10; ++i)
    sector[i] = '\xff';
  const int lba = lsn + 150;
  sector[12] = static_cast<char>(Bcd(lba / 4500));
  sector[13] = static_cast<char>(Bcd((lba / 75) % 60));
  sector[14] = static_cast<char>(Bcd(lba % 75));
  sector[15] = 1;
  sector.replace(16, size, data, size);
  bin += sector;
}

// <name>.bin of raw 2352-byte sectors and the <name>.cue describing it; the
// cue's path. A pregap puts that many silent sectors before track 1's index 1.
inline std::string WriteImage(const CTempFolder& folder, const std::string& name,
                              const std::vector<ImageTrack>& tracks, int pregap = 0)
{
  std::string bin;
  std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
  int lsn = 0;
  for (size_t i = 0; i < tracks.size(); ++i)
  {
    const ImageTrack& track = tracks[i];
    cue += TextUtils::Format("  TRACK %02zu %s\n", i + 1, track.audio ? "AUDIO" : "MODE1/2352");
    if (i == 0 && pregap > 0)
    {
      cue += "    INDEX 00 00:00:00\n";
      bin.append(static_cast<size_t>(pregap) * kRawSector, '\0');
      lsn += pregap;
    }
    cue += "    INDEX 01 " + Msf(lsn) + "\n";
    if (track.audio)
    {
      for (int s = 0; s < track.sectors * kRawSector; ++s)
        bin += static_cast<char>((s * 7 + static_cast<int>(i)) & 0xff);
      lsn += track.sectors;
      continue;
    }
    const std::string iso = ReadFile(track.iso);
    for (size_t at = 0; at < iso.size(); at += 2048)
    {
      std::string block = iso.substr(at, 2048);
      block.resize(2048, '\0');
      AppendMode1Sector(bin, lsn++, block.data(), block.size());
    }
  }
  folder.Write(name + ".bin", bin);
  return folder.Write(name + ".cue", cue);
}

// An ISO 9660 image of a small folder tree, made by genisoimage.
inline std::string MakeIso(const CTempFolder& folder, const std::string& name,
                           const std::string& label, const std::vector<std::string>& options,
                           bool withVideoTs = false)
{
  folder.Write(name + "-root/readme.txt", "a file on the disc\n");
  if (withVideoTs)
    folder.Write(name + "-root/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, 'v'));
  std::vector<std::string> args = {"genisoimage", "-quiet", "-V", label};
  args.insert(args.end(), options.begin(), options.end());
  const std::string iso = folder.Path(name + ".iso");
  args.insert(args.end(), {"-o", iso, folder.Path(name + "-root")});
  EXPECT_EQ(RunTool(args, "", "", true), 0) << "genisoimage failed";
  return iso;
}

} // namespace testsupport
