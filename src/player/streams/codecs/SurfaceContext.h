#pragma once

#include "player/core/DVDResource.h"

#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace DXVA
{

// FFmpeg's hardware surface table has this many entries.
constexpr unsigned MaxSurfaces = 32;

// How many surfaces a hardware decoder reserves: refs only grows (a stream
// with more references than before gets two spare), HEVC always 16, and an
// unset count 16 for H.264 and 2 otherwise. False when refs + 2 + shared
// exceeds the surface table: such a pool is refused, not overrun.
struct SurfacePlan
{
  int refs = 0;
  unsigned shared = 0;
  unsigned count = 0;
  unsigned alignment = 16;
};
bool PlanSurfaces(int codecId, int contextRefs, unsigned surfaces, SurfacePlan& plan);

// The pool of one decoder's surfaces. A surface is an opaque view handle;
// the pool owns the creation reference of each and gives it back through
// the release function on Reset. Any thread; every operation takes the lock.
class CSurfaceContext : public IDVDResourceCounted<CSurfaceContext>
{
public:
  using View = void*;
  explicit CSurfaceContext(std::function<void(View)> releaseView = {});
  ~CSurfaceContext() override;

  void AddSurface(View view);
  // The hint when it is free, else the first free surface; null when none.
  View GetFree(View hint);
  void ClearReference(View view);
  bool MarkRender(View view);
  void ClearRender(View view);
  bool IsValid(View view);
  bool HasDecoderHeld();
  void Reset();

private:
  static constexpr int HeldByDecoder = 1;
  static constexpr int HeldForRender = 2;
  void ClearBit(View view, int bit, const char* operation);

  std::recursive_mutex m_section;
  std::map<View, int> m_state;
  std::list<View> m_freeSurfaces;
  std::function<void(View)> m_releaseView;
};

// A decoded surface on its way to the renderer; holds its pool alive. The
// last Release, on whichever thread, returns the surface to that pool.
class CRenderPicture : public IDVDResourceCounted<CRenderPicture>
{
public:
  explicit CRenderPicture(CSurfaceContext* context);
  ~CRenderPicture() override;

  CSurfaceContext::View view = nullptr;

private:
  CSurfaceContext* m_surfaceContext;
};

} // namespace DXVA
