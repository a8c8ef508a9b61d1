/*
 * Keeps SSH connections with an SFTP channel and shares each one among the files and listings of
 * the same server and account. AcquireSession finds or makes the session, and the constructor runs
 * the whole connect: options, host key check, login, SFTP channel. A step that fails tears
 * everything down and leaves a session that refuses requests. Requests lock the session, note the
 * time where they count as activity, and turn the URL's file name into a remote path. The manager
 * has its own lock, taken before a session's and never after it, which keeps the two from blocking
 * each other.
 */
#include "filesystem/protocols/SFTPSession.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace
{

// Also the longest a failed session stands in the way: once it is pruned, the next request for
// that server connects anew.
constexpr unsigned int IdleLimitMs = 90000;
// A long, because libssh reads this option through a pointer to long.
constexpr long TimeoutSeconds = 5;
constexpr const char* KnownHostsFile = "special://profile/known_hosts";

// URL file names have no leading slash, so one is added: "media/a.mkv" becomes "/media/a.mkv" and
// an empty name becomes "/". A leading "~" stands for the folder the server starts the login in:
// "~/a.mkv" becomes "./a.mkv". Only "~" alone or before a slash counts, so "~bob/a" becomes
// "/~bob/a".
std::string ToRemotePath(const std::string& name)
{
  if (name == "~")
    return "./";
  if (name.compare(0, 2, "~/") == 0)
    return "./" + name.substr(2);
  return "/" + name;
}

// "SHA256:..." of the server's key; empty when it cannot be had.
std::string ServerFingerprint(ssh_session session)
{
  ssh_key key = nullptr;
  if (ssh_get_server_publickey(session, &key) != SSH_OK)
    return "";
  // libssh allocates the hash, the text and the key, and each has its own release call below. A
  // failure at any step leaves text empty, which VerifyKnownHost takes as a refusal.
  unsigned char* hash = nullptr;
  size_t length = 0;
  std::string text;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0)
  {
    char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    if (fingerprint != nullptr)
    {
      text = fingerprint;
      ssh_string_free_char(fingerprint);
    }
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(key);
  return text;
}

} // namespace

// Takes the code that sftp_get_error gives. A code without a case of its own is logged with its
// number, because the returned text no longer tells which it was.
std::string SFTPErrorText(int code)
{
  switch (code)
  {
    case 0:
      return "No error";
    case 1:
      return "End-of-file encountered";
    case 2:
      return "File doesn't exist";
    case 3:
      return "Permission denied";
    case 5:
      return "Garbage received from server";
    case 6:
      return "No connection has been set up";
    case 7:
      return "There was a connection, but we lost it";
    case 8:
      return "Operation not supported by the server";
    case 9:
      return "Invalid file handle";
    case 10:
      return "No such file or directory path exists";
    case 11:
      return "An attempt to create an already existing file or directory has been made";
    case 12:
      return "We are trying to write on a write-protected filesystem";
    case 13:
      return "No media in remote drive";
    case -1:
      return "Not a valid error code, probably called on an invalid session";
    default:
      CLog::Log(LOGERROR, "SFTPErrorText: Unknown error code: %d", code);
      return "Unknown error code";
  }
}

CSFTPSession::CSFTPSession(const std::string& host, unsigned int port, const std::string& username,
                           const std::string& password)
{
  CLog::Log(LOGINFO, "SFTPSession: Creating new session on host '%s:%d' with user '%s'",
            host.c_str(), port, username.c_str());
  CScopedLock lock(m_critSect);
  // A failed connect may leave a half-built session behind, which Disconnect frees. The object
  // stays usable, and its requests see m_connected false.
  if (!Connect(host, port, username, password))
    Disconnect();
  // Set after a failure too, so that the idle time of a failed session counts from the attempt.
  m_LastActive = VrinThreads::SystemClockMillis();
}

CSFTPSession::~CSFTPSession()
{
  CScopedLock lock(m_critSect);
  Disconnect();
}

bool CSFTPSession::IsConnected() const
{
  // Tells how the connect ended. A link that breaks later does not change it; ReadRemoteFile asks
  // libssh for that.
  CScopedLock lock(m_critSect);
  return m_connected;
}

unsigned int CSFTPSession::GetLastActive() const
{
  // Waits while another thread is inside a request of this session.
  CScopedLock lock(m_critSect);
  return m_LastActive;
}

