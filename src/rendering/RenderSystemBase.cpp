/*
 * Supplies defaults for render systems that override nothing: an empty scissor rectangle,
 * unchanged projected coordinates and a merely stored stereo mode.
 */
#include "rendering/RenderSystemBase.h"

CRenderSystemBase::CRenderSystemBase() = default;

CRenderSystemBase::~CRenderSystemBase() = default;

CRect CRenderSystemBase::ClipRectToScissorRect(const CRect&)
{
  return CRect();
}

void CRenderSystemBase::SetStereoMode(RenderStereoMode mode, RenderStereoView view)
{
  m_stereoMode = mode;
  m_stereoView = view;
}

void CRenderSystemBase::Project(float&, float&, float&) {}
