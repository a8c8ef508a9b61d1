#pragma once

#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "core/Thread.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

class CVariant;
class CWebSocket;
class CWebSocketMessage;

namespace JSONRPC
{

class IJSONRPCAnnouncer : public ANNOUNCEMENT::IAnnouncer
{
public:
  ~IJSONRPCAnnouncer() override = default;
  // The notification object of one announcement.
  static std::string AnnouncementToJSON(ANNOUNCEMENT::AnnouncementFlag flag,
                                        const std::string& sender, const std::string& message,
                                        const CVariant& data, bool compact);
};

// JSON-RPC over raw TCP and WebSocket on one port, and the notifications of
// every announcement to the clients that want its kind.
class CTCPServer : public ITransportLayer, public IJSONRPCAnnouncer, public CThread
{
public:
  // The connection table. One address holds a small share of it, so that
  // no host locks the others out. When a share or the table is full, a
  // connection that never asked anything, or one idle for IdleMs, goes for
  // the new one: of the address holding the most places, the idlest first.
  // A request in flight and a WebSocket that listens for notifications are
  // never idle. A newcomer that finds no room waits for one up to
  // MaxWaitForRoomMs, beside at most MaxWaitingClients others.
  static constexpr size_t MaxClients = 128;
  static constexpr size_t MaxClientsPerAddress = 16;
  static constexpr int64_t IdleMs = 1000;
  static constexpr int64_t MaxWaitForRoomMs = 5000;
  static constexpr size_t MaxWaitingClients = 16;
  // A client that takes no bytes for this long is dropped: it would hold up
  // its own thread, and its notifications would pile up.
  static constexpr int SendTimeoutMs = 3000;
  // How long a client's notifications gather before they are written.
  static constexpr int NotificationBatchMs = 10;

  static bool StartServer(int port, bool allInterfaces);
  // Stops the thread; with wait the server object goes too.
  static void StopServer(bool wait);
  static bool IsRunning();

  ~CTCPServer() override;

  bool PrepareDownload(const char*, CVariant&, std::string&) override { return false; }
  bool Download(const char*, CVariant&) override { return false; }
  int GetCapabilities() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  class CTCPClient : public IClient
  {
  public:
    CTCPClient();
    ~CTCPClient() override;
    CTCPClient(const CTCPClient&) = delete;
    CTCPClient& operator=(const CTCPClient&) = delete;

    int GetPermissionFlags() override;
    int GetAnnouncementFlags() override;
    bool SetAnnouncementFlags(int flags) override;
    CCaller Caller() override { return {CallerDoor::Tcp, false, "a JSON-RPC client over TCP"}; }

    virtual void Send(const char* data, unsigned int size);
    // An announcer's notification, queued for the client's own thread to
    // write: an announcer never waits on a peer. A peer that lets more than
    // MaxQueuedNotificationBytes wait is dropped, as one that takes no
    // bytes is.
    void QueueNotification(const std::shared_ptr<const std::string>& text);
    // Writes the queued notifications, after the answers held before them.
    // On the client's own thread.
    void SendNotifications();
    // Readable while notifications wait to be written.
    int NotificationFd() const { return m_notificationFd; }
    static constexpr size_t MaxQueuedNotificationBytes = 16 * 1024 * 1024;
    virtual void PushBuffer(CTCPServer* host, const char* buffer, int length);
    virtual void Disconnect();
    virtual bool IsNew() const { return m_new; }
    // A request was answered (or the connection became a WebSocket).
    bool HasAsked() const { return m_asked; }
    // Whether the table may let the connection go for a newcomer (see
    // MaxClients), and how long it has been idle.
    bool IsIdle(int64_t nowMs) const;
    int64_t IdleFor(int64_t nowMs) const { return nowMs - m_lastActiveMs; }
    // When the connection turns idle with time alone, unless the peer sends
    // something; 0 when it is idle already or only an event makes it so (a
    // request ending, the notifications it listens for turned off).
    int64_t IdleAt(int64_t nowMs) const;
    // The peer sent something.
    void Touch();
    virtual bool IsClosing() const { return m_failed; }
    // Ends the reading side only, so that a blocked reader wakes while the
    // connection can still say goodbye.
    void StopReading();
    // Hands over one receive; when more bytes wait behind it, its answers
    // stay queued and leave with those of the next receives in one send.
    void Receive(CTCPServer* host, const char* buffer, int length, bool moreWaiting);
    // Sends the answers kept back by Receive.
    void SendHeldAnswers();
    static constexpr size_t MaxHeldAnswers = 64 * 1024;

    // What the first bytes of a new connection turned out to be.
    enum class Opening
    {
      // Not known yet: more bytes are needed.
      Waiting,
      // A JSON-RPC client's text, for Receive.
      Json,
      // An HTTP request's header, whole; a WebSocket upgrade or refused.
      Header,
      // An HTTP header longer than any this door reads.
      TooLong,
    };
    // Keeps the first bytes of a new connection until they show whether a
    // JSON-RPC text or an HTTP request starts, and an HTTP header until it is
    // whole; then hands over what was kept in text (the header's length in
    // headerLength, any bytes behind it after).
    Opening Open(const char* buffer, size_t length, std::string& text, size_t& headerLength);
    static constexpr size_t MaxHeaderSize = 16 * 1024;
    // Answers an HTTP request this door does not serve (400 unless answer
    // says otherwise) and lets the connection go.
    void Refuse(const std::string& answer);
    // What comes next is read as JSON-RPC texts.
    void StayPlain() { m_new = false; }

    int m_socket = -1;
    sockaddr_storage m_cliaddr{};
    socklen_t m_addrlen = sizeof(sockaddr_storage);

  protected:
    // Moves the connection's state from a plain client; the old one keeps
    // no socket.
    void TakeFrom(CTCPClient& other);
    // The answers to the texts of one receive go out in one send; a send of
    // anything else (an announcer's) puts them out first, so the order
    // stays the order they were made in. Called under the lock.
    virtual void QueueAnswer(const std::string& answer);
    void SendRaw(const char* data, size_t size);
    void FlushAnswers();
    // Moves the queued notifications behind the held answers. Called under
    // the lock.
    void TakeNotifications();
    std::string m_answers;
    // Set while a caller above PushBuffer flushes the answers itself.
    int m_holdAnswers = 0;

    CCriticalSection m_critSection;
    bool m_new = true;
    std::atomic<int> m_announcementflags{0x3FF};
    // Worked out at the first call; -1 before.
    std::atomic<int> m_permissionFlags{-1};
    int m_beginChar = 0;
    int m_endChar = 0;
    char m_beginBrackets = 0;
    char m_endBrackets = 0;
    std::string m_buffer;
    // The first bytes of a new connection, while Open keeps them.
    std::string m_opening;
    bool m_http = false;
    // A send failed or timed out, or the peer sent more than a request may
    // hold: the server drops the client on its next pass.
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_asked{false};
    std::atomic<int64_t> m_lastActiveMs{0};
    std::atomic<int> m_inFlight{0};

  private:
    // A WebSocket that listens for notifications is never idle.
    virtual bool Listens() const { return false; }

    // Guards the queue only, never held across a send: the announcers take
    // it while the client's thread may be writing.
    std::mutex m_notificationsLock;
    std::vector<std::shared_ptr<const std::string>> m_notifications;
    size_t m_notificationBytes = 0;
    int m_notificationFd = -1;
  };

