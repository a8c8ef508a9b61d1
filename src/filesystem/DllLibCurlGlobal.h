#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XCURL
{

// libcurl's easy and multi handles, as the headers outside this library see
// them (libcurl's own types are void too).
using CurlEasy = void;
using CurlMulti = void;

// The process-wide binding to libcurl: counted initialisation of the library
// and a pool of sessions, each an easy handle (and a multi handle when asked
// for) tied to a protocol and a host. Borrowed sessions keep their
// connections from one file object to the next; CheckIdle closes those idle
// for more than 30 s, on a thread of their own: a close may wait on its
// server, and neither the main thread nor the exit waits for one. Every
// operation may run on any thread, under the pool's lock.
class DllLibCurlGlobal
{
public:
  DllLibCurlGlobal() = default;
  DllLibCurlGlobal(const DllLibCurlGlobal&) = delete;
  DllLibCurlGlobal& operator=(const DllLibCurlGlobal&) = delete;
  ~DllLibCurlGlobal();

  // One use more; the first initialises libcurl, which then stays
  // initialised after that first user's Unload. False when it cannot.
  bool Load();
  void Unload();
  bool IsLoaded();

  // Lends a session for the protocol and host, creating the handles asked
  // for; a slot that is null is not filled.
  void easy_aquire(const char* protocol, const char* hostname, CurlEasy** easy_handle,
                   CurlMulti** multi_handle);
  // Gives back the session of the handle(s) in the slots and clears them.
  void ReleaseSession(CurlEasy** easy_handle, CurlMulti** multi_handle = nullptr);
  // A duplicate of the handle; a pooled handle's duplicate joins the pool.
  CurlEasy* easy_duphandle(CurlEasy* easy_handle);
  // Takes the sessions given back more than 30,000 ms ago out of the pool
  // and hands them to the closing thread; returns at once.
  void CheckIdle();

  int GetUseCount();
  // Sessions in the pool, lent or idle.
  size_t GetSessionCount();

private:
  struct SSession
  {
    unsigned int m_idletimestamp = 0;
    std::string m_protocol;
    std::string m_hostname;
    bool m_busy = false;
    CurlEasy* m_easy = nullptr;
    CurlMulti* m_multi = nullptr;
  };

  static int m_references;
  CCriticalSection m_critSection;
  std::vector<SSession> m_sessions;
  bool m_initialised = false;
};

// The one pool of the program.
extern DllLibCurlGlobal g_curlInterface;

} // namespace XCURL
