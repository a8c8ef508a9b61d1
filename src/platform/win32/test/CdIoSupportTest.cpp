/*
 * Tests disc analysis and the media manager's handling of discs on images that are built at run
 * time. For the analysis tests RunCdInfo runs the cd-info tool on the same image and parses its
 * text into a CdInfoReport, which supplies the expected values. CdIoSupportTest checks the tools
 * and raises the log level, because part of the analysis is visible only as log text.
 * MediaManagerDiscTest adds its own media manager services and puts the storage system back after
 * each test. Those services report through the globals g_dvd, g_sourcesChanged and g_autoruns,
 * which a test sets before it relies on them.
 */
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/MediaManagerServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "platform/win32/DetectDisc.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/Win32StorageProvider.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/Eventually.h"
#include "testsupport/ImageDriveProvider.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using MEDIA_DETECT::CCdIoSupport;
using MEDIA_DETECT::CDiscInfo;
using testsupport::CLogCapture;
using testsupport::CTempFolder;
using testsupport::ImageDriveProvider;
using testsupport::ImageTrack;
using testsupport::MakeIso;
using testsupport::WriteImage;

namespace
{

// What cd-info reports of a disc.
struct CdInfoTrack
{
  int number = 0;
  int minutes = 0;
  int seconds = 0;
  // Logical sector number, which is 0 at the address 00:02:00. The start address in an analysis
  // record counts from 00:00:00, so the tests add 150 sectors (2 seconds of 75): LSN 0 becomes
  // 150.
  int lsn = 0;
  bool audio = false;
};

struct CdInfoReport
{
  std::vector<CdInfoTrack> tracks;
  // cd-info prints the leadout as one more row of the track table; kept apart, it does not disturb
  // the track count.
  CdInfoTrack leadout;
  std::string typeLine;
  // Stays -1 when cd-info prints no ISO 9660 line, as for an audio disc.
  int isoBlocks = -1;
  std::string label;
};

// Tries each output line as a track row, then as the ISO 9660 line, then as the disc type line,
// and drops the rest. A tool that fails marks the test as failed but still yields a report,
// perhaps an empty one, so callers assert the number of tracks before they use it.
CdInfoReport RunCdInfo(const std::string& image)
{
  std::string output;
  EXPECT_EQ(testsupport::RunToolForOutput({"cd-info", "--no-device-info", "--no-cddb", image},
                                          output, true),
            0);
  CdInfoReport report;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
  {
    CdInfoTrack track;
    int frames = 0;
    char type[16] = {};
    int blocks = 0;
    // Only a row with all six fields counts. The row "1: 00:02:00 000000 audio" gives number 1, 0
    // minutes, 2 seconds, 0 frames, LSN 0 and the type audio. The width 15 leaves room for the
    // terminating zero in type.
    if (std::sscanf(line.c_str(), " %d: %d:%d:%d %d %15s", &track.number, &track.minutes,
                    &track.seconds, &frames, &track.lsn, type) == 6)
    {
      track.audio = std::string(type) == "audio";
      if (std::string(type) == "leadout")
        report.leadout = track;
      else
        report.tracks.push_back(track);
    }
    else if (std::sscanf(line.c_str(), "ISO 9660: %d blocks, label", &blocks) == 1 &&
             line.find('`') != std::string::npos)
    {
      // sscanf returns 1 as soon as the number is read, even if the text after it differs; the
      // search for the back quote in the condition is what makes open valid below.
      report.isoBlocks = blocks;
      const size_t open = line.find('`');
      // The label runs from the back quote to the last apostrophe on the line, so an apostrophe
      // within the label does not cut it short.
      report.label = line.substr(open + 1, line.rfind('\'') - open - 1);
      // ISO 9660 pads the volume identifier with spaces.
      TextUtils::TrimRight(report.label);
    }
    else if (TextUtils::StartsWith(line, "CD-ROM with") && report.typeLine.empty())
    {
      report.typeLine = line;
    }
  }
  return report;
}

// Adds the decimal digits from the lowest up: 137 gives 7 + 3 + 1 = 11. Zero gives 0.
int DigitSum(int n)
{
  int sum = 0;
  for (; n > 0; n /= 10)
    sum += n % 10;
  return sum;
}

// The published freedb disc id over cd-info's track addresses.
uint32_t PublishedDiscId(const CdInfoReport& report)
{
  // Tracks at 00:02 and 00:05 with the leadout at 00:10 give n = 2 + 5 = 7 and total = 10 - 2 = 8,
  // so the id is 0x07000802.
  int n = 0;
  for (const CdInfoTrack& track : report.tracks)
    n += DigitSum(track.minutes * 60 + track.seconds);
  // front() needs at least one track, which the caller has asserted by then.
  const int first = report.tracks.front().minutes * 60 + report.tracks.front().seconds;
  // Both addresses are cut to whole seconds before the subtraction. Subtracting sectors first
  // could give a result one second lower: from 2 seconds 74 frames to 10 seconds is 8 here, but 7
  // full seconds.
  const int total = report.leadout.minutes * 60 + report.leadout.seconds - first;
  return (static_cast<uint32_t>(n % 255) << 24) | (static_cast<uint32_t>(total) << 8) |
         static_cast<uint32_t>(report.tracks.size());
}

class CdIoSupportTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // A missing tool fails the test instead of skipping it, and a fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_TRUE(testsupport::HaveTool("cd-info"));
    ASSERT_TRUE(testsupport::HaveTool("genisoimage"));
    ASSERT_TRUE(m_folder.IsValid());
    // The level belongs to the whole process, so TearDown has to put the old one back for later
    // tests.
    m_logLevel = CLog::GetLogLevel();
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  }

  void TearDown() override { CLog::SetLogLevel(m_logLevel); }

  CTempFolder m_folder{"pemtar-disc"};
  int m_logLevel = 0;
};

