#include "filesystem/FTPDirectory.h"

#include "core/CharsetConverter.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/Directory.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/FtpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using testsupport::CLogCapture;
using XFILE::CCurlFile;
using XFILE::CFile;

namespace
{

constexpr int64_t BigSize = 3 * 1024 * 1024 + 17;
const std::string UnicodeName = "ünïcöde.txt";
const std::string Latin1Name = "caf\xe9.txt";
const std::string Latin1Label = "café.txt";
// Listed with a year, not a time: its minutes are not in the listing.
const std::string OldName = "old.mp3";

char BigByte(int64_t position)
{
  return static_cast<char>((position * 131 + (position >> 12) * 7) % 251);
}

std::string BigRange(int64_t from, size_t count)
{
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i)
    bytes[i] = BigByte(from + static_cast<int64_t>(i));
  return bytes;
}

void SetModified(const std::filesystem::path& path, time_t when)
{
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The same tree on each server: blanks, UTF-8, a Latin-1 name, a dot file, a
// link to a folder, this year's and an old date.
void MakeTree(const std::filesystem::path& root)
{
  std::filesystem::create_directories(root / "Music");
  testsupport::WriteFile(root / "Music" / "track.mp3", "track");
  testsupport::WriteFile(root / "a b.txt", "blanks");
  testsupport::WriteFile(root / UnicodeName, "utf-8");
  testsupport::WriteFile(root / Latin1Name, "latin-1");
  testsupport::WriteFile(root / ".hidden", "dot");
  testsupport::WriteFile(root / OldName, "old");
  {
    std::ofstream out(root / "big.bin", std::ios::binary);
    out << BigRange(0, BigSize);
  }
  std::filesystem::create_directory_symlink("Music", root / "link");

  // Two days ago, on a whole minute: listings show minutes.
  const time_t recent = (std::time(nullptr) - 2 * 86400) / 60 * 60;
  for (const auto& entry : std::filesystem::directory_iterator(root))
    SetModified(entry.path(), recent);
  tm old{};
  old.tm_year = 2009 - 1900;
  old.tm_mon = 2;
  old.tm_mday = 14;
  old.tm_hour = 10;
  old.tm_min = 20;
  SetModified(root / OldName, timegm(&old));
}

struct Servers
{
  Servers() : vsftpd(false), tls(true), pure("tester", "s3cret")
  {
    for (const std::filesystem::path& root : {vsftpd.Root(), tls.Root(), pure.Root()})
      MakeTree(root);
  }
  testsupport::CVsftpdServer vsftpd;
  testsupport::CVsftpdServer tls;
  testsupport::CPureFtpdServer pure;
};

Servers& TheServers()
{
  static Servers servers;
  return servers;
}

struct Served
{
  const char* name;
  std::string url;
  std::filesystem::path root;
};

std::vector<Served> BothServers()
{
  return {{"vsftpd", TheServers().vsftpd.Url(""), TheServers().vsftpd.Root()},
          {"pure-ftpd", TheServers().pure.Url(""), TheServers().pure.Root()}};
}

struct Entry
{
  bool folder = false;
  int64_t size = 0;
  // "YYYY-MM-DD HH:MM".
  std::string date;
  bool operator==(const Entry& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
  return out << (entry.folder ? "folder " : "file ") << entry.size << " " << entry.date;
}

using Listing = std::map<std::string, Entry>;

// A long listing line: mode, links, owner, group, size, date, time, name. A
// link is a folder here as in the listing (it may be one); classified names
// (lftp) end in "/" for folders and "@" for links.
bool ParseLongLine(const std::string& line, std::string& name, Entry& entry)
{
  std::vector<std::string> fields;
  size_t pos = 0;
  for (int i = 0; i < 7; ++i)
  {
    pos = line.find_first_not_of(' ', pos);
    const size_t end = pos == std::string::npos ? pos : line.find(' ', pos);
    if (end == std::string::npos)
      return false;
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  name = line.substr(pos + 1);
  const char type = fields[0][0];
  if (type == 'l')
    name = name.substr(0, name.find(" -> "));
  if (!name.empty() && ((type == 'l' && name.back() == '@') || name.back() == '/'))
    name.pop_back();
  CCharsetConverter::UnknownToUtf8(name);
  entry.folder = type == 'd' || type == 'l';
  entry.size = std::atoll(fields[4].c_str());
  entry.date = fields[5] + " " + fields[6];
  // The listing gives a year and no time for old dates.
  if (name == OldName)
    entry.date = fields[5] + " 00:00";
  return true;
}

Listing FromLongListing(const std::string& text)
{
  Listing listing;
  for (const std::string& line : TextUtils::Split(text, "\n"))
  {
    std::string name;
    Entry entry;
    if (ParseLongLine(line, name, entry) && name != "." && name != "..")
      listing[name] = entry;
  }
  return listing;
}

Listing FromItems(const CFileItemList& items)
{
  Listing listing;
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto item = items[i];
    listing[item->GetLabel()] = {item->m_bIsFolder, item->m_dwSize,
                                 item->m_dateTime.GetAsDBDateTime().substr(0, 16)};
  }
  return listing;
}

class FtpDirectoryTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    // vsftpd lists in UTC; ls, pure-ftpd and the items follow the zone.
    const char* zone = std::getenv("TZ");
    m_hadZone = zone != nullptr;
    m_zone = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();

    CVfsTest::SetUp();
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
    Servers& servers = TheServers();
    ASSERT_TRUE(servers.vsftpd.Running() && servers.tls.Running()) << "vsftpd did not start";
    ASSERT_TRUE(servers.pure.Running()) << "pure-ftpd did not start";
    m_curl.Update([](CurlServices& curl) {
      curl.getRetries = [] { return 1; };
      curl.getCaInfo = [] { return TheServers().tls.CaFile(); };
    });
  }

  void TearDown() override
  {
    CVfsTest::TearDown();
    if (m_hadZone)
      setenv("TZ", m_zone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  static std::string Fetch(const std::string& url)
  {
    CCurlFile file;
    std::string content;
    if (!file.FetchToString(url, content))
      return "(failed)";
    return content;
  }

  testsupport::CTempFolder m_temp{"pemtar-ftp"};
  testsupport::CScopedServices<CurlServices> m_curl;
  bool m_hadZone = false;
  std::string m_zone;
};

} // namespace

TEST_F(FtpDirectoryTest, ListingsEqualTheServedTree)
{
  for (const Served& server : BothServers())
  {
    SCOPED_TRACE(server.name);
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(server.url, items));
    const Listing listed = FromItems(items);

    std::string ls;
    ASSERT_EQ(testsupport::RunToolForOutput({"ls", "-l", "-A", "--quoting-style=literal",
                                             "--show-control-chars", "--time-style=+%Y-%m-%d %H:%M",
                                             server.root.string()},
                                            ls),
              0);
    EXPECT_EQ(listed, FromLongListing(ls));

    std::string lftp;
    ASSERT_EQ(testsupport::RunToolForOutput(
                  {"lftp", "-c",
                   "set net:max-retries 1; set net:timeout 10; set ftp:ssl-allow no; open " +
                       server.url + "; cls -l -a --time-style='+%Y-%m-%d %H:%M'"},
                  lftp, true),
              0);
    EXPECT_EQ(listed, FromLongListing(lftp));

    // Paths hold the names as they are, folders end in a slash, and only the
    // name that was no UTF-8 carries "utf8=0".
    for (int i = 0; i < items.Size(); ++i)
    {
      const auto item = items[i];
      std::string expected = server.url + item->GetLabel() + (item->m_bIsFolder ? "/" : "");
      if (item->GetLabel() == Latin1Label)
        expected += "|utf8=0";
      EXPECT_EQ(item->GetPath(), expected);
    }

    // The Latin-1 name opens as the server spells it, and so does the folder
    // listed beneath a path with the option.
    EXPECT_EQ(Fetch(server.url + Latin1Label + "|utf8=0"), "latin-1");
    CFileItemList music;
    ASSERT_TRUE(XFILE::CFTPDirectory().GetDirectory(CURL(server.url + "Music|utf8=0"), music));
    ASSERT_EQ(music.Size(), 1);
    EXPECT_EQ(music[0]->GetPath(), server.url + "Music/track.mp3|utf8=0");
  }
}

