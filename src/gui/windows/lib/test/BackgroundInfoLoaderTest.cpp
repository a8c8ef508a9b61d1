#include "gui/windows/lib/BackgroundInfoLoader.h"

#include "core/Event.h"
#include "gui/windows/lib/IProgressCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Records each call; items named "fails" throw in the first pass, items
// named "changes" report a change; "slow" waits until the loader is stopped.
class CRecordingLoader : public CBackgroundInfoLoader, public IBackgroundLoaderObserver
{
public:
  CRecordingLoader() { SetObserver(this); }
  ~CRecordingLoader() override { StopThread(); }

  bool LoadItemCached(CFileItem* item) override { return Work("cached", item); }
  bool LoadItemLookup(CFileItem* item) override { return Work("lookup", item); }
  void OnItemLoaded(CFileItem* item) override { Record("loaded " + item->GetLabel()); }
  void OnLoaderStart() override { Record("start"); }
  void OnLoaderFinish() override { Record("finish"); }

  std::vector<std::string> Calls()
  {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  CEvent slowReached{true, false};

private:
  bool Work(const std::string& pass, CFileItem* item)
  {
    Record(pass + " " + item->GetLabel());
    if (pass == "cached" && item->GetLabel() == "fails")
      throw std::runtime_error("broken tag");
    if (item->GetLabel() == "slow")
    {
      slowReached.Set();
      while (!m_bStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return item->GetLabel() == "changes";
  }
  void Record(const std::string& call)
  {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
  }
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

class CAborting : public IProgressCallback
{
public:
  bool Abort() override { return true; }
};

void Fill(CFileItemList& list, const std::vector<std::string>& labels)
{
  for (const std::string& label : labels)
  {
    auto item = std::make_shared<CFileItem>("smb://user:secret@host/share/" + label + ".mkv",
                                            false);
    item->SetLabel(label);
    list.Add(item);
  }
}

bool Finished(CRecordingLoader& loader)
{
  return testsupport::Eventually([&] { return !loader.IsLoading(); });
}

TEST(BackgroundInfoLoader, TwoPassesInListOrderAndAFailingItemIsSkipped)
{
  testsupport::CLogCapture log;
  CFileItemList list;
  Fill(list, {"plain", "fails", "changes"});
  CRecordingLoader loader;
  loader.Load(list);
  ASSERT_TRUE(Finished(loader));
  EXPECT_EQ(loader.Calls(),
            (std::vector<std::string>{"start", "cached plain", "cached fails", "cached changes",
                                      "loaded changes", "lookup plain", "lookup fails",
                                      "lookup changes", "loaded changes", "finish"}));
  const std::string text = log.Text();
  EXPECT_NE(text.find("CBackgroundInfoLoader::LoadItemCached - Unhandled exception for item"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("fails.mkv"), std::string::npos);
  EXPECT_EQ(text.find("secret"), std::string::npos) << "the path is redacted";
}

TEST(BackgroundInfoLoader, EmptyListsAbortsAndStops)
{
  CRecordingLoader loader;
  CFileItemList empty;
  loader.Load(empty);
  EXPECT_FALSE(loader.IsLoading());
  EXPECT_TRUE(loader.Calls().empty()) << "no thread";
  loader.StopThread();
  EXPECT_FALSE(loader.IsLoading());

  CAborting abort;
  loader.SetProgressCallback(&abort);
  CFileItemList list;
  Fill(list, {"a", "b"});
  loader.Load(list);
  ASSERT_TRUE(Finished(loader));
  EXPECT_EQ(loader.Calls(), (std::vector<std::string>{"start", "finish"}));
}

TEST(BackgroundInfoLoader, ANewLoadStopsTheRunningOne)
{
  CRecordingLoader loader;
  CFileItemList first;
  Fill(first, {"slow", "never"});
  loader.Load(first);
  ASSERT_TRUE(loader.slowReached.WaitMSec(20000));
  EXPECT_TRUE(loader.IsLoading());

  CFileItemList second;
  Fill(second, {"changes"});
  loader.Load(second);
  ASSERT_TRUE(Finished(loader));
  const std::vector<std::string> calls = loader.Calls();
  const std::vector<std::string> expected = {"start",          "cached slow",    "finish",
                                             "start",          "cached changes", "loaded changes",
                                             "lookup changes", "loaded changes", "finish"};
  EXPECT_EQ(calls, expected);
}
} // namespace