TEST_F(CdIoSupportTest, AnalysisAgreesWithCdInfo)
{
  const std::string dataIso = MakeIso(m_folder, "data", "PEMTAR_DATA", {"-J", "-R"});
  const std::string hybridIso = MakeIso(m_folder, "hybrid", "PEMTAR_HFS", {"-hfs"});
  const std::string extraIso = MakeIso(m_folder, "extra", "PEMTAR_EXTRA", {});

  std::vector<ImageTrack> twelve;
  // The second value runs 75, 163, 251, 339, 127 and so on, so neighbouring tracks differ, and
  // twelve tracks reach two-digit track numbers.
  for (int i = 0; i < 12; ++i)
    twelve.push_back({true, 75 * (i % 4 + 1) + 13 * i, ""});

  const struct
  {
    const char* name;
    std::vector<ImageTrack> tracks;
    int isoTrack; // the track that carries the file system, 0 for none
    int type;
    const char* label;
  } discs[] = {
      {"twelve", twelve, 0, MEDIA_DETECT::FS_NO_DATA, ""},
      {"data", {{false, 0, dataIso}}, 1, MEDIA_DETECT::FS_ISO_9660, "PEMTAR_DATA"},
      {"hybrid", {{false, 0, hybridIso}}, 1, MEDIA_DETECT::FS_ISO_HFS, "PEMTAR_HFS"},
      {"extra",
       {{true, 200, ""}, {true, 151, ""}, {true, 90, ""}, {false, 0, extraIso}},
       4,
       MEDIA_DETECT::FS_ISO_9660,
       "PEMTAR_EXTRA"},
  };

  for (const auto& disc : discs)
  {
    SCOPED_TRACE(disc.name);
    const std::string image = WriteImage(m_folder, disc.name, disc.tracks);
    const CdInfoReport expected = RunCdInfo(image);
    // Fatal, because the disc id and the index isoTrack - 1 below need a row for each track.
    ASSERT_EQ(expected.tracks.size(), disc.tracks.size());

    // The capture must begin before the analysis, whose report is checked as log text.
    CLogCapture log;
    CCdIoSupport cdio;
    const std::unique_ptr<CDiscInfo> info(cdio.GetCdInfo(image.c_str()));
    ASSERT_NE(info, nullptr);
    const std::string text = log.Text();

    EXPECT_EQ(info->GetTrackCount(), static_cast<int>(expected.tracks.size()));
    EXPECT_EQ(info->GetFirstTrack(), 1);
    int audio = 0;
    int firstData = -1;
    for (const CdInfoTrack& track : expected.tracks)
    {
      const MEDIA_DETECT::DiscTrackInfo record = info->GetTrackInformation(track.number);
      EXPECT_EQ(record.startAddress, track.lsn + 150) << "track " << track.number;
      EXPECT_EQ(info->IsAudio(track.number), track.audio) << "track " << track.number;
      audio += track.audio ? 1 : 0;
      if (!track.audio && firstData == -1)
        firstData = track.number;
    }
    EXPECT_EQ(info->GetAudioTrackCount(), audio);
    EXPECT_EQ(info->GetDataTrackCount(), static_cast<int>(expected.tracks.size()) - audio);
    EXPECT_EQ(info->GetFirstDataTrack(), firstData);
    // Each disc in the table that has audio begins with it, so the first audio track is 1, or -1
    // when there is none.
    EXPECT_EQ(info->GetFirstAudioTrack(), audio > 0 ? 1 : -1);
    EXPECT_EQ(info->GetCddbDiscId(), PublishedDiscId(expected));
    // The length is the leadout address in whole seconds counted from 00:00, rounded down: LSN
    // 1000 gives 1150 / 75 = 15.
    EXPECT_EQ(info->GetDiscLength(), (expected.leadout.lsn + 150) / 75);
    EXPECT_NE(text.find("CD Analysis Report"), std::string::npos);

    // An audio disc has no file system to compare, so it must have an empty label and skips the
    // remaining checks.
    if (disc.isoTrack == 0)
    {
      EXPECT_NE(text.find("CD-ROM with audio tracks"), std::string::npos);
      EXPECT_EQ(info->GetDiscLabel(), "");
      continue;
    }
    const MEDIA_DETECT::DiscTrackInfo data = info->GetTrackInformation(disc.isoTrack);
    // The field holds flags such as MULTISESSION beside the type, so the type is compared under
    // its mask.
    EXPECT_EQ(data.fileSystem & MEDIA_DETECT::FS_MASK, disc.type);
    EXPECT_EQ(data.isoSize, expected.isoBlocks);
    // Ties the tool's label to the one the image was made with; otherwise two empty labels would
    // agree in the check below.
    EXPECT_EQ(expected.label, disc.label);
    std::string label = info->GetDiscLabel();
    EXPECT_EQ(TextUtils::TrimRight(label), expected.label);
    EXPECT_NE(text.find(TextUtils::Format("ISO 9660: %d blocks, label %s", expected.isoBlocks,
                                          disc.label)),
              std::string::npos);
    if (disc.isoTrack == 1)
    {
      // cd-info names the extensions on the same line; their flags are not kept here.
      const size_t at = text.find("CD-ROM with");
      ASSERT_NE(at, std::string::npos);
      // If no newline follows, find returns npos, the count reaches past the end and substr takes
      // the rest of the text.
      std::string ours = text.substr(at, text.find('\n', at) - at);
      TextUtils::TrimRight(ours);
      EXPECT_TRUE(TextUtils::StartsWith(expected.typeLine, ours)) << ours;
      EXPECT_EQ(data.fileSystem & MEDIA_DETECT::MULTISESSION, 0);
      continue;
    }
    // Only the disc with data after audio gets here: its data track opens a second session. Track
    // numbers start at 1 and the vector at 0, hence isoTrack - 1.
    EXPECT_NE(text.find(TextUtils::Format("Session #2 starts at track %2i, LSN: %6i, ISO 9660 "
                                          "blocks: %6i",
                                          disc.isoTrack, expected.tracks[disc.isoTrack - 1].lsn,
                                          expected.isoBlocks)),
              std::string::npos)
        << text;
    EXPECT_NE(data.fileSystem & MEDIA_DETECT::MULTISESSION, 0);
    EXPECT_EQ(data.multisessionOffset, 0) << "the offset before the session";
  }
}