TEST_F(FtpDirectoryTest, FilesReadAndSeekByteExact)
{
  testsupport::CScopedFileCache cache;
  for (const Served& server : BothServers())
  {
    SCOPED_TRACE(server.name);
    const std::string url = server.url + "big.bin";
    struct stat st = {};
    ASSERT_EQ(CFile::Stat(url, &st), 0);
    EXPECT_EQ(st.st_size, BigSize);
    struct stat local = {};
    ASSERT_EQ(stat((server.root / "big.bin").c_str(), &local), 0);
    EXPECT_EQ(st.st_mtime, local.st_mtime);

    // Through the file cache and straight from the libcurl file.
    for (const unsigned flags : {0u, static_cast<unsigned>(XFILE::FILE_OPEN_NO_CACHE)})
    {
      SCOPED_TRACE(flags);
      CFile file;
      ASSERT_TRUE(file.Open(url, flags));
      EXPECT_EQ(file.GetLength(), BigSize);
      std::mt19937 random(5);
      for (int i = 0; i < 20; ++i)
      {
        const int64_t at = std::uniform_int_distribution<int64_t>(0, BigSize - 1)(random);
        const size_t count = std::min<size_t>(
            std::uniform_int_distribution<size_t>(1, 70000)(random), BigSize - at);
        ASSERT_EQ(file.Seek(at, SEEK_SET), at);
        std::string got(count, '\0');
        size_t done = 0;
        while (done < count)
        {
          const ssize_t n = file.Read(got.data() + done, count - done);
          ASSERT_GT(n, 0);
          done += static_cast<size_t>(n);
        }
        ASSERT_TRUE(got == BigRange(at, count)) << "range " << i << " at " << at;
      }
      ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
      std::string whole;
      std::vector<char> buffer(100000);
      ssize_t n = 0;
      while ((n = file.Read(buffer.data(), buffer.size())) > 0)
        whole.append(buffer.data(), static_cast<size_t>(n));
      EXPECT_TRUE(whole == BigRange(0, BigSize)) << whole.size();
    }

    EXPECT_TRUE(CFile::Exists(server.url + "a b.txt", false));
    EXPECT_FALSE(CFile::Exists(server.url + "missing.txt", false));
    EXPECT_EQ(Fetch(server.url + "a b.txt"), "blanks");
    EXPECT_EQ(Fetch(server.url + UnicodeName), "utf-8");
  }
}

