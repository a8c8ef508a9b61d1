/*
 * Writes new content to a temporary file beside the target and renames it into place. Open picks
 * one of two routes by whether the path has a local form: a descriptor for local files, a CFile
 * for the rest; Write, Commit and Abandon then follow that choice. A local commit runs at once or,
 * while a CCommitLater lives on the thread, goes to a single background thread through a queue. A
 * failure on either route ends in removing the temporary file.
 */
#include "filesystem/AtomicFileWriter.h"

#include "core/LiteralMarks.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/LocalLinks.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XFILE
{

namespace
{

constexpr const char* ClassName = "CAtomicFileWriter";
// ".<name>.atomic-XXXXXX": the marker tells the writer's files from the user's.
constexpr const char* TempMarker = ".atomic-";
// Must match the number of X characters that mkostemp fills in, because IsTemporaryName recognises
// the files by this length.
constexpr size_t TempRandomLength = 6;
constexpr time_t LeftoverAgeSeconds = 10;

// A symbolic link is written through, so that the link stays.
std::string ResolveLink(const std::string& path)
{
  struct stat info
  {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr)
    return path;
  return resolved;
}

// Gives "/x" for "/x/a.xml", "/" for "/a.xml" and "." for a bare "a.xml", so the result can always
// be opened as a folder.
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix()
{
  // One generator for each thread, so that no lock is needed around it.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  // Sixteen hexadecimal digits and the closing zero.
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

bool IsTemporaryName(const std::string& name)
{
  // For ".a.xml.atomic-Ab12Cd" the marker is at 6, and 6 + 8 + 6 is the whole length of 20. A
  // marker at 1 would leave no name between the dot and the marker, so such a file is not taken
  // for a temporary one.
  const size_t marker = name.rfind(TempMarker);
  return name.size() > 1 && name[0] == '.' && marker != std::string::npos && marker > 1 &&
         name.size() == marker + std::strlen(TempMarker) + TempRandomLength;
}

// Temporary files of writers that died midway; a live writer holds its lock.
void RemoveLeftovers(const std::string& folder)
{
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr)
    return;
  // The names are collected first, so the folder is not changed while it is being read.
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(dir))
  {
    if (IsTemporaryName(entry->d_name))
      leftovers.emplace_back(entry->d_name);
  }
  for (const std::string& name : leftovers)
  {
    // Opened relative to the folder already open, and not through a link, so that the checks below
    // apply to the entry itself.
    const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    // A file goes only if it is a plain one of this user, old enough and not locked. One modified
    // at second 100 qualifies from second 111 on. The lock is tried last and without waiting, so a
    // live writer is neither disturbed nor waited for.
    struct stat info
    {};
    // The age covers the moment between a writer's creating its file and locking it.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        info.st_mtime + LeftoverAgeSeconds < std::time(nullptr) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
      CLog::Log(LOGDEBUG, "%s: removing \"%s/%s\", left by a save that did not end", ClassName,
                folder.c_str(), name.c_str());
      unlinkat(dirfd(dir), name.c_str(), 0);
    }
    // Closing also gives up the lock taken above.
    close(fd);
  }
  closedir(dir);
}

void SyncFolder(const std::string& folder)
{
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd); // best effort: some file systems refuse it for folders
  close(fd);
}

// Flush, close, rename over the target, then the folder: the temporary file
// is the caller's to remove when this fails. Quiet, it only writes: the log
// and the folder cache may already be gone as the process ends.
bool CommitLocalFile(int fd, const std::string& temp, const std::string& target,
                     const std::string& path, bool quiet = false)
{
  // The content must be on the disk before the rename; otherwise a crash could leave the target's
  // name on a file whose data never arrived.
  if (fsync(fd) != 0)
  {
    if (!quiet)
      CLog::Log(LOGERROR, "%s: flushing \"%s\" failed: %s", ClassName, temp.c_str(),
                std::strerror(errno));
    // The descriptor is used up on every way out of here, so callers give theirs away and must not
    // close it again.
    close(fd);
    return false;
  }
  if (close(fd) != 0)
  {
    if (!quiet)
      CLog::Log(LOGERROR, "%s: closing \"%s\" failed: %s", ClassName, temp.c_str(),
                std::strerror(errno));
    return false;
  }

  struct stat info
  {};
  // Has to be asked before the rename, after which the target exists in any case. Only a new name
  // needs adding to the folder cache.
  const bool existed = stat(target.c_str(), &info) == 0;
  if (rename(temp.c_str(), target.c_str()) != 0)
  {
    if (!quiet)
      CLog::Log(LOGERROR, "%s: replacing \"%s\" failed: %s", ClassName, target.c_str(),
                std::strerror(errno));
    return false;
  }
  // The rename itself must reach the disk for the new content to survive a crash.
  SyncFolder(FolderOf(target));
  if (!existed && !quiet)
    CDirectoryCache::GetInstance().AddFile(PathUtils::SubstitutePath(path));
  return true;
}