// The reverse of the extra disc above: data first, audio after it. The audio tracks must keep
// their own start addresses and take over no file system bits from the data track.
TEST_F(CdIoSupportTest, AudioAfterDataKeepsItsOwnRecord)
{
  const std::string iso = MakeIso(m_folder, "first", "FIRST", {});
  const std::string image = WriteImage(m_folder, "mixed",
                                       {{false, 0, iso}, {true, 120, ""}, {true, 80, ""}});
  const CdInfoReport expected = RunCdInfo(image);
  ASSERT_EQ(expected.tracks.size(), 3u);

  CLogCapture log;
  CCdIoSupport cdio;
  const std::unique_ptr<CDiscInfo> info(cdio.GetCdInfo(image.c_str()));
  ASSERT_NE(info, nullptr);
  for (int track : {2, 3})
  {
    EXPECT_EQ(info->GetTrackInformation(track).fileSystem, 0);
    EXPECT_EQ(info->GetTrackInformation(track).startAddress, expected.tracks[track - 1].lsn + 150);
  }
  EXPECT_TRUE(info->IsIso9660(1));
  EXPECT_EQ(log.Count("Session #"), 0u) << "audio starts no session";
  EXPECT_TRUE(log.Has("mixed mode CD"));
}

// libcdio takes the silent sectors before index 1 for audio, as cd-info reports.
TEST_F(CdIoSupportTest, GapBeforeTrackOneIsAHiddenTrack)
{
  const std::string image = WriteImage(m_folder, "gap", {{true, 300, ""}, {true, 100, ""}}, 150);
  const CdInfoReport expected = RunCdInfo(image);
  ASSERT_EQ(expected.tracks.size(), 2u);
  // Guards the set-up: unless the gap moves track one well away from the start of the disc, the
  // test would prove nothing.
  ASSERT_GT(expected.tracks[0].lsn, 100);
  std::string output;
  // Runs the tool again because CdInfoReport does not keep the line about the hidden track.
  testsupport::RunToolForOutput({"cd-info", "--no-device-info", "--no-cddb", image}, output, true);
  ASSERT_NE(output.find("Hidden Track"), std::string::npos);

  CLogCapture log;
  CCdIoSupport cdio;
  const std::unique_ptr<CDiscInfo> info(cdio.GetCdInfo(image.c_str()));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(log.Has("CD-ROM with audio tracks"));
  EXPECT_TRUE(log.Has("Hidden Track"));
  EXPECT_FALSE(log.Has("Oops"));
  // Track one still starts after the gap; the hidden sectors do not move its start address
  // forward.
  EXPECT_EQ(info->GetTrackInformation(1).startAddress, expected.tracks[0].lsn + 150);
}

