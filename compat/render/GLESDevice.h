#pragma once

#include "compat/render/D3DTypes.h"
#include "compat/window/WindowHandle.h"

#include <memory>
#include <string>
#include <vector>

// One OpenGL ES 3 context on EGL together with its presentation: the device,
// its single (immediate) context and the swap chain of the render system.
//
// The back buffer is always a framebuffer object of the size the render
// system asks for; presenting into a window stretches it onto the window's
// EGL surface (as a swap chain with stretch scaling does) and swaps. A
// headless device (no window: Mesa's surfaceless platform, llvmpipe in tests)
// keeps the framebuffer object as its only target.
//
// GL names are returned as plain unsigned ints so that headers above need no
// GL header. Every call except the mode queries must be made on the thread
// the context is current on (the render thread); the render system marshals
// other threads' requests.
class CGLESDevice
{
public:
  // Outputs are the SDL displays for a window device, one virtual output for
  // a headless device. HMONITOR = output index + 1.
  struct Output
  {
    int index = -1;
    std::string name;
    DXGI_MODE_DESC desktop;
  };

  // A device presenting into `window`, or headless when window is null.
  // Makes the context current on the calling thread. Null on failure, with
  // the reason in error.
  static std::unique_ptr<CGLESDevice> Create(HWND window, std::string& error);
  // Opens and initialises the default X display's EGL display on a thread of
  // its own, while the window is still being made: the next window device
  // on X11 takes it instead of initialising EGL itself (loading the driver
  // is most of a device's creation). Once, and only when SDL's video runs
  // on X11; other calls do nothing.
  static void PrepareWindowDisplay();
  // Mesa's software rasteriser starts a thread per core and wakes every one
  // of them (each two or three times) for each frame it draws, an idle
  // clock's minute turn included: it draws on two threads instead, where
  // the user has not set a count. GPU drivers ignore it. Before any other
  // thread starts: it changes the process environment.
  static void LimitSoftwareRasteriser();

  // Compiles one shader stage on the current context: the shader object, or
  // 0 on failure with the compiler's text in `log`.
  static unsigned int CompileStage(unsigned int stage, const std::string& source, std::string& log);

  ~CGLESDevice();
  CGLESDevice(const CGLESDevice&) = delete;
  CGLESDevice& operator=(const CGLESDevice&) = delete;

  bool IsHeadless() const;
  HWND Window() const;

  bool MakeCurrent();
  // The context is current on the calling thread.
  bool IsCurrentThread() const;

  // GL_RENDERER, GL_VENDOR, GL_VERSION, the GLES version and extensions.
  const std::string& Renderer() const { return m_renderer; }
  const std::string& Vendor() const { return m_vendor; }
  const std::string& Version() const { return m_version; }
  int VersionMajor() const { return m_major; }
  int VersionMinor() const { return m_minor; }
  bool HasExtension(const std::string& name) const;
  int MaxTextureSize() const { return m_maxTextureSize; }
  // Block-compressed DXT1/3/5 textures can be uploaded.
  bool HasS3TC() const { return m_s3tc; }
  // BGRA uploads through GL_EXT_texture_format_BGRA8888 (else swizzle).
  bool HasBGRA() const { return m_bgra; }

  // Formats the GLES driver can back, as D3D11_FORMAT_SUPPORT bits.
  unsigned int FormatSupport(DXGI_FORMAT format) const;

  // Swap chain: (re)makes the back buffer, width x height, 8-bit BGRA where
  // the driver renders to it, else RGBA. False and
  // nothing changed when the framebuffer cannot be completed. A window of
  // that size whose surface keeps its pixels across presents is itself the
  // back buffer (framebuffer 0, DrawsIntoWindow).
  bool ResizeBuffers(unsigned int width, unsigned int height);
  bool HasBackBuffer() const { return m_backFramebuffer != 0 || m_drawsIntoWindow; }
  bool DrawsIntoWindow() const { return m_drawsIntoWindow; }
  unsigned int BackBufferWidth() const { return m_backWidth; }
  unsigned int BackBufferHeight() const { return m_backHeight; }
  unsigned int BackBufferFramebuffer() const { return m_backFramebuffer; }
  unsigned int BackBufferTexture() const { return m_backTexture; }