// Call with m_critSect held.
void CSFTPSession::Touch()
{
  m_LastActive = VrinThreads::SystemClockMillis();
}

// The SFTP channel runs over the SSH session and so is freed first. The pointers are cleared
// because this runs again in the destructor after a failed connect. Call with m_critSect held.
void CSFTPSession::Disconnect()
{
  if (m_sftp_session != nullptr)
    sftp_free(m_sftp_session);
  m_sftp_session = nullptr;
  if (m_session != nullptr)
  {
    ssh_disconnect(m_session);
    ssh_free(m_session);
  }
  m_session = nullptr;
  m_connected = false;
}

// True only for a key already on record or one the user accepts now. A changed key, or a key of
// another type, is refused without asking the user. Needs a connected session, since the key
// arrives with the connection, and the known hosts option set before it.
bool CSFTPSession::VerifyKnownHost(const std::string& host, unsigned int port)
{
  switch (ssh_session_is_known_server(m_session))
  {
    case SSH_KNOWN_HOSTS_OK:
      return true;
    case SSH_KNOWN_HOSTS_CHANGED:
      CLog::Log(LOGERROR, "SFTPSession: Server that was known has changed");
      return false;
    case SSH_KNOWN_HOSTS_OTHER:
      CLog::Log(LOGERROR,
                "SFTPSession: The host key for this server was not found but an other type of "
                "key exists. An attacker might change the default server key to confuse your "
                "client into thinking the key does not exist");
      return false;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      CLog::Log(LOGINFO, "SFTPSession: Server file was not found, creating a new one");
      [[fallthrough]];
    case SSH_KNOWN_HOSTS_UNKNOWN:
    {
      // A key seen for the first time is trusted only when the user says so.
      const std::string fingerprint = ServerFingerprint(m_session);
      // Without a fingerprint there is nothing the user could compare, so the question is not
      // asked and the server is refused.
      if (fingerprint.empty() || !::GetServices<NetworkShareServices>()->confirmHostKey(
                                     host, static_cast<int>(port), fingerprint))
      {
        CLog::Log(LOGERROR, "SFTPSession: Server unknown, not trusted: '%s' with key %s",
                  host.c_str(), fingerprint.c_str());
        return false;
      }
      // An acceptance that cannot be saved counts as a refusal.
      if (ssh_session_update_known_hosts(m_session) != SSH_OK)
      {
        CLog::Log(LOGERROR, "CSFTPSession: Failed to save host '%s'", std::strerror(errno));
        return false;
      }
      CLog::Log(LOGINFO, "SFTPSession: Server '%s' with key %s is trusted from now on",
                host.c_str(), fingerprint.c_str());
      return true;
    }
    case SSH_KNOWN_HOSTS_ERROR:
      CLog::Log(LOGERROR, "SFTPSession: Failed to verify host '%s'", ssh_get_error(m_session));
      return false;
    default:
      return false;
  }
}