TEST_F(CdIoSupportTest, UnreadableDiscsGiveNoRecord)
{
  m_folder.Write("nobin.cue",
                 "FILE \"nobin.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  // A cue sheet that does not exist, one whose data file does not exist, and a file that is no
  // disc image. Write returns the path of the file it has made.
  const std::string cases[] = {m_folder.Path("missing.cue"), m_folder.Path("nobin.cue"),
                               m_folder.Write("plain.txt", "not a disc")};
  for (const std::string& path : cases)
  {
    SCOPED_TRACE(path);
    CLogCapture log;
    CCdIoSupport cdio;
    EXPECT_EQ(cdio.GetCdInfo(path.c_str()), nullptr);
    EXPECT_TRUE(log.Has("MEDIA_DETECT::CCdIoSupport::GetCdInfo: Error in automatically selecting "
                        "driver with input"));
  }
}

TEST_F(CdIoSupportTest, VolumeLabelOfImagesAndDrives)
{
  const std::string iso = MakeIso(m_folder, "labelled", "MY_DISC", {});
  const std::string image = WriteImage(m_folder, "labelled", {{false, 0, iso}});
  const std::string audio = WriteImage(m_folder, "silent", {{true, 100, ""}});
  // A label is read from a bare ISO file as well as from a written image. A disc without a file
  // system, a missing file and an empty device name each give an empty label.
  const struct
  {
    std::string device;
    const char* label;
  } cases[] = {
      {iso, "MY_DISC"}, {image, "MY_DISC"}, {audio, ""}, {m_folder.Path("none.iso"), ""}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CCdIoSupport::ReadVolumeLabel(c.device), c.label) << c.device;
}

TEST_F(CdIoSupportTest, DeviceNameFromTheEnvironmentIsKept)
{
  // With an empty variable, the first call shows whether the singleton holds a name already. If it
  // does, the rest of the test could not see its own value and is skipped.
  setenv("VRIN_DVD_DEVICE", "", 1);
  const std::string found = MEDIA_DETECT::CLibcdio::GetInstance()->GetDeviceFileName();
  if (!found.empty())
    GTEST_SKIP() << "a device name is known already: " << found;

  setenv("VRIN_DVD_DEVICE", "/dev/pemtar-test-drive", 1);
  EXPECT_EQ(MEDIA_DETECT::CLibcdio::GetInstance()->GetDeviceFileName(), "/dev/pemtar-test-drive");
  // The first name found stays for later calls, so a changed variable no longer has an effect.
  setenv("VRIN_DVD_DEVICE", "/dev/other", 1);
  EXPECT_EQ(MEDIA_DETECT::CLibcdio::GetInstance()->GetDeviceFileName(), "/dev/pemtar-test-drive");
  unsetenv("VRIN_DVD_DEVICE");
}

// A provider with one optical drive: the given disc image.
struct DvdIds
{
  // The result ReadDvdIds returns. A test sets this, the title and the serial; folder goes the
  // other way and is written by the call.
  bool opened = true;
  std::string title;
  std::string serial;
  std::string folder; // as asked
};
DvdIds g_dvd;
// The counters are atomic because background detection raises them while the test thread polls.
std::atomic<int> g_sourcesChanged{0};
std::atomic<int> g_autoruns{0};

// Takes the place of the DVD reader: it notes the folder it was asked for and answers from g_dvd,
// filling title and serial even when it reports failure.
bool ReadDvdIds(const std::string& folder, std::string& title, std::string& serial)
{
  g_dvd.folder = folder;
  title = g_dvd.title;
  serial = g_dvd.serial;
  return g_dvd.opened;
}

class MediaManagerDiscTest : public CdIoSupportTest
{
protected:
  void SetUp() override
  {
    CdIoSupportTest::SetUp();
    MediaManagerServices services;
    services.readDvdTitleAndSerial = ReadDvdIds;
    services.notifySourcesChanged = [] { ++g_sourcesChanged; };
    services.autorunPath = [](const std::string&) { ++g_autoruns; };
    m_services.emplace(std::move(services));
    // Kept for TearDown, since tests replace the storage system of the whole process.
    m_system = CWin32StorageProvider::GetSystem();
  }

  void TearDown() override
  {
    m_services.reset();
    CWin32StorageProvider::SetSystem(m_system);
    CdIoSupportTest::TearDown();
  }

  // A DVD-like data disc whose file system the mount table shows mounted.
  std::string MountedDvd()
  {
    const std::string iso = MakeIso(m_folder, "dvd", "PEMTAR_DVD", {}, true);
    const std::string image = WriteImage(m_folder, "dvd", {{false, 0, iso}});
    StorageSystem system = m_system;
    // The table has the layout of /proc/mounts: device, mount point, file system type, options and
    // two numbers. Here the image is the device and dvd-root its mount point.
    system.mountsFile = m_folder.Write("mounts", "proc /proc proc rw 0 0\n" + image + " " +
                                                     m_folder.Path("dvd-root") +
                                                     " iso9660 ro 0 0\n");
    CWin32StorageProvider::SetSystem(system);
    return image;
  }

  StorageSystem m_system;
  // Optional, so that SetUp can fill the services before they are installed and TearDown can end
  // them before the fixture itself is destroyed.
  std::optional<testsupport::CScopedServices<MediaManagerServices>> m_services;
};

TEST_F(MediaManagerDiscTest, AnalysisIsCachedUntilRemoved)
{
  const std::string image = WriteImage(m_folder, "cached", {{true, 200, ""}, {true, 100, ""}});
  CMediaManager manager;
  manager.SetStorageProvider(std::make_unique<ImageDriveProvider>(manager, image));
  manager.Initialize();

  const auto first = manager.GetCdInfo();
  ASSERT_NE(first, nullptr);
  // Comparing pointers shows that the cached record comes back, whether the drive is named or left
  // to the default.
  EXPECT_EQ(manager.GetCdInfo(image), first);
  EXPECT_TRUE(manager.HasCdInfo("cdda://local/"));
  EXPECT_EQ(manager.GetDriveStatus(), CMediaManager::DRIVE_CLOSED_MEDIA_PRESENT);
  EXPECT_EQ(manager.GetDiskUniqueId(), "") << "an audio CD has no VIDEO_TS";

  EXPECT_TRUE(manager.RemoveCdInfo());
  EXPECT_FALSE(manager.HasCdInfo());
  // Nothing is left to remove, and the result says so.
  EXPECT_FALSE(manager.RemoveCdInfo());
  EXPECT_EQ(first->GetTrackCount(), 2) << "a record in use outlives its removal";
  const auto again = manager.GetCdInfo();
  ASSERT_NE(again, nullptr);
  // The test still holds first, so its address cannot have been reused; a different pointer
  // therefore proves a new analysis.
  EXPECT_NE(again, first);
}

TEST_F(MediaManagerDiscTest, DvdIdentifierTellsDiscsApart)
{
  const std::string image = MountedDvd();
  CMediaManager manager;
  manager.SetStorageProvider(std::make_unique<ImageDriveProvider>(manager, image));
  manager.Initialize();

  const auto info = manager.GetCdInfo();
  ASSERT_NE(info, nullptr);
  // The block count becomes part of the identifier when the disc has no serial.
  const int blocks = info->GetTrackInformation(1).isoSize;
  ASSERT_GT(blocks, 0);
  EXPECT_EQ(manager.GetDiscPath(), m_folder.Path("dvd-root"));
  // The way back from mount point to device also works with a trailing slash.
  EXPECT_EQ(manager.TranslateDevicePath(m_folder.Path("dvd-root") + "/", true), image);
  EXPECT_EQ(manager.GetDiskLabel(), "PEMTAR_DVD");

  const struct
  {
    DvdIds dvd;
    std::string id;
  } cases[] = {
      {{true, "MOVIE", "0123456789abcdef", ""}, "removable://MOVIE_0123456789abcdef"},
      {{true, "MOVIE", "", ""}, TextUtils::Format("removable://MOVIE__%d", blocks)},
      {{true, "", "", ""}, TextUtils::Format("removable://__%d", blocks)},
      {{false, "", "", ""}, TextUtils::Format("removable://__%d", blocks)},
  };
  for (const auto& c : cases)
  {
    // Replacing the whole record also clears folder, so the check below sees only the path of this
    // call.
    g_dvd = c.dvd;
    EXPECT_EQ(manager.GetDiskUniqueId(), c.id);
    EXPECT_EQ(g_dvd.folder, m_folder.Path("dvd-root") + "/VIDEO_TS");
  }
}

// A plain ISO file in the drive, unmounted: one data track, whose files the
// disc protocol reads, so that the disc still gets its id.
TEST_F(MediaManagerDiscTest, AnUnmountedIsoImageIsOneDataTrackReadThroughTheDrive)
{
  const std::string iso = MakeIso(m_folder, "plain", "PEMTAR_PLAIN", {"-J"}, true);
  testsupport::CDiscInDrive disc(iso);
  // The drive's wiring fills the real DVD reader; this disc's VIDEO_TS is a
  // stand-in, so the reader is one too.
  CServiceStore<MediaManagerServices>::Update(
      [](MediaManagerServices& services) { services.readDvdTitleAndSerial = ReadDvdIds; });
  CMediaManager& manager = CMediaManager::GetInstance();

  const auto info = manager.GetCdInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTrackCount(), 1);
  EXPECT_TRUE(info->IsIso9660(1));
  EXPECT_FALSE(info->IsAudio(1));
  EXPECT_EQ(info->GetDiscLabel(), "PEMTAR_PLAIN");
  const int blocks = info->GetTrackInformation(1).isoSize;
  // ISO blocks here are 2048 bytes, and the count must cover the whole file: 300 blocks would be
  // 614400 bytes.
  EXPECT_EQ(static_cast<uintmax_t>(blocks) * 2048, std::filesystem::file_size(iso));

  // Without a mount point the files are reached through the disc protocol instead of a folder.
  EXPECT_EQ(manager.GetDiscMediaPath(manager.GetDiscPath(), *info), "iso9660://");
  // Empty braces keep the member defaults, so opened is true while title and serial are empty.
  g_dvd = {};
  EXPECT_EQ(manager.GetDiskUniqueId(), TextUtils::Format("removable://__%d", blocks));
  EXPECT_EQ(g_dvd.folder, iso) << "the DVD reader opens the drive itself";

  // A text file is still no disc.
  EXPECT_EQ(CCdIoSupport().GetCdInfo(m_folder.Write("notes.iso", "no volume here").c_str()),
            nullptr);
}