  // Presents the back buffer with the swap interval (0 none, 1 vertical
  // blank). With DXGI_PRESENT_TEST nothing is shown and only the status is
  // answered: S_OK, DXGI_STATUS_OCCLUDED (window hidden or minimised) or
  // DXGI_ERROR_DEVICE_REMOVED (context lost).
  HRESULT Present(unsigned int syncInterval, unsigned int flags);
  // Present with what the frame changed. Where the driver would send the
  // whole picture to the X server at every swap (Mesa's software driver),
  // a frame that changed less than half of it sends only the box around
  // its dirty rectangles; elsewhere, and while the window is not known to
  // show a whole frame of the buffers' size, the whole back buffer goes.
  HRESULT Present1(unsigned int syncInterval, unsigned int flags,
                   const DXGI_PRESENT_PARAMETERS& parameters);

  // Full-screen state of the presentation: whether the window covers an
  // output exclusively, and which. A headless device keeps the state only.
  bool GetFullscreenState(int& output) const;
  HRESULT SetFullscreenState(bool fullScreen, int output);
  // Switches the output's mode (the window's full-screen display mode).
  HRESULT ResizeTarget(const DXGI_MODE_DESC& mode);
  // The last mode ResizeTarget switched to (zero before).
  const DXGI_MODE_DESC& TargetMode() const { return m_targetMode; }

  // Output enumeration: the displays a window can be on, or the one virtual
  // output of headless devices (window null). Usable without a device.
  static std::vector<Output> Outputs(HWND window);
  // The output holding the window; 0 for headless, -1 when unknown.
  static int OutputOfWindow(HWND window);
  // The supported mode of the output closest to wanted (size first, then
  // refresh; 0/0 matches any refresh). False when there is no such output.
  static bool FindClosestMatchingMode(HWND window, int output, const DXGI_MODE_DESC& wanted,
                                      DXGI_MODE_DESC& found);

  // Makes every later test present answer `status` (S_OK ends it), to
  // exercise lost-device and occlusion handling on drivers that never lose.
  void InjectStatus(HRESULT status) { m_injected = status; }

  // Waits until the GPU has finished all submitted work.
  void Finish();
  // Submits the work given so far without waiting for it.
  void Flush();

  // Reads width x height pixels of a framebuffer `framebufferHeight` rows
  // high as 0xAARRGGBB, rows from the top, x and y from the top-left.
  std::vector<std::uint32_t> ReadPixels(unsigned int framebuffer, unsigned int framebufferHeight,
                                        int x, int y, int width, int height) const;

private:
  struct Impl;
  explicit CGLESDevice(std::unique_ptr<Impl> impl);
  bool InitGL();
  void ReleaseBackBuffer();
  // Puts the back buffer into the window's surface, stretched when the sizes
  // differ; true when they are the same.
  bool CopyToWindow();
  // Draws the back buffer into the window's surface of the same size; false
  // when the program for it cannot be made.
  bool CopyBackBufferToWindow();
  // The box around the dirty rectangles when only it needs to reach the
  // window; false when the whole frame must.
  bool PartToPresent(const DXGI_PRESENT_PARAMETERS& parameters, RECT& part) const;
  // Puts that part of the back buffer into the window through the X
  // connection EGL draws on; false when it cannot.
  bool PutPart(const RECT& part);

  std::unique_ptr<Impl> m_impl;
  std::string m_renderer;
  std::string m_vendor;
  std::string m_version;
  std::vector<std::string> m_extensions;
  int m_major = 0;
  int m_minor = 0;
  int m_maxTextureSize = 0;
  bool m_s3tc = false;
  bool m_bgra = false;
  unsigned int m_backFramebuffer = 0;
  unsigned int m_backTexture = 0;
  unsigned int m_backWidth = 0;
  unsigned int m_backHeight = 0;
  bool m_drawsIntoWindow = false;
  int m_swapInterval = -1;
  unsigned int m_copyProgram = 0;
  unsigned int m_copyArray = 0;
  bool m_copyFailed = false;
  // The window shows a whole frame of the back buffer's size: parts of the
  // next frames may be put over it.
  bool m_wholeFrameShown = false;
  bool m_headlessFullScreen = false;
  int m_headlessOutput = 0;
  DXGI_MODE_DESC m_targetMode;
  HRESULT m_injected = S_OK;
};
