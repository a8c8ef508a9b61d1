// The main loop's part in the benchmarks that send work to the main thread:
// a thread that carries the messenger's queue out whenever it is woken, as
// the program's main loop does.
#pragma once

#include "application/lib/ApplicationMessenger.h"
#include "core/MainLoopWake.h"

#include <atomic>
#include <thread>

#include <poll.h>

namespace bench
{

class CMessagePump
{
public:
  CMessagePump()
      : m_thread([this] {
          pollfd wake{VrinThreads::CMainLoopWake::Descriptor(), POLLIN, 0};
          while (!m_stop)
          {
            poll(&wake, 1, 10);
            VrinThreads::CMainLoopWake::Drain();
            MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
          }
        })
  {}
  ~CMessagePump()
  {
    m_stop = true;
    m_thread.join();
  }
  CMessagePump(const CMessagePump&) = delete;
  CMessagePump& operator=(const CMessagePump&) = delete;

private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

} // namespace bench