// Runs the steps in the order the protocol needs and returns false at the first that fails,
// leaving what was made so far for the constructor to free through Disconnect.
bool CSFTPSession::Connect(const std::string& host, unsigned int port, const std::string& username,
                           const std::string& password)
{
  m_session = ssh_new();
  if (m_session == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to initialize session for host '%s'", host.c_str());
    return false;
  }

  // No user name: the local account's, as ssh itself does.
  if (ssh_options_set(m_session, SSH_OPTIONS_USER, username.empty() ? nullptr : username.c_str()) <
      0)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to set username '%s' for session", username.c_str());
    return false;
  }
  if (ssh_options_set(m_session, SSH_OPTIONS_HOST, host.c_str()) < 0)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to set host '%s' for session", host.c_str());
    return false;
  }
  // The option is read through a pointer to unsigned int, so the variable must have exactly that
  // type.
  const unsigned int portValue = port;
  if (ssh_options_set(m_session, SSH_OPTIONS_PORT, &portValue) < 0)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to set port '%d' for session", port);
    return false;
  }
  // The profile keeps the servers the user has accepted.
  const std::string knownHosts = CSpecialPaths::TranslatePath(KnownHostsFile);
  // Without a translated path the option stays unset, and libssh uses its own default file.
  if (!knownHosts.empty())
    ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
  const long timeout = TimeoutSeconds;
  // Must be set before ssh_connect, or the connect would wait for the library's default time
  // instead.
  ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeout);

  if (ssh_connect(m_session) != SSH_OK)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to connect '%s'", ssh_get_error(m_session));
    return false;
  }

  // Comes before any login step, so that no password goes to a server whose key was not accepted.
  if (!VerifyKnownHost(host, port))
  {
    CLog::Log(LOGERROR, "SFTPSession: Host is not known '%s'", ssh_get_error(m_session));
    return false;
  }

  // Needed even where guests are not let in: the server's refusal carries the list of methods that
  // ssh_userauth_list returns.
  int noneResult = ssh_userauth_none(m_session, nullptr);
  if (noneResult == SSH_AUTH_ERROR)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to authenticate via guest '%s'",
              ssh_get_error(m_session));
    return false;
  }

  const int methods = ssh_userauth_list(m_session, nullptr);
  // Denied also stands for "not tried", so the checks below need no separate flag.
  int publicKeyResult = SSH_AUTH_DENIED;
  if (noneResult != SSH_AUTH_SUCCESS && (methods & SSH_AUTH_METHOD_PUBLICKEY) != 0)
  {
    // Tries the keys of the SSH agent and the account's default key files. A denial goes on to the
    // password, while an error ends the connect.
    publicKeyResult = ssh_userauth_publickey_auto(m_session, nullptr, nullptr);
    if (publicKeyResult == SSH_AUTH_ERROR)
    {
      CLog::Log(LOGERROR, "SFTPSession: Failed to authenticate via publickey '%s'",
                ssh_get_error(m_session));
      return false;
    }
  }

  int passwordResult = SSH_AUTH_DENIED;
  if (noneResult != SSH_AUTH_SUCCESS && publicKeyResult != SSH_AUTH_SUCCESS)
  {
    if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0)
    {
      passwordResult = ssh_userauth_password(m_session, nullptr, password.c_str());
      if (passwordResult == SSH_AUTH_ERROR)
      {
        CLog::Log(LOGERROR, "SFTPSession: Failed to authenticate via password '%s'",
                  ssh_get_error(m_session));
        return false;
      }
    }
    else if (!password.empty())
    {
      // Only explains the failure in the log: no method has succeeded on this path, so the check
      // below ends the connect.
      CLog::Log(LOGERROR, "SFTPSession: Password present, but server does not support password "
                          "authentication");
    }
  }

  if (noneResult != SSH_AUTH_SUCCESS && publicKeyResult != SSH_AUTH_SUCCESS &&
      passwordResult != SSH_AUTH_SUCCESS)
  {
    CLog::Log(LOGERROR, "SFTPSession: No authentication method successful");
    return false;
  }

  // A channel can be opened only on a session that has logged in.
  m_sftp_session = sftp_new(m_session);
  if (m_sftp_session == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to initialize channel '%s'", ssh_get_error(m_session));
    return false;
  }
  if (sftp_init(m_sftp_session) != SSH_OK)
  {
    CLog::Log(LOGERROR, "SFTPSession: Failed to initialize sftp '%s'", ssh_get_error(m_session));
    return false;
  }
  // Set last, so that m_connected being true means that m_sftp_session is there and initialised.
  // The requests that check it rely on this.
  m_connected = true;
  return true;
}

// The handle belongs to this session and must go back through CloseRemoteFile while the session
// lives. CSFTPFile sees to that by holding the session as long as the handle.
sftp_file_struct* CSFTPSession::OpenRemoteFile(const std::string& file)
{
  CScopedLock lock(m_critSect);
  if (!m_connected)
  {
    CLog::Log(LOGERROR, "SFTPSession: Not connected and can't create file handle for '%s'",
              file.c_str());
    return nullptr;
  }
  Touch();
  sftp_file handle = sftp_open(m_sftp_session, ToRemotePath(file).c_str(), O_RDONLY, 0);
  if (handle == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPSession: Was connected but couldn't create filehandle for '%s'",
              file.c_str());
    return nullptr;
  }
  // Makes sftp_read wait for data instead of returning with a request to try again.
  sftp_file_set_blocking(handle);
  return handle;
}

void CSFTPSession::CloseRemoteFile(sftp_file_struct* handle)
{
  CScopedLock lock(m_critSect);
  sftp_close(handle);
}

