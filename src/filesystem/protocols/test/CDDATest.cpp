/*
 * Checks audio CD listing and reading on disc images placed in a simulated drive. Images are
 * generated on the spot, the cd-info tool supplies the independent track table, and the .bin file
 * supplies the bytes a track must deliver. A test puts the image in the drive first, then calls
 * GetCdInfo so that the disc is detected, and only then lists or opens tracks. Drive functions can
 * be replaced when the disc is inserted, which is how lookups are counted and read failures
 * produced.
 */
#include "filesystem/File.h"
#include "filesystem/protocols/CDDADirectory.h"
#include "filesystem/protocols/FileCDDA.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

using testsupport::CDiscInDrive;
using testsupport::CTempFolder;
using XFILE::CFileCDDA;

namespace
{

// 2352 bytes, as the chunk size below shows: 122304 / 52 = 2352.
constexpr int kSector = CFileCDDA::SectorSize;

// One line of cd-info's table. lsn is the track's first sector, so a track's length is the next
// entry's lsn minus its own.
struct CdInfoTrack
{
  int number = 0;
  int lsn = 0;
  bool audio = false;
};

// The track list of cd-info, the lead-out (170) last.
std::vector<CdInfoTrack> CdInfoTracks(const std::string& cue)
{
  std::string output;
  EXPECT_EQ(testsupport::RunToolForOutput({"cd-info", "--no-cddb", "--no-device-info", "-q", cue},
                                          output, true),
            0);
  std::vector<CdInfoTrack> tracks;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
  {
    // "  2: 00:04:37  000187 audio  false ..."
    std::istringstream fields(line);
    std::string number, msf, type;
    int lsn = 0;
    // Skips headings and other text: a track line has four readable fields and a first one ending
    // in ":". The empty check has to precede back(), which needs at least one character.
    if (!(fields >> number >> msf >> lsn >> type) || number.empty() || number.back() != ':')
      continue;
    // stoi stops at the colon, so "2:" becomes 2. The lead-out is kept with audio false, since its
    // lsn marks the end of the last track.
    tracks.push_back({std::stoi(number), lsn, type == "audio"});
  }
  return tracks;
}

class CDDATest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
    // once and not as a string of later errors.
    ASSERT_TRUE(testsupport::HaveTool("sox") && testsupport::HaveTool("cd-info"));
  }

  // Three tones made by sox as raw CD audio, each padded to whole sectors,
  // in one .bin with its .cue.
  std::string SoxAlbum()
  {
    std::string bin;
    std::string cue = "FILE \"album.bin\" BINARY\n";
    int lsn = 0;
    for (int track = 1; track <= 3; ++track)
    {
      const std::string raw = m_folder.Path("t" + std::to_string(track) + ".raw");
      // The tones last 3.3, 4.3 and 5.3 seconds at 220, 440 and 660 Hz, so tracks differ in both
      // length and content.
      EXPECT_EQ(testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                      "signed-integer", "-t", "raw", raw, "synth",
                                      std::to_string(2 + track) + ".3", "sine",
                                      std::to_string(220 * track)},
                                     "", "", true),
                0);
      std::string audio = testsupport::ReadFile(raw);
      // Rounds up to whole sectors and fills with silence. 3.3 seconds are 582120 bytes or 247.5
      // sectors, which become 248. Without this the next track would not start on a sector.
      audio.resize((audio.size() + kSector - 1) / kSector * kSector, '\0');
      // The index is written before lsn grows by this track's length, so it names the track's own
      // first sector.
      cue += TextUtils::Format("  TRACK %02d AUDIO\n    INDEX 01 %s\n", track,
                               testsupport::Msf(lsn).c_str());
      lsn += static_cast<int>(audio.size() / kSector);
      bin += audio;
    }
    m_folder.Write("album.bin", bin);
    return m_folder.Write("album.cue", cue);
  }

  // Audio tracks 1-3 and a data track 4.
  std::string MixedDisc()
  {
    // The ISO image becomes track 4, whose start also ends audio track 3.
    const std::string iso = testsupport::MakeIso(m_folder, "data", "DATA", {});
    return testsupport::WriteImage(
        m_folder, "mixed", {{true, 200, ""}, {true, 160, ""}, {true, 175, ""}, {false, 0, iso}});
  }

  static std::string ReadAll(XFILE::CFile& file)
  {
    std::string bytes;
    std::vector<char> buffer(100000);
    ssize_t n = 0;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0)
      bytes.append(buffer.data(), static_cast<size_t>(n));
    // The loop ends on 0 as well as on a negative result; only 0 is the proper end of a track.
    EXPECT_EQ(n, 0);
    return bytes;
  }

  CTempFolder m_folder{"pemtar-cdda"};
};

