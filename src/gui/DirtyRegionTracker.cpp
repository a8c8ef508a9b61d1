#include "gui/DirtyRegionTracker.h"

#include "core/Log.h"
#include "gui/DirtyRegionSolvers.h"
#include "settings/AdvancedSettings.h"

// Regions stay long enough to be seen while dirty regions are visualised.
static constexpr int VisualisationBuffering = 20;

CDirtyRegionTracker::CDirtyRegionTracker(int buffering) : m_buffering(buffering) {}

CDirtyRegionTracker::~CDirtyRegionTracker() = default;

void CDirtyRegionTracker::SelectAlgorithm()
{
  m_solver.reset();
  switch (CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions)
  {
    case 1:
      CLog::Log(LOGDEBUG, "guilib: Union as algorithm for solving rendering passes");
      m_solver = std::make_unique<CUnionDirtyRegionSolver>();
      break;
    case 2:
      CLog::Log(LOGDEBUG, "guilib: Cost reduction as algorithm for solving rendering passes");
      m_solver = std::make_unique<CGreedyDirtyRegionSolver>();
      break;
    case 3:
      CLog::Log(LOGDEBUG, "guilib: Fill viewport on change for solving rendering passes");
      m_solver = std::make_unique<CFillViewportOnChangeRegionSolver>();
      break;
    default:
      CLog::Log(LOGDEBUG, "guilib: Fill viewport always for solving rendering passes");
      m_solver = std::make_unique<CFillViewportAlwaysRegionSolver>();
      break;
  }
}

void CDirtyRegionTracker::MarkDirtyRegion(const CDirtyRegion& region)
{
  if (!region.IsEmpty())
    m_markedRegions.push_back(region);
}

CDirtyRegionList CDirtyRegionTracker::GetDirtyRegions()
{
  CDirtyRegionList output;
  if (m_solver)
    m_solver->Solve(m_markedRegions, output);
  return output;
}

void CDirtyRegionTracker::CleanMarkedRegions()
{
  const int limit = CAdvancedSettings::GetInstance().guiVisualizeDirtyRegions
                        ? VisualisationBuffering
                        : m_buffering;
  for (size_t i = m_markedRegions.size(); i-- > 0;)
  {
    if (m_markedRegions[i].UpdateAge() >= limit)
      m_markedRegions.erase(m_markedRegions.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
