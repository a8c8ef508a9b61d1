// nfs:// against a private nfs-ganesha with two nested exports, through the
// file and directory front objects, with showmount and the disk as oracles.

#include "testsupport/NfsServer.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/NFSDirectory.h"
#include "filesystem/protocols/NFSFile.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/NfsConnection.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/CancelScope.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::CNfsServer;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{

struct Listed
{
  bool folder = false;
  bool hidden = false;
  int64_t size = 0;
};

class NFSServerTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    s_server = std::make_unique<CNfsServer>(PEMTAR_SOURCE_DIR);
  }
  static void TearDownTestSuite()
  {
    CNfsConnection::Get().CloseAll();
    s_server.reset();
  }

  void SetUp() override
  {
    if (!s_server->Running())
      GTEST_SKIP() << "no NFS server: " << s_server->ErrorLog();
    CNfsConnection::Get().CloseAll();
    for (const auto& entry : fs::directory_iterator(s_server->ExportFolder()))
    {
      if (entry.path() != s_server->SubExportFolder())
        fs::remove_all(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(s_server->SubExportFolder()))
      fs::remove_all(entry.path());
  }

  static std::string Disk(const std::string& relative)
  {
    return s_server->ExportFolder() + "/" + relative;
  }
  static std::string Url(const std::string& relative)
  {
    return s_server->Url(s_server->ExportFolder() + "/" + relative);
  }

  static std::unique_ptr<CNfsServer> s_server;
};

std::unique_ptr<CNfsServer> NFSServerTest::s_server;

std::string RandomBytes(size_t size, unsigned seed)
{
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

TEST_F(NFSServerTest, ExportsAreTheServersExports)
{
  std::string output;
  ASSERT_EQ(testsupport::RunToolForOutput({"showmount", "-e", "--no-headers", "127.0.0.1"}, output),
            0);
  std::set<std::string> shown;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    shown.insert(line.substr(0, line.find(' ')));
  ASSERT_EQ(shown, (std::set<std::string>{s_server->ExportFolder(), s_server->SubExportFolder()}));

  CFileItemList items;
  XFILE::CNFSDirectory dir;
  ASSERT_TRUE(dir.GetDirectory(CURL("nfs://127.0.0.1/"), items));
  std::vector<std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
  {
    EXPECT_TRUE(items[i]->m_bIsFolder);
    listed.push_back(items[i]->GetPath());
  }
  // The longer nested export first.
  EXPECT_EQ(listed, (std::vector<std::string>{s_server->Url(s_server->SubExportFolder() + "/"),
                                              s_server->Url(s_server->ExportFolder() + "/")}));

  // A path in the inner export is served by it, and the export itself is "//".
  CNfsConnection& connection = CNfsConnection::Get();
  std::string path;
  ASSERT_TRUE(connection.Connect(CURL(Url("sub/x.txt")), path));
  EXPECT_EQ(connection.GetConnectedExport(), s_server->SubExportFolder());
  EXPECT_EQ(path, "//x.txt");
  ASSERT_TRUE(connection.Connect(CURL(Url("subway/x.txt")), path));
  EXPECT_EQ(connection.GetConnectedExport(), s_server->ExportFolder());
  EXPECT_EQ(path, "//subway/x.txt");
  ASSERT_TRUE(connection.Connect(CURL(s_server->Url(s_server->ExportFolder())), path));
  EXPECT_EQ(path, "//");
}

TEST_F(NFSServerTest, ListingMatchesLs)
{
  WriteFile(Disk("a.txt"), "alpha");
  WriteFile(Disk(".profile"), "hidden file");
  WriteFile(Disk("name with space.mkv"), std::string(12345, 'x'));
  fs::create_directories(Disk("dir/inner"));
  fs::create_directories(Disk("lost+found"));
  WriteFile(Disk("dir/b.bin"), "bb");
  fs::create_symlink("a.txt", Disk("link"));
  fs::create_symlink("dir", Disk("dirlink"));
  fs::create_symlink(Disk("dir/b.bin"), Disk("abslink"));
  fs::create_symlink("missing", Disk("dangling"));

  // The oracle: ls with links followed, dangling ones and lost+found left out.
  std::string output;
  // ls fails on the dangling link, and lists the rest.
  testsupport::RunToolForOutput({"ls", "-laL", "--time-style=+%s", Disk("")}, output, true);
  std::map<std::string, Listed> expected;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
  {
    std::istringstream fields(line);
    std::string mode, links, owner, group, size, time;
    if (!(fields >> mode >> links >> owner >> group >> size >> time) || mode.size() != 10 ||
        mode.find('?') != std::string::npos)
      continue;
    std::string name;
    std::getline(fields, name);
    name.erase(0, 1);
    if (name == "." || name == ".." || name == "lost+found")
      continue;
    Listed entry;
    entry.folder = mode[0] == 'd';
    entry.hidden = name[0] == '.';
    entry.size = std::stoll(size);
    expected[name] = entry;
  }
  ASSERT_EQ(expected.size(), 8u) << output;

  CFileItemList items;
  XFILE::CNFSDirectory dir;
  ASSERT_TRUE(dir.GetDirectory(CURL(Url("")), items));
  std::map<std::string, Listed> listed;
  for (int i = 0; i < items.Size(); ++i)
  {
    Listed entry;
    entry.folder = items[i]->m_bIsFolder;
    entry.hidden = items[i]->GetProperty("file:hidden").asBoolean();
    entry.size = items[i]->m_dwSize;
    listed[items[i]->GetLabel()] = entry;
  }
  ASSERT_EQ(listed.size(), expected.size());
  for (const auto& [name, entry] : expected)
  {
    ASSERT_EQ(listed.count(name), 1u) << name;
    EXPECT_EQ(listed[name].folder, entry.folder) << name;
    EXPECT_EQ(listed[name].hidden, entry.hidden) << name;
    if (!entry.folder)
    {
      EXPECT_EQ(listed[name].size, entry.size) << name;
    }
  }

  // A link's item leads to its target.
  for (int i = 0; i < items.Size(); ++i)
  {
    if (items[i]->GetLabel() != "abslink")
      continue;
    XFILE::CFile file;
    ASSERT_TRUE(file.Open(items[i]->GetPath())) << items[i]->GetPath();
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2);
  }
}

