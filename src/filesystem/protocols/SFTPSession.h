#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

class CURL;
class CFileItemList;

struct ssh_session_struct;
struct sftp_session_struct;
struct sftp_file_struct;

// The text of an SFTP status code; unknown codes are logged.
std::string SFTPErrorText(int code);

// One connected SSH session with its SFTP channel. Made connected or failed
// and never reconnected: a failed session fails every request until the
// idle pruning drops it. Every libssh call of a session runs under its lock,
// so files and listings on several threads share it one call at a time.
class CSFTPSession
{
public:
  CSFTPSession(const std::string& host, unsigned int port, const std::string& username,
               const std::string& password);
  virtual ~CSFTPSession();
  CSFTPSession(const CSFTPSession&) = delete;
  CSFTPSession& operator=(const CSFTPSession&) = delete;

  // Read-only and blocking; null when not connected or refused.
  sftp_file_struct* OpenRemoteFile(const std::string& file);
  void CloseRemoteFile(sftp_file_struct* handle);

  // Lists folder (a URL file name) into items, whose paths are base + the
  // entry's path.
  bool GetDirectory(const std::string& base, const std::string& folder, CFileItemList& items);
  // 0, or -1 when the attributes cannot be had.
  int Stat(const std::string& path, struct stat* buffer);
  // libssh's result, 0 on success.
  int SeekRemoteFile(sftp_file_struct* handle, uint64_t position);
  // Bytes, 0 at the end, negative on an error.
  int64_t ReadRemoteFile(sftp_file_struct* handle, void* buffer, size_t size);
  int64_t TellRemoteFile(sftp_file_struct* handle);
  // True with the permission bits when the server gives them.
  bool QueryPermissions(const std::string& path, uint32_t& permissions);

  bool IsConnected() const;
  // Milliseconds of the system clock when a request last reached the server.
  unsigned int GetLastActive() const;

private:
  bool Connect(const std::string& host, unsigned int port, const std::string& username,
               const std::string& password);
  bool VerifyKnownHost(const std::string& host, unsigned int port);
  void Disconnect();
  void Touch();

  mutable CCriticalSection m_critSect;
  bool m_connected = false;
  ssh_session_struct* m_session = nullptr;
  sftp_session_struct* m_sftp_session = nullptr;
  unsigned int m_LastActive = 0;
};

using CSFTPSessionPtr = std::shared_ptr<CSFTPSession>;

// The shared sessions, one per server and account, for the whole process.
class CSFTPSessionManager
{
public:
  // Port 0 means 22. A session is handed out also when it failed to connect.
  static CSFTPSessionPtr AcquireSession(const CURL& url);
  static CSFTPSessionPtr AcquireSession(const std::string& host, unsigned int port,
                                        const std::string& user, const std::string& password);
  // Drops the sessions idle for more than 90,000 ms at now (the system
  // clock's milliseconds); a file still holding one keeps it alive.
  static void PruneIdleSessions();
  static void PruneIdleSessions(unsigned int now);
  static void DropAllSessions();

private:
  struct State;
  static State& GetState();
};
