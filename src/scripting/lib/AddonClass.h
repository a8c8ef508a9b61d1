#pragma once

#include "core/Exception.h"

#include <atomic>

namespace VRINAddon
{

// The base of every object a script holds: counted references from the
// script's instances and from the program, destroyed at the last release.
class AddonClass
{
public:
  AddonClass() = default;
  virtual ~AddonClass() = default;
  AddonClass(const AddonClass&) = delete;
  AddonClass& operator=(const AddonClass&) = delete;

  void Acquire() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() const
  {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }
  int References() const { return m_refs.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<int> m_refs{0};
};

// A script passed an argument of the wrong type or shape.
class WrongTypeException : public VrinCommons::Exception
{
public:
  explicit WrongTypeException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

} // namespace VRINAddon