// A count rather than a flag, so that nested CCommitLater objects work: the inner one's end leaves
// the outer one in force. Each thread has its own.
thread_local int t_commitLater = 0;

// One thread commits what was handed over, first come first served, so an
// older content is never renamed over a newer one.
class CBackgroundCommits
{
public:
  // Takes over the open descriptor and the temporary file. The descriptor stays open while the job
  // waits, and with it the lock that keeps RemoveLeftovers away from the file.
  struct Job
  {
    int fd = -1;
    std::string temp;
    std::string target;
    std::string path;
  };

  static CBackgroundCommits& Get()
  {
    static CBackgroundCommits commits;
    return commits;
  }

  // The program waits for its commits as it stops; what an unforeseen exit
  // left pending is still committed, quietly (see CommitLocalFile).
  ~CBackgroundCommits()
  {
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      // Set under the lock, so that the thread cannot miss it between testing its condition and
      // going to sleep.
      m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
      m_thread.join();
  }

  void Add(Job job)
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    // Counted in the same locked step that queues the job, so a waiter never sees a job that is
    // queued but not pending.
    ++m_pending[job.target];
    m_jobs.push_back(std::move(job));
    // The thread starts with the first job; a program that hands nothing over never has one. It
    // blocks on the lock until Add is done.
    if (!m_thread.joinable())
      m_thread = std::thread([this] { Run(); });
    m_changed.notify_all();
  }

  void Wait(const std::string& target)
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits on the pending count, not on the queue: a job being committed has already left the
    // queue. Returns at once when nothing is pending.
    m_changed.wait(lock, [&] {
      return target.empty() ? m_pending.empty() : m_pending.find(target) == m_pending.end();
    });
  }

private:
  // Takes one job at a time and holds the lock only around the bookkeeping, so Add does not wait
  // for the disk.
  void Run()
  {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
      m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      // Woken with no job means stopping. Jobs still queued are committed first, as the thread
      // leaves only when the queue is empty.
      if (m_jobs.empty())
        return;
      Job job = std::move(m_jobs.front());
      m_jobs.pop_front();
      // Read while the lock is held, since the destructor may set it at any moment.
      const bool quiet = m_stopping;
      lock.unlock();
      if (!CommitLocalFile(job.fd, job.temp, job.target, job.path, quiet))
        unlink(job.temp.c_str());
      lock.lock();
      // Lowered after the commit has ended, whether it worked or not, so that a failure does not
      // leave waiters hanging. Two jobs for one target take the count from 2 to 1, and then the
      // entry is erased.
      const auto pending = m_pending.find(job.target);
      if (--pending->second == 0)
        m_pending.erase(pending);
      // Wakes all, because waiters for different targets and the destructor's stop share one
      // condition variable.
      m_changed.notify_all();
    }
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Job> m_jobs;
  std::map<std::string, int> m_pending; // by target, handed over and not yet ended
  std::thread m_thread;
  bool m_stopping = false;
};

} // namespace

CAtomicFileWriter::CCommitLater::CCommitLater()
{
  ++t_commitLater;
}

CAtomicFileWriter::CCommitLater::~CCommitLater()
{
  --t_commitLater;
}

void CAtomicFileWriter::WaitForCommits(const std::string& path)
{
  if (path.empty())
  {
    CBackgroundCommits::Get().Wait({});
    return;
  }
  // The link is resolved as OpenLocal does it, since jobs are counted under the resolved name. A
  // path without a local form never has a job pending.
  const std::string target = LocalPath(path);
  if (!target.empty())
    CBackgroundCommits::Get().Wait(ResolveLink(target));
}

CAtomicFileWriter::CAtomicFileWriter(std::string path, mode_t newFileMode, ExistingMode existing,
                                     LinkMode links)
    : m_path(std::move(path)), m_newFileMode(newFileMode & 07777), m_existing(existing),
      m_links(links)
{}

CAtomicFileWriter::~CAtomicFileWriter()
{
  Abandon();
}

std::string CAtomicFileWriter::SetAside(const std::string& path)
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".unreadable-" + stamp;
  // If the stamped name is taken, as after two calls within one second, "-1", "-2" and so on are
  // tried.
  std::string name = base;
  for (int n = 1; CFile::Exists(name, false) && n < 1000; ++n)
    name = base + "-" + std::to_string(n);
  if (!CFile::Rename(path, name))
    return {};
  return name;
}