TEST_F(NFSServerTest, ReadsAreByteExact)
{
  const std::string bytes = RandomBytes(3 * 1024 * 1024 + 17, 51);
  WriteFile(Disk("sub/big.bin"), bytes);

  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Url("sub/big.bin")));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(bytes.size()));
  std::string read;
  std::vector<char> buffer(200000);
  for (ssize_t n; (n = file.Read(buffer.data(), buffer.size())) > 0;)
    read.append(buffer.data(), static_cast<size_t>(n));
  EXPECT_TRUE(read == bytes) << read.size();

  ASSERT_EQ(file.Seek(1000000, SEEK_SET), 1000000);
  ASSERT_EQ(file.Read(buffer.data(), 100), 100);
  EXPECT_EQ(std::string(buffer.data(), 100), bytes.substr(1000000, 100));
  EXPECT_EQ(file.GetPosition(), 1000100);
  file.Close();

  for (const char* bad : {"sub/.", "sub/..", "."})
  {
    XFILE::CNFSFile nfs;
    EXPECT_FALSE(nfs.Open(CURL(Url(bad)))) << bad;
  }
  XFILE::CFile missing;
  EXPECT_FALSE(missing.Open(Url("sub/none.bin")));
}

TEST_F(NFSServerTest, WritesLandOnDisk)
{
  const std::string bytes = RandomBytes(100000, 7);
  {
    XFILE::CFile file;
    ASSERT_TRUE(file.OpenForWrite(Url("new.bin"), true));
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  EXPECT_TRUE(ReadFile(Disk("new.bin")) == bytes);

  // A shorter file over a longer one keeps nothing of the old.
  {
    XFILE::CFile file;
    ASSERT_TRUE(file.OpenForWrite(Url("new.bin"), true));
    ASSERT_EQ(file.Write("short", 5), 5);
  }
  EXPECT_EQ(ReadFile(Disk("new.bin")), "short");

  // Without overwrite the file is written over from its start.
  {
    XFILE::CFile file;
    ASSERT_TRUE(file.OpenForWrite(Url("new.bin"), false));
    ASSERT_EQ(file.Write("SH", 2), 2);
    EXPECT_EQ(file.Truncate(3), 0);
  }
  EXPECT_EQ(ReadFile(Disk("new.bin")), "SHo");

  EXPECT_TRUE(XFILE::CFile::Exists(Url("new.bin"), false));
  ASSERT_TRUE(XFILE::CFile::Rename(Url("new.bin"), Url("renamed.bin")));
  EXPECT_FALSE(fs::exists(Disk("new.bin")));
  EXPECT_EQ(ReadFile(Disk("renamed.bin")), "SHo");
  // Into the inner export: another export, refused.
  EXPECT_FALSE(XFILE::CFile::Rename(Url("renamed.bin"), Url("sub/renamed.bin")));
  EXPECT_TRUE(fs::exists(Disk("renamed.bin")));
  EXPECT_FALSE(fs::exists(Disk("sub/renamed.bin")));
  ASSERT_TRUE(XFILE::CFile::Delete(Url("renamed.bin")));
  EXPECT_FALSE(fs::exists(Disk("renamed.bin")));

  ASSERT_TRUE(XFILE::CDirectory::Create(Url("made/")));
  EXPECT_TRUE(fs::is_directory(Disk("made")));
  EXPECT_TRUE(XFILE::CDirectory::Create(Url("made/")));
  EXPECT_TRUE(XFILE::CDirectory::Exists(Url("made/"), false));
  ASSERT_TRUE(XFILE::CDirectory::Remove(Url("made/")));
  EXPECT_FALSE(fs::exists(Disk("made")));
  EXPECT_FALSE(XFILE::CDirectory::Exists(Url("made/"), false));
}

} // namespace

