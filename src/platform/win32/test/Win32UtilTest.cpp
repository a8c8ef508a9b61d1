/*
 * Checks the static helpers of CWIN32Util: path and share conversion, times and error texts,
 * cropping, drive listing, command lines, program launch and profile folders. Pure conversions run
 * over case tables, with SCOPED_TRACE naming the case that failed. Drive listing reads its facts
 * from a DriveTables value, which the DriveTablesTest fixture points at files and links in a
 * temporary folder. Tests that change process-wide state, such as callbacks, environment variables
 * or the shared media sources, put it back afterwards.
 */
#include "platform/win32/Win32Util.h"

#include "core/Environment.h"
#include "gui/lib/Geometry.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/Win32UtilServices.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

TEST(Win32UtilTest, SmbAndUncFormsConvertBothWays)
{
  EXPECT_EQ("smb://server/share/x", CWIN32Util::UncToSmb("\\\\server\\share\\x"));
  // A path that is not in the form being converted comes back unchanged.
  EXPECT_EQ("/home/user", CWIN32Util::UncToSmb("/home/user"));
  // The scheme is matched without regard to case. "smb:/" below lacks its second slash, so it does
  // not count as a share address.
  EXPECT_EQ("\\\\server\\share", CWIN32Util::SmbToUnc("SMB://server/share"));
  EXPECT_EQ("nfs://server/share", CWIN32Util::SmbToUnc("nfs://server/share"));
  EXPECT_EQ("smb:/", CWIN32Util::SmbToUnc("smb:/"));
}

TEST(Win32UtilTest, ConvertPathToWin32FormCollapsesAndResolves)
{
  struct Case
  {
    std::string in;
    std::wstring out;
  };
  // In the second case the slashes turn into backslashes, the doubled one collapses and ".."
  // cancels "b", leaving C:\a\c behind the long-path prefix. A share gets "UNC\" after that prefix
  // instead of its two leading backslashes, and a trailing backslash is kept. In "a/../../b" the
  // second ".." has nothing left to cancel and stays. The bytes c3 a9 are UTF-8 for one character;
  // a lone ff is not valid UTF-8, so the whole result is empty.
  const Case cases[] = {
      {"", L""},
      {"C:/a//b/../c", L"\\\\?\\C:\\a\\c"},
      {"\\\\server\\share\\dir\\", L"\\\\?\\UNC\\server\\share\\dir\\"},
      {"\\\\?\\C:\\x\\.\\y", L"\\\\?\\C:\\x\\y"},
      {"\\\\?\\UNC\\srv\\s\\..\\t", L"\\\\?\\UNC\\srv\\t"},
      {"a/../../b", L"\\\\?\\..\\b"},
      {"C:\\caf\xc3\xa9", L"\\\\?\\C:\\caf\u00e9"},
      {"C:\\bad\xff", L""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, CWIN32Util::ConvertPathToWin32Form(c.in));
  }

  EXPECT_EQ(L"\\\\?\\UNC\\host\\share\\f.mkv",
            CWIN32Util::ConvertPathToWin32Form(CURL("smb://host/share/dir/../f.mkv")));
  // An empty result is the failure signal here as well: for a scheme other than smb, and for a
  // host without a share.
  EXPECT_EQ(L"", CWIN32Util::ConvertPathToWin32Form(CURL("nfs://host/share/f.mkv")));
  EXPECT_EQ(L"", CWIN32Util::ConvertPathToWin32Form(CURL("smb://host/")));
}

