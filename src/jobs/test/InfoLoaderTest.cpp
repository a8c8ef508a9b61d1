#include "jobs/InfoLoader.h"
#include "core/Event.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "jobs/test/JobsTestUtils.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

using testsupport::Eventually;

namespace
{

LocalizedStringServices BusyText()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) { return std::string(id == 503 ? "busy" : ""); };
  return strings;
}

// Moves the process's frame clock, which only goes forward.
void SetFrameTime(unsigned int time)
{
  CFrameClock::AdvanceFrameClock(false, true, 0.0f, time);
  ASSERT_EQ(time, CFrameClock::GetFrameTime());
}

// Its jobs block on a gate and then publish the next value. The value lives
// apart from the loader, so a job may outlive it.
class GatedLoader : public CInfoLoader
{
public:
  struct Value
  {
    std::mutex mutex;
    std::string text = "none";
  };

  GatedLoader() : CInfoLoader(5000) {}
  ~GatedLoader() override { StopRefresh(); }

  std::shared_ptr<CEvent> gate = std::make_shared<CEvent>(false, false);
  mutable std::atomic<int> jobsMade{0};

protected:
  CJob* GetJob() const override
  {
    const int number = ++jobsMade;
    return new jobs_test::FunctionJob(
        [number, gate = gate, value = m_value](jobs_test::FunctionJob&) {
          gate->WaitMSec(30000);
          std::lock_guard lock(value->mutex);
          value->text = "v" + std::to_string(number);
          return true;
        });
  }
  std::string TranslateInfo(int) const override
  {
    std::lock_guard lock(m_value->mutex);
    return m_value->text;
  }

private:
  std::shared_ptr<Value> m_value = std::make_shared<Value>();
};

TEST(InfoLoaderTest, AnswersAtOnceAndRefreshesInTheBackground)
{
  const testsupport::CScopedServices<LocalizedStringServices> strings(BusyText());
  GatedLoader loader;
  const unsigned int start = CFrameClock::GetFrameTime() + 5000;
  SetFrameTime(start);

  // Refresh time 0: due long ago, so the busy text shows at once.
  EXPECT_EQ("busy", loader.GetInfo(1));
  EXPECT_EQ("busy", loader.GetInfo(1));
  EXPECT_EQ(1, loader.jobsMade.load()) << "one refresh at a time";
  loader.gate->Set();
  ASSERT_TRUE(Eventually([&] { return loader.GetInfo(1) == "v1"; }));

  // Fresh for the interval, then the old text for a second, then busy.
  SetFrameTime(start + 4999);
  EXPECT_EQ("v1", loader.GetInfo(1));
  EXPECT_EQ(1, loader.jobsMade.load());
  SetFrameTime(start + 5500);
  EXPECT_EQ("v1", loader.GetInfo(1));
  EXPECT_EQ(2, loader.jobsMade.load());
  SetFrameTime(start + 6000);
  EXPECT_EQ("v1", loader.GetInfo(1));
  SetFrameTime(start + 6001);
  EXPECT_EQ("busy", loader.GetInfo(1));
  loader.gate->Set();
  ASSERT_TRUE(Eventually([&] { return loader.GetInfo(1) == "v2"; }));
}

TEST(InfoLoaderTest, DestroyingItDuringARefreshIsSafe)
{
  auto loader = std::make_unique<GatedLoader>();
  const std::shared_ptr<CEvent> gate = loader->gate;
  SetFrameTime(CFrameClock::GetFrameTime() + 5000);
  loader->GetInfo(1);
  loader.reset();
  gate->Set();
  // The job finishes without a callback into the loader; ASan would see one.
  EXPECT_TRUE(Eventually([&] { return CJobManager::GetInstance().IsProcessing("test") == 0; }));
}

} // namespace
