/*
 * Exercises the two-sided link between Observable and Observer: who is notified, in which order,
 * and how both sides stay in step when one registers, leaves, is copied or is destroyed. Observers
 * write each message to a shared log string, so one comparison checks recipients, order and codes
 * together. A notification is sent only if SetChanged marked the observable before it, hence the
 * pairs of SetChanged and NotifyObservers.
 */
#include "core/Observer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{
// Makes the protected mark readable, so tests can check it without sending a notification that
// would clear it.
class TestObservable : public Observable
{
public:
  bool IsChanged() const { return m_bObservableChanged; }
};

// Appends "<name>:<message>" to a shared log for every notification and runs
// an optional action inside the notification.
class RecordingObserver : public Observer
{
public:
  RecordingObserver(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}

  void Notify(const Observable& observable, const ObservableMessage msg) override
  {
    lastObservable = &observable;
    m_log += m_name + ":" + std::to_string(static_cast<int>(msg)) + " ";
    // Runs after the log entry is written, so an observer that unregisters itself here still shows
    // up for this message. The cast is allowed because the tests create their observables as
    // non-const objects.
    if (action)
      action(const_cast<Observable&>(observable));
  }

  std::function<void(Observable&)> action;
  const Observable* lastObservable = nullptr;

private:
  std::string m_name;
  // Held by reference, so the string must outlive the observer; the tests declare the log first.
  std::string& m_log;
};

constexpr ObservableMessage Msg(int code)
{
  return static_cast<ObservableMessage>(code);
}
} // namespace

TEST(Observer, NotifiesOnlyAfterSetChangedAndClearsTheMark)
{
  std::string log;
  TestObservable observable;
  RecordingObserver a("A", log);
  observable.RegisterObserver(&a);

  observable.NotifyObservers(Msg(1));
  EXPECT_EQ("", log);

  observable.SetChanged();
  observable.NotifyObservers(Msg(2));
  EXPECT_EQ("A:2 ", log);
  EXPECT_EQ(&observable, a.lastObservable);
  EXPECT_FALSE(observable.IsChanged());

  // The notification before used up the mark, so this one reaches nobody.
  observable.NotifyObservers(Msg(3));
  EXPECT_EQ("A:2 ", log);

  // A mark that is taken back before the notification counts as never set.
  observable.SetChanged(true);
  observable.SetChanged(false);
  observable.NotifyObservers(Msg(4));
  EXPECT_EQ("A:2 ", log);
}

TEST(Observer, NewestObserverIsNotifiedFirst)
{
  std::string log;
  Observable observable;
  RecordingObserver a("A", log), b("B", log);
  observable.RegisterObserver(&a);
  observable.RegisterObserver(&b);
  observable.SetChanged();
  observable.NotifyObservers(Msg(7));
  EXPECT_EQ("B:7 A:7 ", log);
}

TEST(Observer, ObserverUnregisteringItselfInNotifyDoesNotDisturbTheOthers)
{
  // As the newest is notified first, leaving 0, 1 and 2 removes the last, the middle and the first
  // observer of the round.
  for (int leaving = 0; leaving < 3; ++leaving)
  {
    SCOPED_TRACE(leaving);
    std::string log;
    Observable observable;
    RecordingObserver a("A", log), b("B", log), c("C", log);
    RecordingObserver* all[] = {&a, &b, &c};
    for (RecordingObserver* o : all)
      observable.RegisterObserver(o);
    RecordingObserver* leaver = all[leaving];
    leaver->action = [leaver](Observable& o) { o.UnregisterObserver(leaver); };

    observable.SetChanged();
    observable.NotifyObservers(Msg(1));
    EXPECT_EQ("C:1 B:1 A:1 ", log);
    EXPECT_FALSE(observable.IsObserving(*leaver));
    EXPECT_FALSE(leaver->IsObserving(observable));

    log.clear();
    observable.SetChanged();
    observable.NotifyObservers(Msg(2));
    // Each entry holds one colon, so two colons mean that both remaining observers were notified
    // once.
    EXPECT_EQ(2u, std::count(log.begin(), log.end(), ':'));
    EXPECT_EQ(std::string::npos, log.find(std::string(1, "ABC"[leaving])));
  }
}

