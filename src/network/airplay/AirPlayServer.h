#pragma once

#include "commands/AnnouncementManager.h"
#include "core/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <vector>

class CHttpRequestParser;
class CAirPlayServer;

// One accepted sender connection: its parser, session and digest state.
class CAirPlayConnection
{
public:
  explicit CAirPlayConnection(CAirPlayServer& server);
  ~CAirPlayConnection();
  CAirPlayConnection(const CAirPlayConnection&) = delete;
  CAirPlayConnection& operator=(const CAirPlayConnection&) = delete;

  // Feeds the bytes to the parser and answers a complete request. False
  // when the connection is to be closed (a body beyond the limit).
  bool OnData(const char* bytes, size_t length);
  void Close();

  // The event for state, composed unless it equals the last one sent.
  void BuildEvent(std::string& header, std::string& body, int state);
  void BuildAuthChallenge(std::string& header, std::string& body);
  bool CheckDigest(const std::string& authorization, const std::string& method,
                   const std::string& uri);

  int m_socket = -1;
  sockaddr_storage m_address{};
  socklen_t m_addressLength = sizeof(sockaddr_storage);
  int m_sessionNumber = 0;
  std::string m_sessionId;
  int m_lastEvent = -1;

private:
  int HandleRequest(std::string& header, std::string& body);
  int HandlePlay(const std::string& contentType, std::string& body);
  int HandlePhoto(const std::string& assetAction, const std::string& assetKey);
  void HandleVolume(const std::string& query);

  CAirPlayServer& m_server;
  std::mutex m_lock;
  std::unique_ptr<CHttpRequestParser> m_parser;
  bool m_authenticated = false;
};

// The AirPlay receiver for video and pictures: a thread "AirPlayServer" on a
// TCP port, the events of the playing state sent back over the senders'
// reverse channels, the digest check when a password is set, a small cache
// of received pictures under special://temp/, and the user's volume saved
// while AirPlay changes it.
class CAirPlayServer : public CThread, public ANNOUNCEMENT::IAnnouncer
{
public:
  enum EventState
  {
    EventNone = -1,
    EventPlaying = 0,
    EventPaused = 1,
    EventLoading = 2,
    EventStopped = 3,
  };

  // The listener and the connections together: a sender opening more is
  // refused, so it cannot hold descriptors without end.
  static constexpr size_t MaxSockets = 64;
  // A picture of more is answered 413 and its connection closed.
  static constexpr unsigned MaxBodySize = 20 * 1024 * 1024;
  // Received pictures kept under special://temp/; the oldest goes first.
  static constexpr size_t MaxCachedPictures = 8;
  static constexpr const char* NoSession = "00000000-0000-0000-0000-000000000000";

  // Replaces a running server; false when the port cannot be listened on.
  static bool StartServer(int port);
  // Asks the thread to stop; with wait, waits for it and deletes the server.
  static void StopServer(bool wait);
  static bool SetCredentials(bool usePassword, const std::string& password);
  static bool IsRunning();
  // The events of state to every sender with a reverse channel.
  static void SendEvent(int state);
  static void SaveVolume();
  static void RestoreVolume();
  static void ClearPhotoCache();
  // Accepted "/play" requests less "/stop" requests; read without a lock.
  static std::atomic<int> s_playingCount;

  ~CAirPlayServer() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  // For the connections, on the server thread.
  void SendEvents(int state);
  void SaveInstanceVolume();
  void RestoreInstanceVolume();
  bool UsesPassword();
  std::string Password();
  // Whether a request's Host header names this machine, as the web server's
  // rule says (the names of <webserver><hostnames> too).
  bool IsOwnHost(const std::string& host) const;
  void SetReverseChannel(const std::string& sessionId, int socket);
  // Hands a message to the main thread and waits until it was carried out,
  // unless the server is asked to stop meanwhile: the main thread may be
  // the one stopping it, waiting for this thread.
  void SendAndWait(uint32_t message, int param1 = -1, void* payload = nullptr);
  // Guards the connection list, the reverse channels and each connection's
  // session id and last event, which the announcing threads read.
  std::recursive_mutex& ConnectionLock() { return m_connectionLock; }
  // Challenges' nonces are good for one answer, on any connection: a client
  // may answer on a new one, but a digest seen once is not taken again.
  void IssueNonce(const std::string& nonce);
  bool TakeNonce(const std::string& nonce);
  static constexpr size_t MaxOpenNonces = 64;

protected:
  void Process() override;

private:
  explicit CAirPlayServer(int port);
  bool OpenListener();
  void CloseAll();
  void Accept();
  void Remove(size_t index);
  void PauseBeforeRetry();

  int m_listener = -1;
  int m_port;
  const std::vector<std::string> m_hostNames;
  std::recursive_mutex m_connectionLock;
  std::vector<std::unique_ptr<CAirPlayConnection>> m_connections;
  std::map<std::string, int> m_reverseChannels;

  std::mutex m_credentialsLock;
  bool m_usePassword = false;
  std::string m_password;

  std::mutex m_nonceLock;
  std::deque<std::string> m_nonces;

  std::mutex m_volumeLock;
  int m_savedVolume = -1;
};
