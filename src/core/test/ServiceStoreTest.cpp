#include "core/ServiceStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct SampleServices
{
  CServiceSlot<int(int value)> doubled;
  CServiceSlot<std::string(const std::string& text)> echoed{
      [](const std::string& text) { return "empty:" + text; }};
  CServiceSlot<void(int& counter)> bumped;
};

// Puts the default table back after each case.
class ServiceStoreTest : public ::testing::Test
{
protected:
  void TearDown() override { CServiceStore<SampleServices>::Exchange(nullptr); }
};

TEST_F(ServiceStoreTest, EmptySlotsAnswerTheirEmptyBehaviour)
{
  const auto services = GetServices<SampleServices>();
  EXPECT_EQ(services->doubled(21), 0);
  EXPECT_EQ(services->echoed("x"), "empty:x");
  int counter = 5;
  services->bumped(counter);
  EXPECT_EQ(counter, 5);
  EXPECT_FALSE(services->doubled.IsFilled());
  EXPECT_FALSE(services->echoed.IsFilled());
}

TEST_F(ServiceStoreTest, FilledSlotsAnswerUntilReset)
{
  SampleServices table;
  table.doubled = [](int value) { return value * 2; };
  table.echoed = [](const std::string& text) { return text + text; };
  table.bumped = [](int& counter) { ++counter; };
  CServiceStore<SampleServices>::Install(table);

  const auto services = GetServices<SampleServices>();
  EXPECT_EQ(services->doubled(21), 42);
  EXPECT_EQ(services->echoed("ab"), "abab");
  int counter = 5;
  services->bumped(counter);
  EXPECT_EQ(counter, 6);
  EXPECT_TRUE(services->echoed.IsFilled());

  table.echoed.Reset();
  EXPECT_FALSE(table.echoed.IsFilled());
  EXPECT_EQ(table.echoed("x"), "empty:x");
}

TEST_F(ServiceStoreTest, UpdatesKeepEachOthersSlotsAndExchangeRestores)
{
  const auto original = GetServices<SampleServices>();
  CServiceStore<SampleServices>::Update(
      [](SampleServices& t) { t.doubled = [](int v) { return 2 * v; }; });
  CServiceStore<SampleServices>::Update([](SampleServices& t) {
    t.echoed = [](const std::string&) { return std::string("filled"); };
  });
  EXPECT_EQ(GetServices<SampleServices>()->doubled(4), 8);
  EXPECT_EQ(GetServices<SampleServices>()->echoed("x"), "filled");

  const auto replaced = CServiceStore<SampleServices>::Exchange(original);
  EXPECT_EQ(replaced->doubled(4), 8);
  EXPECT_EQ(GetServices<SampleServices>()->doubled(4), 0);
}

// A slot holds callables of every size and kind: copies answer alone after
// the original goes, a mutable callable keeps its state, and a null
// function pointer or an empty std::function leaves the slot empty.
TEST_F(ServiceStoreTest, SlotsHoldEveryKindOfCallable)
{
  const std::string suffix(64, 'x'); // too big to be held in place
  SampleServices table;
  table.echoed = [suffix](const std::string& text) { return text + suffix; };
  table.doubled = [calls = 0](int value) mutable { return value * 2 + ++calls; };
  std::optional<SampleServices> original(table);
  const SampleServices copy = *original;
  original.reset();
  EXPECT_EQ(copy.echoed("a"), "a" + suffix);
  EXPECT_EQ(copy.doubled(10), 21);
  EXPECT_EQ(copy.doubled(10), 22);

  int (*none)(int) = nullptr;
  table.doubled = none;
  EXPECT_FALSE(table.doubled.IsFilled());
  EXPECT_EQ(table.doubled(3), 0);
  table.echoed = std::function<std::string(const std::string&)>();
  EXPECT_FALSE(table.echoed.IsFilled());
  EXPECT_EQ(table.echoed("x"), "empty:x");
  table.doubled = +[](int value) { return value + 100; };
  EXPECT_EQ(table.doubled(1), 101);
}