// Takes the lock for each step and not for the whole listing, so that a file read on another
// thread can go in between two entries of a large folder. The entries go into items as they
// arrive.
bool CSFTPSession::GetDirectory(const std::string& base, const std::string& folder,
                                CFileItemList& items)
{
  if (!IsConnected())
  {
    CLog::Log(LOGERROR, "SFTPSession: Not connected, can't list directory '%s'", folder.c_str());
    return false;
  }

  sftp_dir dir = nullptr;
  {
    CScopedLock lock(m_critSect);
    Touch();
    dir = sftp_opendir(m_sftp_session, ToRemotePath(folder).c_str());
    if (dir == nullptr)
    {
      const int code = sftp_get_error(m_sftp_session);
      CLog::Log(LOGERROR, "%s: %s for '%s'", "CSFTPSession::GetDirectory",
                SFTPErrorText(code).c_str(), folder.c_str());
      return false;
    }
  }

  // Entries name themselves relative to the folder; "~" is a folder too.
  std::string prefix = folder;
  // With folder "movies" the entry "a.mkv" gets the path "movies/a.mkv". An empty folder gets no
  // slash, as ToRemotePath adds the leading one.
  if (!prefix.empty() && prefix.back() != '/')
    prefix += '/';

  bool atEnd = false;
  while (!atEnd)
  {
    sftp_attributes attributes = nullptr;
    {
      CScopedLock lock(m_critSect);
      atEnd = sftp_dir_eof(dir) != 0;
      attributes = sftp_readdir(m_sftp_session, dir);
    }
    if (attributes == nullptr)
      break;

    // Copied, because the attributes that own the name are freed before its last use when the
    // entry is a link.
    const std::string name = attributes->name != nullptr ? attributes->name : "";
    if (name.empty() || name == "." || name == "..")
    {
      CScopedLock lock(m_critSect);
      sftp_attributes_free(attributes);
      continue;
    }

    std::string localPath = prefix + name;
    if (attributes->type == SSH_FILEXFER_TYPE_SYMLINK)
    {
      CScopedLock lock(m_critSect);
      // sftp_stat follows the link, where the listing described the link itself. From here on,
      // type, size and time are those of the target, while name and path stay the link's.
      sftp_attributes target = sftp_stat(m_sftp_session, ToRemotePath(localPath).c_str());
      sftp_attributes_free(attributes);
      attributes = target;
      // A dangling link has nothing to show.
      if (attributes == nullptr)
        continue;
    }

    auto item = std::make_shared<CFileItem>(name);
    if (name[0] == '.')
      item->SetProperty("file:hidden", true);
    // The server may leave the times out; the item then keeps its default date.
    if ((attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME) != 0)
      item->m_dateTime = static_cast<time_t>(attributes->mtime);
    if ((attributes->type & 2) != 0)
    {
      item->m_bIsFolder = true;
      // The slash marks the path as a folder's. A link that leads to a folder gets it too, since
      // its attributes were replaced above.
      localPath += '/';
      item->m_dwSize = 0;
    }
    else
    {
      item->m_dwSize = static_cast<int64_t>(attributes->size);
    }
    item->SetPath(base + localPath);
    items.Add(item);

    CScopedLock lock(m_critSect);
    sftp_attributes_free(attributes);
  }

  CScopedLock lock(m_critSect);
  // The returns above happen without an open folder, so this is the one place that has to close
  // it.
  sftp_closedir(dir);
  return true;
}

// Fills in size, times and the kind of entry and leaves the other fields zero. st_mode gets no
// permission bits: a file with 0100644 comes out as S_IFREG alone. On failure buffer is left as it
// was.
int CSFTPSession::Stat(const std::string& path, struct stat* buffer)
{
  CScopedLock lock(m_critSect);
  if (!m_connected)
  {
    CLog::Log(LOGERROR, "SFTPSession::Stat - Failed because not connected for '%s'", path.c_str());
    return -1;
  }
  Touch();
  sftp_attributes attributes = sftp_stat(m_sftp_session, ToRemotePath(path).c_str());
  if (attributes == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPSession::Stat - Failed to get attributes for '%s'", path.c_str());
    return -1;
  }
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->st_size = static_cast<off_t>(attributes->size);
  buffer->st_atime = static_cast<time_t>(attributes->atime);
  buffer->st_mtime = static_cast<time_t>(attributes->mtime);
  if ((attributes->permissions & S_IFDIR) != 0)
    buffer->st_mode = S_IFDIR;
  else if ((attributes->permissions & S_IFREG) != 0)
    buffer->st_mode = S_IFREG;
  sftp_attributes_free(attributes);
  return 0;
}