// A server that freezes (its connections open, nothing answered): a read
// that waits on it ends at once when its file is cancelled, as a player's
// stop does; left alone, after the client time-out. The server's next
// calls then fail at once, until it has had a time-out's length to answer
// again.
TEST_F(NFSServerTest, AFrozenServerCostsOneWaitAndACancelEndsIt)
{
  using Clock = std::chrono::steady_clock;
  const auto secondsSince = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  constexpr int timeout = 3;
  testsupport::CScopedServices<NetworkShareServices> shares;
  shares.Update(
      [](NetworkShareServices& services) { services.getClientTimeout = [] { return timeout; }; });
  WriteFile(Disk("a.bin"), RandomBytes(1 << 20, 7));
  XFILE::CNFSFile file;
  ASSERT_TRUE(file.Open(CURL(Url("a.bin"))));
  char buffer[4096];
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(sizeof(buffer)));
  s_server->Freeze();
  const struct ThawAtEnd
  {
    ~ThawAtEnd() { s_server->Thaw(); }
  } thaw;

  std::promise<void> waiting;
  std::atomic<bool> once{false};
  const auto cancelStart = Clock::now();
  std::thread reader([&] {
    const std::atomic<bool> never{false};
    // The wait tells its thread's scope that it waits for the server.
    const CCancelScope scope(never, [&] {
      if (!once.exchange(true))
        waiting.set_value();
    });
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  });
  waiting.get_future().wait();
  EXPECT_EQ(file.IoControl(XFILE::IoCancelRead, nullptr), 0);
  reader.join();
  EXPECT_LT(secondsSince(cancelStart), timeout - 1.0) << "the cancel did not end the wait";

  file.IoControl(XFILE::IoAllowRead, nullptr);
  const auto start = Clock::now();
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  const double waited = secondsSince(start);
  EXPECT_GE(waited, timeout - 0.5);
  EXPECT_LT(waited, timeout + 3.0);

  const auto again = Clock::now();
  XFILE::CNFSFile other;
  struct stat record;
  EXPECT_NE(other.Stat(CURL(Url("a.bin")), &record), 0);
  EXPECT_LT(secondsSince(again), 1.0) << "the frozen server cost a second wait";

  s_server->Thaw();
  EXPECT_TRUE(testsupport::Eventually([&] { return other.Stat(CURL(Url("a.bin")), &record) == 0; },
                                      std::chrono::seconds(60)));
  EXPECT_EQ(record.st_size, 1 << 20);
}
