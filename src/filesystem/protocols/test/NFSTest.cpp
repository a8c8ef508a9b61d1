// The NFS connection, file and directory over a fake libnfs: the export
// split, context reuse and expiry on the system clock, the idle closing and
// keep-alive of the housekeeping pass, and the faults they must not have.

#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/protocols/NFSDirectory.h"
#include "filesystem/protocols/NFSFile.h"
#include "filesystem/protocols/NfsConnection.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// A server with a few exports whose files live in memory. Contexts and
// handles are real allocations, so that the sanitizer catches a use after
// destruction; the fake also refuses any call on a context it destroyed
// or on a handle of another context.
struct FakeServer
{
  // SetUp puts "/srv" ahead of "/srv/media", so a connection that took the first matching prefix
  // in this order would fail the export test.
  std::vector<std::string> exports;
  // Export + "//" path → bytes; folders are listed by entries.
  std::map<std::string, std::string> files;
  // Keyed like files. nfs_stat looks here before it looks in files, so a key present in both
  // counts as a folder.
  std::map<std::string, std::vector<NfsDirEntry>> folders;
  // Maps a link's key to its target text. Only nfs_readlink reads it, so nfs_stat on a link's own
  // path answers -ENOENT unless the test also adds a file or folder under that key.
  std::map<std::string, std::string> links;
  // The default is above the 32 KiB cap that the write test expects, so the cap decides there; the
  // same test then lowers it to 1000 so that the server's limit decides.
  uint64_t writemax = 65536;

  // Only ever grows. Compared with destroyed.size() it shows whether a context was left behind.
  int contextsMade = 0;
  int mounts = 0;
  // Addresses kept for counting only; they are not followed, as the objects behind them are gone.
  std::set<const void*> destroyed;
  // Set by FakeNfs::Check and tested in TearDown, so it guards every test of the fixture.
  bool usedDestroyed = false;
  // Also set for a handle that was already closed, not just for one of another context. TearDown
  // does not look at it; tests that care have to check it themselves.
  bool handleOnWrongContext = false;
  // The byte count of each nfs_write in call order, which is how the chunking becomes visible.
  std::vector<uint64_t> writes;
  int keepAliveReads = 0;
  // Runs inside a keep-alive read of the file (export and path), as
  // another thread would meanwhile.
  std::function<void(const std::string& file)> duringKeepAlive;
  // Runs inside any other read, as a server that takes its time.
  std::function<void()> duringRead;
  // Counted before the old path is looked up, so 0 means the request never reached the library at
  // all.
  int renames = 0;
};

// What an nfs_context* points to in these tests; the fake casts back and forth and nothing else
// may look inside.
struct FakeContext
{
  std::string exportPath;
};

struct FakeHandle
{
  // The context that opened the handle. Handle() compares it with the context of each call, as a
  // handle is valid on its own context only.
  FakeContext* context;
  std::string key;
  // Kept per handle, so two handles on the same file read independently.
  uint64_t position = 0;
};

// All results live in the shared FakeServer and not in here, because the connection owns this
// object and drops it when the library is replaced, while the test still wants to read the
// counters.
class FakeNfs : public DllLibNfsInterface
{
public:
  explicit FakeNfs(std::shared_ptr<FakeServer> server) : m_server(std::move(server)) {}
  // Frees contexts the connection left open without adding them to destroyed, so that set holds
  // only those released through nfs_destroy_context.
  ~FakeNfs() override
  {
    for (auto* context : m_contexts)
      delete context;
  }

