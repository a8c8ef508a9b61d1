#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

// The one form of the seams through which a library reaches services of the
// libraries built above it, or not built yet.
//
// A service table is a struct of CServiceSlot members, declared beside the
// code that calls it. Each slot carries its behaviour while nothing fills it
// (its "empty" behaviour), so a caller calls it without testing it. Its
// comment has one marker line, "// Filled by: <folder> (<Wire function>)." or
// "// Waits for: <subsystem not built yet>." (tools/slot-contracts lists them,
// a test holds them to what WireServices() fills), and says on which thread
// and lock the slot is called and what it returns, empty and filled. The
// program fills every table once at start-up, in layer order
// (application/ServiceWiring.cpp); tests install their own tables for a scope
// (testsupport/ScopedServices.h). Callers hold the table GetServices<Table>()
// returns while they call it: a table installed meanwhile never frees it.

template<class Signature>
class CServiceSlot;

template<class R, class... Args>
class CServiceSlot<R(Args...)>
{
public:
  using Function = std::function<R(Args...)>;

  // Empty: returns a value-initialised R (false, 0, nullptr, "", {}), or does
  // nothing for void.
  CServiceSlot() = default;

  // Empty: behaves as emptyBehaviour.
  template<class F>
  requires(!std::same_as<std::decay_t<F>, CServiceSlot> && std::is_invocable_r_v<R, F&, Args...>)
      CServiceSlot(F emptyBehaviour)
      : m_empty(std::move(emptyBehaviour))
  {}

  // Fills the slot.
  template<class F>
  requires(!std::same_as<std::decay_t<F>, CServiceSlot> &&
           std::is_invocable_r_v<R, F&, Args...>) CServiceSlot&
  operator=(F fill)
  {
    m_fill = Function(std::move(fill));
    return *this;
  }

  // Back to the empty behaviour.
  void Reset() { m_fill = nullptr; }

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

// The installed table of each table type, one per program.
template<class Table>
class CServiceStore
{
public:
  // The installed table; a default (empty) one until something is installed.
  static std::shared_ptr<const Table> Get()
  {
    State& state = Instance();
    std::shared_lock lock(state.lock);
    return state.table;
  }

  // Replaces the whole table.
  static void Install(Table table) { Exchange(std::make_shared<const Table>(std::move(table))); }

  // Edits a copy of the installed table and installs it, as one step: fillers
  // of different slots of one table never lose each other's slots.
  template<class Edit>
  static void Update(Edit&& edit)
  {
    State& state = Instance();
    std::unique_lock lock(state.lock);
    auto table = std::make_shared<Table>(*state.table);
    std::forward<Edit>(edit)(*table);
    state.table = std::move(table);
  }

  // Installs a table and returns the one it replaced. Null installs the
  // default table.
  static std::shared_ptr<const Table> Exchange(std::shared_ptr<const Table> table)
  {
    if (!table)
      table = std::make_shared<const Table>();
    State& state = Instance();
    std::unique_lock lock(state.lock);
    std::swap(state.table, table);
    return table;
  }

private:
  struct State
  {
    std::shared_mutex lock;
    std::shared_ptr<const Table> table = std::make_shared<const Table>();
  };

  // Built on first use, so static objects of any file may read it.
  static State& Instance()
  {
    static State state;
    return state;
  }
};

template<class Table>
std::shared_ptr<const Table> GetServices()
{
  return CServiceStore<Table>::Get();
}
