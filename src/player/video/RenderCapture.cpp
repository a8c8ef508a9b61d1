/*
 * Captures a rendered picture into system memory as BGRA pixels. BeginRender binds a texture as
 * the draw target, the caller draws, and EndRender starts a copy into a pixel buffer; the pixels
 * are then fetched at once or by repeated ReadOut calls, and both ways end in SurfaceToBuffer.
 * m_state tells the requester how far this has come, and m_query holds the fence that shows
 * whether the copy has finished. Losing the device drops the GPU objects and fails the capture.
 */
#include "player/video/RenderCapture.h"

#include "compat/render/GLES.h"
#include "core/Log.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"

#include <cstring>

namespace
{

CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

std::string ErrorText(HRESULT hr)
{
  return CRenderSystemDX::FormatErrorText(hr);
}

// Clears the caller's pointer as well, so a deleted fence cannot be waited on or deleted twice.
void DeleteQuery(void*& query)
{
  if (query)
    glDeleteSync(static_cast<GLsync>(query));
  query = nullptr;
}

} // namespace

CRenderCaptureDX::CRenderCaptureDX()
{
  Register();
}

CRenderCaptureDX::~CRenderCaptureDX()
{
  CleanupDX();
  m_pixels.clear();
  Unregister();
}

// The state becomes failed so that a pending capture does not wait for a copy whose buffer is
// gone. The next BeginRender builds new objects.
void CRenderCaptureDX::OnDestroyDevice()
{
  CleanupDX();
  m_state = CAPTURE_STATE_FAILED;
}

void CRenderCaptureDX::OnLostDevice()
{
  CleanupDX();
  m_state = CAPTURE_STATE_FAILED;
}

// Zero turns the fence off; other values, -1 included, turn it on.
bool CRenderCaptureDX::UseOcclusionQuery() const
{
  // The automatic choice (-1) would follow a quirk flag of the render
  // system; the GLES one reports none.
  return CAdvancedSettings::GetInstance().videoUseOcclusionQuery != 0;
}

void CRenderCaptureDX::BeginRender()
{
  CRenderSystemDX* system = RenderSystem();
  if (!system || !system->GetD3DDevice())
  {
    m_state = CAPTURE_STATE_FAILED;
    return;
  }

  // Runs once per object, so the warnings for a continuous capture are not repeated with every
  // frame.
  if (!m_asyncChecked)
  {
    // Fences are part of GLES 3: the asynchronous read-back always exists.
    m_asyncSupported = true;
    if (m_flags & CAPTURE_FLAG_CONTINUOUS)
    {
      if (!m_asyncSupported)
        CLog::Log(LOGWARNING,
                  "CRenderCaptureDX: D3D11_QUERY_OCCLUSION not supported, performance might "
                  "suffer");
      else if ((m_flags & CAPTURE_FLAG_IMMEDIATELY) || !UseOcclusionQuery())
        CLog::Log(LOGWARNING,
                  "CRenderCaptureDX: D3D11_QUERY_OCCLUSION disabled, performance might suffer");
    }
    m_asyncChecked = true;
  }

  // The GPU objects are rebuilt only when the requested size differs from theirs. The stored size
  // is zeroed first and set again only after everything succeeded, so a failed attempt is retried
  // on the next call.
  if (m_width != m_surfaceWidth || m_height != m_surfaceHeight)
  {
    m_renderTexture.Release();
    m_renderTargetView = 0;
    if (m_copySurface)
      glDeleteBuffers(1, &m_copySurface);
    m_copySurface = 0;
    m_surfaceWidth = m_surfaceHeight = 0;

    if (!m_renderTexture.Create(m_width, m_height, 1, D3D11_USAGE_DEFAULT,
                                DXGI_FORMAT_B8G8R8A8_UNORM))
    {
      CLog::Log(LOGERROR,
                "CRenderCaptureDX::BeginRender: CreateTexture2D (RENDER_TARGET) failed %s",
                ErrorText(E_INVALIDARG).c_str());
      m_state = CAPTURE_STATE_FAILED;
      return;
    }
    m_renderTargetView = m_renderTexture.GetRenderTarget();
    if (!m_renderTargetView)
    {
      CLog::Log(LOGERROR, "CRenderCaptureDX::BeginRender: CreateRenderTargetView failed %s",
                ErrorText(E_INVALIDARG).c_str());
      m_renderTexture.Release();
      m_state = CAPTURE_STATE_FAILED;
      return;
    }
    // Errors left by earlier GL calls are drained, so the check below reports only on this buffer.
    while (glGetError() != GL_NO_ERROR)
    {}
    glGenBuffers(1, &m_copySurface);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_copySurface);
    // Four bytes per pixel: 1920x1080 needs 8,294,400 bytes.
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(m_width) * m_height * 4, nullptr,
                 GL_STREAM_READ);
    const GLenum error = glGetError();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!m_copySurface || error != GL_NO_ERROR)
    {
      CLog::Log(LOGERROR,
                "CRenderCaptureDX::BeginRender: CreateTexture2D (USAGE_STAGING) failed %s",
                ErrorText(error == GL_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_INVALIDARG).c_str());
      CleanupDX();
      m_state = CAPTURE_STATE_FAILED;
      return;
    }
    m_surfaceWidth = m_width;
    m_surfaceHeight = m_height;
  }

  const std::size_t size = static_cast<std::size_t>(m_width) * m_height * 4;
  // SurfaceToBuffer refuses to copy unless this size matches, so the buffer is sized before
  // drawing starts.
  if (m_pixels.size() != size)
    m_pixels.assign(size, 0);

  // The target stays bound on return, so the caller's draw calls land in it.
  glBindFramebuffer(GL_FRAMEBUFFER, m_renderTargetView);

  // The fence is set once the draw calls are issued (EndRender); this only
  // decides whether the read-back waits for it.
  m_queryWanted = m_asyncSupported && !(m_flags & CAPTURE_FLAG_IMMEDIATELY) && UseOcclusionQuery();
  // A fence left from an earlier capture would make ReadOut wait on the wrong work.
  if (!m_queryWanted)
    DeleteQuery(m_query);
}

