#pragma once

#include "rendering/D3DResource.h"

#include <vector>

class CRect;
struct DecodedPicture;

namespace DXVA
{
class CRenderPicture;

// The front end to a GPU video processor. GLES has none, so Open refuses
// and the renderer takes its fall-backs: render method "DXVA" becomes the
// pixel-shader method and scaling method 12 is never offered.
class CProcessorHD : public ID3DResource
{
public:
  CProcessorHD();
  ~CProcessorHD() override;

  void OnDestroyDevice() override { UnInit(); }
  void OnLostDevice() override { UnInit(); }
  void OnResetDevice() override { Close(); }

  virtual bool PreInit();
  virtual void UnInit();
  virtual bool Open(unsigned int width, unsigned int height, unsigned int flags,
                    unsigned int format, unsigned int extended);
  virtual void Close();
  // Leaves the list as it is: no high-depth input formats to add.
  void ProbeHighDepthFormats(std::vector<int>& formats);
  CRenderPicture* Convert(DecodedPicture* picture);
  unsigned int SurfaceCount() const { return 0; }
  unsigned int PastFrameCount() const { return 0; }
  bool Render(const CRect& src, const CRect& dst, unsigned int target, const void* views[8],
              unsigned int flags, unsigned int frameIdx, unsigned int rotation);
};

} // namespace DXVA
