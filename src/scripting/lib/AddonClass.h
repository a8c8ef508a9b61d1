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

// An argument that is either of two kinds (a text or an object, say). It
// starts holding neither; reading or storing one kind while it holds the
// other is WrongTypeException, and reading the first kind of an empty value
// makes it an empty one of that kind.
template<class A, class B>
class Alternative
{
public:
  enum class Kind
  {
    None,
    First,
    Second,
  };

  Kind Which() const { return m_kind; }

  A& Former()
  {
    Expect(Kind::First);
    m_kind = Kind::First;
    return m_first;
  }
  const B& Later() const
  {
    if (m_kind != Kind::Second)
      Refuse();
    return m_second;
  }
  Alternative& operator=(const A& value)
  {
    Expect(Kind::First);
    m_first = value;
    m_kind = Kind::First;
    return *this;
  }
  Alternative& operator=(const B& value)
  {
    Expect(Kind::Second);
    m_second = value;
    m_kind = Kind::Second;
    return *this;
  }

private:
  void Expect(Kind kind) const
  {
    if (m_kind != Kind::None && m_kind != kind)
      Refuse();
  }
  [[noreturn]] static void Refuse()
  {
    throw WrongTypeException("Access of VRINAddon::Alternative as incorrect type");
  }

  Kind m_kind = Kind::None;
  A m_first{};
  B m_second{};
};

} // namespace VRINAddon
