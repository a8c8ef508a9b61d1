/*
 * Serves UPnP event subscriptions on one server path and posts state changes to the subscribers as
 * NOTIFY requests. A request passes from OnRequest through Handle to Subscribe, Renew or
 * Unsubscribe; an event passes from Notify through Queue and SendNext to the HTTP session, whose
 * result returns through Sent. Each subscription has at most one NOTIFY on its way and keeps later
 * events queued, so they arrive in order. Requests, lease timers and send results share the
 * subscription list without a lock, so they must run on one thread.
 */
#include "compat/upnp/Eventing.h"

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace upnpkit
{

// Shared by the publisher's list, a NOTIFY on its way and the pending first event, so it can
// outlive its place in the list. Those late holders must test publisher before they use it.
struct CEventPublisher::Subscription
{
  // Null once the subscription is dropped or its publisher gone: a NOTIFY
  // still on its way then only frees what it holds.
  CEventPublisher* publisher = nullptr;
  std::string sid;
  // The text counted against MaxPerAddress; the callback check compares parsed addresses instead.
  std::string address;
  std::vector<std::string> callbacks;
  // Index into callbacks. It moves forward only, so after a failover later events start at the
  // callback that worked.
  size_t callback = 0;
  // Sent as SEQ and raised only after a delivery, so a retry at another callback carries the same
  // number.
  uint32_t seq = 0;
  // Holds a reference of its own; whoever ends the timer must release it and set this to null.
  GSource* expiry = nullptr;
  // Events waiting behind the one in sending, which doesn't count against MaxQueuedEvents.
  std::deque<std::string> queued;
  // The event on its way, sent again to the next callback when one fails.
  std::string sending;
  // True while a NOTIFY is out. Queue then only stores the event, and Sent starts the next one.
  bool busy = false;
};

namespace
{

void Log(int level, const std::string& text)
{
  NPT_LogManager::Log("vrin.upnp.kit", level, text);
}

// The lease a subscriber asked for ("Second-N"), within the kit's own;
// the kit's own when it asks for none, for "infinite" or for nonsense.
unsigned int Lease(const char* timeout)
{
  if (timeout == nullptr || g_ascii_strncasecmp(timeout, "Second-", 7) != 0)
    return PLT_DEFAULT_LEASE_SECONDS;
  char* end = nullptr;
  const unsigned long seconds = std::strtoul(timeout + 7, &end, 10);
  // "Second-300" yields 300 if that is within the default; "Second-0", "Second-30x" and
  // "Second-infinite" yield the default. A number too large for strtoul comes back as ULONG_MAX
  // and so fails the upper bound.
  if (end == timeout + 7 || *end != '\0' || seconds == 0 ||
      seconds > static_cast<unsigned long>(PLT_DEFAULT_LEASE_SECONDS))
    return PLT_DEFAULT_LEASE_SECONDS;
  return static_cast<unsigned int>(seconds);
}

// An address as compared: an IPv4 address mapped into IPv6 is that IPv4
// address. Null for what is not an address literal. Owned by the caller.
GInetAddress* Comparable(GInetAddress* address)
{
  if (address == nullptr || g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV6)
    return address;
  const guint8* bytes = g_inet_address_to_bytes(address);
  static const guint8 mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(bytes, mapped, sizeof(mapped)) != 0)
    return address;
  // The last four of the 16 bytes are the IPv4 address. They belong to the old object, so the copy
  // comes before its release.
  GInetAddress* v4 = g_inet_address_new_from_bytes(bytes + sizeof(mapped), G_SOCKET_FAMILY_IPV4);
  g_object_unref(address);
  return v4;
}

// The address a request came from, as compared; null when unknown.
GInetAddress* Sender(SoupServerMessage* message)
{
  GSocketAddress* remote = soup_server_message_get_remote_address(message);
  if (remote == nullptr || !G_IS_INET_SOCKET_ADDRESS(remote))
    return nullptr;
  // The socket address only lends its inner address, so a reference is added for Comparable to
  // take over.
  return Comparable(G_INET_ADDRESS(
      g_object_ref(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote)))));
}

struct Callbacks
{
  std::vector<std::string> urls;
  // Some named another host than the subscriber's.
  bool elsewhere = false;
};