TEST(Win32UtilTest, SmallConversions)
{
  std::wstring path = L"\\\\?\\C:\\x";
  EXPECT_TRUE(CWIN32Util::RemoveLongPathPrefix(path));
  EXPECT_EQ(L"C:\\x", path);
  // Three characters, one short of the prefix: the text has to be refused and left untouched.
  std::wstring shortText = L"\\\\?";
  EXPECT_FALSE(CWIN32Util::RemoveLongPathPrefix(shortText));
  EXPECT_EQ(L"\\\\?", shortText);

  EXPECT_EQ(0, CWIN32Util::FileTimeToTimeT(0));
  // File times count 100-nanosecond ticks from 1601, and this many ticks lead up to 1970, the zero
  // of time_t. A file time of 0 also gives 0, not a negative time.
  EXPECT_EQ(0, CWIN32Util::FileTimeToTimeT(116444736000000000ULL));
  // Seconds become ticks by the factor 10,000,000, so this is 946684800 seconds after 1970. The
  // overload below takes the same value as two 32-bit halves, the low one first.
  const uint64_t y2000 = 116444736000000000ULL + 946684800ULL * 10000000ULL;
  EXPECT_EQ(946684800, CWIN32Util::FileTimeToTimeT(y2000));
  EXPECT_EQ(946684800, CWIN32Util::FileTimeToTimeT(static_cast<uint32_t>(y2000),
                                                   static_cast<uint32_t>(y2000 >> 32)));

  EXPECT_EQ("No such file or directory (0x2)", CWIN32Util::FormatError(2));
  // An unknown code still yields a text, and the hexadecimal number keeps it identifiable: 31337
  // is 0x7A69.
  EXPECT_EQ("Unknown error (0x7A69)", CWIN32Util::FormatError(31337));
}

TEST(Win32UtilTest, CropSourceClipsDestinationAndShrinksSource)
{
  struct Case
  {
    unsigned orientation;
    CRect src;
  };
  // A 200x100 destination hanging 20 over the left and 10 over the bottom of
  // the target; the source is 400x200, so 2 source pixels per destination pixel.
  const Case cases[] = {
      {0, CRect(40, 0, 400, 180)},
      {90, CRect(0, 20, 360, 200)},
      {180, CRect(0, 20, 360, 200)},
      {270, CRect(40, 0, 400, 180)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.orientation);
    // CropSource changes both rectangles in place, so they are built anew for each case.
    CRect src(0, 0, 400, 200);
    CRect dst(-20, 10, 180, 110);
    CWIN32Util::CropSource(src, dst, CRect(0, 0, 300, 100), c.orientation);
    // The left edge moves from -20 to 0 and the bottom from 110 to 100, which cuts 40 source
    // columns and 20 source rows. At 0 and 270 they come off the left and the bottom (x1 = 40, y2
    // = 180), at 90 and 180 off the right and the top (x2 = 360, y1 = 20).
    EXPECT_EQ(CRect(0, 10, 180, 100), dst);
    EXPECT_FLOAT_EQ(c.src.x1, src.x1);
    EXPECT_FLOAT_EQ(c.src.y1, src.y1);
    EXPECT_FLOAT_EQ(c.src.x2, src.x2);
    EXPECT_FLOAT_EQ(c.src.y2, src.y2);
  }

  // Nothing is clipped here; this is about whole pixels. Both rectangles grow outwards: 0.4 and
  // 0.5 go down to 0, 9.2 and 9.5 go up to 10.
  CRect src(0.4f, 0.4f, 9.2f, 9.2f);
  CRect dst(0.5f, 0.5f, 9.5f, 9.5f);
  CWIN32Util::CropSource(src, dst, CRect(0, 0, 100, 100));
  EXPECT_EQ(CRect(0, 0, 10, 10), src);
  EXPECT_EQ(CRect(0, 0, 10, 10), dst);
}

TEST(Win32UtilTest, DriveStatusOfWhatIsNotADrive)
{
  EXPECT_EQ(CWIN32Util::DRIVE_STATUS_ERROR, CWIN32Util::GetDriveStatus("/nonexistent/sr9", false));
  // /dev/null exists but is no drive, so the answer depends on the flag: no medium without it, an
  // error with it.
  EXPECT_EQ(CWIN32Util::DRIVE_STATUS_NO_MEDIUM, CWIN32Util::GetDriveStatus("/dev/null", false));
  EXPECT_EQ(CWIN32Util::DRIVE_STATUS_ERROR, CWIN32Util::GetDriveStatus("/dev/null", true));

  // An automatic source of the path, as a disc's detection adds it, stays.
  CMediaSource disc;
  disc.name = "/dev/null";
  disc.path = "/dev/null";
  disc.ignore = true;
  CMediaManager::GetInstance().AddAutoSource(disc);
  CWIN32Util::ToggleTray("/dev/null"); // not an optical drive: left alone
  const MediaSourceList* files = CMediaSourceSettings::Get().GetSources("files");
  ASSERT_NE(files, nullptr);
  // Exactly one match shows that the source was neither removed nor doubled.
  EXPECT_EQ(1, std::count_if(files->begin(), files->end(), [](const CMediaSource& source) {
              return source.path == "/dev/null";
            }));
  // The manager is a singleton, so the source would otherwise remain for later tests.
  CMediaManager::GetInstance().RemoveAutoSource(disc);
}

