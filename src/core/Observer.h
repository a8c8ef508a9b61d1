#pragma once

#include "core/CriticalSection.h"

#include <vector>

namespace VrinCore
{
// The application's stop flag as the core sees it: the application sets it
// when it begins to stop, and observables stop notifying from then on.
void SetApplicationStopping(bool stopping);
bool IsApplicationStopping();
} // namespace VrinCore

class Observable;

// The meaning of each code belongs to the component that notifies; they are
// plain integers cast to this type.
enum ObservableMessage : int
{
};

// Watches observables. Each side keeps a list of the other, so whichever is
// destroyed first detaches itself.
class Observer
{
public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer();

  virtual void StopObserving();
  virtual bool IsObserving(const Observable& observable);
  // Called on the notifying thread without the observable's lock, so it may
  // register or unregister observers.
  virtual void Notify(const Observable& observable, const ObservableMessage msg) = 0;
  virtual void RegisterObservable(Observable* observable);
  virtual void UnregisterObservable(Observable* observable);

protected:
  std::vector<Observable*> m_observables;
  CCriticalSection m_obsCritSection;
};

class Observable
{
public:
  Observable() = default;
  Observable(const Observable&) = delete;
  virtual ~Observable();

  virtual Observable& operator=(const Observable& observable);
  virtual void StopObserver();
  virtual void RegisterObserver(Observer* observer);
  virtual void UnregisterObserver(Observer* observer);
  // Notifies only when something was marked changed, and never while the
  // application is stopping; clears the mark either way.
  virtual void NotifyObservers(const ObservableMessage message);
  virtual void SetChanged(bool changed = true);
  virtual bool IsObserving(const Observer& observer);

protected:
  // Newest observer first; the lock is released around each call.
  void SendMessage(const ObservableMessage message);

  bool m_bObservableChanged = false;
  std::vector<Observer*> m_observers;
  mutable CCriticalSection m_obsCritSection;
};