// The URLs of a CALLBACK header ("<url><url>"), http only and bounded, that
// name the subscriber's own address: events go nowhere else, so that no
// subscriber makes the program send them to a third host.
Callbacks CallbackUrls(const std::string& header, GInetAddress* subscriber)
{
  Callbacks callbacks;
  size_t at = 0;
  // The bound counts accepted URLs, not those looked at. For "<u1><u2>" the first pass finds 0 and
  // 3 and goes on at 4, the second finds 4 and 7; a missing bracket ends the loop and keeps what
  // was found.
  while (callbacks.urls.size() < CEventPublisher::MaxCallbacks)
  {
    const size_t open = header.find('<', at);
    const size_t close = open == std::string::npos ? open : header.find('>', open);
    if (close == std::string::npos)
      break;
    const std::string url = header.substr(open + 1, close - open - 1);
    at = close + 1;
    if (url.size() > CEventPublisher::MaxCallbackLength)
      continue;
    GUri* uri = g_uri_parse(url.c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr);
    if (uri == nullptr)
      continue;
    const char* host = g_uri_get_host(uri);
    const bool http = g_strcmp0(g_uri_get_scheme(uri), "http") == 0 && host && *host != '\0';
    // Only address literals parse here and no name is looked up, so an http URL with a host name
    // gives null and counts as elsewhere. So does every http URL when the subscriber's address is
    // unknown.
    GInetAddress* named = http ? Comparable(g_inet_address_new_from_string(host)) : nullptr;
    const bool own = named != nullptr && subscriber != nullptr &&
                     g_inet_address_equal(named, subscriber);
    if (named != nullptr)
      g_object_unref(named);
    // host points into uri, so this release has to follow its last use.
    g_uri_unref(uri);
    if (own)
      callbacks.urls.push_back(url);
    else if (http)
      callbacks.elsewhere = true;
  }
  return callbacks;
}

// Names go in as element names without escaping, so they must be valid XML names; only values are
// escaped. The result is never empty, even without variables, and SendNext relies on that.
std::string PropertySet(const CEventPublisher::Variables& variables)
{
  std::string body = "<?xml version=\"1.0\"?>"
                     "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">";
  for (const auto& [name, value] : variables)
  {
    body += "<e:property><" + name + ">";
    PLT_Didl::AppendEscaped(body, value);
    body += "</" + name + "></e:property>";
  }
  body += "</e:propertyset>";
  return body;
}

void Answer(SoupServerMessage* message, guint status)
{
  soup_server_message_set_status(message, status, nullptr);
}

// Travels with one NOTIFY: it keeps the subscription alive after a Drop and holds the message
// reference that the completion callback releases.
struct Sending
{
  std::shared_ptr<CEventPublisher::Subscription> subscription;
  SoupMessage* message;
};

} // namespace

// The handler gets a bare this, so the destructor must remove it. The 10 second timeout also
// bounds how long a silent subscriber blocks its own queue: it ends as an error, which Sent treats
// as not reached.
CEventPublisher::CEventPublisher(SoupServer* server, std::string path,
                                 std::function<Variables()> initial)
    : m_server(server), m_path(std::move(path)), m_initial(std::move(initial)),
      m_session(soup_session_new_with_options("max-conns", MaxConnections, "max-conns-per-host", 2,
                                              "timeout", 10, "idle-timeout", 30, "user-agent",
                                              PLT_SERVER_STRING, nullptr)),
      m_cancel(g_cancellable_new())
{
  g_object_ref(m_server);
  // Put over the handler GUPnP's service set at the same path.
  soup_server_add_handler(m_server, m_path.c_str(), &CEventPublisher::OnRequest, this, nullptr);
}

CEventPublisher::~CEventPublisher()
{
  // Goes first, so that no request reaches a publisher being torn down.
  soup_server_remove_handler(m_server, m_path.c_str());
  g_object_unref(m_server);
  for (const auto& subscription : m_subscriptions)
  {
    // Completion callbacks and pending first events may still hold the subscription; null tells
    // them that the publisher is gone.
    subscription->publisher = nullptr;
    if (subscription->expiry != nullptr)
    {
      g_source_destroy(subscription->expiry);
      g_source_unref(subscription->expiry);
      subscription->expiry = nullptr;
    }
  }
  m_subscriptions.clear();
  // The NOTIFYs on their way end cancelled on the kit thread.
  g_cancellable_cancel(m_cancel);
  g_object_unref(m_cancel);
  g_object_unref(m_session);
}