// The manager gets no storage provider and is not initialized, so even an image that exists must
// give the neutral answers.
TEST_F(MediaManagerDiscTest, NoOpticalDriveAnswersNeutrally)
{
  const std::string image = WriteImage(m_folder, "unused", {{true, 100, ""}});
  CMediaManager manager;
  EXPECT_FALSE(manager.HasCdInfo(image));
  EXPECT_EQ(manager.GetDriveStatus(image), CMediaManager::DRIVE_NOT_READY);
  EXPECT_EQ(manager.GetCdInfo(image), nullptr);
  EXPECT_FALSE(manager.RemoveCdInfo(image));
  EXPECT_EQ(manager.GetDiskLabel(image), "");
  EXPECT_EQ(manager.GetDiskUniqueId(image), "");
  EXPECT_EQ(manager.TranslateDevicePath(image, true), "");
  EXPECT_EQ(manager.GetDiscPath(), "");
}

// Matches the whole path exactly and returns null when there is no such source. The result points
// into the list kept by the settings, so it must not be used after that list changes. The list is
// used without a null check, so type must be one the settings know.
const CMediaSource* FindSource(const std::string& type, const std::string& path)
{
  for (const CMediaSource& source : *CMediaSourceSettings::Get().GetSources(type))
  {
    if (source.path == path)
      return &source;
  }
  return nullptr;
}

