#pragma once

#include <functional>
#include <string>
#include <thread>

// One running copy per user session. The first copy holds a lock file for its
// whole life and listens on a socket beside it; a later copy finds the lock
// taken and asks the running one, over that socket, to bring its window to
// the front. Both live in the user's private runtime folder, so nobody else
// can take the lock or send requests.
class CSingleInstance
{
public:
  enum class Result
  {
    First, // this process holds the lock
    AlreadyRunning, // another copy holds it; it has been asked to come forward
    Unavailable, // no private runtime folder or lock: the program must not run
  };

  // `name` names the lock and the socket ("<name>.lock", "<name>.sock");
  // sharedRoot is where the folder shared by all users' copies lies.
  explicit CSingleInstance(std::string name, std::string sharedRoot = "/tmp");
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  Result Acquire();

  // After Acquire gave First: every request of a later copy calls `onRaise`
  // on the listening thread. False when the socket cannot be opened; the
  // lock is kept either way.
  bool Listen(std::function<void()> onRaise);
  // Stops listening; the lock stays until destruction.
  void StopListening();

  // $XDG_RUNTIME_DIR when it names a folder of this user, else a folder
  // "<sharedRoot>/pemtar-runtime-<uid>" created with mode 0700 and checked to be this
  // user's own and closed to others, else "pemtar-runtime" in the user's
  // cache folder ($XDG_CACHE_HOME or ~/.cache), held to the same rule. ""
  // when none is usable. Ends with '/'.
  static std::string RuntimeFolder(const std::string& sharedRoot = "/tmp");

  const std::string& LockPath() const { return m_lockPath; }
  const std::string& SocketPath() const { return m_socketPath; }

private:
  bool AskRunningInstance() const;
  void Serve();

  std::string m_name;
  std::string m_sharedRoot;
  std::string m_lockPath;
  std::string m_socketPath;
  int m_lockFd = -1;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  std::function<void()> m_onRaise;
  std::thread m_listener;
};