  // The host is ignored: every server name has the same exports.
  std::vector<std::string> mount_getexports(const std::string&) override
  {
    return m_server->exports;
  }
  std::vector<std::string> nfs_find_local_servers() override { return {"127.0.0.9"}; }
  nfs_context* nfs_init_context() override
  {
    ++m_server->contextsMade;
    auto* context = new FakeContext;
    m_contexts.insert(context);
    return reinterpret_cast<nfs_context*>(context);
  }
  void nfs_destroy_context(nfs_context* context) override
  {
    auto* fake = Check(context);
    m_contexts.erase(fake);
    // Recorded before the delete, while the pointer value may still be copied.
    m_server->destroyed.insert(fake);
    delete fake;
  }
  uint64_t nfs_get_readmax(nfs_context*) override { return 1048576; }
  uint64_t nfs_get_writemax(nfs_context*) override { return m_server->writemax; }
  std::string nfs_get_error(nfs_context*) override { return "fake error"; }
  int nfs_mount(nfs_context* context, const std::string&, const std::string& exportPath) override
  {
    ++m_server->mounts;
    // The export path becomes the front part of every key built for this context. Until the mount
    // it is empty, and a bare "//a.txt" matches no stored file.
    Check(context)->exportPath = exportPath;
    return 0;
  }
  int nfs_opendir(nfs_context* context, const std::string& path, nfsdir** dir) override
  {
    const auto it = m_server->folders.find(Key(context, path));
    if (it == m_server->folders.end())
      return -ENOENT;
    // The listing is copied, so changes to the server's folders do not disturb a listing under
    // way. The pointer handed out is only a non-null token; nfs_readdir goes by m_listing and
    // m_next.
    m_listing = it->second;
    m_next = 0;
    *dir = reinterpret_cast<nfsdir*>(&m_listing);
    return 0;
  }
  bool nfs_readdir(nfs_context* context, nfsdir*, NfsDirEntry& entry) override
  {
    Check(context);
    if (m_next >= m_listing.size())
      return false;
    entry = m_listing[m_next++];
    return true;
  }
  void nfs_closedir(nfs_context* context, nfsdir*) override { Check(context); }
  int nfs_stat(nfs_context* context, const std::string& path, struct stat* record) override
  {
    const std::string key = Key(context, path);
    *record = {};
    // For a folder only the mode is filled in; the size stays at the 0 set above.
    if (m_server->folders.count(key) != 0)
    {
      record->st_mode = S_IFDIR | 0755;
      return 0;
    }
    const auto it = m_server->files.find(key);
    if (it == m_server->files.end())
      return -ENOENT;
    record->st_mode = S_IFREG | 0644;
    record->st_size = static_cast<off_t>(it->second.size());
    return 0;
  }
  int nfs_readlink(nfs_context* context, const std::string& path, char* buffer, int size) override
  {
    const auto it = m_server->links.find(Key(context, path));
    if (it == m_server->links.end())
      return -ENOENT;
    // snprintf cuts a target that does not fit and still ends it with a zero byte.
    snprintf(buffer, static_cast<size_t>(size), "%s", it->second.c_str());
    return 0;
  }
  int nfs_open(nfs_context* context, const std::string& path, int, nfsfh** handle) override
  {
    const std::string key = Key(context, path);
    if (m_server->files.count(key) == 0)
      return -ENOENT;
    *handle = reinterpret_cast<nfsfh*>(NewHandle(context, key));
    return 0;
  }
  int nfs_creat(nfs_context* context, const std::string& path, int, nfsfh** handle) override
  {
    // As NFS servers do: an existing file keeps its bytes.
    const std::string key = Key(context, path);
    m_server->files.try_emplace(key);
    *handle = reinterpret_cast<nfsfh*>(NewHandle(context, key));
    return 0;
  }
  int nfs_close(nfs_context* context, nfsfh* handle) override
  {
    // Called for its check alone: it raises the flag when the handle is unknown or belongs to
    // another context.
    Handle(context, handle);
    m_handles.erase(reinterpret_cast<FakeHandle*>(handle));
    delete reinterpret_cast<FakeHandle*>(handle);
    return 0;
  }
  int nfs_read(nfs_context* context, nfsfh* handle, uint64_t count, void* buffer) override
  {
    FakeHandle* fake = Handle(context, handle);
    if (fake == nullptr)
      return -EINVAL;
    // A keep-alive is told from an ordinary read solely by its count of 32. A test that itself
    // asked for 32 bytes would be counted as one and would run the wrong hook.
    if (count == 32)
    {
      ++m_server->keepAliveReads;
      // The exchange empties the hook before it runs, so it fires once, and a further read made
      // meanwhile does not enter it again.
      if (m_server->duringKeepAlive)
        std::exchange(m_server->duringKeepAlive, nullptr)(fake->key);
    }
    else if (m_server->duringRead)
      std::exchange(m_server->duringRead, nullptr)();
    // Looked up after the hook, so the read sees what the hook did to the file.
    const std::string& bytes = m_server->files[fake->key];
    // The end is tested first because the subtraction is unsigned and would wrap. For a 16-byte
    // file at position 4, a read of 32 gives 12 bytes and leaves the position at 16, which is why
    // a keep-alive has to seek back.
    const uint64_t n = fake->position >= bytes.size()
                           ? 0
                           : std::min<uint64_t>(count, bytes.size() - fake->position);
    memcpy(buffer, bytes.data() + fake->position, n);
    fake->position += n;
    return static_cast<int>(n);
  }
  int nfs_write(nfs_context* context, nfsfh* handle, uint64_t count, const void* buffer) override
  {
    FakeHandle* fake = Handle(context, handle);
    if (fake == nullptr)
      return -EINVAL;
    m_server->writes.push_back(count);
    std::string& bytes = m_server->files[fake->key];
    // Writing only ever lengthens the file: 3 bytes written at the start of a 22-byte file leave
    // 22 bytes. A gap after a seek past the end is filled with zero bytes.
    if (bytes.size() < fake->position + count)
      bytes.resize(fake->position + count);
    memcpy(bytes.data() + fake->position, buffer, count);
    fake->position += count;
    return static_cast<int>(count);
  }
  int nfs_lseek(nfs_context* context, nfsfh* handle, int64_t offset, int whence,
                uint64_t* position) override
  {
    FakeHandle* fake = Handle(context, handle);
    if (fake == nullptr)
      return -EINVAL;
    const int64_t size = static_cast<int64_t>(m_server->files[fake->key].size());
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end: on 16 bytes, an offset of
    // -4 gives 12. A result below 0 is refused and leaves the position alone, while one past the
    // end is allowed.
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(fake->position)
                                              : size;
    if (base + offset < 0)
      return -EINVAL;
    fake->position = static_cast<uint64_t>(base + offset);
    if (position != nullptr)
      *position = fake->position;
    return 0;
  }
  int nfs_ftruncate(nfs_context* context, nfsfh* handle, uint64_t length) override
  {
    FakeHandle* fake = Handle(context, handle);
    if (fake == nullptr)
      return -EINVAL;
    // The handle's position is not moved, even if it now lies past the end.
    m_server->files[fake->key].resize(length);
    return 0;
  }
  int nfs_unlink(nfs_context* context, const std::string& path) override
  {
    return m_server->files.erase(Key(context, path)) != 0 ? 0 : -ENOENT;
  }
  int nfs_mkdir(nfs_context* context, const std::string& path) override
  {
    // try_emplace leaves an existing folder and its entries untouched and reports the clash, which
    // becomes -EEXIST.
    return m_server->folders.try_emplace(Key(context, path)).second ? 0 : -EEXIST;
  }
  int nfs_rmdir(nfs_context* context, const std::string& path) override
  {
    return m_server->folders.erase(Key(context, path)) != 0 ? 0 : -ENOENT;
  }
  int nfs_rename(nfs_context* context, const std::string& oldPath,
                 const std::string& newPath) override
  {
    ++m_server->renames;
    // Moves the map node under a new key without copying the bytes. Both paths get the export of
    // the one context, so a move between exports cannot be expressed here.
    auto node = m_server->files.extract(Key(context, oldPath));
    if (node.empty())
      return -ENOENT;
    node.key() = Key(context, newPath);
    m_server->files.insert(std::move(node));
    return 0;
  }

private:
  // Looks the pointer up without following it, so a context already deleted can be passed in. It
  // then raises the flag and returns m_dead, which lets the call go on and the test fail in
  // TearDown instead of crashing.
  FakeContext* Check(nfs_context* context)
  {
    auto* fake = reinterpret_cast<FakeContext*>(context);
    if (m_contexts.count(fake) == 0)
    {
      m_server->usedDestroyed = true;
      return &m_dead;
    }
    return fake;
  }
  std::string Key(nfs_context* context, const std::string& path)
  {
    // The connection's paths start with two slashes, so "/srv" and "//a.txt" give "/srv//a.txt",
    // the form used in the test data.
    return Check(context)->exportPath + path;
  }
  FakeHandle* NewHandle(nfs_context* context, const std::string& key)
  {
    auto* handle = new FakeHandle{Check(context), key};
    m_handles.insert(handle);
    return handle;
  }
  FakeHandle* Handle(nfs_context* context, nfsfh* handle)
  {
    FakeContext* fake = Check(context);
    auto* h = reinterpret_cast<FakeHandle*>(handle);
    // The set is asked first: only a handle found there may be followed to its context.
    if (m_handles.count(h) == 0 || h->context != fake)
    {
      m_server->handleOnWrongContext = true;
      return nullptr;
    }
    return h;
  }