void CEventPublisher::OnRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                                void* self)
{
  static_cast<CEventPublisher*>(self)->Handle(message);
}

// Sorts requests by their headers: SID alone renews or unsubscribes, CALLBACK with NT subscribes.
// Mixing SID with either of the others gives 400, a missing or wrong header 412, another method
// 405.
void CEventPublisher::Handle(SoupServerMessage* message)
{
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                               "close");
  const char* sid = soup_message_headers_get_one(headers, "SID");
  const char* callback = soup_message_headers_get_one(headers, "CALLBACK");
  const char* nt = soup_message_headers_get_one(headers, "NT");
  const char* timeout = soup_message_headers_get_one(headers, "TIMEOUT");
  const std::string method = soup_server_message_get_method(message);
  if (method != "SUBSCRIBE" && method != "UNSUBSCRIBE")
  {
    Answer(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
    return;
  }
  if (sid != nullptr && (callback != nullptr || nt != nullptr))
  {
    Answer(message, SOUP_STATUS_BAD_REQUEST);
    return;
  }
  if (method == "UNSUBSCRIBE")
  {
    if (sid == nullptr)
      Answer(message, SOUP_STATUS_PRECONDITION_FAILED);
    else
      Unsubscribe(message, sid);
    return;
  }
  if (sid != nullptr)
  {
    Renew(message, sid, timeout);
    return;
  }
  if (callback == nullptr || nt == nullptr || std::strcmp(nt, "upnp:event") != 0)
  {
    Answer(message, SOUP_STATUS_PRECONDITION_FAILED);
    return;
  }
  Subscribe(message, callback, timeout);
}

// Validates the callbacks before making room, so a refused request pushes nobody out.
void CEventPublisher::Subscribe(SoupServerMessage* message, const std::string& callbacks,
                                const char* timeout)
{
  const char* host = soup_server_message_get_remote_host(message);
  const std::string address = host != nullptr ? host : "";
  GInetAddress* sender = Sender(message);
  Callbacks taken = CallbackUrls(callbacks, sender);
  if (sender != nullptr)
    g_object_unref(sender);
  if (taken.urls.empty())
  {
    if (taken.elsewhere)
      Log(NPT_LOG_LEVEL_INFO,
          m_path + ": refused a subscription of " + address + ": its callback names another host");
    Answer(message, SOUP_STATUS_PRECONDITION_FAILED);
    return;
  }
  // Past a bound the oldest goes: a host that floods pushes out its own
  // subscriptions first, and every other host keeps room.
  const auto fromThere = [&address](const std::shared_ptr<Subscription>& subscription) {
    return subscription->address == address;
  };
  if (static_cast<size_t>(std::count_if(m_subscriptions.begin(), m_subscriptions.end(),
                                        fromThere)) >= MaxPerAddress)
    Drop(*std::find_if(m_subscriptions.begin(), m_subscriptions.end(), fromThere),
         "its address has too many");
  // Counted after the per-address drop, which may already have made room. New entries go to the
  // back and Renew doesn't move them, so the front is the oldest subscription, even if it was just
  // renewed.
  if (m_subscriptions.size() >= MaxSubscriptions)
    Drop(m_subscriptions.front(), "there are too many");

  auto subscription = std::make_shared<Subscription>();
  subscription->publisher = this;
  char* uuid = g_uuid_string_random();
  subscription->sid = std::string("uuid:") + uuid;
  g_free(uuid);
  subscription->address = address;
  subscription->callbacks = std::move(taken.urls);
  const unsigned int lease = Lease(timeout);
  Schedule(*subscription, lease);
  m_subscriptions.push_back(subscription);

  SoupMessageHeaders* answer = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(answer, "SID", subscription->sid.c_str());
  soup_message_headers_replace(answer, "TIMEOUT", ("Second-" + std::to_string(lease)).c_str());
  Answer(message, SOUP_STATUS_OK);
  // The first event once the subscriber has its SID: one that came first
  // would name a subscription it does not know yet.
  g_signal_connect_data(
      message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
        // The closure owns this heap copy of the pointer and deletes it with the handler.
        // m_initial runs only now, so the event carries the values of this moment; a subscription
        // dropped in between gets nothing.
        const auto& subscription = *static_cast<std::shared_ptr<Subscription>*>(data);
        if (CEventPublisher* publisher = subscription->publisher)
          publisher->Queue(subscription, PropertySet(publisher->m_initial()));
      }),
      new std::shared_ptr<Subscription>(subscription),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Subscription>*>(data); },
      GConnectFlags(0));
}

