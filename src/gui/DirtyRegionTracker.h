#pragma once

#include "gui/lib/DirtyRegion.h"

#include <memory>

class IDirtyRegionSolver;

// Collects the regions that controls changed during a frame and keeps each
// dirty for a few frames, so that buffered presents redraw it in every back
// buffer. Used on the GUI thread under the GUI lock only; no lock of its own.
class CDirtyRegionTracker
{
public:
  explicit CDirtyRegionTracker(int buffering = 3);
  ~CDirtyRegionTracker();
  CDirtyRegionTracker(const CDirtyRegionTracker&) = delete;
  CDirtyRegionTracker& operator=(const CDirtyRegionTracker&) = delete;

  // Picks the solver named by the advanced setting "algorithmdirtyregions";
  // a change of the setting counts from the next call.
  void SelectAlgorithm();
  // Regions of zero area are not kept.
  void MarkDirtyRegion(const CDirtyRegion& region);
  const CDirtyRegionList& GetMarkedRegions() const { return m_markedRegions; }
  // Empty while no solver has been selected.
  CDirtyRegionList GetDirtyRegions();
  // Once a frame, after rendering.
  void CleanMarkedRegions();

private:
  CDirtyRegionList m_markedRegions;
  int m_buffering;
  std::unique_ptr<IDirtyRegionSolver> m_solver;
};