// Builds a small machine out of files: a mount table, a folder per block device with its
// "removable" flag, and a folder of label links. No real drive is touched, though free space still
// comes from the host's file system.
class DriveTablesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.IsValid());
    m_tables.mounts = m_dir.Path("mounts");
    m_tables.blockClass = m_dir.Path("block");
    m_tables.labels = m_dir.Path("labels");
    // create_symlink does not make missing parent folders, so this one has to exist before the
    // links are added.
    std::filesystem::create_directories(m_tables.labels);
    // The mount points must really exist, because a listing limited to drives with media drops
    // those that cannot be read.
    for (const char* mount : {"root", "usb", "usb2", "nas", "cd"})
      std::filesystem::create_directories(m_dir / mount);

    const std::string dev = m_dir.Path("dev");
    m_dir.Write("dev/sda1", "");
    m_dir.Write("dev/sdb1", "");
    m_dir.Write("dev/sdc1", "");
    m_dir.Write("dev/sr1", "");
    // The flag belongs to the whole disk, so partition sda1 has to be traced back to sda. Both sr
    // drives are flagged removable too, yet must be listed as optical.
    m_dir.Write("block/sda/removable", "0\n");
    m_dir.Write("block/sdb/removable", "1\n");
    m_dir.Write("block/sdc/removable", "1\n");
    m_dir.Write("block/sr0/removable", "1\n");
    m_dir.Write("block/sr1/removable", "1\n");
    std::filesystem::create_symlink(dev + "/sda1", m_dir / "labels" / "System");
    // The label folder writes a space as the four characters \x20, which the listing has to
    // decode. sdc1 gets no link, and so no label.
    std::filesystem::create_symlink(dev + "/sdb1", m_dir / "labels" / "MY\\x20STICK");
    std::filesystem::create_symlink(dev + "/sr1", m_dir / "labels" / "MOVIE");

    // sda1 appears three times: twice at the same mount point and once at a path that does not
    // exist. sr0 has no row, like a drive without a disc.
    m_dir.Write("mounts",
                "proc /proc proc rw 0 0\n"
                "tmpfs /run tmpfs rw 0 0\n" +
                    dev + "/sda1 " + m_dir.Path("root") + " ext4 rw 0 0\n" + dev + "/sda1 " +
                    m_dir.Path("root") + " ext4 rw 0 0\n" + // bind mount again
                    dev + "/sdb1 " + m_dir.Path("usb") + " vfat rw 0 0\n" + dev + "/sdc1 " +
                    m_dir.Path("usb2") + " vfat rw 0 0\n" + "//srv/share " + m_dir.Path("nas") +
                    " cifs rw 0 0\n" + dev + "/sr1 " + m_dir.Path("cd") + " iso9660 ro 0 0\n" +
                    "/dev/loop0 /snap/x squashfs ro 0 0\n" + dev +
                    "/sda1 /nonexistent/gone ext4 rw 0 0\n");
  }

  struct Listed
  {
    std::string path;
    std::string name;
    std::string mediaLabel;
    int driveType;
  };

  std::vector<Listed> List(int kind, bool onlyWithMedia)
  {
    MediaSourceList sources;
    CWIN32Util::ListDrives(sources, kind, onlyWithMedia, m_tables);
    std::vector<Listed> out;
    for (const CMediaSource& s : sources)
    {
      // Every drive found by the listing has to carry this flag, whatever its kind.
      EXPECT_TRUE(s.ignore);
      out.push_back({s.path, s.name, s.mediaLabel, s.driveType});
    }
    return out;
  }

  testsupport::CTempFolder m_dir;
  DriveTables m_tables;
};

