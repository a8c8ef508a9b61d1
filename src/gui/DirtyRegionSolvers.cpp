#include "gui/DirtyRegionSolvers.h"

#include "gui/GraphicContext.h"

#include <cstddef>
#include <optional>

void CUnionDirtyRegionSolver::Solve(const CDirtyRegionList& input, CDirtyRegionList& output)
{
  CDirtyRegion unified;
  for (const CDirtyRegion& region : input)
    unified.Union(region);
  if (!unified.IsEmpty())
    output.push_back(unified);
}

CGreedyDirtyRegionSolver::CGreedyDirtyRegionSolver() : m_costNewRegion(10.0f), m_costPerArea(0.01f)
{}

void CGreedyDirtyRegionSolver::Solve(const CDirtyRegionList& input, CDirtyRegionList& output)
{
  for (const CDirtyRegion& region : input)
  {
    float bestCost = 100000.0f;
    std::optional<size_t> bestIndex;
    CDirtyRegion bestUnion;
    for (size_t j = 0; j < output.size(); ++j)
    {
      CDirtyRegion grown = output[j];
      grown.Union(region);
      const float cost = m_costPerArea * (grown.Area() - output[j].Area());
      if (cost < bestCost)
      {
        bestCost = cost;
        bestIndex = j;
        bestUnion = grown;
      }
    }
    const float newCost = m_costPerArea * region.Area() + m_costNewRegion;
    if (bestIndex && bestCost < newCost)
      output[*bestIndex] = bestUnion;
    else
      output.push_back(region);
  }
}

void CFillViewportAlwaysRegionSolver::Solve(const CDirtyRegionList&, CDirtyRegionList& output)
{
  output.push_back(CDirtyRegion(CGraphicContext::GetInstance().GetViewWindow()));
}

void CFillViewportOnChangeRegionSolver::Solve(const CDirtyRegionList& input,
                                              CDirtyRegionList& output)
{
  if (input.empty())
    return;
  output.assign(1, CDirtyRegion(CGraphicContext::GetInstance().GetViewWindow()));
}