bool CAtomicFileWriter::KeepUnreadable(const std::string& path, const char* owner, const char* what)
{
  const std::string aside = SetAside(path);
  if (aside.empty())
  {
    CLog::Log(LOGERROR, "%s: not saving over the unreadable file %s", owner, path.c_str());
    return false;
  }
  CLog::Log(LOGWARNING, "%s: kept the unreadable %s file as %s", owner, what, aside.c_str());
  return true;
}

bool CAtomicFileWriter::WriteFile(const std::string& path, const std::string& content,
                                  mode_t newFileMode, ExistingMode existing, LinkMode links)
{
  // When a step fails the later ones are skipped, and the writer's destructor removes what is
  // left.
  CAtomicFileWriter writer(path, newFileMode, existing, links);
  return writer.Open() && writer.Write(content) && writer.Commit();
}

bool CAtomicFileWriter::WriteXmlFile(const std::string& path, const TiXmlNode& document,
                                     mode_t newFileMode, ExistingMode existing, LinkMode links)
{
  TiXmlPrinter printer;
  document.Accept(&printer);
  return WriteFile(path, LiteralMarks::Unmark(printer.Str()), newFileMode, existing, links);
}

bool CAtomicFileWriter::Open()
{
  // A writer that is open must be committed or abandoned before it can be opened again. Opening
  // anew clears an earlier failure.
  if (m_fd >= 0 || m_file)
    return false;
  m_failed = false;
  // Kept for the whole save: Abandon tells from it whether the temporary file is removed by the
  // kernel or through CFile.
  m_localTarget = LocalPath(m_path);
  if (!m_localTarget.empty())
    return OpenLocal();
  return OpenThroughFile();
}

bool CAtomicFileWriter::OpenLocal()
{
  // Must precede ResolveLink, after which the path no longer shows that it was a link.
  if (m_links == LinkMode::Refuse && IsLocalLink(m_localTarget))
  {
    CLog::Log(LOGERROR, "%s: \"%s\" is a link: nothing is written through it", ClassName,
              m_localTarget.c_str());
    return false;
  }
  m_localTarget = ResolveLink(m_localTarget);

  mode_t mode = m_newFileMode;
  struct stat old
  {};
  const bool exists = stat(m_localTarget.c_str(), &old) == 0;
  // Only a missing file counts as new. With another error, such as a folder that may not be
  // searched, the old mode and owner are unknown, so nothing is written.
  if (!exists && errno != ENOENT)
  {
    CLog::Log(LOGERROR, "%s: cannot examine \"%s\": %s", ClassName, m_localTarget.c_str(),
              std::strerror(errno));
    return false;
  }
  if (exists)
  {
    if (!S_ISREG(old.st_mode))
    {
      CLog::Log(LOGERROR, "%s: \"%s\" is not a plain file", ClassName, m_localTarget.c_str());
      return false;
    }
    // Replacing is allowed by the folder, not the file: a file its owner made
    // read-only would otherwise be written all the same.
    if (faccessat(AT_FDCWD, m_localTarget.c_str(), W_OK, AT_EACCESS) != 0)
    {
      CLog::Log(LOGERROR, "%s: not replacing \"%s\": %s", ClassName, m_localTarget.c_str(),
                std::strerror(errno));
      return false;
    }
    if (m_existing == ExistingMode::Keep)
      mode = old.st_mode & 07777;
  }

  const std::string folder = FolderOf(m_localTarget);
  RemoveLeftovers(folder);
  // A leading dot keeps the unfinished file out of listings.
  std::string temp = folder + "/." + NameOf(m_localTarget) + TempMarker +
                     std::string(TempRandomLength, 'X');
  // Replaces the X characters inside temp itself, so the real name can be read from it only after
  // this call.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "%s: cannot create a temporary file beside \"%s\": %s", ClassName,
              m_localTarget.c_str(), std::strerror(errno));
    return false;
  }
  // Recorded at once, so that Abandon can close and remove the file if a later step fails.
  m_fd = fd;
  m_tempPath = temp;
  // Tells a later save that this file is still being written.
  flock(m_fd, LOCK_EX | LOCK_NB);

  // Set before the first byte arrives: the content is never readable by more
  // than the final bits allow.
  if (fchmod(m_fd, mode) != 0)
  {
    CLog::Log(LOGERROR, "%s: cannot set the permissions of \"%s\": %s", ClassName,
              m_tempPath.c_str(), std::strerror(errno));
    Abandon();
    return false;
  }
  // Keeping another owner needs privileges; without them the writer owns the new file.
  if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(m_fd, old.st_uid, old.st_gid) != 0)
    CLog::Log(LOGDEBUG, "%s: \"%s\" keeps the writer as its owner", ClassName,
              m_localTarget.c_str());
  return true;
}

