#pragma once

#include <new>
#include <type_traits>
#include <utility>

// The one form of the seams through which a library reaches services of the
// libraries built above it, or not built yet.
//
// A service table is a struct of CServiceSlot members, declared beside the
// code that calls it. Each slot carries the behaviour it has while nothing
// fills it (its "empty" behaviour), so a caller calls it without testing it.
// Its comment has one marker line, "// Filled by: <folder> (<Wire function>)."
// or "// Waits for: <subsystem not built yet>." (tools/slot-contracts lists
// them, a test holds them to what WireServices() fills), and says on which
// thread and lock the slot is called and what it returns, empty and filled.
//
// Each library fills the slots its objects answer in its own Wire function;
// application/ServiceWiring.cpp calls them once at start-up, in layer order.
// Tests install their own tables for a scope (testsupport/ScopedServices.h).
// Callers read a table through GetServices<Table>() and hold the returned
// snapshot while they call it: a table installed meanwhile never frees the
// one in use.
//
// More than a third of the tree includes this header, so it includes no
// library header beyond the three above: the lock lives in ServiceStore.cpp,
// and slots hold their own small callable.

namespace ServiceStoreDetail
{

// A copyable callable of one signature that may be empty. Small trivially
// copyable callables (lambdas capturing a pointer or two) are held in place;
// others on the heap. As with std::function, a null function pointer or an
// empty callable wrapper leaves it empty.
template<class Signature>
class CFunction;

template<class R, class... Args>
class CFunction<R(Args...)>
{
public:
  CFunction() noexcept = default;

  template<class F>
  explicit CFunction(F f)
  {
    if constexpr (IsNullable<F>)
    {
      if (!f)
        return;
    }
    if constexpr (IsHeldInPlace<F>)
    {
      ::new (static_cast<void*>(m_storage.local)) F(std::move(f));
      m_invoke = &InvokeInPlace<F>;
    }
    else
    {
      m_storage.heap = new F(std::move(f));
      m_invoke = &InvokeOnHeap<F>;
      m_manage = &Manage<F>;
    }
  }

  CFunction(const CFunction& other)
      : m_storage(other.m_storage), m_invoke(other.m_invoke), m_manage(other.m_manage)
  {
    if (m_manage != nullptr)
      m_storage.heap = m_manage(Operation::Copy, other.m_storage.heap);
  }

  CFunction(CFunction&& other) noexcept
      : m_storage(other.m_storage), m_invoke(std::exchange(other.m_invoke, nullptr)),
        m_manage(std::exchange(other.m_manage, nullptr))
  {}

  CFunction& operator=(CFunction other) noexcept
  {
    std::swap(m_storage, other.m_storage);
    std::swap(m_invoke, other.m_invoke);
    std::swap(m_manage, other.m_manage);
    return *this;
  }

  ~CFunction()
  {
    if (m_manage != nullptr)
      m_manage(Operation::Destroy, m_storage.heap);
  }

  explicit operator bool() const noexcept { return m_invoke != nullptr; }

  // Only on a filled one.
  R operator()(Args... args) const { return m_invoke(m_storage, std::forward<Args>(args)...); }

private:
  union Storage
  {
    void* heap;
    alignas(void*) unsigned char local[2 * sizeof(void*)];
  };
  enum class Operation
  {
    Copy,
    Destroy
  };
  using Invoke = R (*)(Storage& storage, Args&&... args);
  using Manager = void* (*)(Operation operation, void* callable);

  template<class F>
  static constexpr bool IsNullable = std::is_pointer_v<F> || std::is_member_pointer_v<F> ||
                                     (std::is_class_v<F> && std::is_constructible_v<bool, F&> &&
                                      !std::is_convertible_v<F&, bool>);

  template<class F>
  static constexpr bool
      IsHeldInPlace = sizeof(F) <= sizeof(Storage) && alignof(F) <= alignof(Storage) &&
                      std::is_trivially_copyable_v<F>&& std::is_trivially_destructible_v<F>;

  template<class F>
  static R Call(F& callable, Args&&... args)
  {
    if constexpr (std::is_void_v<R>)
      static_cast<void>(callable(std::forward<Args>(args)...));
    else
      return callable(std::forward<Args>(args)...);
  }

  template<class F>
  static R InvokeInPlace(Storage& storage, Args&&... args)
  {
    return Call(*std::launder(reinterpret_cast<F*>(storage.local)), std::forward<Args>(args)...);
  }

  template<class F>
  static R InvokeOnHeap(Storage& storage, Args&&... args)
  {
    return Call(*static_cast<F*>(storage.heap), std::forward<Args>(args)...);
  }