// The audio tracks of cd-info, in order, with their sizes to the next
// track; data tracks are left out. The listing asks for the disc's CDDB
// information first.
TEST_F(CDDATest, TracksAgreeWithCdInfo)
{
  for (const bool mixed : {false, true})
  {
    SCOPED_TRACE(mixed ? "mixed mode" : "audio");
    const std::string cue = mixed ? MixedDisc() : SoxAlbum();
    // Declared before the disc because the replaced drive function keeps a reference to it.
    int lookups = 0;
    CDiscInDrive disc(cue, [&lookups](OpticalDriveServices& drive) {
      drive.lookUpDiscInfo = [&lookups] { ++lookups; };
    });
    XFILE::CCDDADirectory directory;
    CFileItemList items;
    // Has to come before GetCdInfo, which makes the disc known. The count of one lookup further
    // down covers this failed listing too.
    EXPECT_FALSE(directory.GetDirectory(CURL("cdda://local/"), items))
        << "nothing is known before media detection ran";
    ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);

    ASSERT_TRUE(directory.GetDirectory(CURL("cdda://local/"), items));
    EXPECT_EQ(lookups, 1);
    const std::vector<CdInfoTrack> tracks = CdInfoTracks(cue);
    // One more than the number of tracks, for the lead-out.
    ASSERT_EQ(tracks.size(), mixed ? 5u : 4u);
    std::vector<std::string> expected;
    std::vector<std::string> listed;
    // Stops before the lead-out, which is needed only as the end of the last track.
    for (size_t i = 0; i + 1 < tracks.size(); ++i)
    {
      if (!tracks[i].audio)
        continue;
      expected.push_back(
          TextUtils::Format("Track %02d %s %d", tracks[i].number,
                            TextUtils::Format("cdda://local/%02d.cdda", tracks[i].number).c_str(),
                            (tracks[i + 1].lsn - tracks[i].lsn) * kSector));
    }
    for (int i = 0; i < items.Size(); ++i)
    {
      EXPECT_FALSE(items[i]->m_bIsFolder);
      listed.push_back(items[i]->GetLabel() + " " + items[i]->GetPath() + " " +
                       std::to_string(items[i]->m_dwSize));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 3u);
  }
}