TEST_F(DriveTablesTest, ListDrivesByKind)
{
  const std::string root = m_dir.Path("root");
  const std::string usb = m_dir.Path("usb");
  const std::string usb2 = m_dir.Path("usb2");
  const std::string nas = m_dir.Path("nas");
  const std::string cd = m_dir.Path("cd");

  auto local = List(CWIN32Util::LOCAL_DRIVES, true);
  // The repeated root row counts once, and proc, tmpfs and the loop mount not at all. The network
  // share has no label, so its path serves as its name.
  ASSERT_EQ(2u, local.size());
  EXPECT_EQ(root, local[0].path);
  EXPECT_EQ(root + " (System)", local[0].name);
  EXPECT_EQ(CMediaSource::DriveTypeLocal, local[0].driveType);
  EXPECT_EQ(nas, local[1].path);
  EXPECT_EQ(nas, local[1].name);
  EXPECT_EQ(CMediaSource::DriveTypeRemote, local[1].driveType);
  // Without the media requirement the unreadable mount shows up too.
  EXPECT_EQ(3u, List(CWIN32Util::LOCAL_DRIVES, false).size());

  auto removable = List(CWIN32Util::REMOVABLE_DRIVES, true);
  ASSERT_EQ(2u, removable.size());
  EXPECT_EQ("MY STICK", removable[0].name);
  EXPECT_EQ(CMediaSource::DriveTypeRemovable, removable[0].driveType);
  EXPECT_EQ(usb2, removable[1].path);
  EXPECT_EQ(" (" + usb2 + ")", removable[1].name); // the localized text is not loaded here

  auto optical = List(CWIN32Util::DVD_DRIVES, false);
  // A mounted disc is listed by its mount point and as a local drive, with the label kept apart in
  // mediaLabel. sr0 is known from the block folder alone, so it shows up by device path and as
  // optical; asking for media drops it.
  ASSERT_EQ(2u, optical.size());
  EXPECT_EQ(cd, optical[0].path);
  EXPECT_EQ(cd, optical[0].name);
  EXPECT_EQ("MOVIE", optical[0].mediaLabel);
  EXPECT_EQ(CMediaSource::DriveTypeLocal, optical[0].driveType);
  EXPECT_EQ("/dev/sr0", optical[1].path);
  EXPECT_EQ("/dev/sr0 ()", optical[1].name);
  EXPECT_EQ(CMediaSource::DriveTypeOptical, optical[1].driveType);
  EXPECT_EQ(1u, List(CWIN32Util::DVD_DRIVES, true).size());

  // Gives the device, not the mount point, and the mounted sr1 comes before the empty sr0.
  EXPECT_EQ(m_dir.Path("dev/sr1"), CWIN32Util::FirstOpticalDrivePath(m_tables));

  // An entry with the same path is replaced, not doubled.
  MediaSourceList sources(1);
  sources[0].path = root;
  sources[0].name = "stale";
  CWIN32Util::ListDrives(sources, CWIN32Util::LOCAL_DRIVES, true, m_tables);
  // The stale root entry is overwritten where it stands and the share is added, so there are two
  // entries, not three.
  ASSERT_EQ(2u, sources.size());
  EXPECT_EQ(root + " (System)", sources[0].name);

  const std::vector<std::string> usage = CWIN32Util::ListDiskUsage(m_tables);
  // Just the fixed disk is reported, although the removable drives and the share have existing
  // folders as well.
  ASSERT_EQ(1u, usage.size());
  EXPECT_EQ(0u, usage[0].find(root + " ")) << usage[0];
  EXPECT_NE(std::string::npos, usage[0].find(" MB ")) << usage[0];
}

TEST(Win32UtilTest, CommandLineSplitsIntoProgramParametersAndFolder)
{
  struct Case
  {
    std::string line;
    bool ok;
    std::string program, parameters, directory;
  };
  // After a quoted program the parameters keep their leading blank; after an unquoted one they do
  // not. The folder runs up to and including the last slash, so plain "echo" has none. A line of
  // blanks is a failure.
  const Case cases[] = {
      {"  \"/opt/my tools/run\" -a \"b c\"  ", true, "/opt/my tools/run", " -a \"b c\"",
       "/opt/my tools/"},
      {"/bin/echo hello world", true, "/bin/echo", "hello world", "/bin/"},
      {"echo", true, "echo", "", ""},
      {"   ", false, "", "", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.line);
    std::string program, parameters, directory;
    EXPECT_EQ(c.ok, CWIN32Util::SplitCommandLine(c.line, program, parameters, directory));
    // On failure the return value is what counts; the output strings are not compared.
    if (!c.ok)
      continue;
    EXPECT_EQ(c.program, program);
    EXPECT_EQ(c.parameters, parameters);
    EXPECT_EQ(c.directory, directory);
  }
  // Quotes group text without ending a word, so x"y z" is the single parameter "xy z", and "" is
  // an empty one. $HOME; is passed on literally, and repeated blanks separate just once.
  EXPECT_EQ((std::vector<std::string>{"-a", "b c", "$HOME;", "xy z", ""}),
            CWIN32Util::SplitParameters(" -a \"b c\"  $HOME; x\"y z\" \"\""));
}

