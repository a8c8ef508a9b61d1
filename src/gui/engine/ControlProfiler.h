#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGUIControl;
class CControlProfiler;
class TiXmlElement;

// One node of the profile: the times of one control, shaped like the
// control tree. The controls are not owned; a run assumes they outlive it.
class CControlProfilerItem
{
public:
  CControlProfilerItem(CControlProfiler* profiler, CControlProfilerItem* parent,
                       const CGUIControl* control);
  ~CControlProfilerItem();
  CControlProfilerItem(const CControlProfilerItem&) = delete;
  CControlProfilerItem& operator=(const CControlProfilerItem&) = delete;

  void ResetTree(CControlProfiler* profiler);
  CControlProfilerItem* AddChild(const CGUIControl* control);
  CControlProfilerItem* FindOrAdd(const CGUIControl* control, bool recurse);
  void AppendXml(TiXmlElement* parent) const;

  CControlProfiler* m_pProfiler;
  CControlProfilerItem* m_pParent;
  const CGUIControl* m_pControl;
  std::vector<std::unique_ptr<CControlProfilerItem>> m_vecChildren;
  std::string m_strDescription;
  int m_controlID = 0;
  unsigned int m_ControlType = 0;
  // In 1/100 ms.
  uint32_t m_visTime = 0;
  uint32_t m_renderTime = 0;
  int64_t m_i64VisStart = 0;
  int64_t m_i64RenderStart = 0;
};

// Times the visibility updates and renders of every control over a fixed
// number of window renders, then writes the tree as an XML report. GUI
// thread only; no lock.
class CControlProfiler
{
public:
  static constexpr int FrameLimit = 200;

  static CControlProfiler& Get();
  // Relaxed: off, the hooks cost one flag test.
  static bool IsRunning() { return m_bIsRunning.load(std::memory_order_relaxed); }

  void Begin(const std::string& outputFile);
  void VisibilityStarted(const CGUIControl* control);
  void VisibilityEnded(const CGUIControl* control);
  void RenderStarted(const CGUIControl* control);
  void RenderEnded(const CGUIControl* control);
  CControlProfilerItem* ItemFor(const CGUIControl* control);
  void FinishFrame();
  bool WriteReport();

  int GetFrameCount() const { return m_iFrameCount; }
  const CControlProfilerItem& Root() const { return m_ItemHead; }
  // Tests drive the counter themselves; frequency in ticks per second.
  void SetCounter(std::function<int64_t()> counter, int64_t frequency);

  float m_fPerfScale;

private:
  CControlProfiler();
  int64_t Now() const { return m_counter(); }

  static std::atomic<bool> m_bIsRunning;
  CControlProfilerItem m_ItemHead;
  CControlProfilerItem* m_pLastItem = nullptr;
  std::string m_strOutputFile;
  int m_iMaxFrameCount = FrameLimit;
  int m_iFrameCount = 0;
  std::function<int64_t()> m_counter;
};