// Only the lease starts anew; SID, event count, callback and queued events stay as they are.
void CEventPublisher::Renew(SoupServerMessage* message, const std::string& sid, const char* timeout)
{
  const std::shared_ptr<Subscription> subscription = Find(sid);
  if (!subscription)
  {
    Answer(message, SOUP_STATUS_PRECONDITION_FAILED);
    return;
  }
  const unsigned int lease = Lease(timeout);
  Schedule(*subscription, lease);
  SoupMessageHeaders* answer = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(answer, "SID", subscription->sid.c_str());
  soup_message_headers_replace(answer, "TIMEOUT", ("Second-" + std::to_string(lease)).c_str());
  Answer(message, SOUP_STATUS_OK);
}

void CEventPublisher::Unsubscribe(SoupServerMessage* message, const std::string& sid)
{
  const std::shared_ptr<Subscription> subscription = Find(sid);
  if (!subscription)
  {
    Answer(message, SOUP_STATUS_PRECONDITION_FAILED);
    return;
  }
  Drop(subscription, nullptr);
  Answer(message, SOUP_STATUS_OK);
}

// Returns a shared copy, not a reference into the list, so Unsubscribe can drop the entry and
// still hold it.
std::shared_ptr<CEventPublisher::Subscription> CEventPublisher::Find(const std::string& sid) const
{
  for (const auto& subscription : m_subscriptions)
  {
    if (subscription->sid == sid)
      return subscription;
  }
  return nullptr;
}

// Ends a subscription for the publisher; a NOTIFY already on its way runs on, but its result is
// ignored. A null reason logs nothing, as for an ordinary unsubscribe.
void CEventPublisher::Drop(const std::shared_ptr<Subscription>& subscription, const char* why)
{
  if (why != nullptr)
    Log(NPT_LOG_LEVEL_FINE,
        m_path + ": dropped a subscription of " + subscription->address + ": " + why);
  subscription->publisher = nullptr;
  if (subscription->expiry != nullptr)
  {
    g_source_destroy(subscription->expiry);
    g_source_unref(subscription->expiry);
    subscription->expiry = nullptr;
  }
  subscription->queued.clear();
  const auto found = std::find(m_subscriptions.begin(), m_subscriptions.end(), subscription);
  // The argument may be a reference to this very list element, as from Expire and Subscribe, so it
  // must not be used once the element is erased.
  if (found != m_subscriptions.end())
    m_subscriptions.erase(found);
}

void CEventPublisher::Expire(Subscription* subscription)
{
  for (const auto& held : m_subscriptions)
  {
    if (held.get() == subscription)
    {
      Drop(held, "its lease ended");
      // The erase has invalidated the loop's iterators, so the loop can't go on.
      return;
    }
  }
}

// Replaces any running timer, so a subscription has one lease at a time. The timer holds a bare
// pointer, which is why Drop and the destructor destroy it before they let the subscription go.
void CEventPublisher::Schedule(Subscription& subscription, unsigned int seconds)
{
  if (subscription.expiry != nullptr)
  {
    g_source_destroy(subscription.expiry);
    g_source_unref(subscription.expiry);
  }
  subscription.expiry = g_timeout_source_new_seconds(seconds);
  g_source_set_callback(
      subscription.expiry,
      [](gpointer data) -> gboolean {
        auto* subscription = static_cast<Subscription*>(data);
        // The source ends with this call: Drop must not destroy it again.
        g_source_unref(subscription->expiry);
        subscription->expiry = nullptr;
        if (subscription->publisher != nullptr)
          subscription->publisher->Expire(subscription);
        // Expire may have freed the subscription, so nothing may touch it after that call.
        return G_SOURCE_REMOVE;
      },
      &subscription, nullptr);
  // Attaches to the context of the calling thread, so the lease ends on the thread that handled
  // the request.
  g_source_attach(subscription.expiry, g_main_context_get_thread_default());
}

