/*
 * Backs a small scripting module with functions that take or return objects, lists and either-or
 * values, throw a chosen kind of exception, and queue callbacks for the calling script. Queued
 * callbacks run later and append to one list guarded by a mutex; TakeRan hands that list over and
 * empties it, while RanCount leaves it alone.
 */
#include "TwoClassApi.h"

#include "scripting/PythonError.h"
#include "scripting/bindings/PythonBindings.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace TwoClass
{
std::atomic<int> Counter::live{0};
std::atomic<int> Widget::live{0};

namespace
{
std::mutex ranLock;
std::vector<int> ran;
} // namespace

std::string Poke(Widget* widget, int times)
{
  if (!widget)
    return "none";
  try
  {
    widget->onPoke(times, "poked");
  }
  catch (const VrinCommons::Exception& e)
  {
    return e.GetMessage();
  }
  return "";
}

Counter* MakeCounter(int start)
{
  return new Counter(start);
}

std::string Join(const std::vector<std::string>& items)
{
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i)
    joined += (i ? "," : "") + items[i];
  return joined;
}

std::string Describe(VRINAddon::Alternative<std::string, Widget*>& what)
{
  using Kind = VRINAddon::Alternative<std::string, Widget*>::Kind;
  if (what.Which() == Kind::Second)
    return "widget:" + (what.Later() ? what.Later()->Name() : std::string("none"));
  return "text:" + what.Former();
}

void Later(int number)
{
  PythonBindings::QueueCallback([number] {
    std::lock_guard<std::mutex> lock(ranLock);
    ran.push_back(number);
  });
}

void LaterChain(int number)
{
  // LaterChain(3) records 3, 2, 1, each from a callback of its own. The inner scope frees the lock
  // before the next one is queued, so the mutex is not held while the queue is used.
  PythonBindings::QueueCallback([number] {
    {
      std::lock_guard<std::mutex> lock(ranLock);
      ran.push_back(number);
    }
    if (number > 1)
      LaterChain(number - 1);
  });
}

void LaterFail()
{
  PythonBindings::QueueCallback([] { throw VRINAddon::WrongTypeException("a failing callback"); });
}

std::vector<int> TakeRan()
{
  std::lock_guard<std::mutex> lock(ranLock);
  return std::exchange(ran, {});
}

size_t RanCount()
{
  std::lock_guard<std::mutex> lock(ranLock);
  return ran.size();
}

bool Fail(int kind)
{
  if (kind == 1)
    throw VRINAddon::WrongTypeException("wrong %s", "shape");
  if (kind == 2)
    throw VrinCommons::UncheckedException("the API failed");
  if (kind == 3)
    throw std::runtime_error("not ours");
  return kind == 0;
}

// Adds up what it saw: 1, 2 and 4 make 7 when the lock was free in the inner guard, still free
// after it and held again at the end. Ending the inner guard must not take the lock back. An odd
// time loses a millisecond, as 5 becomes two waits of 2.
int WaitNested(int milliseconds)
{
  // The check of the state API is off once sub-interpreters exist: whether
  // this thread holds the lock is whether its state is the current one.
  PyThreadState* mine = _PyThreadState_UncheckedGet();
  const auto held = [mine] { return _PyThreadState_UncheckedGet() == mine; };
  const auto half = std::chrono::milliseconds(milliseconds / 2);
  int seen = 0;
  {
    VRINAddon::CBlockingCallGuard outer;
    {
      VRINAddon::CBlockingCallGuard inner;
      std::this_thread::sleep_for(half);
      if (!held())
        seen |= 1;
    }
    if (!held())
      seen |= 2;
    std::this_thread::sleep_for(half);
  }
  if (held())
    seen |= 4;
  return seen;
}

} // namespace TwoClass