  template<class F>
  static void* Manage(Operation operation, void* callable)
  {
    if (operation == Operation::Copy)
      return new F(*static_cast<const F*>(callable));
    delete static_cast<F*>(callable);
    return nullptr;
  }

  // Mutable: a slot calls its callable as std::function does, non-const.
  mutable Storage m_storage{};
  Invoke m_invoke = nullptr;
  Manager m_manage = nullptr;
};

// One installed or replaced table and the count of its holders (the store
// and each snapshot); the last one deletes it.
class CTableBlock
{
public:
  CTableBlock(const CTableBlock&) = delete;
  CTableBlock& operator=(const CTableBlock&) = delete;
  virtual ~CTableBlock() = default;

  // Each call of a slot holds and drops a table, so these stay inline; the
  // compiler's atomic built-ins spare every includer <atomic>.
  void Hold() noexcept { __atomic_fetch_add(&m_holders, 1, __ATOMIC_RELAXED); }
  void Drop() noexcept
  {
    if (__atomic_fetch_sub(&m_holders, 1, __ATOMIC_ACQ_REL) == 1)
      delete this;
  }

protected:
  CTableBlock() = default;

private:
  long m_holders = 1;
};

template<class Table>
class CTableOf final : public CTableBlock
{
public:
  CTableOf() = default;
  explicit CTableOf(const Table& copied) : table(copied) {}
  explicit CTableOf(Table&& moved) : table(std::move(moved)) {}
  Table table;
};

// The installed table of one table type and the lock that guards it. Blocks
// go in and out with the one hold their giver or taker owns.
class CStoreCore
{
public:
  using MakeDefault = CTableBlock* (*)();
  using Derive = CTableBlock* (*)(const CTableBlock& installed, void* context);

  explicit CStoreCore(MakeDefault makeDefault);
  ~CStoreCore();
  CStoreCore(const CStoreCore&) = delete;
  CStoreCore& operator=(const CStoreCore&) = delete;

  CTableBlock* Acquire() const;
  // Null installs a default table.
  CTableBlock* Exchange(CTableBlock* table);
  // Installs derive(installed, context), made under the writer's lock.
  CTableBlock* Update(Derive derive, void* context);

  // Moves on with each table installed, so a reader that keeps a table can
  // tell it has been replaced without taking the lock.
  unsigned long Generation() const noexcept
  {
    return __atomic_load_n(&m_generation, __ATOMIC_ACQUIRE);
  }

private:
  struct Impl;
  MakeDefault m_makeDefault;
  Impl* m_impl;
  unsigned long m_generation = 0;
};

} // namespace ServiceStoreDetail

template<class Signature>
class CServiceSlot;

template<class R, class... Args>
class CServiceSlot<R(Args...)>
{
public:
  using Function = ServiceStoreDetail::CFunction<R(Args...)>;

  // Empty: returns a value-initialised R (false, 0, nullptr, "", {}), or does
  // nothing for void.
  CServiceSlot() = default;

  // Empty: behaves as emptyBehaviour.
  template<class F>
  requires(!std::is_same_v<std::decay_t<F>, CServiceSlot> && std::is_invocable_r_v<R, F&, Args...>)
      CServiceSlot(F emptyBehaviour)
      : m_empty(std::move(emptyBehaviour))
  {}

  // Fills the slot.
  template<class F>
  requires(!std::is_same_v<std::decay_t<F>, CServiceSlot> &&
           std::is_invocable_r_v<R, F&, Args...>) CServiceSlot&
  operator=(F fill)
  {
    m_fill = Function(std::move(fill));
    return *this;
  }

  // Back to the empty behaviour.
  void Reset() { m_fill = Function(); }

  bool IsFilled() const { return static_cast<bool>(m_fill); }

  R operator()(Args... args) const
  {
    if (m_fill)
      return m_fill(std::forward<Args>(args)...);
    if (m_empty)
      return m_empty(std::forward<Args>(args)...);
    return R();
  }

private:
  Function m_empty;
  Function m_fill;
};

template<class Table>
class CServiceStore;

// A reader's hold on one table: the table lives while a snapshot of it does,
// whatever is installed meanwhile.
template<class Table>
class CServiceSnapshot
{
public:
  CServiceSnapshot() noexcept = default;
  CServiceSnapshot(decltype(nullptr)) noexcept {}
  CServiceSnapshot(const CServiceSnapshot& other) noexcept
      : m_block(other.m_block), m_table(other.m_table)
  {
    if (m_block != nullptr)
      m_block->Hold();
  }
  CServiceSnapshot(CServiceSnapshot&& other) noexcept
      : m_block(std::exchange(other.m_block, nullptr)),
        m_table(std::exchange(other.m_table, nullptr))
  {}
  CServiceSnapshot& operator=(CServiceSnapshot other) noexcept
  {
    std::swap(m_block, other.m_block);
    std::swap(m_table, other.m_table);
    return *this;
  }
  ~CServiceSnapshot()
  {
    if (m_block != nullptr)
      m_block->Drop();
  }