// Must follow a successful BeginRender, whose target and pixel buffer it uses. The read
// framebuffer binding is put back afterwards.
void CRenderCaptureDX::EndRender()
{
  // One context draws and reads here: there is no deferred command list to
  // finish first.
  GLint previousRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_renderTargetView);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, m_copySurface);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // With a pixel pack buffer bound, the null pointer is an offset of 0 into it, so the call can
  // queue the copy without waiting for the GPU.
  glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));

  if (m_queryWanted)
  {
    // The fence comes after the read, so its signal also covers the copy into the pixel buffer.
    DeleteQuery(m_query);
    m_query = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!m_query)
    {
      CLog::Log(LOGERROR, "CRenderCaptureDX::BeginRender: CreateQuery failed %s",
                ErrorText(E_FAIL).c_str());
      // With no fence ReadOut maps directly and waits, and later captures no longer try to create
      // one.
      m_asyncSupported = false;
    }
    // Hands the commands to the GPU now rather than at the next frame.
    glFlush();
  }

  if (m_flags & CAPTURE_FLAG_IMMEDIATELY)
    SurfaceToBuffer();
  else
    m_state = CAPTURE_STATE_READOUT_PENDING;
}

// Meant to be called repeatedly while the state is pending; it leaves that state unchanged until
// the copy is ready.
void CRenderCaptureDX::ReadOut()
{
  if (!m_query)
  {
    // Mapping waits for the GPU.
    SurfaceToBuffer();
    return;
  }
  // A timeout of 0 only polls. EndRender has already flushed, so the fence can signal without a
  // flush flag here.
  const GLenum status = glClientWaitSync(static_cast<GLsync>(m_query), 0, 0);
  if (status == GL_TIMEOUT_EXPIRED)
    return;
  // A failed wait is only logged; the mapping below still tries to get the pixels and decides the
  // final state.
  if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
    CLog::Log(LOGERROR, "CRenderCaptureDX::ReadOut: GetData failed");
  SurfaceToBuffer();
}

// Ends the capture as done or failed. The fence has served its purpose either way and is deleted
// first.
void CRenderCaptureDX::SurfaceToBuffer()
{
  DeleteQuery(m_query);
  const std::size_t size = static_cast<std::size_t>(m_width) * m_height * 4;
  void* mapped = nullptr;
  // If the dimensions changed after BeginRender so that the byte count differs, nothing is mapped
  // and the capture fails; copying would overrun a buffer.
  if (m_copySurface && m_pixels.size() == size)
  {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_copySurface);
    mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size),
                              GL_MAP_READ_BIT);
  }
  if (!mapped)
  {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    CLog::Log(LOGERROR, "CRenderCaptureDX::SurfaceToBuffer: locking m_copySurface failed");
    m_state = CAPTURE_STATE_FAILED;
    return;
  }
  // The target keeps its first row at the top, as read; its channels are in
  // RGBA order and the requester wants BGRA.
  const auto* source = static_cast<const std::uint8_t*>(mapped);
  std::uint8_t* dest = m_pixels.data();
  // Red and blue trade places: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
  for (std::size_t i = 0; i < size; i += 4)
  {
    dest[i] = source[i + 2];
    dest[i + 1] = source[i + 1];
    dest[i + 2] = source[i];
    dest[i + 3] = source[i + 3];
  }
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Set last, once m_pixels holds the whole picture.
  m_state = CAPTURE_STATE_DONE;
}

// Leaves handles and sizes at zero, so a second call has nothing to delete and the next
// BeginRender recreates everything. The pixels and the state are left to the caller.
void CRenderCaptureDX::CleanupDX()
{
  m_renderTexture.Release();
  m_renderTargetView = 0;
  if (m_copySurface)
    glDeleteBuffers(1, &m_copySurface);
  m_copySurface = 0;
  DeleteQuery(m_query);
  m_surfaceWidth = m_surfaceHeight = 0;
}
