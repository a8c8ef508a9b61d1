#pragma once

#include "core/CriticalSection.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/services/SystemRoots.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Reads the manager's state under its lock.
class CJobManagerInspector
{
public:
  static size_t Workers(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_workers.size();
  }
  static int Alive(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_workersAlive;
  }
  static size_t Running(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_processing.size();
  }
  static void SetCounter(CJobManager& manager, unsigned int value)
  {
    CScopedLock lock(manager.m_section);
    manager.m_jobCounter = value;
  }
};

namespace jobs_test
{

// Generous, for a loaded machine: the workers run at idle priority.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20))
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A job that runs a function and counts its destruction.
class FunctionJob : public CJob
{
public:
  explicit FunctionJob(std::function<bool(FunctionJob&)> work,
                       std::atomic<int>* destroyed = nullptr,
                       const char* type = "test")
    : m_work(std::move(work)), m_destroyed(destroyed), m_type(type)
  {
  }
  ~FunctionJob() override
  {
    if (m_destroyed)
      ++*m_destroyed;
  }
  bool DoWork() override { return m_work ? m_work(*this) : true; }
  const char* GetType() const override { return m_type; }

private:
  std::function<bool(FunctionJob&)> m_work;
  std::atomic<int>* m_destroyed;
  const char* m_type;
};

// Records completions in order.
class RecordingCallback : public IJobCallback
{
public:
  struct Completion
  {
    unsigned int id;
    bool success;
  };

  std::function<void(unsigned int, bool, CJob*)> onComplete;
  std::function<void(unsigned int)> onProgress;
  std::atomic<int> progressCalls{0};

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
  {
    if (onComplete)
      onComplete(jobID, success, job);
    std::lock_guard lock(m_mutex);
    m_completions.push_back({jobID, success});
  }
  void OnJobProgress(unsigned int jobID, unsigned int, unsigned int, const CJob*) override
  {
    ++progressCalls;
    if (onProgress)
      onProgress(jobID);
  }
  std::vector<Completion> Completions()
  {
    std::lock_guard lock(m_mutex);
    return m_completions;
  }
  size_t Count()
  {
    std::lock_guard lock(m_mutex);
    return m_completions.size();
  }

private:
  std::mutex m_mutex;
  std::vector<Completion> m_completions;
};

// A folder of fake /proc, /sys and /etc files, removed at the end.
class TempTree
{
public:
  TempTree()
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-jobs-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      m_root = pattern;
  }
  ~TempTree()
  {
    std::error_code error;
    std::filesystem::remove_all(m_root, error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  SystemRoots Roots() const
  {
    return SystemRoots{(m_root / "proc").string(), (m_root / "sys").string(),
                       (m_root / "etc").string()};
  }
  void Write(const std::string& relative, const std::string& content) const
  {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }

private:
  std::filesystem::path m_root;
};

} // namespace jobs_test