// Counts as activity, so seeking in a file keeps its session from being pruned.
int CSFTPSession::SeekRemoteFile(sftp_file_struct* handle, uint64_t position)
{
  CScopedLock lock(m_critSect);
  Touch();
  return sftp_seek64(handle, position);
}

// May return fewer bytes than size before the end of the file, so callers go by the count. The
// read starts at the handle's position and moves it on.
int64_t CSFTPSession::ReadRemoteFile(sftp_file_struct* handle, void* buffer, size_t size)
{
  CScopedLock lock(m_critSect);
  Touch();
  const ssize_t read = sftp_read(handle, buffer, size);
  // libssh ends a read on a lost connection as if at the end of the file.
  if (read == 0 && ssh_is_connected(m_session) == 0)
  {
    CLog::Log(LOGERROR, "SFTPSession: Connection lost while reading");
    return -1;
  }
  return read;
}

int64_t CSFTPSession::TellRemoteFile(sftp_file_struct* handle)
{
  CScopedLock lock(m_critSect);
  Touch();
  return static_cast<int64_t>(sftp_tell64(handle));
}

// permissions is written only when the result is true. A server may answer without permissions,
// and the flag tells that case from permissions that are really 0.
bool CSFTPSession::QueryPermissions(const std::string& path, uint32_t& permissions)
{
  CScopedLock lock(m_critSect);
  if (!m_connected)
    return false;
  sftp_attributes attributes = sftp_stat(m_sftp_session, ToRemotePath(path).c_str());
  if (attributes == nullptr)
    return false;
  const bool present = (attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS) != 0;
  if (present)
    permissions = attributes->permissions;
  sftp_attributes_free(attributes);
  return present;
}

struct CSFTPSessionManager::State
{
  // Guards sessions, including the time a new session takes to connect.
  CCriticalSection lock;
  // Keyed by user, password, host and port; the key is never logged.
  std::map<std::string, CSFTPSessionPtr> sessions;
};

CSFTPSessionManager::State& CSFTPSessionManager::GetState()
{
  // Never destroyed: a static destructor may run after the crypto library
  // has shut down, and a session freed then crashes. The sessions go in an
  // exit handler instead (see AcquireSession).
  static State* state = new State;
  return *state;
}

CSFTPSessionPtr CSFTPSessionManager::AcquireSession(const CURL& url)
{
  // 22 is the standard SSH port.
  const unsigned int port = url.HasPort() ? static_cast<unsigned int>(url.GetPort()) : 22;
  return AcquireSession(url.GetHostName(), port, url.GetUserName(), url.GetPassWord());
}

CSFTPSessionPtr CSFTPSessionManager::AcquireSession(const std::string& host, unsigned int port,
                                                    const std::string& user,
                                                    const std::string& password)
{
  // For user "bob", password "pw", host "nas" and port 22 the key is "bob:pw@nas:22". Another
  // password gives another session, so a corrected password is not answered by the session that
  // failed with the old one.
  const std::string key = user + ":" + password + "@" + host + ":" + std::to_string(port);
  State& state = GetState();
  CScopedLock lock(state.lock);
  // Makes an empty slot for a new key. The lock is held until the session is in it, so two threads
  // that ask for the same server share one connection, and callers for other servers wait that
  // long too.
  CSFTPSessionPtr& slot = state.sessions[key];
  if (!slot)
  {
    slot = std::make_shared<CSFTPSession>(host, port, user, password);
    // Registered once a session has set up the crypto library, so that it
    // runs before that library's own exit handler, whatever the exit path.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { DropAllSessions(); }); });
  }
  return slot;
}

void CSFTPSessionManager::PruneIdleSessions()
{
  PruneIdleSessions(VrinThreads::SystemClockMillis());
}

void CSFTPSessionManager::PruneIdleSessions(unsigned int now)
{
  State& state = GetState();
  CScopedLock lock(state.lock);
  for (auto it = state.sessions.begin(); it != state.sessions.end();)
  {
    // An empty slot is passed over. The unsigned subtraction stays right when the clock wraps:
    // last active at 4,294,967,000 and now 1,000 give 1,296 ms.
    if (it->second && now - it->second->GetLastActive() > IdleLimitMs)
      it = state.sessions.erase(it);
    else
      ++it;
  }
}

// Drops only the manager's own references. A session that an open file still holds lives until
// that file lets it go.
void CSFTPSessionManager::DropAllSessions()
{
  State& state = GetState();
  CScopedLock lock(state.lock);
  state.sessions.clear();
}
