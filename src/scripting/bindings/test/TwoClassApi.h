#pragma once

#include "scripting/lib/AddonClass.h"

#include <atomic>
#include <string>
#include <vector>

// The API of the generator's own test module: a plain class, a class with
// callbacks a Python subclass overrides, and functions that pass them.
namespace TwoClass
{

class Counter : public VRINAddon::AddonClass
{
public:
  explicit Counter(int start) : m_value(start) { ++live; }
  ~Counter() override { --live; }
  int Value() const { return m_value; }
  void Add(int step) { m_value += step; }
  std::string Note(int step, const std::string& name)
  {
    m_value += step;
    return name + std::to_string(m_value);
  }

  static std::atomic<int> live;

private:
  int m_value;
};

// The same counter, bound with the stack-taking constructor.
class Tally : public Counter
{
public:
  using Counter::Counter;
};

class Widget : public VRINAddon::AddonClass
{
public:
  explicit Widget(const std::string& name) : m_name(name) { ++live; }
  ~Widget() override { --live; }
  const std::string& Name() const { return m_name; }
  virtual void onPoke(int times, const std::string& why) { (void)times, (void)why; }

  static std::atomic<int> live;

private:
  std::string m_name;
};

// Calls the widget's callback; a Python error in it comes back as an
// exception of the scripting runtime, whose report this returns.
std::string Poke(Widget* widget, int times);
Counter* MakeCounter(int start);
std::string Join(const std::vector<std::string>& items);
std::string Describe(VRINAddon::Alternative<std::string, Widget*>& what);
// Queues a callback for the calling script that records the number.
void Later(int number);
// The same, and the callback queues the number below it (down to 1).
void LaterChain(int number);
// Queues a callback that throws an API exception.
void LaterFail();
std::vector<int> TakeRan();
size_t RanCount();
// Waits half the time in a blocking call inside another and half in the
// outer one. Bits: 1 the interpreter lock let go in the inner call, 2 still
// let go once the inner call ended, 4 held again after the outer one.
int WaitNested(int milliseconds);
// 0 nothing, 1 a wrong type, 2 an API failure, 3 something unknown.
bool Fail(int kind);

} // namespace TwoClass