  class CWebSocketClient : public CTCPClient
  {
  public:
    CWebSocketClient(CWebSocket* websocket, CTCPClient& client);
    ~CWebSocketClient() override;

    void Send(const char* data, unsigned int size) override;
    void PushBuffer(CTCPServer* host, const char* buffer, int length) override;
    void Disconnect() override;
    bool IsNew() const override { return false; }
    bool IsClosing() const override;
    CCaller Caller() override
    {
      return {CallerDoor::WebSocket, false, "a JSON-RPC client over WebSocket"};
    }

  protected:
    void QueueAnswer(const std::string& answer) override;

  private:
    bool Listens() const override { return m_announcementflags != 0; }
    void SendFrames(const CWebSocketMessage* message);

    std::unique_ptr<CWebSocket> m_websocket;
    // The start of a frame whose rest has not arrived yet.
    std::string m_pending;
  };

protected:
  void Process() override;

private:
  CTCPServer(int port, bool allInterfaces);
  bool Initialize();
  bool InitializeBlue();
  void Deinitialize();
  void WaitAndReinitialize();
  void Halt(bool wait);
  void WakeThread();
  // Each connection is read and answered on a thread of its own: a request
  // that takes long holds up its own client only.
  void StartReader(const std::shared_ptr<CTCPClient>& client);
  void Serve(std::shared_ptr<CTCPClient> client);
  // Answers an HTTP header that opened the connection: a WebSocket upgrade
  // puts a WebSocket client in the connection's place, the rest is refused.
  void Upgrade(std::shared_ptr<CTCPClient>& client, const std::string& text, size_t headerLength,
               bool moreWaiting);
  void Drop(const std::shared_ptr<CTCPClient>& client);
  // Room in the table for a connection just accepted; false when there is
  // none.
  bool MakeRoom(const CTCPClient& client);
  // Puts a connection with room in the table and starts its reader.
  void Admit(const std::shared_ptr<CTCPClient>& client);
  // Lets in the waiting newcomers that find room now, and lets go those that
  // waited too long.
  void AdmitWaiting();
  // Joins the readers that have ended, or all of them.
  void JoinReaders(bool all);
  // How long the server thread may sleep while newcomers wait: until the
  // first has waited too long or a place turns idle.
  int WaitForRoomMs();
  // A request ended: its connection turns idle at idleAtMs, and the server
  // thread wakes if newcomers wait and it would sleep past that.
  void RoomMayComeAt(int64_t idleAtMs);

  struct CReader
  {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Started, joined and listed by the server thread only.
  std::vector<CReader> m_readers;
  std::atomic<bool> m_stopReaders{false};
  // Readable from a stop until the readers are joined: it wakes each of
  // them, one no longer in the table too.
  int m_stopReadersFd = -1;

  struct CWaiting
  {
    std::shared_ptr<CTCPClient> client;
    int64_t untilMs;
  };
  // Newcomers waiting for room, oldest first. The server thread's only.
  std::vector<CWaiting> m_waiting;
  // When the server thread looks for room next; 0 while nobody waits.
  std::atomic<int64_t> m_roomCheckMs{0};

  std::vector<std::shared_ptr<CTCPClient>> m_connections;
  // Guards m_connections: the readers drop and replace their own clients
  // while the server thread adds and the announcers read.
  CCriticalSection m_connectionsLock;
  std::vector<int> m_servers;
  int m_port;
  bool m_allInterfaces;
  // Written at the stop, so that a poll without time-out ends.
  int m_wakeFd = -1;
};

} // namespace JSONRPC
