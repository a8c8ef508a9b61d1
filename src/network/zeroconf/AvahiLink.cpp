/*
 * Owns the client and poll thread of one Avahi connection and carries work from that thread to the
 * main one. Open builds the poll, then the client, then starts the thread; Close stops the thread
 * before it frees either. CPollLock brackets library calls made from other threads.
 * CMainThreadPump does not depend on the link: Post queues one message, and Run clears the flag
 * and calls the function.
 */
#include "network/zeroconf/AvahiLink.h"

#include "application/lib/ApplicationMessenger.h"

#include <avahi-client/client.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

bool CAvahiLink::Open(std::string& error)
{
  Close();
  // Reset after Close has stopped the old poll thread, so a late failure report cannot mark the
  // new connection.
  m_failed = false;
  m_daemonMissing = false;
  m_poll = avahi_threaded_poll_new();
  if (m_poll == nullptr)
  {
    error = "no poll";
    return false;
  }
  int code = 0;
  // Without AVAHI_CLIENT_NO_FAIL creating fails when no daemon is there.
  m_client = avahi_client_new(
      avahi_threaded_poll_get(m_poll), AvahiClientFlags(0),
      [](AvahiClient* client, AvahiClientState state, void* userdata) {
        ClientCallback(client, state, userdata);
      },
      this, &code);
  if (m_client == nullptr)
  {
    error = avahi_strerror(code);
    m_daemonMissing = code == AVAHI_ERR_NO_DAEMON;
    avahi_threaded_poll_free(m_poll);
    m_poll = nullptr;
    return false;
  }
  if (avahi_threaded_poll_start(m_poll) < 0)
  {
    error = "poll thread did not start";
    Close();
    return false;
  }
  return true;
}

void CAvahiLink::Close()
{
  // Stopping joins the poll thread, so Close must be called without the poll lock and from another
  // thread. Freeing the client afterwards needs no lock.
  if (m_poll != nullptr)
    avahi_threaded_poll_stop(m_poll);
  if (m_client != nullptr)
    avahi_client_free(m_client);
  if (m_poll != nullptr)
    avahi_threaded_poll_free(m_poll);
  m_client = nullptr;
  m_poll = nullptr;
}

std::string CAvahiLink::Version() const
{
  if (m_client == nullptr)
    return {};
  CPollLock lock(*this);
  // The client owns this text; the returned string is built before the lock is released.
  const char* version = avahi_client_get_version_string(m_client);
  return version != nullptr ? version : "";
}

void CAvahiLink::ClientCallback(AvahiClient* /*client*/, int state, void* userdata)
{
  // The daemon went away (or was restarted): the client is dead for good.
  if (state == AVAHI_CLIENT_FAILURE)
    static_cast<CAvahiLink*>(userdata)->m_failed = true;
}

CPollLock::CPollLock(const CAvahiLink& link) : m_poll(link.Poll())
{
  if (m_poll != nullptr)
    avahi_threaded_poll_lock(m_poll);
}

CPollLock::~CPollLock()
{
  if (m_poll != nullptr)
    avahi_threaded_poll_unlock(m_poll);
}

struct CMainThreadPump::Record
{
  MIVO::MESSAGING::AppMessageCallback callback;
};

CMainThreadPump::CMainThreadPump(void (*pump)()) : m_pump(pump), m_record(new Record)
{
  // The record outlives any message queued for it: the pumps live as long as
  // the process.
  m_record->callback.callback = &CMainThreadPump::Run;
  m_record->callback.userptr = this;
}

void CMainThreadPump::Post()
{
  if (m_posted.exchange(true))
    return;
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                &m_record->callback);
}

void CMainThreadPump::Run(void* self)
{
  auto* pump = static_cast<CMainThreadPump*>(self);
  // Cleared before the pump runs, so a result queued during the pass posts again. Cleared
  // afterwards, that Post would be swallowed and the result left waiting.
  pump->m_posted = false;
  pump->m_pump();
}