  std::shared_ptr<FakeServer> m_server;
  std::set<FakeContext*> m_contexts;
  std::set<FakeHandle*> m_handles;
  // Stands in for a destroyed context. Its export path stays empty, so lookups through it find
  // none of the test data.
  FakeContext m_dead;
  // There is one listing for the whole library: opening a second folder replaces the first and
  // restarts m_next, so only one folder may be read at a time.
  std::vector<NfsDirEntry> m_listing;
  size_t m_next = 0;
};

// The connection is a singleton and the clock offset is global, so both outlive a test. Each test
// therefore starts with a fresh fake and offset 0 and puts both back.
class NFSFakeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    VrinThreads::test::SetSystemClockOffset(0);
    m_server = std::make_shared<FakeServer>();
    m_server->exports = {"/srv", "/srv/media", "/other"};
    m_server->files["/srv//a.txt"] = "export srv";
    m_server->files["/srv/media//a.mkv"] = "0123456789abcdef";
    m_server->files["/other//b.txt"] = "other export";
    Connection().SetLibrary(std::make_unique<FakeNfs>(m_server));
  }
  void TearDown() override
  {
    // Comes before the check below, so that calls the swap makes on the fake are judged too.
    Connection().SetLibrary(CreateDllLibNfs());
    VrinThreads::test::SetSystemClockOffset(0);
    EXPECT_FALSE(m_server->usedDestroyed) << "a call on a destroyed context";
  }

  static CNfsConnection& Connection() { return CNfsConnection::Get(); }
  // The clock moves on by ms from the test's start.
  void Advance(unsigned int ms)
  {
    // The offset passed on is the sum, not the step: Advance(359000) followed by Advance(1001)
    // puts the clock 360001 ms ahead.
    m_offset += ms;
    VrinThreads::test::SetSystemClockOffset(m_offset);
  }
  // Passes of the main thread, each followed by the keep-alives it handed
  // to a job.
  void Passes(int count)
  {
    for (int i = 0; i < count; ++i)
    {
      // Waiting after each single pass makes the counts exact: a keep-alive due in pass 360 is
      // finished before pass 361 or the test's next check.
      Connection().CheckIdle();
      while (Connection().SendingKeepAlives())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::shared_ptr<FakeServer> m_server;
  unsigned int m_offset = 0;
};

TEST_F(NFSFakeTest, LongerNestedExportWinsAndTheExportItselfIsTheRoot)
{
  // An export matches only up to a slash or the end of the URL's path: "/srv/mediafiles" is not
  // inside "/srv/media" and falls back to "/srv", and "/srvx" matches nothing.
  const struct
  {
    const char* url;
    bool ok;
    const char* exportPath;
    const char* path;
  } cases[] = {
      {"nfs://host/srv/media/a.mkv", true, "/srv/media", "//a.mkv"},
      {"nfs://host/srv/mediafiles/a.mkv", true, "/srv", "//mediafiles/a.mkv"},
      {"nfs://host/srv", true, "/srv", "//"},
      {"nfs://host/srv/media", true, "/srv/media", "//"},
      {"nfs://host/srv/media/sub/x", true, "/srv/media", "//sub/x"},
      {"nfs://host/srvx/a", false, "", ""},
      {"nfs://host/", false, "", ""},
  };
  for (const auto& c : cases)
  {
    std::string exportPath;
    std::string path;
    EXPECT_EQ(Connection().SplitExportAndPath(CURL(c.url), exportPath, path), c.ok) << c.url;
    if (!c.ok)
      continue;
    EXPECT_EQ(exportPath, c.exportPath) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }

  m_server->exports = {"/"};
  // The host stays the same, so what was learned about its exports has to be dropped before the
  // new list counts.
  Connection().CloseAll();
  std::string exportPath;
  std::string path;
  ASSERT_TRUE(Connection().SplitExportAndPath(CURL("nfs://host/srv/a"), exportPath, path));
  EXPECT_EQ(exportPath, "/");
  EXPECT_EQ(path, "//srv/a");
}

TEST_F(NFSFakeTest, ContextIsReusedWithinSixMinutesAndFetchedAgainAfter)
{
  XFILE::CNFSFile file;
  std::string path;
  ASSERT_TRUE(Connection().Connect(CURL("nfs://127.0.0.1/srv/a.txt"), path));
  EXPECT_EQ(m_server->contextsMade, 1);
  EXPECT_EQ(m_server->mounts, 1);

  Advance(359000);
  // There is no file "x": Connect only picks the export and the context and does not look for the
  // file.
  ASSERT_TRUE(Connection().Connect(CURL("nfs://127.0.0.1/srv/x"), path));
  EXPECT_EQ(path, "//x");
  EXPECT_EQ(m_server->contextsMade, 1);
  EXPECT_EQ(m_server->mounts, 1);

  // 6 minutes and 1 ms after the fetch: fetched again, and as nothing used
  // the context meanwhile it has timed out.
  Advance(1001);
  ASSERT_TRUE(Connection().Connect(CURL("nfs://127.0.0.1/srv/x"), path));
  EXPECT_EQ(m_server->contextsMade, 2);
  EXPECT_EQ(m_server->mounts, 2);
  EXPECT_EQ(m_server->destroyed.size(), 1u);

  // Another export gets a context of its own; going back finds the first.
  ASSERT_TRUE(Connection().Connect(CURL("nfs://127.0.0.1/other/b.txt"), path));
  ASSERT_TRUE(Connection().Connect(CURL("nfs://127.0.0.1/srv/x"), path));
  // Three, not four: only "/other" needed a new context, and the return to "/srv" found the second
  // one made.
  EXPECT_EQ(m_server->contextsMade, 3);
  EXPECT_EQ(m_server->mounts, 3);
}

TEST_F(NFSFakeTest, IdleClosingCountsPassesAfterTheLastObject)
{
  {
    XFILE::CNFSFile file;
    ASSERT_TRUE(file.Open(CURL("nfs://127.0.0.1/srv/a.txt")));
    // An open file holds off the closing, however many passes go by.
    Passes(1000);
    EXPECT_TRUE(m_server->destroyed.empty());
    file.Close();
    Passes(1000);
    EXPECT_TRUE(m_server->destroyed.empty()) << "an object still exists";
  }
  // The count starts when the file object is destroyed, not at its Close: 179 passes leave the
  // context alone and the 180th closes it.
  Passes(179);
  EXPECT_TRUE(m_server->destroyed.empty());
  EXPECT_NE(Connection().GetNfsContext(), nullptr);
  Passes(1);
  EXPECT_EQ(m_server->destroyed.size(), 1u);
  EXPECT_EQ(Connection().GetNfsContext(), nullptr);

  // The next URL starts over.
  XFILE::CNFSFile file;
  ASSERT_TRUE(file.Open(CURL("nfs://127.0.0.1/srv/a.txt")));
  EXPECT_EQ(m_server->contextsMade, 2);
}

TEST_F(NFSFakeTest, PausedFileGetsKeepAliveAndReadsOn)
{
  XFILE::CNFSFile file;
  EXPECT_EQ(file.GetChunkSize(), 1);
  ASSERT_TRUE(file.Open(CURL("nfs://127.0.0.1/srv/media/a.mkv")));
  EXPECT_EQ(file.GetChunkSize(), 1048576) << "the server's read size";
  char buffer[8] = {};
  ASSERT_EQ(file.Read(buffer, 4), 4);

  // The keep-alive is due on the 360th pass after the read, and sending it starts the next round
  // of 360.
  Passes(359);
  EXPECT_EQ(m_server->keepAliveReads, 0);
  Passes(1);
  EXPECT_EQ(m_server->keepAliveReads, 1);
  Passes(360);
  EXPECT_EQ(m_server->keepAliveReads, 2);

  // The keep-alive read put the position back.
  EXPECT_EQ(file.GetPosition(), 4);
  // The keep-alive read ran from position 4 to the end of the file, so getting "4567" shows that
  // the old position was restored.
  ASSERT_EQ(file.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  file.Close();
  // A full round after Close sends nothing more, so closing took the file off the keep-alive list.
  Passes(360);
  EXPECT_EQ(m_server->keepAliveReads, 2);
  EXPECT_FALSE(m_server->handleOnWrongContext);
}

// A call under way holds the connection while its server answers: the
// main thread's pass never waits for it, and the keep-alive it hands to a
// job goes out once the call is done.
TEST_F(NFSFakeTest, APassNeverWaitsForACallUnderWay)
{
  XFILE::CNFSFile paused;
  XFILE::CNFSFile reading;
  ASSERT_TRUE(paused.Open(CURL("nfs://127.0.0.1/srv/media/a.mkv")));
  ASSERT_TRUE(reading.Open(CURL("nfs://127.0.0.1/srv/a.txt")));
  char buffer[4];
  ASSERT_EQ(paused.Read(buffer, 1), 1);

  std::promise<void> inRead;
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  // Holds the reader inside the library call until the test sets answer, like a server that is
  // slow to reply.
  m_server->duringRead = [&] {
    inRead.set_value();
    answered.wait();
  };
  std::thread reader([&] { EXPECT_EQ(reading.Read(buffer, 1), 1); });
  // Without this wait the passes could run before the reader is in its call, and the test would
  // prove nothing.
  inRead.get_future().wait();
  // Calls CheckIdle directly. Passes() would wait for the keep-alive, which cannot go out until
  // the held read returns, and so would hang.
  for (unsigned int i = 0; i < CNfsConnection::KeepAlivePasses; ++i)
    Connection().CheckIdle();
  EXPECT_TRUE(Connection().SendingKeepAlives());
  EXPECT_EQ(m_server->keepAliveReads, 0);
  answer.set_value();
  reader.join();
  while (Connection().SendingKeepAlives())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // One only: the paused file was due, while the other had not completed a read when the passes
  // ran.
  EXPECT_EQ(m_server->keepAliveReads, 1);
  EXPECT_EQ(paused.GetPosition(), 1);
}

// A file closing while the pass sends keep-alives is neither read nor
// armed again.
TEST_F(NFSFakeTest, FileClosedDuringTheKeepAlivePassIsLeftAlone)
{
  // Held by pointer so that the hook can destroy either file in the middle of the pass.
  auto media = std::make_unique<XFILE::CNFSFile>();
  auto text = std::make_unique<XFILE::CNFSFile>();
  ASSERT_TRUE(media->Open(CURL("nfs://127.0.0.1/srv/media/a.mkv")));
  ASSERT_TRUE(text->Open(CURL("nfs://127.0.0.1/srv/a.txt")));
  char buffer[4];
  ASSERT_EQ(media->Read(buffer, 1), 1);
  ASSERT_EQ(text->Read(buffer, 1), 1);
  // Both are due in the same pass; whichever goes first, the other closes.
  std::unique_ptr<XFILE::CNFSFile>* survivor = nullptr;
  m_server->duringKeepAlive = [&](const std::string& file) {
    // The order in which files are served is not fixed, so the hook works out which one is being
    // read and destroys the other.
    const bool mediaFirst = file == "/srv/media//a.mkv";
    (mediaFirst ? text : media).reset();
    survivor = mediaFirst ? &media : &text;
  };
  Passes(360);
  ASSERT_NE(survivor, nullptr);
  // Two files were due but one read went out: the destroyed one was skipped.
  EXPECT_EQ(m_server->keepAliveReads, 1);
  Passes(720);
  // 720 passes are two more rounds for the survivor alone, 1 + 2 = 3. Had the closed file been
  // armed again, there would be more.
  EXPECT_EQ(m_server->keepAliveReads, 3);
  EXPECT_FALSE(m_server->handleOnWrongContext);
  EXPECT_EQ((*survivor)->GetPosition(), 1);
  survivor->reset();
  Passes(720);
  EXPECT_EQ(m_server->keepAliveReads, 3);
}

// A file paused on one export while others are used, for longer than a
// context lives: its context, position and keep-alive must survive.
TEST_F(NFSFakeTest, PausedFileKeepsItsContextAcrossExportSwitches)
{
  XFILE::CNFSFile paused;
  ASSERT_TRUE(paused.Open(CURL("nfs://127.0.0.1/srv/media/a.mkv")));
  char buffer[8] = {};
  ASSERT_EQ(paused.Read(buffer, 2), 2);

  XFILE::CNFSFile other;
  struct stat record;
  // Stat on "/other" moves the connection to another export while the paused file still has a
  // handle on "/srv/media".
  ASSERT_EQ(other.Stat(CURL("nfs://127.0.0.1/other/b.txt"), &record), 0);
  EXPECT_EQ(paused.GetPosition(), 2) << "the position is the handle's own";
  EXPECT_FALSE(m_server->handleOnWrongContext);

  // The switch kept the paused file's keep-alive.
  Passes(360);
  EXPECT_EQ(m_server->keepAliveReads, 1);

  // From here the paused file's context is past its time-out, yet it must stay alive because an
  // open handle depends on it.
  Advance(CNfsConnection::ContextTimeoutMs + 1000);
  // Looking the paused file's export up again after its time-out.
  ASSERT_EQ(other.Stat(CURL("nfs://127.0.0.1/srv/media/a.mkv"), &record), 0);
  Advance(CNfsConnection::ContextTimeoutMs + 1000);
  ASSERT_EQ(other.Stat(CURL("nfs://127.0.0.1/other/b.txt"), &record), 0);
  ASSERT_EQ(other.Stat(CURL("nfs://127.0.0.1/srv/media/a.mkv"), &record), 0);

  ASSERT_EQ(paused.Read(buffer, 4), 4);
  // Two bytes were read before the switches, so reading goes on at "2" despite the keep-alive and
  // the lookups in between.
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_FALSE(m_server->handleOnWrongContext);
  paused.Close();
  // Checked here as well as in TearDown, to separate a fault in Close from one in CloseAll.
  EXPECT_FALSE(m_server->usedDestroyed);

  // Closing every share leaves no context behind once nothing holds one.
  Connection().CloseAll();
  EXPECT_EQ(m_server->destroyed.size(), static_cast<size_t>(m_server->contextsMade));
}

TEST_F(NFSFakeTest, WritesGoOutInChunksOfAtMost32KiB)
{
  XFILE::CNFSFile file;
  m_server->files["/srv//w.bin"] = "";
  ASSERT_TRUE(file.OpenForWrite(CURL("nfs://127.0.0.1/srv/w.bin")));
  const std::string data(100000, 'x');
  EXPECT_EQ(file.Write(data.data(), data.size()), 100000);
  // 3 * 32768 = 98304, which leaves 1696 of the 100000 bytes for the last chunk.
  EXPECT_EQ(m_server->writes, (std::vector<uint64_t>{32768, 32768, 32768, 1696}));

  m_server->writemax = 1000;
  m_server->writes.clear();
  // The connection has to start over so that the lowered limit is asked for again.
  Connection().CloseAll();
  ASSERT_TRUE(file.OpenForWrite(CURL("nfs://127.0.0.1/srv/w.bin")));
  EXPECT_EQ(file.Write(data.data(), 2500), 2500);
  EXPECT_EQ(m_server->writes, (std::vector<uint64_t>{1000, 1000, 500}));
}

TEST_F(NFSFakeTest, OverwriteLeavesNoTailOfTheOldFile)
{
  m_server->files["/srv//w.txt"] = "a much longer old text";
  XFILE::CNFSFile file;
  ASSERT_TRUE(file.OpenForWrite(CURL("nfs://127.0.0.1/srv/w.txt"), true));
  // The old text must be gone as soon as the file is open, before anything is written. As
  // nfs_creat keeps existing bytes, writing "new" over the 22 old ones would otherwise leave a
  // tail.
  EXPECT_EQ(file.GetLength(), 0);
  EXPECT_EQ(file.Write("new", 3), 3);
  file.Close();
  EXPECT_EQ(m_server->files["/srv//w.txt"], "new");
}

TEST_F(NFSFakeTest, RenameStaysWithinItsExport)
{
  XFILE::CNFSFile file;
  // Three ways to leave the export: a different one, one nested below the same prefix, and another
  // host. The nested case would slip through a plain comparison of path beginnings.
  EXPECT_FALSE(file.Rename(CURL("nfs://127.0.0.1/srv/a.txt"), CURL("nfs://127.0.0.1/other/a.txt")));
  EXPECT_FALSE(
      file.Rename(CURL("nfs://127.0.0.1/srv/a.txt"), CURL("nfs://127.0.0.1/srv/media/a.txt")));
  EXPECT_FALSE(file.Rename(CURL("nfs://127.0.0.1/srv/a.txt"), CURL("nfs://127.0.0.2/srv/b.txt")));
  // The refusal has to come before the library is called; an error from the server would not be
  // enough.
  EXPECT_EQ(m_server->renames, 0);
  EXPECT_EQ(m_server->files.count("/srv//a.txt"), 1u);

  EXPECT_TRUE(file.Rename(CURL("nfs://127.0.0.1/srv/a.txt"), CURL("nfs://127.0.0.1/srv/b.txt")));
  EXPECT_EQ(m_server->files.count("/srv//b.txt"), 1u);
}

TEST_F(NFSFakeTest, BadFileNamesAreRefused)
{
  // The folder exists, so a refusal is due to the name and not to a missing path.
  m_server->folders["/srv//dir"] = {};
  XFILE::CNFSFile file;
  for (const char* url :
       {"nfs://127.0.0.1/srv/dir/.", "nfs://127.0.0.1/srv/dir/..", "nfs://127.0.0.1/srv"})
  {
    EXPECT_FALSE(file.Open(CURL(url))) << url;
    EXPECT_FALSE(file.OpenForWrite(CURL(url), true)) << url;
  }
  // The names are rejected before any connection is made, so a bad URL costs no mount.
  EXPECT_EQ(m_server->contextsMade, 0);
}

TEST_F(NFSFakeTest, ListingFields)
{
  // The last two values are the modification and the change time.
  NfsDirEntry folder{"Sub", 2, S_IFDIR | 0755, 4096, 1, 0, 1000, 0};
  NfsDirEntry hidden{".profile", 1, S_IFREG | 0644, 12, 2, 0, 0, 2000};
  NfsDirEntry link{"link", 5, S_IFLNK | 0777, 5, 3, 0, 3000, 0};
  NfsDirEntry dangling{"dangling", 5, S_IFLNK | 0777, 5, 4, 0, 3000, 0};
  std::vector<NfsDirEntry> entries = {folder, hidden, link, dangling};
  // Both spellings are listed because the name is to be skipped whatever its case.
  for (const char* skipped : {".", "..", "lost+found", "LOST+FOUND"})
    entries.push_back(NfsDirEntry{skipped, 2, S_IFDIR | 0755, 0, 9, 0, 1, 0});
  m_server->folders["/srv//"] = entries;
  m_server->folders["/srv//Sub"] = {};
  // A relative target, to be resolved against the folder that holds the link.
  m_server->links["/srv//link"] = "a.txt";
  m_server->links["/srv//dangling"] = "nowhere";

  XFILE::CNFSDirectory dir;
  CFileItemList items;
  ASSERT_TRUE(dir.GetDirectory(CURL("nfs://127.0.0.1/srv/"), items));
  std::map<std::string, CFileItemPtr> byLabel;
  for (int i = 0; i < items.Size(); ++i)
    byLabel[items[i]->GetLabel()] = items[i];
  // Of the eight entries, the four special names and the link without a target are left out.
  ASSERT_EQ(byLabel.size(), 3u);

  EXPECT_TRUE(byLabel["Sub"]->m_bIsFolder);
  EXPECT_EQ(byLabel["Sub"]->GetPath(), "nfs://127.0.0.1/srv/Sub/");
  EXPECT_EQ(byLabel["Sub"]->m_dateTime, CDateTime(static_cast<time_t>(1000)));
  EXPECT_TRUE(byLabel[".profile"]->GetProperty("file:hidden").asBoolean());
  EXPECT_FALSE(byLabel["Sub"]->GetProperty("file:hidden").asBoolean());
  // Modification time 0: the change time.
  EXPECT_EQ(byLabel[".profile"]->m_dateTime, CDateTime(static_cast<time_t>(2000)));
  // A link shows its target.
  EXPECT_FALSE(byLabel["link"]->m_bIsFolder);
  // The size of "export srv", the target's content, and not the 5 in the link's own entry.
  EXPECT_EQ(byLabel["link"]->m_dwSize, 10);
  EXPECT_EQ(byLabel["link"]->GetPath(), "nfs://127.0.0.1:2049/srv/a.txt");
}

TEST_F(NFSFakeTest, ExportsAndServersWhenNoExportMatches)
{
  XFILE::CNFSDirectory dir;
  CFileItemList exports;
  ASSERT_TRUE(dir.GetDirectory(CURL("nfs://127.0.0.1/"), exports));
  std::vector<std::string> paths;
  for (int i = 0; i < exports.Size(); ++i)
    paths.push_back(exports[i]->GetPath());
  // Descending by text, not the server's order. In that order a nested export comes before the one
  // that contains it, as "/srv/media" does before "/srv".
  EXPECT_EQ(paths, (std::vector<std::string>{"nfs://127.0.0.1/srv/media/", "nfs://127.0.0.1/srv/",
                                             "nfs://127.0.0.1/other/"}));
  EXPECT_TRUE(exports[0]->m_bIsFolder);

  CFileItemList none;
  EXPECT_FALSE(dir.GetDirectory(CURL("nfs://127.0.0.1/nothing/here"), none));

  // Without a host: the servers found (the fake's; tests never broadcast).
  CFileItemList servers;
  ASSERT_TRUE(dir.GetDirectory(CURL("nfs://"), servers));
  ASSERT_EQ(servers.Size(), 1);
  EXPECT_EQ(servers[0]->GetPath(), "nfs://127.0.0.9/");
}

TEST_F(NFSFakeTest, FolderOperations)
{
  XFILE::CNFSDirectory dir;
  EXPECT_TRUE(dir.Create(CURL("nfs://127.0.0.1/srv/new/")));
  // The folder exists by now and the fake's nfs_mkdir would answer -EEXIST, but creating it again
  // still counts as success.
  EXPECT_TRUE(dir.Create(CURL("nfs://127.0.0.1/srv/new")));
  EXPECT_TRUE(dir.Exists(CURL("nfs://127.0.0.1/srv/new/")));
  // The path exists but is a file, so existence alone is not enough.
  EXPECT_FALSE(dir.Exists(CURL("nfs://127.0.0.1/srv/a.txt")));
  EXPECT_TRUE(dir.Remove(CURL("nfs://127.0.0.1/srv/new/")));
  EXPECT_FALSE(dir.Exists(CURL("nfs://127.0.0.1/srv/new")));
}

} // namespace