  const Table* get() const noexcept { return m_table; }
  const Table& operator*() const noexcept { return *m_table; }
  const Table* operator->() const noexcept { return m_table; }
  explicit operator bool() const noexcept { return m_table != nullptr; }
  void reset() noexcept { *this = CServiceSnapshot(); }

  friend bool operator==(const CServiceSnapshot& a, const CServiceSnapshot& b) noexcept
  {
    return a.m_table == b.m_table;
  }

private:
  friend class CServiceStore<Table>;

  // Takes over the hold the block comes with. The table's address is kept
  // beside it, so a call through the snapshot casts nothing.
  static CServiceSnapshot Adopt(ServiceStoreDetail::CTableBlock* block) noexcept
  {
    CServiceSnapshot snapshot;
    snapshot.m_block = block;
    if (block != nullptr)
      snapshot.m_table = &static_cast<ServiceStoreDetail::CTableOf<Table>*>(block)->table;
    return snapshot;
  }
  ServiceStoreDetail::CTableBlock* Release() noexcept
  {
    m_table = nullptr;
    return std::exchange(m_block, nullptr);
  }

  ServiceStoreDetail::CTableBlock* m_block = nullptr;
  const Table* m_table = nullptr;
};

// The installed table of each table type, one per program.
template<class Table>
class CServiceStore
{
public:
  // The installed table; a default (empty) one until something is installed.
  static CServiceSnapshot<Table> Get() { return Snapshot::Adopt(Core().Acquire()); }

  // Replaces the whole table.
  static void Install(Table table)
  {
    Snapshot::Adopt(Core().Exchange(new Block(std::move(table))));
  }

  // Edits a copy of the installed table and installs it, as one step: fillers
  // of different slots of one table never lose each other's slots.
  template<class Edit>
  static void Update(Edit&& edit)
  {
    using EditType = std::remove_reference_t<Edit>;
    const ServiceStoreDetail::CStoreCore::Derive derive =
        [](const ServiceStoreDetail::CTableBlock& installed,
           void* context) -> ServiceStoreDetail::CTableBlock* {
      auto* next = new Block(static_cast<const Block&>(installed).table);
      try
      {
        std::forward<Edit> (*static_cast<EditType*>(context))(next->table);
      }
      catch (...)
      {
        delete next;
        throw;
      }
      return next;
    };
    // The replaced table goes outside the lock.
    Snapshot::Adopt(Core().Update(derive, const_cast<void*>(static_cast<const void*>(&edit))));
  }

  // Installs a table and returns the one it replaced. Null installs the
  // default table.
  static CServiceSnapshot<Table> Exchange(CServiceSnapshot<Table> table)
  {
    return Snapshot::Adopt(Core().Exchange(table.Release()));
  }

  // The installed table as the calling thread last took it, taken again
  // only once another has been installed: for readers that call one table
  // thousands of times a frame, where each snapshot's hold would cost more
  // than the call. The reference lasts until this thread next asks for it,
  // so a slot called through it must not ask for its own table this way.
  static const Table& HeldByThread()
  {
    // Plain values, so a read touches no thread-exit bookkeeping; the hold
    // itself is kept beside them by TakeForThread.
    thread_local const Table* held = nullptr;
    thread_local unsigned long seen = 0;
    const unsigned long generation = Core().Generation();
    if (held == nullptr || seen != generation)
    {
      held = TakeForThread();
      seen = generation;
    }
    return *held;
  }

private:
  using Block = ServiceStoreDetail::CTableOf<Table>;
  using Snapshot = CServiceSnapshot<Table>;

  static ServiceStoreDetail::CTableBlock* MakeDefault() { return new Block(); }

  // The calling thread's hold on the installed table, let go when the
  // thread ends or takes the next.
  static const Table* TakeForThread()
  {
    thread_local Snapshot kept;
    kept = Get();
    return kept.get();
  }

  // Built on first use and never destroyed, so static objects of any file
  // or library may read it, also while they are destroyed at exit.
  static ServiceStoreDetail::CStoreCore& Core()
  {
    static auto* core = new ServiceStoreDetail::CStoreCore(&MakeDefault);
    return *core;
  }
};

template<class Table>
CServiceSnapshot<Table> GetServices()
{
  return CServiceStore<Table>::Get();
}
