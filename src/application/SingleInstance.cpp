/*
 * Decides by an flock on a file whether this process is the first copy, and passes a later copy's
 * wish to be raised to the first one over a Unix socket. Acquire must come first: it sets both
 * paths and takes the lock, without which Listen refuses. Listen then starts a thread that runs
 * Serve, and StopListening ends that thread through an eventfd before it closes anything. The
 * exchange is one line each way: the later copy sends the request, the listener runs the callback
 * and then answers.
 */
#include "application/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace
{

// The newline ends the message for ReadLine. Senders pass sizeof - 1 to leave out the closing
// zero, so six bytes go out here and three for the answer.
constexpr char RaiseRequest[] = "raise\n";
constexpr char RaiseAnswer[] = "ok\n";
// A peer that does not speak within this time is dropped, so that a stuck
// or hostile client cannot hold the listener.
constexpr int PeerTimeoutMs = 2000;

// lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. With
// requireClosed, any right for group or others fails: 0750 & 077 leaves 050, while 0700 leaves 0.
bool IsPrivateFolder(const std::string& path, bool requireClosed)
{
  struct stat info
  {};
  if (lstat(path.c_str(), &info) != 0)
    return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return false;
  return !requireClosed || (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero too, so one exactly as long as sun_path is refused,
  // not cut short.
  if (path.size() >= sizeof(address.sun_path))
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WaitFor(int fd, short events, int timeoutMs)
{
  pollfd p{fd, events, 0};
  while (true)
  {
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR)
      continue;
    return ready > 0 && (p.revents & events) != 0;
  }
}

bool WriteAll(int fd, const char* text, size_t size)
{
  while (size > 0)
  {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return; a plain send would raise
    // SIGPIPE, which by default ends the process. A send may take only part of the text, hence the
    // loop.
    const ssize_t written = send(fd, text, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    text += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Reads up to one line; false on time-out, error or an over-long line.
bool ReadLine(int fd, std::string& line)
{
  line.clear();
  while (line.size() < 64)
  {
    if (!WaitFor(fd, POLLIN, PeerTimeoutMs))
      return false;
    char c = 0;
    const ssize_t got = recv(fd, &c, 1, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    line += c;
    if (c == '\n')
      return true;
  }
  return false;
}

} // namespace

CSingleInstance::CSingleInstance(std::string name, std::string sharedRoot)
    : m_name(std::move(name)), m_sharedRoot(std::move(sharedRoot))
{}

CSingleInstance::~CSingleInstance()
{
  // The socket file goes while the lock is still held. The other way round, a new copy could take
  // the lock and bind its own socket, and this one would then delete it.
  StopListening();
  if (m_lockFd >= 0)
    close(m_lockFd);
}

// A folder of this user's that nobody else can enter, made when missing.
bool MakePrivateFolder(const std::string& folder)
{
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  // Someone else may have made the name first: use it only when it is ours
  // and nobody else can enter it.
  return IsPrivateFolder(folder, true);
}

std::string CSingleInstance::RuntimeFolder(const std::string& sharedRoot)
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime, false))
  {
    std::string folder = runtime;
    if (folder.back() != '/')
      folder += '/';
    return folder;
  }

  // For user 1000 and the default root this gives "/tmp/pemtar-runtime-1000".
  const std::string shared = sharedRoot + "/pemtar-runtime-" + std::to_string(getuid());
  if (MakePrivateFolder(shared))
    return shared + "/";

  // The shared name was taken by someone else: the user's own cache folder
  // cannot be.
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
    cache = xdg;
  else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    cache = std::string(home) + "/.cache";
  if (cache.empty())
    return "";
  // Makes only the last level: when the folder above is missing too, mkdir fails and there is no
  // runtime folder.
  if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
    return "";
  const std::string folder = cache + "/pemtar-runtime";
  if (!MakePrivateFolder(folder))
    return "";
  return folder + "/";
}

CSingleInstance::Result CSingleInstance::Acquire()
{
  const std::string folder = RuntimeFolder(m_sharedRoot);
  if (folder.empty())
    return Result::Unavailable;
  m_lockPath = folder + m_name + ".lock";
  m_socketPath = folder + m_name + ".sock";

  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and keep the lock taken after this process has ended.
  m_lockFd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_lockFd < 0)
    return Result::Unavailable;
  // LOCK_NB makes a taken lock fail at once. The kernel drops the lock when its holder dies, so a
  // lock file left on disk blocks nobody.
  if (flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
    return Result::First;

  // Saved first, because close may overwrite errno.
  const int error = errno;
  close(m_lockFd);
  m_lockFd = -1;
  if (error != EWOULDBLOCK)
    return Result::Unavailable;

  // The running copy may not listen yet (still starting): then nothing is
  // raised, and this copy still ends.
  AskRunningInstance();
  return Result::AlreadyRunning;
}

bool CSingleInstance::AskRunningInstance() const
{
  sockaddr_un address;
  if (!FillAddress(m_socketPath, address))
    return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
      WriteAll(fd, RaiseRequest, sizeof(RaiseRequest) - 1))
  {
    std::string answer;
    answered = ReadLine(fd, answer) && answer == RaiseAnswer;
  }
  close(fd);
  return answered;
}

bool CSingleInstance::Listen(std::function<void()> onRaise)
{
  if (m_lockFd < 0 || m_listenFd >= 0)
    return false;
  sockaddr_un address;
  if (!FillAddress(m_socketPath, address))
    return false;

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  // Only the lock holder gets here, so a socket file left by a copy that
  // died belongs to nobody.
  unlink(m_socketPath.c_str());
  // Connections are refused until listen, so the file has its final mode before the first peer can
  // get in.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      chmod(m_socketPath.c_str(), 0600) != 0 || listen(fd, 4) != 0)
  {
    close(fd);
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0)
  {
    close(fd);
    unlink(m_socketPath.c_str());
    return false;
  }

  m_listenFd = fd;
  m_wakeFd = wake;
  m_onRaise = std::move(onRaise);
  // Serve reads the descriptors and the callback without a lock, so they must be set before the
  // thread starts and stay unchanged until it is joined.
  m_listener = std::thread([this] { Serve(); });
  pthread_setname_np(m_listener.native_handle(), "SingleInstance");
  return true;
}

void CSingleInstance::StopListening()
{
  if (m_listenFd < 0)
    return;
  const uint64_t one = 1;
  (void)!write(m_wakeFd, &one, sizeof(one));
  // Joined before the closes: Serve must not poll a descriptor number that may already belong to
  // something else.
  if (m_listener.joinable())
    m_listener.join();
  close(m_listenFd);
  close(m_wakeFd);
  m_listenFd = -1;
  m_wakeFd = -1;
  unlink(m_socketPath.c_str());
}

void CSingleInstance::Serve()
{
  while (true)
  {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    // The wake is looked at before the listening socket, so a stop wins over peers still waiting.
    if (ready < 0 || (fds[1].revents & POLLIN) != 0)
      return;
    if ((fds[0].revents & POLLIN) == 0)
      continue;

    const int peer = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
      continue;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    std::string request;
    if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
        credentials.uid == getuid() && ReadLine(peer, request) && request == RaiseRequest)
    {
      // Runs on the listening thread, so the callback must not call StopListening, which would
      // make the thread join itself.
      if (m_onRaise)
        m_onRaise();
      WriteAll(peer, RaiseAnswer, sizeof(RaiseAnswer) - 1);
    }
    close(peer);
  }
}