void CEventPublisher::Notify(const Variables& changes)
{
  if (changes.empty() || m_subscriptions.empty())
    return;
  const std::string body = PropertySet(changes);
  // A copy: a subscriber whose queue is full goes from the list meanwhile.
  const auto subscriptions = m_subscriptions;
  for (const auto& subscription : subscriptions)
    Queue(subscription, body);
}

void CEventPublisher::Queue(const std::shared_ptr<Subscription>& subscription,
                            const std::string& body)
{
  // A full queue means that the subscriber has fallen behind; it is dropped, because leaving out
  // single events would leave it with stale state.
  if (subscription->queued.size() >= MaxQueuedEvents)
  {
    Drop(subscription, "it takes no events");
    return;
  }
  subscription->queued.push_back(body);
  if (!subscription->busy)
    SendNext(subscription);
}

void CEventPublisher::SendNext(const std::shared_ptr<Subscription>& subscription)
{
  // Text left in sending means a retry after a failed callback; empty means the last event was
  // delivered and the next may be taken.
  if (subscription->sending.empty())
  {
    if (subscription->queued.empty())
    {
      subscription->busy = false;
      return;
    }
    subscription->sending = std::move(subscription->queued.front());
    subscription->queued.pop_front();
  }
  SoupMessage* message = soup_message_new("NOTIFY",
                                          subscription->callbacks[subscription->callback].c_str());
  if (message == nullptr)
  {
    // A URL that makes no message counts as not reached. Sent then calls back into SendNext with
    // the next callback, so this recursion ends with the list.
    Sent(subscription, false, false);
    return;
  }
  subscription->busy = true;
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  soup_message_headers_replace(headers, "NT", "upnp:event");
  soup_message_headers_replace(headers, "NTS", "upnp:propchange");
  soup_message_headers_replace(headers, "SID", subscription->sid.c_str());
  soup_message_headers_replace(headers, "SEQ", std::to_string(subscription->seq).c_str());
  // Copies the text, so sending stays intact for another try.
  GBytes* body = g_bytes_new(subscription->sending.data(), subscription->sending.size());
  soup_message_set_request_body_from_bytes(message, "text/xml; charset=\"utf-8\"", body);
  g_bytes_unref(body);
  soup_session_send_and_read_async(
      m_session, message, G_PRIORITY_DEFAULT, m_cancel,
      [](GObject* session, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
        GError* error = nullptr;
        GBytes* answer = soup_session_send_and_read_finish(SOUP_SESSION(session), result, &error);
        if (answer != nullptr)
          g_bytes_unref(answer);
        // Read before the message is released below. The status alone isn't enough: a connection
        // can fail after a good status line, so an error overrides it.
        const guint status = soup_message_get_status(sending->message);
        const bool reached = error == nullptr;
        g_clear_error(&error);
        g_object_unref(sending->message);
        if (CEventPublisher* publisher = sending->subscription->publisher)
          publisher->Sent(sending->subscription, reached && SOUP_STATUS_IS_SUCCESSFUL(status),
                          reached);
      },
      new Sending{subscription, message});
}

// Decides what follows a NOTIFY. With two callbacks, an unreachable first raises the index to 1
// and the same event goes to the second; if that fails too, 2 reaches the size and the
// subscription is dropped. An HTTP error drops it at once, without trying the other.
void CEventPublisher::Sent(const std::shared_ptr<Subscription>& subscription, bool delivered,
                           bool reached)
{
  if (delivered)
  {
    subscription->sending.clear();
    // The count skips 0 when it wraps: 0 is the first event only.
    subscription->seq = subscription->seq == UINT32_MAX ? 1 : subscription->seq + 1;
    SendNext(subscription);
    return;
  }
  // A subscriber that answers with an error has let the subscription go;
  // one that cannot be reached is tried at its next callback.
  if (reached || ++subscription->callback >= subscription->callbacks.size())
  {
    subscription->busy = false;
    Drop(subscription, "its callback takes no events");
    return;
  }
  SendNext(subscription);
}

} // namespace upnpkit