TEST(Observer, ObserverRegisteredInsideNotifyJoinsFromTheNextNotification)
{
  std::string log;
  Observable observable;
  RecordingObserver a("A", log), late("L", log);
  // Runs again in the second round, when late is already registered, and must not add it twice.
  a.action = [&late](Observable& o) { o.RegisterObserver(&late); };
  observable.RegisterObserver(&a);

  observable.SetChanged();
  observable.NotifyObservers(Msg(1));
  EXPECT_EQ("A:1 ", log);
  EXPECT_TRUE(late.IsObserving(observable));

  observable.SetChanged();
  observable.NotifyObservers(Msg(2));
  EXPECT_EQ("A:1 L:2 A:2 ", log);
}

TEST(Observer, RegisteringTwiceKeepsOneEntryOnEachSide)
{
  std::string log;
  Observable observable;
  RecordingObserver a("A", log);
  observable.RegisterObserver(&a);
  observable.RegisterObserver(&a);
  // The same link made from the observer's side. One UnregisterObserver must then be enough to
  // undo all three calls.
  a.RegisterObservable(&observable);

  observable.SetChanged();
  observable.NotifyObservers(Msg(1));
  EXPECT_EQ("A:1 ", log);

  observable.UnregisterObserver(&a);
  EXPECT_FALSE(observable.IsObserving(a));
  EXPECT_FALSE(a.IsObserving(observable));
}

TEST(Observer, DestroyingEitherSideDetachesItFromTheOther)
{
  std::string log;
  Observable first, second;
  RecordingObserver keeper("K", log);
  {
    // Registered with two observables, so its destructor has to leave both. An entry left behind
    // would make the calls below notify a destroyed object.
    RecordingObserver shortLived("S", log);
    first.RegisterObserver(&shortLived);
    second.RegisterObserver(&shortLived);
    first.RegisterObserver(&keeper);
  }
  EXPECT_TRUE(first.IsObserving(keeper));
  first.SetChanged();
  first.NotifyObservers(Msg(1));
  second.SetChanged();
  second.NotifyObservers(Msg(2));
  EXPECT_EQ("K:1 ", log);

  auto observable = std::make_unique<Observable>();
  observable->RegisterObserver(&keeper);
  ASSERT_TRUE(keeper.IsObserving(*observable));
  const Observable* gone = observable.get();
  observable.reset();
  keeper.StopObserving(); // would touch the destroyed observable if it were remembered
  EXPECT_FALSE(keeper.IsObserving(*gone));
  // StopObserving also ended the link to the observable that is still alive.
  EXPECT_FALSE(first.IsObserving(keeper));
}

TEST(Observer, StoppingApplicationClearsTheMarkAndNotifiesNobody)
{
  std::string log;
  TestObservable observable;
  RecordingObserver a("A", log);
  observable.RegisterObserver(&a);

  VrinCore::SetApplicationStopping(true);
  observable.SetChanged();
  observable.NotifyObservers(Msg(1));
  // Set back before the checks, because the flag is not tied to this observable and would silence
  // later tests.
  VrinCore::SetApplicationStopping(false);
  EXPECT_EQ("", log);
  EXPECT_FALSE(observable.IsChanged());

  // The mark was dropped while stopping, not kept, so the message is not made up for afterwards.
  observable.NotifyObservers(Msg(2));
  EXPECT_EQ("", log);
}

TEST(Observer, AssignmentHandsOverObserversAndKeepsBothSidesInStep)
{
  std::string log;
  TestObservable source;
  RecordingObserver a("A", log), b("B", log), old("O", log);
  source.RegisterObserver(&a);
  source.RegisterObserver(&b);
  // Left pending, so that the assignment has a mark to carry over.
  source.SetChanged();

  auto copy = std::make_unique<TestObservable>();
  copy->RegisterObserver(&old);
  *copy = source;

  EXPECT_TRUE(copy->IsChanged());
  EXPECT_TRUE(a.IsObserving(*copy));
  EXPECT_TRUE(b.IsObserving(*copy));
  // Assignment replaces the target's observers, and the one it had must forget the target too.
  EXPECT_FALSE(copy->IsObserving(old));
  EXPECT_FALSE(old.IsObserving(*copy));

  // No SetChanged on the copy: the mark taken from the source lets this through, and the order
  // stays newest first.
  copy->NotifyObservers(Msg(5));
  EXPECT_EQ("B:5 A:5 ", log);

  // The copy goes first; the observers must not keep a pointer to it.
  copy.reset();
  EXPECT_TRUE(a.IsObserving(source));
  a.StopObserving();
  b.StopObserving();
  EXPECT_FALSE(source.IsObserving(a));
  EXPECT_FALSE(source.IsObserving(b));
}