bool CAtomicFileWriter::OpenThroughFile()
{
  CURL temp(m_path);
  // The suffix is added to the URL's file name, not to the end of its whole text. This route has
  // no lock and no removal of leftovers.
  temp.SetFileName(temp.GetFileName() + ".tmp-" + RandomSuffix());
  m_tempPath = temp.Get();

  m_file = std::make_unique<CFile>();
  if (!m_file->OpenForWrite(m_tempPath, true))
  {
    CLog::Log(LOGERROR, "%s: cannot create a temporary file beside \"%s\"", ClassName,
              CURL::GetRedacted(m_path).c_str());
    // Without a CFile the writer counts as not open, so Write and Commit refuse.
    m_file.reset();
    m_tempPath.clear();
    return false;
  }
  return true;
}

bool CAtomicFileWriter::Write(const void* data, size_t size)
{
  if (m_failed || (m_fd < 0 && !m_file))
    return false;

  const char* bytes = static_cast<const char*>(data);
  // One call may take less than asked: of 10 bytes it may take 6, and the next round offers the
  // remaining 4. A size of zero succeeds without any call.
  size_t done = 0;
  while (done < size)
  {
    ssize_t written = 0;
    if (m_fd >= 0)
    {
      written = write(m_fd, bytes + done, size - done);
      // Interrupted by a signal before anything was written: try again.
      if (written < 0 && errno == EINTR)
        continue;
    }
    else
    {
      written = m_file->Write(bytes + done, size - done);
    }
    // Zero is treated as a failure too, since going on would repeat the same call without end.
    if (written <= 0)
    {
      if (m_fd >= 0)
        CLog::Log(LOGERROR, "%s: writing \"%s\" failed: %s", ClassName, m_tempPath.c_str(),
                  written < 0 ? std::strerror(errno) : "nothing taken");
      else
        CLog::Log(LOGERROR, "%s: writing \"%s\" failed", ClassName,
                  CURL::GetRedacted(m_tempPath).c_str());
      Fail();
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

bool CAtomicFileWriter::Commit()
{
  if (m_failed || (m_fd < 0 && !m_file))
    return false;
  const bool committed = m_fd >= 0 ? CommitLocal() : CommitThroughFile();
  if (!committed)
  {
    // The temporary path is still set here, so Fail can remove the file.
    Fail();
    return false;
  }
  // Must be cleared, or the destructor would delete the temporary file, which a background job may
  // still have to rename. A second Commit fails, as neither a descriptor nor a CFile is left.
  m_tempPath.clear();
  return true;
}

bool CAtomicFileWriter::CommitLocal()
{
  if (t_commitLater > 0)
  {
    // The descriptor is exchanged for -1 because the job now owns it. True here means handed over,
    // not yet renamed.
    CBackgroundCommits::Get().Add({std::exchange(m_fd, -1), m_tempPath, m_localTarget, m_path});
    return true;
  }
  // An earlier content handed over must not land after this one.
  CBackgroundCommits::Get().Wait(m_localTarget);
  return CommitLocalFile(std::exchange(m_fd, -1), m_tempPath, m_localTarget, m_path);
}

bool CAtomicFileWriter::CommitThroughFile()
{
  m_file->Flush();
  m_file->Close();
  // Released before the rename, so that after a failure Abandon has just the temporary file to
  // delete.
  m_file.reset();

  if (!CFile::Rename(m_tempPath, m_path))
  {
    CLog::Log(LOGERROR, "%s: replacing \"%s\" failed", ClassName,
              CURL::GetRedacted(m_path).c_str());
    return false;
  }
  return true;
}

void CAtomicFileWriter::Fail()
{
  // Unlike Abandon alone, this makes later Write and Commit calls fail until Open is called again.
  m_failed = true;
  Abandon();
}

// May be called at any time and more than once: each part is reset once it is dealt with, and
// after a successful Commit nothing is left to do.
void CAtomicFileWriter::Abandon()
{
  if (m_fd >= 0)
    close(std::exchange(m_fd, -1));
  if (m_file)
  {
    m_file->Close();
    m_file.reset();
  }
  if (m_tempPath.empty())
    return;
  if (!m_localTarget.empty())
    unlink(m_tempPath.c_str());
  else
    CFile::Delete(m_tempPath);
  m_tempPath.clear();
}

} // namespace XFILE
