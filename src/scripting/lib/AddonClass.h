#pragma once

#include "core/Exception.h"

#include <atomic>
#include <utility>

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

  // Holds one counted reference to a T, or nothing. Assignment takes the new
  // reference before it drops the old one, so a holder assigned to itself
  // (or to what only its object keeps alive) keeps what it holds.
  template<class T>
  class Ref
  {
  public:
    Ref() = default;
    Ref(T* object) : m_object(object)
    {
      if (m_object)
        m_object->Acquire();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~Ref() { reset(); }
    Ref& operator=(const Ref& other)
    {
      Assign(other.m_object);
      return *this;
    }
    Ref& operator=(T* object)
    {
      Assign(object);
      return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
      if (this != &other)
      {
        reset();
        m_object = std::exchange(other.m_object, nullptr);
      }
      return *this;
    }

    void reset()
    {
      if (T* old = std::exchange(m_object, nullptr))
        old->Release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    void Assign(T* object)
    {
      if (object)
        object->Acquire();
      if (T* old = std::exchange(m_object, object))
        old->Release();
    }

    T* m_object = nullptr;
  };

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
