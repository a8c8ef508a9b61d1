#pragma once

#include "core/CriticalSection.h"
#include "jsonrpc/lib/ITransportLayer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHttpRanges;
class IHTTPRequestHandler;
struct MHD_Connection;
struct MHD_Daemon;

// The embedded HTTP server: libmicrohttpd daemons for IPv6 (when the host
// has it) and IPv4, each a fixed pool of threads on epoll. Every request
// goes to the first registered handler that accepts it; the server checks
// Basic credentials, answers conditional and ranged requests and turns the
// handler's response details into the answer. Start, Stop and
// SetCredentials run on the caller's thread (the network services'); the
// rest on the library's pool threads, each serving many connections, so a
// handler that blocks holds up the others of its thread. A browser's page
// of another site is not served: see MayAnswer.
class CWebServer : public JSONRPC::ITransportLayer
{
public:
  CWebServer();
  ~CWebServer() override;
  CWebServer(const CWebServer&) = delete;
  CWebServer& operator=(const CWebServer&) = delete;

  // Sets the credentials, then starts unless running; true when running.
  bool Start(int port, const std::string& userName, const std::string& password);
  // True when not running afterwards. The requests being answered get their
  // answers first, for up to StopGraceSeconds: never call it on a thread
  // that one of them waits for.
  bool Stop();
  static constexpr int StopGraceSeconds = 5;
  bool IsStarted() const { return m_running; }
  // An empty password lets every request in, whatever the user name.
  void SetCredentials(const std::string& userName, const std::string& password);

  bool PrepareDownload(const char* path, CVariant& details, std::string& protocol) override;
  bool Download(const char* path, CVariant& result) override;
  int GetCapabilities() override;

  // Header names match case-insensitively; "Content-Type" loses its
  // parameters. Empty without a connection or such a header.
  static std::string HeaderValue(MHD_Connection* connection, const std::string& name);
  // A missing value is stored as ""; duplicates keep the first.
  static void QueryArguments(MHD_Connection* connection,
                             std::map<std::string, std::string>& arguments);
  static void HeaderValues(MHD_Connection* connection,
                           std::multimap<std::string, std::string>& headers);
  static bool ParseRangeHeader(MHD_Connection* connection, CHttpRanges& ranges,
                               uint64_t totalLength);

  // The process-wide handler list, ordered by priority (equal priorities in
  // the order of registration). Written only before the server starts and
  // after it stops; read by every pool thread without a lock.
  static void RegisterRequestHandler(IHTTPRequestHandler* handler);
  static void UnregisterRequestHandler(IHTTPRequestHandler* handler);
  static const std::vector<IHTTPRequestHandler*>& RequestHandlers();

  // For the library's callbacks.
  bool CheckCredentials(const std::string& authorization) const;
  // A password is set: every request that was let in carried it.
  bool AuthenticationRequired() const;
  // The Host header names this machine: an address, "localhost", its host
  // name (also in ".local") or a name the advanced settings add.
  bool IsOwnHost(const std::string& host) const;
  // A request reached its handler, and its answer is sent or given up.
  void RequestStarted(MHD_Connection* connection);
  void RequestEnded(MHD_Connection* connection);
  // A connection came or went.
  void ConnectionStarted(MHD_Connection* connection);
  void ConnectionClosed(MHD_Connection* connection);
  // Whether a connection about to be accepted finds a place (see
  // ConnectionLimit), after letting a waiting one go when all are taken.
  bool AdmitConnection();

  // Of the table of ConnectionLimit places (an address holding at most the
  // advanced settings' share), a newcomer takes the place of the connection
  // that has waited longest for a request's header, if all are taken. A
  // connection's first header must be whole within HeaderTimeoutSeconds.
  static constexpr unsigned int ConnectionLimit = 512;
  static constexpr int HeaderTimeoutSeconds = 5;
  // Threads of each daemon.
  static constexpr unsigned int ThreadPoolSize = 8;

private:
  MHD_Daemon* StartDaemon(bool ipv6, int port);
  // Closes the connections whose first header is overdue, until stopped.
  void WatchHeaders();
  void StopWatching();

  struct CConnectionState
  {
    int fd = -1;
    // When it came, or when its last request ended.
    int64_t waitingSinceMs = 0;
    bool inRequest = false;
    bool asked = false;
    // Shut down for a newcomer, not closed yet.
    bool letGo = false;
  };

  MHD_Daemon* m_daemonIPv6 = nullptr;
  MHD_Daemon* m_daemonIPv4 = nullptr;
  std::atomic<bool> m_running{false};
  bool m_authenticationRequired = false;
  size_t m_threadStackSize = 0;
  std::string m_credentials;
  // The advanced settings' names, as they were at the start.
  std::vector<std::string> m_hostNames;
  mutable CCriticalSection m_critSection;
  std::mutex m_requestsLock;
  std::condition_variable m_requestsEnded;
  int m_requests = 0;
  // Guards the connection table and the watcher's stop flag.
  std::mutex m_connectionsLock;
  std::map<MHD_Connection*, CConnectionState> m_connections;
  std::condition_variable m_watchWake;
  bool m_stopWatching = false;
  std::thread m_watcher;
};
