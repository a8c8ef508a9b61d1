#pragma once

#include "gui/lib/DirtyRegion.h"

// Turns the regions marked dirty in a frame into the regions to redraw. The
// input is only read; the output is the solver's to fill.
class IDirtyRegionSolver
{
public:
  virtual ~IDirtyRegionSolver() = default;
  virtual void Solve(const CDirtyRegionList& input, CDirtyRegionList& output) = 0;
};

// One region around everything that changed.
class CUnionDirtyRegionSolver : public IDirtyRegionSolver
{
public:
  void Solve(const CDirtyRegionList& input, CDirtyRegionList& output) override;
};

// Grows a region whenever the extra area costs less than opening a new one.
class CGreedyDirtyRegionSolver : public IDirtyRegionSolver
{
public:
  CGreedyDirtyRegionSolver();
  void Solve(const CDirtyRegionList& input, CDirtyRegionList& output) override;

private:
  float m_costNewRegion;
  float m_costPerArea;
};

// The whole view window every frame, changed or not.
class CFillViewportAlwaysRegionSolver : public IDirtyRegionSolver
{
public:
  void Solve(const CDirtyRegionList& input, CDirtyRegionList& output) override;
};

// The whole view window, but only in frames where something changed.
class CFillViewportOnChangeRegionSolver : public IDirtyRegionSolver
{
public:
  void Solve(const CDirtyRegionList& input, CDirtyRegionList& output) override;
};