// The process-wide manager over the real provider, pointed at disc images.
TEST_F(MediaManagerDiscTest, InsertedDiscsBecomeSources)
{
  const std::string dvd = MountedDvd();
  const std::string audio = WriteImage(m_folder, "album", {{true, 150, ""}, {true, 90, ""}});
  // Read back from the provider instead of m_system, because MountedDvd has just installed its
  // mount table there and it must stay.
  StorageSystem system = CWin32StorageProvider::GetSystem();
  // The paths are captured by copy, since the provider keeps the function until TearDown, when
  // these locals are gone.
  system.listOpticalDrives = [dvd, audio] { return std::vector<std::string>{dvd, audio}; };
  CWin32StorageProvider::SetSystem(system);

  CMediaManager& manager = CMediaManager::GetInstance();
  g_dvd = {true, "FILM", "42", ""};
  // Both counters are cleared before Initialize, whose background work may raise them at once.
  g_sourcesChanged = 0;
  g_autoruns = 0;
  manager.Initialize(); // finds both discs in their drives and detects them in the background
  // The sources are filled in the background, so the checks below have to wait until both discs
  // can have been announced.
  ASSERT_TRUE(testsupport::Eventually([] { return g_sourcesChanged.load() >= 2; }));
  // Discs that are already in their drives at start do not run by themselves.
  EXPECT_EQ(g_autoruns.load(), 0);

  const struct
  {
    std::string path;
    const char* mediaLabel;
    const char* discId;
  } discs[] = {{dvd, "PEMTAR_DVD", "removable://FILM_42"}, {audio, "Audio-CD", ""}};
  for (const auto& disc : discs)
  {
    for (const char* type : {"files", "video", "pictures", "music", "programs"})
    {
      SCOPED_TRACE(disc.path + " in " + type);
      const CMediaSource* source = FindSource(type, disc.path);
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->name, disc.path);
      EXPECT_EQ(source->mediaLabel, disc.mediaLabel);
      EXPECT_EQ(source->discId, disc.discId);
      EXPECT_EQ(source->driveType, CMediaSource::DriveTypeOptical);
      EXPECT_TRUE(source->ignore);
    }
  }

  // Detects the same disc again on this thread, so the work is done when the counter is read. This
  // time the detection does start the autorun.
  CDetectDisc(audio, true).DoWork();
  EXPECT_EQ(g_autoruns.load(), 1);
  EXPECT_EQ(CMediaSourceSettings::Get().GetSources("music")->size(), 2u) << "replaced, not added";

  for (const std::string& path : {dvd, audio})
  {
    CMediaSource removed;
    removed.name = path;
    removed.path = path;
    // Name and path are enough to find the source. Removing it also drops the cached analysis of
    // that drive.
    manager.RemoveAutoSource(removed);
    EXPECT_EQ(FindSource("music", path), nullptr);
    EXPECT_FALSE(manager.HasCdInfo(path));
  }
  // The manager outlives the test, so it is stopped before TearDown takes away the services and
  // the storage system.
  manager.Stop();
}

} // namespace
