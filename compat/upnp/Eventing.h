#pragma once

// The kit's GENA publishing, private to the kit: its .cpp files only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;
typedef struct _GHashTable GHashTable;

namespace upnpkit
{

// The eventing of one hosted service at its event path: SUBSCRIBE, its
// renewals and UNSUBSCRIBE, and the NOTIFYs of the evented variables to
// each subscriber's callback, one at a time and in order. Events go only
// to callbacks at the subscriber's own address, named as an address
// literal: a SUBSCRIBE naming none is refused, other URLs are left out.
// Subscriptions are bounded per address and in all, the oldest going first
// past a bound; each lasts the time it was granted. Every GENA answer
// closes its connection, so a flood of requests holds no descriptors, and
// the NOTIFYs share a few connections. Kit thread only.
class CEventPublisher
{
public:
  static constexpr size_t MaxPerAddress = 8;
  static constexpr size_t MaxSubscriptions = 64;
  // A subscriber that lets more events than this wait takes none: it goes.
  static constexpr size_t MaxQueuedEvents = 32;
  // A callback list longer than this, or a URL, is not taken.
  static constexpr size_t MaxCallbacks = 4;
  static constexpr size_t MaxCallbackLength = 512;
  // Concurrent NOTIFY connections of the service.
  static constexpr int MaxConnections = 8;

  using Variables = std::vector<std::pair<std::string, std::string>>;

  // initial: the evented variables as a new subscriber's first event has
  // them. Takes the path from the server (GUPnP's own eventing set there).
  CEventPublisher(SoupServer* server, std::string path, std::function<Variables()> initial);
  ~CEventPublisher();
  CEventPublisher(const CEventPublisher&) = delete;
  CEventPublisher& operator=(const CEventPublisher&) = delete;

  // One event with these changes to every subscriber.
  void Notify(const Variables& changes);
  size_t Subscriptions() const { return m_subscriptions.size(); }

  struct Subscription;

private:
  static void OnRequest(SoupServer* server, SoupServerMessage* message, const char* path,
                        GHashTable* query, void* self);
  void Handle(SoupServerMessage* message);
  void Subscribe(SoupServerMessage* message, const std::string& callbacks, const char* timeout);
  void Renew(SoupServerMessage* message, const std::string& sid, const char* timeout);
  void Unsubscribe(SoupServerMessage* message, const std::string& sid);
  std::shared_ptr<Subscription> Find(const std::string& sid) const;
  void Drop(const std::shared_ptr<Subscription>& subscription, const char* why);
  void Expire(Subscription* subscription);
  void Schedule(Subscription& subscription, unsigned int seconds);
  void Queue(const std::shared_ptr<Subscription>& subscription, const std::string& body);
  void SendNext(const std::shared_ptr<Subscription>& subscription);
  void Sent(const std::shared_ptr<Subscription>& subscription, bool delivered, bool reached);

  SoupServer* m_server;
  std::string m_path;
  std::function<Variables()> m_initial;
  SoupSession* m_session;
  GCancellable* m_cancel;
  // Oldest first.
  std::vector<std::shared_ptr<Subscription>> m_subscriptions;
};

} // namespace upnpkit