TEST_F(FtpDirectoryTest, ExistenceOfFolders)
{
  for (const Served& server : BothServers())
  {
    SCOPED_TRACE(server.name);
    struct Case
    {
      std::string path;
      bool exists;
    };
    const Case cases[] = {{"", true},          {"Music", true},    {"Music/", true},
                          {"link", true},      {"nothere", false}, {"nothere/", false},
                          {"Music/no/", false}};
    for (const Case& c : cases)
    {
      EXPECT_EQ(XFILE::CDirectory::Exists(server.url + c.path, false), c.exists) << c.path;
      EXPECT_EQ(XFILE::CFTPDirectory().Exists(CURL(server.url + c.path)), c.exists) << c.path;
    }
  }
}

TEST_F(FtpDirectoryTest, UploadsEqualOnDisk)
{
  std::string data;
  for (int i = 0; i < 400000; ++i)
    data.push_back(static_cast<char>(i * 29 + (i >> 9)));
  const struct
  {
    const char* name;
    std::string url;
    std::filesystem::path file;
  } cases[] = {
      {"vsftpd anonymous", TheServers().vsftpd.Url("upload/sent.bin"),
       TheServers().vsftpd.Root() / "upload" / "sent.bin"},
      {"pure-ftpd virtual user", TheServers().pure.Url("sent.bin"),
       TheServers().pure.Root() / "sent.bin"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(c.file);
    CFile upload;
    ASSERT_TRUE(upload.OpenForWrite(c.url, true));
    for (size_t at = 0; at < data.size(); at += 65536)
    {
      const size_t n = std::min<size_t>(65536, data.size() - at);
      ASSERT_EQ(upload.Write(data.data() + at, n), static_cast<ssize_t>(n));
    }
    upload.Close();
    EXPECT_TRUE(testsupport::ReadFile(c.file) == data);
  }
}

TEST_F(FtpDirectoryTest, TransferModesAndTls)
{
  const std::string plain = TheServers().vsftpd.Url("a b.txt");
  const std::string tls = TheServers().tls.Url("a b.txt");
  struct Case
  {
    std::string url;
    bool read;
  };
  const Case cases[] = {
      {plain + "|active", true},
      {plain + "|active=127.0.0.1", true},
      {plain + "|pasvip=1", true},
      {plain + "|auth=any", true},
      // Who names TLS gets it or nothing: no login in clear.
      {plain + "|auth=tls", false},
      {plain + "|auth=ssl", false},
      {tls + "|auth=tls", true},
      // (Active transfers over TLS fail in Debian's libcurl, its curl tool too.)
      {tls + "|auth=ssl", true},
      {tls, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    const std::string got = Fetch(c.url);
    EXPECT_EQ(got, c.read ? "blanks" : "(failed)");
  }

  // The old form of the options warns once and acts as "|auth".
  CLogCapture log;
  EXPECT_EQ(Fetch(plain + "?auth"), "blanks");
  EXPECT_EQ(log.Count("ftp url option is deprecated"), 1u);

  // A listing over TLS hands its option on to the items.
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(TheServers().tls.Url("|auth=tls"), items));
  ASSERT_GT(items.Size(), 0);
  for (int i = 0; i < items.Size(); ++i)
    EXPECT_NE(items[i]->GetPath().find("|auth=tls"), std::string::npos) << items[i]->GetPath();
}

// Another CA does not vouch for the server: TLS was asked and checked. No
// connection an earlier fetch verified with the right CA may be in the pool:
// libcurl takes up an explicit-TLS control connection whatever the CA.
TEST_F(FtpDirectoryTest, TlsWithAnotherCaFails)
{
  XCURL::g_curlInterface.CheckIdle();
  VrinThreads::test::SetSystemClockOffset(100000);
  XCURL::g_curlInterface.CheckIdle();
  VrinThreads::test::SetSystemClockOffset(0);
  ASSERT_TRUE(testsupport::MakeTestCertificates(m_temp.Root(), "other"));
  const std::string other = m_temp.Path("other-ca.pem");
  m_curl.Update([other](CurlServices& curl) { curl.getCaInfo = [other] { return other; }; });
  EXPECT_EQ(Fetch(TheServers().tls.Url("a b.txt") + "|auth=tls"), "(failed)");
}

// The server reports a broken listing after two lines: no listing, and no
// fetching it again and again.
TEST_F(FtpDirectoryTest, ACutListingIsNoListing)
{
  testsupport::CPythonServer cut(std::string(PEMTAR_TEST_DATA) + "/ftp_cut_listing.py");
  ASSERT_TRUE(cut.Running());
  CFileItemList items;
  EXPECT_FALSE(XFILE::CFTPDirectory().GetDirectory(
      CURL("ftp://127.0.0.1:" + std::to_string(cut.Port()) + "/"), items));
}

// Lines end at a line feed, after 1283 bytes (the rest of a longer line is
// a line of its own) or at the end of the answer, and a NUL ends a name.
TEST_F(FtpDirectoryTest, AwkwardLinesAreCutAsLinesAre)
{
  testsupport::CPythonServer odd(std::string(PEMTAR_TEST_DATA) + "/ftp_cut_listing.py", {"odd"});
  ASSERT_TRUE(odd.Running());
  CFileItemList items;
  ASSERT_TRUE(XFILE::CFTPDirectory().GetDirectory(
      CURL("ftp://127.0.0.1:" + std::to_string(odd.Port()) + "/"), items));
  const std::string prefix = "-rw-r--r--   1 u g 30 Jan  1 2010 ";
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"unix.txt", 10},
      {std::string(1283 - prefix.size(), 'L'), 30},
      {"after.txt", 40},
      {"nul", 50},
      {"last.txt", 60}};
  ASSERT_EQ(items.Size(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(items[static_cast<int>(i)]->GetLabel(), expected[i].first) << i;
    EXPECT_EQ(items[static_cast<int>(i)]->m_dwSize, expected[i].second) << i;
  }
}

TEST_F(FtpDirectoryTest, NamesThatWouldBeginOptionsAreLeftOut)
{
  // In a path, "|" and "?" begin the request's options: such a name could
  // switch the transfer to an address of the server's choosing.
  const std::filesystem::path folder = TheServers().vsftpd.Root() / "odd";
  std::filesystem::create_directories(folder);
  testsupport::WriteFile(folder / "plain.txt", "plain");
  testsupport::WriteFile(folder / "x|active=10.1.2.3", "pipe");
  testsupport::WriteFile(folder / "y?auth", "question");
  CFileItemList items;
  ASSERT_TRUE(XFILE::CFTPDirectory().GetDirectory(CURL(TheServers().vsftpd.Url("odd/")), items));
  ASSERT_EQ(items.Size(), 1);
  EXPECT_EQ(items[0]->GetLabel(), "plain.txt");
}
