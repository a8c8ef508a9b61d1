#include "core/ServiceStore.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
