/*
 * Keeps two lists in step, the observables an observer watches and the observers an observable
 * calls, and delivers messages along them. Observable drives the links: registering and
 * unregistering there change its own list and call back into the observer for the other, locking
 * the observable first and the observer second. A notification starts with SetChanged;
 * NotifyObservers takes that mark and hands the message to SendMessage.
 */
#include "core/Observer.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<bool> g_applicationStopping{false};

template<class T>
bool Contains(const std::vector<T*>& list, const T* item)
{
  return std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace

namespace VrinCore
{
void SetApplicationStopping(bool stopping)
{
  g_applicationStopping.store(stopping);
}

bool IsApplicationStopping()
{
  return g_applicationStopping.load();
}
} // namespace VrinCore

Observer::~Observer()
{
  // The derived part is already destroyed here, so only this class's version can run.
  Observer::StopObserving();
}

void Observer::StopObserving()
{
  // A copy, because UnregisterObserver calls back into UnregisterObservable, which erases from
  // m_observables during the loop.
  std::vector<Observable*> observables;
  {
    CScopedLock lock(m_obsCritSection);
    observables = m_observables;
  }
  // Without our lock: each call takes the observable's lock and then ours,
  // the same order registration uses.
  for (Observable* observable : observables)
    observable->UnregisterObserver(this);
}

bool Observer::IsObserving(const Observable& observable)
{
  CScopedLock lock(m_obsCritSection);
  return Contains(m_observables, &observable);
}

void Observer::RegisterObservable(Observable* observable)
{
  CScopedLock lock(m_obsCritSection);
  if (!Contains(m_observables, observable))
    m_observables.push_back(observable);
}

void Observer::UnregisterObservable(Observable* observable)
{
  CScopedLock lock(m_obsCritSection);
  const auto it = std::find(m_observables.begin(), m_observables.end(), observable);
  if (it != m_observables.end())
    m_observables.erase(it);
}

Observable::~Observable()
{
  Observable::StopObserver();
}

Observable& Observable::operator=(const Observable& observable)
{
  if (&observable == this)
    return *this;

  bool changed;
  std::vector<Observer*> observers;
  {
    CScopedLock lock(observable.m_obsCritSection);
    changed = observable.m_bObservableChanged;
    observers = observable.m_observers;
  }

  // Both sides must stay in step, or a later destruction on either side
  // leaves the other holding a dangling pointer: the old observers forget
  // this observable and the new ones learn about it.
  CScopedLock lock(m_obsCritSection);
  // StopObserver and RegisterObserver take this same lock again, so it has to be recursive.
  // StopObserver only tells the observers and leaves m_observers filled, hence the clear; without
  // it RegisterObserver would take an observer found on both sides for registered and skip the
  // call back to it.
  StopObserver();
  m_observers.clear();
  m_bObservableChanged = changed;
  for (Observer* observer : observers)
    RegisterObserver(observer);
  return *this;
}

void Observable::StopObserver()
{
  CScopedLock lock(m_obsCritSection);
  const std::vector<Observer*> observers = m_observers;
  for (Observer* observer : observers)
    observer->UnregisterObservable(this);
}

void Observable::RegisterObserver(Observer* observer)
{
  CScopedLock lock(m_obsCritSection);
  if (Contains(m_observers, observer))
    return;
  m_observers.push_back(observer);
  observer->RegisterObservable(this);
}

void Observable::UnregisterObserver(Observer* observer)
{
  CScopedLock lock(m_obsCritSection);
  const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
  if (it == m_observers.end())
    return;
  observer->UnregisterObservable(this);
  m_observers.erase(it);
}

void Observable::NotifyObservers(const ObservableMessage message)
{
  bool notify;
  {
    CScopedLock lock(m_obsCritSection);
    // Read and cleared under one lock, so of two threads notifying at once only one sends for a
    // given change.
    notify = m_bObservableChanged && !VrinCore::IsApplicationStopping();
    m_bObservableChanged = false;
  }
  if (notify)
    SendMessage(message);
}

void Observable::SetChanged(bool changed)
{
  CScopedLock lock(m_obsCritSection);
  m_bObservableChanged = changed;
}

bool Observable::IsObserving(const Observer& observer)
{
  CScopedLock lock(m_obsCritSection);
  return Contains(m_observers, &observer);
}

void Observable::SendMessage(const ObservableMessage message)
{
  size_t index;
  {
    CScopedLock lock(m_obsCritSection);
    index = m_observers.size();
  }
  // Counting down lets an observer unregister itself in Notify: only entries already called move.
  // If the list shrinks from 5 to 2 during the call at index 4, indexes 3 and 2 are skipped and 1
  // is called next.
  while (index-- > 0)
  {
    Observer* observer;
    {
      CScopedLock lock(m_obsCritSection);
      // Earlier calls may have shrunk the list.
      if (index >= m_observers.size())
        continue;
      observer = m_observers[index];
    }
    if (observer)
      observer->Notify(*this, message);
  }
}
