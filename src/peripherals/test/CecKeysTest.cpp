#include "peripherals/CecKeys.h"

#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
std::vector<int> Buttons(int cecCode)
{
  int buttons[2] = {0, 0};
  const int count = TranslateCecKeyCode(cecCode, buttons);
  return std::vector<int>(buttons, buttons + count);
}

// Everything the queue hands out, as the manager's polling takes it.
std::vector<CecKeyEvent> Drain(CCecKeyQueue& queue)
{
  std::vector<CecKeyEvent> keys;
  while (int button = queue.GetButton())
  {
    keys.push_back({button, queue.GetHoldTime()});
    queue.ResetButton();
    if (keys.size() > 200)
      break;
  }
  return keys;
}
} // namespace

TEST(CecKeysTest, TranslationTable)
{
  const struct
  {
    int cec;
    std::vector<int> buttons;
  } cases[] = {
      {0x00, {11}},       {0x01, {166}}, {0x05, {168, 166}}, {0x06, {168, 167}}, {0x07, {169, 166}},
      {0x08, {169, 167}}, {0x0D, {216}}, {0x20, {207}},      {0x29, {198}},      {0x2B, {22}},
      {0x34, {}},         {0x41, {208}}, {0x43, {192}},      {0x66, {192}},      {0x6C, {196}},
      {0x76, {250}},      {0x91, {229}}, {0x96, {24}},       {0x97, {}},         {0xFF, {}},
      {-1, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.buttons, Buttons(c.cec)) << "code " << c.cec;
}

TEST(CecKeysTest, NothingBeforeReadyAndDiagonalsInOrder)
{
  CCecKeyQueue queue;
  queue.PushCecCode(0x05, 0);
  queue.PushCecCode(0x34, 0);
  EXPECT_EQ(0, queue.GetButton());
  queue.SetReady(true);
  const auto keys = Drain(queue);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(168, keys[0].button);
  EXPECT_EQ(166, keys[1].button);
}

TEST(CecKeysTest, ReleaseFindsTheCurrentOrQueuedKey)
{
  CCecKeyQueue queue;
  queue.SetReady(true);

  // Taken as current and not yet reset: the current key gets the duration.
  queue.PushCecCode(0x01, 0);
  ASSERT_EQ(166, queue.GetButton());
  EXPECT_EQ(0u, queue.GetHoldTime());
  queue.PushCecCode(0x01, 300);
  EXPECT_EQ(300u, queue.GetHoldTime());
  queue.ResetButton();
  EXPECT_EQ(0, queue.GetButton());

  // Still queued: the queued press gets it; a second release is a new entry.
  queue.PushCecCode(0x02, 0);
  queue.PushCecCode(0x02, 300);
  queue.PushCecCode(0x02, 120);
  const auto keys = Drain(queue);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(167, keys[0].button);
  EXPECT_EQ(300u, keys[0].duration);
  EXPECT_EQ(120u, keys[1].duration);
}

TEST(CecKeysTest, StuckRemoteKeepsTheNewestKeys)
{
  CCecKeyQueue queue;
  for (int i = 0; i < 10000; ++i)
    queue.Push({i + 1, 0});
  queue.SetReady(true);
  const auto keys = Drain(queue);
  ASSERT_EQ(CCecKeyQueue::MaxQueued, keys.size());
  EXPECT_EQ(10000, keys.back().button);
  EXPECT_EQ(static_cast<int>(10000 - CCecKeyQueue::MaxQueued + 1), keys.front().button);
}

TEST(CecKeysTest, VolumePacing)
{
  CCecVolumeSteps steps;
  for (int i = 0; i < 10; ++i)
    steps.Add(CecVolumeStep::Up);
  // Ten queued in a row: one press.
  EXPECT_EQ(CecVolumeStep::Up, steps.Take(1000).press);
  EXPECT_EQ(CecVolumeStep::None, steps.Take(1001).press);

  // Another up within 100 ms of the press is dropped, later it is sent.
  steps.Add(CecVolumeStep::Up);
  EXPECT_EQ(CecVolumeStep::None, steps.Take(1050).press);
  steps.Add(CecVolumeStep::Up);
  EXPECT_EQ(CecVolumeStep::Up, steps.Take(1101).press);
  // A different step goes at once.
  steps.Add(CecVolumeStep::Mute);
  EXPECT_EQ(CecVolumeStep::Mute, steps.Take(1102).press);

  // The release follows 250 ms after the last press, once.
  EXPECT_FALSE(steps.Take(1300).release);
  EXPECT_TRUE(steps.Take(1353).release);
  EXPECT_FALSE(steps.Take(1400).release);
}
