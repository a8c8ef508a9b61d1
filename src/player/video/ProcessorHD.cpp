/*
 * Stands in for a video processor by refusing to open and converting or rendering nothing. It
 * still registers as a device resource, so device events reach it and end in the empty Close.
 */
#include "player/video/ProcessorHD.h"

#include "core/Log.h"

namespace DXVA
{

CProcessorHD::CProcessorHD()
{
  Register();
}

// Unregistering comes first, so no device event is delivered to an object being torn down.
CProcessorHD::~CProcessorHD()
{
  Unregister();
  UnInit();
}

// Succeeds although no processor exists; a caller learns of the refusal from Open.
bool CProcessorHD::PreInit()
{
  return true;
}

void CProcessorHD::UnInit()
{
  Close();
}

bool CProcessorHD::Open(unsigned int width, unsigned int height, unsigned int flags,
                        unsigned int format, unsigned int extended)
{
  (void)flags;
  (void)extended;
  CLog::Log(LOGDEBUG,
            "DXVA::CProcessorHD::Open - no video processor on this device (%ux%u, format %u).",
            width, height, format);
  return false;
}

void CProcessorHD::Close() {}

void CProcessorHD::ProbeHighDepthFormats(std::vector<int>& formats)
{
  (void)formats;
}

// No picture is produced, so callers have to handle null.
CRenderPicture* CProcessorHD::Convert(DecodedPicture* picture)
{
  (void)picture;
  return nullptr;
}

bool CProcessorHD::Render(const CRect& src, const CRect& dst, unsigned int target,
                          const void* views[8], unsigned int flags, unsigned int frameIdx,
                          unsigned int rotation)
{
  (void)src;
  (void)dst;
  (void)target;
  (void)views;
  (void)flags;
  (void)frameIdx;
  (void)rotation;
  return false;
}

} // namespace DXVA
