#pragma once

#include "core/Event.h"
#include "rendering/D3DResource.h"

#include <cstdint>
#include <vector>

enum ECAPTURESTATE : int
{
  CAPTURE_STATE_WORKING = 0,
  CAPTURE_STATE_RENDER_PENDING = 1,
  CAPTURE_STATE_READOUT_PENDING = 2,
  CAPTURE_STATE_DONE = 3,
  CAPTURE_STATE_FAILED = 4,
  CAPTURE_STATE_DELETE_PENDING = 5,
};

enum ECAPTUREFLAGS : int
{
  CAPTURE_FLAG_CONTINUOUS = 1,
  CAPTURE_FLAG_IMMEDIATELY = 2,
};

class CVRINRenderManager;

// A copy of the current video picture scaled to the requester's size, as
// 32-bit BGRA rows from the top. The render manager arms and lists it; all
// GPU work happens on the GUI thread.
class CRenderCaptureBase
{
public:
  virtual ~CRenderCaptureBase() = default;

  // What the requester sees: working, done or failed. The pixels are valid
  // once it is done; the event is set at every finish.
  int GetUserState() const { return m_userState; }
  int GetState() const { return m_state; }
  int GetFlags() const { return m_flags; }
  unsigned int GetWidth() const { return m_width; }
  unsigned int GetHeight() const { return m_height; }
  const std::uint8_t* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  unsigned int GetBufferSize() const { return static_cast<unsigned int>(m_pixels.size()); }
  CEvent& GetEvent() { return m_event; }

protected:
  friend class CVRINRenderManager;

  int m_state = CAPTURE_STATE_FAILED;
  int m_userState = CAPTURE_STATE_FAILED;
  int m_flags = 0;
  CEvent m_event;
  std::vector<std::uint8_t> m_pixels;
  unsigned int m_width = 0;
  unsigned int m_height = 0;
  bool m_asyncSupported = false;
  bool m_asyncChecked = false;
};

// The GL objects of a capture: a render target of the requested size, a
// pixel-pack buffer as its CPU-readable copy, and a fence that tells when
// the GPU has filled it (in place of an occlusion query).
class CRenderCaptureDX : public CRenderCaptureBase, public ID3DResource
{
public:
  CRenderCaptureDX();
  ~CRenderCaptureDX() override;
  CRenderCaptureDX(const CRenderCaptureDX&) = delete;
  CRenderCaptureDX& operator=(const CRenderCaptureDX&) = delete;

  void OnDestroyDevice() override;
  void OnLostDevice() override;

  // Binds the capture's target for the renderer to draw into; the state is
  // failed afterwards when the objects could not be made.
  void BeginRender();
  // Starts the copy into the readable buffer; an immediate capture reads
  // it at once, any other on a later frame.
  void EndRender();
  void ReadOut();
  void SurfaceToBuffer();
  void CleanupDX();
  bool UseOcclusionQuery() const;

  // Framebuffer of the render target, 0 when none is made.
  unsigned int GetRenderTarget() const { return m_renderTargetView; }
  bool HasQuery() const { return m_query != nullptr; }
  unsigned int GetSurfaceWidth() const { return m_surfaceWidth; }
  unsigned int GetSurfaceHeight() const { return m_surfaceHeight; }

private:
  CD3DTexture m_renderTexture;
  unsigned int m_renderTargetView = 0;
  unsigned int m_copySurface = 0;
  void* m_query = nullptr;
  bool m_queryWanted = false;
  unsigned int m_surfaceWidth = 0;
  unsigned int m_surfaceHeight = 0;
};

class CRenderCapture : public CRenderCaptureDX
{};