TEST(Win32UtilTest, ShellExecuteRunsProgramWithoutShellAndRestoresWindow)
{
  testsupport::CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  // The script writes to a relative path and then prints its folder, which shows that it was
  // started in its own directory.
  const std::string script = dir.Write(
      "tools/write", "#!/bin/sh\nprintf '%s|' \"$@\" > out.txt\npwd >> out.txt\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // Static so that callbacks without captures can reach them, and atomic because the restore may
  // come from another thread after the call has returned.
  static std::atomic<int> minimized{0};
  static std::atomic<int> restored{0};
  testsupport::CScopedServices<Win32UtilServices> services;
  services.Update([](Win32UtilServices& util) {
    util.minimizeAppWindow = [] { ++minimized; };
    util.restoreAppWindow = [] { ++restored; };
  });

  // The quotes around ;rm and the $(x) arrive unchanged, which a shell would not allow. The output
  // is read directly afterwards, so the call must not return before the script has finished.
  EXPECT_TRUE(CWIN32Util::ShellExecute("\"" + script + "\" one \"two words\" ';rm' $(x)", true));
  EXPECT_EQ("one|two words|';rm'|$(x)|" + dir.Path("tools") + "\n",
            testsupport::ReadFile(dir / "tools/out.txt"));
  EXPECT_TRUE(testsupport::Eventually([] { return restored.load() == 1; }));
  EXPECT_EQ(1, minimized.load());

  EXPECT_FALSE(CWIN32Util::ShellExecute("/nonexistent/program", false));
  EXPECT_FALSE(CWIN32Util::ShellExecute("  ", false));
}

TEST(Win32UtilTest, ProfileAndSystemPath)
{
  testsupport::CTempFolder dir;
  const std::string savedData = CEnvironment::getenv("XDG_DATA_HOME");
  CEnvironment::SetVariable("XDG_DATA_HOME", dir.Path("data"), CEnvironment::AddOrReplace);
  EXPECT_EQ(dir.Path("data"), CWIN32Util::GetAppDataPath());
  // Asking for the path also creates the folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
  EXPECT_EQ(dir.Path("data") + "/Mivo/", CWIN32Util::GetProfilePath());

  // Declared outside the block, so the replaced callback is already gone again when the path is
  // checked.
  std::string portable;
  {
    testsupport::CScopedServices<Win32UtilServices> services;
    services.Update(
        [](Win32UtilServices& util) { util.usePlatformDirectories = [] { return false; }; });
    portable = CWIN32Util::GetProfilePath();
  }
  EXPECT_NE(std::string::npos, portable.find("/portable_data/")) << portable;
  // An empty saved value is treated as "was not set", so the variable is removed instead of being
  // set to an empty text.
  if (savedData.empty())
    CEnvironment::unsetenv("XDG_DATA_HOME");
  else
    CEnvironment::SetVariable("XDG_DATA_HOME", savedData, CEnvironment::AddOrReplace);

  const std::string savedPath = CEnvironment::getenv("PATH");
  CWIN32Util::ExtendSystemPath();
  const std::string extended = CEnvironment::getenv("PATH");
  // Restored before the checks, so nothing after this point runs with the longer PATH.
  CEnvironment::SetVariable("PATH", savedPath, CEnvironment::AddOrReplace);
  EXPECT_EQ(0u, extended.find(savedPath + ":"));
  // Seven folders appended, each after its own separator.
  EXPECT_EQ(7, std::count(extended.begin() + savedPath.size(), extended.end(), ':'));
}

} // namespace

namespace
{

TEST(Win32UtilTest, DesktopResolutionTextWithoutVideo)
{
  // Needs a process in which no video mode has been set up; the text is then built from zeros.
  EXPECT_EQ("Desktop Resolution: 0x0 0Bit at 0Hz", CWIN32Util::GetDesktopResolutionText());
}

} // namespace