// The table a reader holds answers as it did after another replaces it, and
// is freed when its last holder lets go, not before.
TEST_F(ServiceStoreTest, ReplacedTableLivesUntilItsLastReaderLetsGo)
{
  auto token = std::make_shared<int>(1);
  const std::weak_ptr<int> watch = token;
  SampleServices first;
  first.doubled = [token](int value) { return value * *token; };
  token.reset();
  CServiceStore<SampleServices>::Install(std::move(first));

  auto held = GetServices<SampleServices>();
  auto second = held;
  CServiceStore<SampleServices>::Install(SampleServices());
  EXPECT_EQ(GetServices<SampleServices>()->doubled(7), 0);
  EXPECT_EQ(held->doubled(7), 7);
  EXPECT_FALSE(held == GetServices<SampleServices>());
  EXPECT_TRUE(held == second);

  held.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(second->doubled(3), 3);
  second = nullptr;
  EXPECT_TRUE(watch.expired());
}

// Two fillers updating different slots of one table at once lose neither's
// slot: each finds its own last fill in place after every step.
TEST_F(ServiceStoreTest, ConcurrentUpdatesOfTwoSlotsKeepBoth)
{
  constexpr int Rounds = 2000;
  std::atomic<int> lost{0};
  const auto fill = [&lost](bool doubled) {
    for (int i = 1; i <= Rounds; ++i)
    {
      CServiceStore<SampleServices>::Update([doubled, i](SampleServices& table) {
        if (doubled)
          table.doubled = [i](int) { return i; };
        else
          table.echoed = [i](const std::string&) { return std::to_string(i); };
      });
      const auto services = GetServices<SampleServices>();
      if (doubled ? services->doubled(0) != i : services->echoed("") != std::to_string(i))
        ++lost;
    }
  };
  std::thread one(fill, true);
  std::thread other(fill, false);
  one.join();
  other.join();
  EXPECT_EQ(lost, 0);
  const auto services = GetServices<SampleServices>();
  EXPECT_EQ(services->doubled(0), Rounds);
  EXPECT_EQ(services->echoed(""), std::to_string(Rounds));
}

// A table a reader holds stays whole while other threads install new ones.
TEST_F(ServiceStoreTest, ReadersKeepTheirTableWhileOthersInstall)
{
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
  {
    readers.emplace_back([&] {
      while (!stop)
      {
        const auto services = GetServices<SampleServices>();
        const int first = services->doubled(1);
        if (services->doubled(1) != first)
          ++wrong;
      }
    });
  }
  for (int i = 0; i < 2000; ++i)
  {
    SampleServices table;
    table.doubled = [i](int v) { return v * i; };
    CServiceStore<SampleServices>::Install(std::move(table));
  }
  stop = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(wrong, 0);
}

// A thread's held table answers without a new hold until something installs
// another, by any of the three ways; the replaced one goes once the thread
// has taken the next.
TEST_F(ServiceStoreTest, AThreadsHeldTableIsTakenAgainOnlyAfterAnInstall)
{
  auto token = std::make_shared<int>(2);
  const std::weak_ptr<int> watch = token;
  SampleServices first;
  first.doubled = [token](int value) { return value * *token; };
  token.reset();
  CServiceStore<SampleServices>::Install(std::move(first));
  const SampleServices* held = &CServiceStore<SampleServices>::HeldByThread();
  EXPECT_EQ(held->doubled(3), 6);
  EXPECT_EQ(held, &CServiceStore<SampleServices>::HeldByThread());
  EXPECT_EQ(held, GetServices<SampleServices>().get());

  const auto times = [](int factor) {
    return [factor](SampleServices& t) { t.doubled = [factor](int v) { return v * factor; }; };
  };
  std::thread([&] { CServiceStore<SampleServices>::Update(times(3)); }).join();
  EXPECT_FALSE(watch.expired()) << "held until the thread asks again";
  EXPECT_EQ(CServiceStore<SampleServices>::HeldByThread().doubled(3), 9);
  EXPECT_TRUE(watch.expired());
  SampleServices fourfold;
  times(4)(fourfold);
  CServiceStore<SampleServices>::Install(fourfold);
  EXPECT_EQ(CServiceStore<SampleServices>::HeldByThread().doubled(3), 12);
  CServiceStore<SampleServices>::Exchange(nullptr);
  EXPECT_EQ(CServiceStore<SampleServices>::HeldByThread().doubled(3), 0);
}

} // namespace
