/*
 * Sizes a hardware decoder's surface pool and tracks who holds each surface. PlanSurfaces works
 * out the count; CSurfaceContext keeps a bit mask per view and a list of the free ones. GetFree
 * sets the decoder's bit and MarkRender the renderer's, and a surface returns to the list once
 * both are cleared. CRenderPicture clears the renderer's bit when it is destroyed.
 */
#include "player/streams/codecs/SurfaceContext.h"

#include "core/Log.h"

extern "C"
{
#include <libavcodec/codec_id.h>
}

#include <algorithm>

namespace DXVA
{

namespace
{
constexpr int CodecMpeg2 = AV_CODEC_ID_MPEG2VIDEO;
constexpr int CodecH264 = AV_CODEC_ID_H264;
constexpr int CodecHevc = AV_CODEC_ID_HEVC;
} // namespace

// The plan carries over between calls. With H.264, 4 references and 3 shared surfaces, refs
// becomes 6 and count 6 + 2 + 3 = 11; a later call with 6 references leaves refs at 6, one with 7
// raises it to 9.
bool PlanSurfaces(int codecId, int contextRefs, unsigned surfaces, SurfacePlan& plan)
{
  plan.shared = std::max(plan.shared, surfaces);
  if (contextRefs > plan.refs)
    plan.refs = contextRefs + 2;
  if (codecId == CodecHevc)
    plan.refs = 16;
  if (plan.refs == 0)
    plan.refs = codecId == CodecH264 || codecId == CodecHevc ? 16 : 2;
  plan.alignment = codecId == CodecMpeg2 ? 32 : codecId == CodecHevc ? 128 : 16;
  // Summed in 64 bits so that a huge shared count cannot wrap around and slip under the limit.
  // HEVC leaves room for 14 shared surfaces: 16 + 2 + 14 = 32.
  const unsigned long long count = static_cast<unsigned long long>(plan.refs) + 2 +
                                   static_cast<unsigned long long>(plan.shared);
  if (count > MaxSurfaces)
  {
    CLog::Log(LOGWARNING, "DXVA - %llu surfaces exceed the surface table of %u", count,
              MaxSurfaces);
    plan.count = 0;
    return false;
  }
  plan.count = static_cast<unsigned>(count);
  return true;
}

CSurfaceContext::CSurfaceContext(std::function<void(View)> releaseView)
    : m_releaseView(std::move(releaseView))
{}

CSurfaceContext::~CSurfaceContext()
{
  CLog::Log(LOGDEBUG, "%s - destructing surface context",
            "DXVA::CSurfaceContext::~CSurfaceContext");
  Reset();
}

void CSurfaceContext::AddSurface(View view)
{
  std::lock_guard lock(m_section);
  m_state[view] = 0;
  m_freeSurfaces.push_back(view);
}

CSurfaceContext::View CSurfaceContext::GetFree(View hint)
{
  std::lock_guard lock(m_section);
  if (auto it = m_state.find(hint); it != m_state.end())
  {
    auto free = std::find(m_freeSurfaces.begin(), m_freeSurfaces.end(), hint);
    if (free != m_freeSurfaces.end())
    {
      m_freeSurfaces.erase(free);
      it->second = HeldByDecoder;
      return hint;
    }
    CLog::Log(LOGWARNING, "%s - surface not free", "DXVA::CSurfaceContext::GetFree");
  }
  if (m_freeSurfaces.empty())
    return nullptr;
  // Taken from the front while returned surfaces join at the back, so the one that has been free
  // longest is reused first.
  View view = m_freeSurfaces.front();
  m_freeSurfaces.pop_front();
  m_state[view] = HeldByDecoder;
  return view;
}

// The caller holds the lock. With both bits set the mask is 3: clearing the decoder's leaves 2 and
// the surface stays out, clearing the renderer's leaves 0 and it becomes free.
void CSurfaceContext::ClearBit(View view, int bit, const char* operation)
{
  auto it = m_state.find(view);
  if (it == m_state.end())
  {
    CLog::Log(LOGWARNING, "%s - surface invalid", operation);
    return;
  }
  // Clearing a bit that is not set must end here, or a surface already free would be listed twice
  // and could be given to two users.
  if (!(it->second & bit))
    return;
  it->second &= ~bit;
  if (it->second == 0)
    m_freeSurfaces.push_back(view);
}

void CSurfaceContext::ClearReference(View view)
{
  std::lock_guard lock(m_section);
  ClearBit(view, HeldByDecoder, "DXVA::CSurfaceContext::ClearReference");
}

bool CSurfaceContext::MarkRender(View view)
{
  std::lock_guard lock(m_section);
  auto it = m_state.find(view);
  if (it == m_state.end())
  {
    CLog::Log(LOGWARNING, "%s - surface invalid", "DXVA::CSurfaceContext::MarkRender");
    return false;
  }
  // The decoder may have let go of the surface already, which put it on the free list; it must
  // leave the list before GetFree can pick it.
  m_freeSurfaces.remove(view);
  it->second |= HeldForRender;
  return true;
}

void CSurfaceContext::ClearRender(View view)
{
  std::lock_guard lock(m_section);
  ClearBit(view, HeldForRender, "DXVA::CSurfaceContext::ClearRender");
}

bool CSurfaceContext::IsValid(View view)
{
  std::lock_guard lock(m_section);
  return m_state.count(view) > 0;
}

bool CSurfaceContext::HasDecoderHeld()
{
  std::lock_guard lock(m_section);
  return std::any_of(m_state.begin(), m_state.end(),
                     [](const auto& entry) { return entry.second & HeldByDecoder; });
}

void CSurfaceContext::Reset()
{
  std::lock_guard lock(m_section);
  if (m_releaseView)
  {
    for (const auto& entry : m_state)
      m_releaseView(entry.first);
  }
  m_freeSurfaces.clear();
  m_state.clear();
}

CRenderPicture::CRenderPicture(CSurfaceContext* context) : m_surfaceContext(context->AddRef()) {}

CRenderPicture::~CRenderPicture()
{
  // The surface goes back before the reference does, because Release may destroy the pool.
  m_surfaceContext->ClearRender(view);
  m_surfaceContext->Release();
}

} // namespace DXVA
