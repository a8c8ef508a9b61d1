#pragma once

namespace VRIN
{

// Lives for the whole of main: while it does, the thread and exception
// classes log through CLog (VrinThreads::threadLogger, VrinCommons::Exception::logger).
class Context
{
public:
  Context();
  virtual ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

} // namespace VRIN