// A track reads as exactly its bytes of the .bin, by either spelling of its
// number; reads are whole sectors and stop at the end of the track.
TEST_F(CDDATest, ReadsExactlyTheTracksBytes)
{
  const std::string cue = SoxAlbum();
  const std::string bin = testsupport::ReadFile(m_folder / "album.bin");
  const std::vector<CdInfoTrack> tracks = CdInfoTracks(cue);
  ASSERT_EQ(tracks.size(), 4u);
  CDiscInDrive disc(cue);
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);

  // Track 2 is entry 1. The .bin starts at sector 0, so lsn times the sector size is directly the
  // byte offset.
  const std::string track2 = bin.substr(static_cast<size_t>(tracks[1].lsn) * kSector,
                                        static_cast<size_t>(tracks[2].lsn - tracks[1].lsn) *
                                            kSector);
  for (const char* path : {"cdda://local/02.cdda", "cdda://local/2.cdda"})
  {
    XFILE::CFile file;
    ASSERT_TRUE(file.Open(path)) << path;
    EXPECT_EQ(file.GetLength(), static_cast<int64_t>(track2.size()));
    EXPECT_TRUE(ReadAll(file) == track2) << path;
  }

  // From here the class is used directly, so its own return values are seen without CFile in
  // between.
  CFileCDDA file;
  const CURL url("cdda://local/03.cdda");
  ASSERT_TRUE(file.Open(url));
  EXPECT_EQ(file.GetChunkSize(), 122304);
  std::vector<char> buffer(200000);
  EXPECT_EQ(file.Read(buffer.data(), kSector - 1), -1) << "less than one sector";
  EXPECT_EQ(file.Read(buffer.data(), kSector), kSector);
  // The buffer has room for 85 whole sectors, but one read delivers at most the chunk of 52.
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 52 * kSector);
  // An offset inside a sector is moved down to the start of that sector.
  EXPECT_EQ(file.Seek(kSector + 1, SEEK_SET), kSector);
  EXPECT_EQ(file.GetPosition(), kSector);
  EXPECT_EQ(file.Seek(0, SEEK_END), file.GetLength());
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 0) << "the end of the track";
  // Seeking past the end is accepted; it is the next read that fails and puts the position back to
  // the end.
  EXPECT_EQ(file.Seek(2 * kSector, SEEK_END), file.GetLength() + 2 * kSector);
  EXPECT_LT(file.Read(buffer.data(), buffer.size()), 0) << "beyond the end";
  EXPECT_EQ(file.GetPosition(), file.GetLength()) << "moved back to the end";
  EXPECT_EQ(file.Seek(0, 9), -1);
  EXPECT_EQ(file.Seek(-kSector, SEEK_END), file.GetLength() - kSector);
  ASSERT_EQ(file.Read(buffer.data(), buffer.size()), kSector);
  // Entry 3 is the lead-out, so this is the byte just after track 3.
  const size_t end3 = static_cast<size_t>(tracks[3].lsn) * kSector;
  EXPECT_EQ(std::string(buffer.data(), kSector), bin.substr(end3 - kSector, kSector))
      << "the track's last sector is read";

  // The disc taken out while playing.
  EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
  CMediaManager::GetInstance().RemoveCdInfo();
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1);
  // Detects the disc again, which the checks on track names below need.
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);

  struct ExistsCase
  {
    const char* path;
    bool exists;
  };
  // The disc has tracks 1 to 3, so 00 and 04 lie just outside on either side; the last case has a
  // valid number but the wrong extension.
  for (const ExistsCase& test :
       {ExistsCase{"cdda://local/00.cdda", false}, ExistsCase{"cdda://local/01.cdda", true},
        ExistsCase{"cdda://local/3.cdda", true}, ExistsCase{"cdda://local/04.cdda", false},
        ExistsCase{"cdda://local/01.wav", false}})
  {
    CFileCDDA probe;
    EXPECT_EQ(probe.Exists(CURL(test.path)), test.exists) << test.path;
  }
  struct stat status;
  // Cleared so that ENOENT can only come from the Stat call.
  errno = 0;
  EXPECT_EQ(CFileCDDA().Stat(CURL("cdda://local/09.cdda"), &status), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A drive that fails large reads is read ten sectors at a time from then
// on; failing those too is an error.
TEST_F(CDDATest, FailingLargeReadsFallBackToTenSectors)
{
  const std::string cue = SoxAlbum();
  const std::string bin = testsupport::ReadFile(m_folder / "album.bin");
  std::vector<int> asked;
  std::atomic<bool> failAll{false};
  CDiscInDrive disc(cue, [&](OpticalDriveServices& drive) {
    // Copied before the member is replaced, and captured by value below because this local ends
    // with the setup function.
    auto real = drive.cdioReadAudioSectors;
    drive.cdioReadAudioSectors = [&, real](void* cdio, void* buffer, int lsn, int sectors) {
      asked.push_back(sectors);
      if (failAll || sectors > 10)
        return -2;
      return real(cdio, buffer, lsn, sectors);
    };
  });
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);

  CFileCDDA file;
  ASSERT_TRUE(file.Open(CURL("cdda://local/01.cdda")));
  std::vector<char> buffer(52 * kSector);
  ASSERT_EQ(file.Read(buffer.data(), buffer.size()), 10 * kSector);
  EXPECT_EQ(std::string(buffer.data(), 10 * kSector), bin.substr(0, 10 * kSector));
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 10 * kSector);
  // The first read tries 52 sectors, is refused and repeats with 10; the second asks for 10 at
  // once, so the smaller size is remembered.
  EXPECT_EQ(asked, (std::vector<int>{52, 10, 10}));

  testsupport::CLogCapture log;
  failAll = true;
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1);
  // Track 1 starts at sector 0 and two reads of 10 have succeeded, hence lsn 20.
  EXPECT_TRUE(log.Has("file cdda: Reading 10 sectors of audio data starting at lsn 20 failed "
                      "with error code -2"));
}

} // namespace
