#include "compat/render/GLESDevice.h"

#include "compat/render/GLES.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace
{

// Two drawing threads. On the thread that asks alone, a 1080p film's frame
// takes about 18 ms of one thread's time: on a busy machine, where a thread
// gets a third of a core, that is more than the frame's 40 ms, and pictures
// are dropped. Each thread wakes two or three times for each frame drawn,
// so an idle screen's rare frames stay a few wake-ups a minute.
constexpr const char* kSoftwareRasteriserThreads = "2";

// EGL displays are shared by every device on the same native display: once
// initialised, a display stays so for the life of the process. Terminating
// it would take other devices' contexts with it and unload the driver, whose
// own allocations would then be reported as leaks of an unknown module.
std::mutex& DisplayMutex()
{
  static std::mutex mutex;
  return mutex;
}

bool AcquireDisplay(EGLDisplay display)
{
  static std::vector<EGLDisplay> initialised;
  std::lock_guard<std::mutex> lock(DisplayMutex());
  if (std::find(initialised.begin(), initialised.end(), display) != initialised.end())
    return true;
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor))
    return false;
  initialised.push_back(display);
  return true;
}

std::string EglErrorText(const char* what)
{
  std::ostringstream text;
  text << what << " failed (EGL error 0x" << std::hex << eglGetError() << ")";
  return text.str();
}

// EGL_NO_DISPLAY asks for the client's extensions.
bool EglHasExtension(EGLDisplay display, const char* name)
{
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (!list)
    return false;
  std::istringstream words(list);
  std::string word;
  while (words >> word)
    if (word == name)
      return true;
  return false;
}

// Mesa's software driver puts every swapped frame into the window as one
// image over the X connection: 8 MB a frame at 1920 x 1080, whatever changed.
bool SendsWholeFramesOverX(EGLDisplay display)
{
  using DriverName = const char* (*)(EGLDisplay);
  const auto name = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
  const char* driver = name != nullptr && EglHasExtension(display, "EGL_MESA_query_driver")
                           ? name(display)
                           : nullptr;
  return driver != nullptr && std::string_view(driver) == "swrast";
}

EGLDisplay PlatformDisplay(EGLenum platform, void* native)
{
  const char* version = eglQueryString(EGL_NO_DISPLAY, EGL_VERSION);
  if (version && std::strncmp(version, "1.5", 3) >= 0)
    return eglGetPlatformDisplay(platform, native, nullptr);
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay)
    return EGL_NO_DISPLAY;
  return getDisplay(platform, native, nullptr);
}

// Every window pixel takes the back buffer's texel at the same place.
constexpr const char* g_copyVertex = R"(#version 300 es
void main()
{
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
constexpr const char* g_copyFragment = R"(#version 300 es
precision highp float;
uniform highp sampler2D back;
out vec4 colour;
void main() { colour = texelFetch(back, ivec2(gl_FragCoord.xy), 0); }
)";

// The program that copies the back buffer into the window, and the vertex
// array it draws with, in the current context; false if it does not link.
bool BuildCopyProgram(GLuint& program, GLuint& array)
{
  std::string errors;
  const GLuint vertex = CGLESDevice::CompileStage(GL_VERTEX_SHADER, g_copyVertex, errors);
  const GLuint fragment = CGLESDevice::CompileStage(GL_FRAGMENT_SHADER, g_copyFragment, errors);
  GLint linked = GL_FALSE;
  if (vertex && fragment)
  {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
  }
  if (vertex)
    glDeleteShader(vertex);
  if (fragment)
    glDeleteShader(fragment);
  if (linked != GL_TRUE)
  {
    if (program)
      glDeleteProgram(program);
    program = 0;
    return false;
  }
  glGenVertexArrays(1, &array);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "back"), 0);
  glUseProgram(static_cast<GLuint>(current));
  return true;
}

// Whether window surfaces of the configuration can keep their pixels from
// one present to the next.
bool KeepsFrames(EGLDisplay display, EGLConfig config)
{
  EGLint types = 0;
  return eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types) &&
         (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) != 0;
}

// What the first window device needs before it has a window: the display
// and a context, made while the window opens.
struct PreparedEGL
{
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
  // The X connection the display draws on.
  Display* x = nullptr;
  // In the context; 0 when it could not be made there.
  GLuint copyProgram = 0;
  GLuint copyArray = 0;
};

struct PreparedDisplay
{
  std::mutex lock;
  bool started = false;
  std::future<PreparedEGL> display;
};

// The configurations the device asks for: 8-bit RGB, GLES 3, on a window
// or on a pbuffer.
constexpr std::array<EGLint, 11> ConfigFor(EGLint surfaceType)
{
  return {EGL_RENDERABLE_TYPE,
          EGL_OPENGL_ES3_BIT,
          EGL_SURFACE_TYPE,
          surfaceType,
          EGL_RED_SIZE,
          8,
          EGL_GREEN_SIZE,
          8,
          EGL_BLUE_SIZE,
          8,
          EGL_NONE};
}
constexpr std::array<EGLint, 11> WindowConfig = ConfigFor(EGL_WINDOW_BIT);
constexpr EGLint ContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};

PreparedDisplay& Prepared()
{
  static PreparedDisplay prepared;
  return prepared;
}

// What PrepareWindowDisplay made, once; no display when there is none or it
// could not be initialised, no context when none could be made.
PreparedEGL TakePreparedDisplay()
{
  std::future<PreparedEGL> display;
  {
    PreparedDisplay& prepared = Prepared();
    const std::lock_guard<std::mutex> lock(prepared.lock);
    display = std::move(prepared.display);
  }
  return display.valid() ? display.get() : PreparedEGL{};
}

DXGI_MODE_DESC ModeOf(const SDL_DisplayMode& mode)
{
  DXGI_MODE_DESC desc;
  desc.Width = static_cast<unsigned int>(mode.w);
  desc.Height = static_cast<unsigned int>(mode.h);
  desc.RefreshNumerator = static_cast<unsigned int>(mode.refresh_rate);
  desc.RefreshDenominator = mode.refresh_rate > 0 ? 1 : 0;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  return desc;
}

// The virtual output of headless devices and the modes it offers.
constexpr DXGI_MODE_DESC kHeadlessModes[] = {
    {1920, 1080, 60, 1, DXGI_FORMAT_B8G8R8A8_UNORM, false},
    {1920, 1080, 50, 1, DXGI_FORMAT_B8G8R8A8_UNORM, false},
    {1920, 1080, 24000, 1001, DXGI_FORMAT_B8G8R8A8_UNORM, false},
    {1280, 720, 60, 1, DXGI_FORMAT_B8G8R8A8_UNORM, false},
    {1280, 720, 50, 1, DXGI_FORMAT_B8G8R8A8_UNORM, false},
};

double RateOf(const DXGI_MODE_DESC& mode)
{
  return mode.RefreshDenominator ? double(mode.RefreshNumerator) / mode.RefreshDenominator : 0.0;
}

// The context this thread made current through a device. eglGetCurrentContext
// goes through the dispatch layer's fork check (a getpid system call), which
// the render paths asked on every buffer map; every context change of this
// program goes through the device, so the thread's own record is exact.
thread_local EGLContext t_currentContext = EGL_NO_CONTEXT;

} // namespace

struct CGLESDevice::Impl
{
  HWND window = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // The window's surface keeps its pixels across presents.
  bool keepsFrames = false;
  // The X connection EGL draws into the window on, and the window there: a
  // part of a frame put through it reaches the server after the frames
  // swapped before it.
  Display* x = nullptr;
  XID xWindow = 0;
  GC xGc = nullptr;
  Visual* xVisual = nullptr;
  // -1 until the first part is due, then whether parts are put at all: the
  // driver sends whole frames over the connection and the window takes
  // 8-bit red, green and blue in 32-bit pixels, as the back buffer reads.
  int putsParts = -1;

  ~Impl()
  {
    if (x != nullptr && xGc != nullptr)
      XFreeGC(x, xGc);
    if (display == EGL_NO_DISPLAY)
      return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (t_currentContext == context)
      t_currentContext = EGL_NO_CONTEXT;
    if (surface != EGL_NO_SURFACE)
      eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT)
      eglDestroyContext(display, context);
    eglReleaseThread();
  }

  std::pair<EGLint, EGLint> SurfaceSize() const
  {
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    return {width, height};
  }

  bool MakeCurrent() const
  {
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
      return false;
    t_currentContext = context;
    return true;
  }
};

void CGLESDevice::LimitSoftwareRasteriser()
{
  setenv("LP_NUM_THREADS", kSoftwareRasteriserThreads, 0);
}

void CGLESDevice::PrepareWindowDisplay()
{
  PreparedDisplay& prepared = Prepared();
  const std::lock_guard<std::mutex> lock(prepared.lock);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (prepared.started || driver == nullptr || std::string_view(driver) != "x11")
    return;
  prepared.started = true;
  // EGL opens a connection of its own to the default X display: the window
  // system's connection stays with the thread that makes the window.
  prepared.display = std::async(std::launch::async, [] {
    PreparedEGL made;
    // A connection of Xlib's rather than EGL's own default one, so that the
    // device can put parts of frames through it (Xlib locks its displays
    // for threads).
    Display* x = XOpenDisplay(nullptr);
    const EGLDisplay display = x != nullptr ? PlatformDisplay(EGL_PLATFORM_X11_KHR, x)
                                            : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !AcquireDisplay(display))
    {
      if (x != nullptr)
        XCloseDisplay(x);
      return made;
    }
    made.display = display;
    made.x = x;
    // The driver's context (its rasteriser threads and state) is made here
    // too, in the first configuration, the one a window usually takes.
    EGLint count = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) &&
        eglChooseConfig(display, WindowConfig.data(), &made.config, 1, &count) && count == 1)
      made.context = eglCreateContext(display, made.config, EGL_NO_CONTEXT, ContextAttributes);
    // Current without a surface, the context gets the program of the first
    // present: the driver's shader compiler starts up here, not after the
    // window has opened. A window that keeps its frames is drawn into
    // directly and needs no copy.
    if (made.context != EGL_NO_CONTEXT && !KeepsFrames(display, made.config) &&
        EglHasExtension(display, "EGL_KHR_surfaceless_context") &&
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, made.context))
    {
      BuildCopyProgram(made.copyProgram, made.copyArray);
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglReleaseThread();
    return made;
  });
}

std::unique_ptr<CGLESDevice> CGLESDevice::Create(HWND window, std::string& error)
{
  auto impl = std::make_unique<Impl>();
  impl->window = window;

  void* nativeWindow = nullptr;
  PreparedEGL prepared;
  if (window)
  {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!x11 && (driver == nullptr || std::string_view(driver) != "offscreen"))
    {
      error = "the window is not an X11 window";
      return nullptr;
    }
    // SDL's offscreen windows have no native surface: the device then draws
    // into its own back buffer only.
    if (!x11)
    {
      window = nullptr;
      impl->window = nullptr;
    }
    else
    {
      prepared = TakePreparedDisplay();
      impl->display = prepared.display;
      impl->x = prepared.x;
      // Freed with the device if it is not made.
      impl->context = prepared.context;
      if (impl->display == EGL_NO_DISPLAY)
      {
        impl->display = PlatformDisplay(EGL_PLATFORM_X11_KHR, info.info.x11.display);
        impl->x = info.info.x11.display;
      }
      impl->xWindow = info.info.x11.window;
      nativeWindow = reinterpret_cast<void*>(info.info.x11.window);
    }
  }
  if (!window)
  {
    if (!EglHasExtension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    {
      error = "EGL has no surfaceless platform";
      return nullptr;
    }
    impl->display = PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  }
  if (impl->display == EGL_NO_DISPLAY)
  {
    error = EglErrorText("eglGetPlatformDisplay");
    return nullptr;
  }
  if (!AcquireDisplay(impl->display))
  {
    error = EglErrorText("eglInitialize");
    impl->display = EGL_NO_DISPLAY;
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API))
  {
    error = EglErrorText("eglBindAPI");
    return nullptr;
  }

  constexpr std::array<EGLint, 11> pbufferConfig = ConfigFor(EGL_PBUFFER_BIT);
  const EGLint* attributes = window ? WindowConfig.data() : pbufferConfig.data();
  EGLint count = 0;
  eglChooseConfig(impl->display, attributes, nullptr, 0, &count);
  std::vector<EGLConfig> configs(static_cast<size_t>(std::max(count, 0)));
  if (count <= 0 || !eglChooseConfig(impl->display, attributes, configs.data(), count, &count) ||
      count <= 0)
  {
    error = "no GLES 3 configuration";
    return nullptr;
  }

  for (EGLConfig config : configs)
  {
    if (window)
    {
      // The window's visual decides which configurations can draw into it.
      impl->surface = eglCreateWindowSurface(
          impl->display, config, reinterpret_cast<EGLNativeWindowType>(nativeWindow), nullptr);
      if (impl->surface == EGL_NO_SURFACE)
        continue;
    }
    impl->config = config;
    break;
  }
  if (!impl->config)
  {
    error = EglErrorText("eglCreateWindowSurface");
    return nullptr;
  }
  // The prepared context fits only a window of the configuration it was made in.
  if (impl->context != EGL_NO_CONTEXT && prepared.config != impl->config)
  {
    eglDestroyContext(impl->display, impl->context);
    impl->context = EGL_NO_CONTEXT;
  }
  const bool preparedContext = impl->context != EGL_NO_CONTEXT;
  if (impl->context == EGL_NO_CONTEXT)
    impl->context = eglCreateContext(impl->display, impl->config, EGL_NO_CONTEXT,
                                     ContextAttributes);
  if (impl->context == EGL_NO_CONTEXT)
  {
    error = EglErrorText("eglCreateContext");
    return nullptr;
  }
  if (!impl->MakeCurrent())
  {
    error = EglErrorText("eglMakeCurrent");
    return nullptr;
  }
  // The GUI redraws only what changed: a window it draws into directly must
  // keep the rest of the last frame.
  impl->keepsFrames = window && KeepsFrames(impl->display, impl->config) &&
                      eglSurfaceAttrib(impl->display, impl->surface, EGL_SWAP_BEHAVIOR,
                                       EGL_BUFFER_PRESERVED);

  std::unique_ptr<CGLESDevice> device(new CGLESDevice(std::move(impl)));
  if (preparedContext)
  {
    device->m_copyProgram = prepared.copyProgram;
    device->m_copyArray = prepared.copyArray;
  }
  if (!device->InitGL())
  {
    error = "the context is not GLES 3";
    return nullptr;
  }
  return device;
}

CGLESDevice::CGLESDevice(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CGLESDevice::~CGLESDevice()
{
  if (!m_impl->MakeCurrent())
    return;
  ReleaseBackBuffer();
  if (m_copyProgram)
    glDeleteProgram(m_copyProgram);
  if (m_copyArray)
    glDeleteVertexArrays(1, &m_copyArray);
}

bool CGLESDevice::InitGL()
{
  auto text = [](GLenum name) {
    const GLubyte* value = glGetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  m_renderer = text(GL_RENDERER);
  m_vendor = text(GL_VENDOR);
  m_version = text(GL_VERSION);
  glGetIntegerv(GL_MAJOR_VERSION, &m_major);
  glGetIntegerv(GL_MINOR_VERSION, &m_minor);
  if (m_major < 3)
    return false;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
  {
    const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name)
      m_extensions.emplace_back(reinterpret_cast<const char*>(name));
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
  m_s3tc = HasExtension("GL_EXT_texture_compression_s3tc");
  m_bgra = HasExtension("GL_EXT_texture_format_BGRA8888");
  return true;
}

bool CGLESDevice::IsHeadless() const
{
  return m_impl->window == nullptr;
}

HWND CGLESDevice::Window() const
{
  return m_impl->window;
}

bool CGLESDevice::MakeCurrent()
{
  return m_impl->MakeCurrent();
}

bool CGLESDevice::IsCurrentThread() const
{
  return t_currentContext == m_impl->context;
}

bool CGLESDevice::HasExtension(const std::string& name) const
{
  return std::find(m_extensions.begin(), m_extensions.end(), name) != m_extensions.end();
}

unsigned int CGLESDevice::FormatSupport(DXGI_FORMAT format) const
{
  constexpr unsigned int sampled = D3D11_FORMAT_SUPPORT_TEXTURE2D |
                                   D3D11_FORMAT_SUPPORT_SHADER_LOAD |
                                   D3D11_FORMAT_SUPPORT_SHADER_SAMPLE | D3D11_FORMAT_SUPPORT_MIP;
  constexpr unsigned int target = D3D11_FORMAT_SUPPORT_RENDER_TARGET |
                                  D3D11_FORMAT_SUPPORT_BLENDABLE;
  constexpr unsigned int vertex = D3D11_FORMAT_SUPPORT_BUFFER |
                                  D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER;
  constexpr unsigned int depth = D3D11_FORMAT_SUPPORT_TEXTURE2D |
                                 D3D11_FORMAT_SUPPORT_DEPTH_STENCIL;
  const bool floatTarget = HasExtension("GL_EXT_color_buffer_float");
  const bool norm16 = HasExtension("GL_EXT_texture_norm16");
  switch (format)
  {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R8G8_UNORM:
    case DXGI_FORMAT_R8_UNORM:
      return sampled | target;
    case DXGI_FORMAT_A8_UNORM:
      return sampled;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16_FLOAT:
      return sampled | vertex | (floatTarget ? target : 0u);
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
      // Filtering 32-bit floats is an extension; loading them is not.
      return D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_LOAD | vertex |
             (HasExtension("GL_OES_texture_float_linear") ? D3D11_FORMAT_SUPPORT_SHADER_SAMPLE
                                                          : 0u);
    case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R32G32_FLOAT:
      return vertex;
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_R16G16_UNORM:
      return norm16 ? sampled | target : 0u;
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_D16_UNORM:
      return depth;
    case DXGI_FORMAT_BC1_UNORM:
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_UNORM:
      return m_s3tc ? sampled : 0u;
    default:
      return 0;
  }
}

void CGLESDevice::ReleaseBackBuffer()
{
  m_wholeFrameShown = false;
  if (m_backFramebuffer)
    glDeleteFramebuffers(1, &m_backFramebuffer);
  if (m_backTexture)
    glDeleteTextures(1, &m_backTexture);
  m_backFramebuffer = 0;
  m_backTexture = 0;
  m_backWidth = 0;
  m_backHeight = 0;
  m_drawsIntoWindow = false;
}

bool CGLESDevice::ResizeBuffers(unsigned int width, unsigned int height)
{
  if (width == 0 || height == 0 || width > static_cast<unsigned int>(m_maxTextureSize) ||
      height > static_cast<unsigned int>(m_maxTextureSize))
    return false;
  // A buffer of its own would cost its memory and a full-screen copy at
  // every present. The driver takes a window's new size only after a
  // present, so a window that changed size is not drawn into directly: its
  // first frame would be cut to the old size.
  const bool firstBuffers = !m_drawsIntoWindow && m_backFramebuffer == 0;
  const bool sameSize = width == m_backWidth && height == m_backHeight;
  if (m_impl->keepsFrames && (firstBuffers || (m_drawsIntoWindow && sameSize)))
  {
    const auto [surfaceWidth, surfaceHeight] = m_impl->SurfaceSize();
    if (surfaceWidth == static_cast<EGLint>(width) && surfaceHeight == static_cast<EGLint>(height))
    {
      ReleaseBackBuffer();
      m_drawsIntoWindow = true;
      m_backWidth = width;
      m_backHeight = height;
      return true;
    }
  }
  // BGRA where the driver renders to it: the software renderer keeps its
  // fast 8-bit paths for that order alone (a blended panel costs it about
  // half as much).
  const auto makeBuffer = [width, height](bool bgra, GLuint& texture, GLuint& framebuffer) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (bgra)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, static_cast<GLsizei>(width),
                   static_cast<GLsizei>(height), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    else
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
    {
      glDeleteFramebuffers(1, &framebuffer);
      glDeleteTextures(1, &texture);
      texture = 0;
      framebuffer = 0;
    }
    return complete;
  };
  GLuint texture = 0;
  GLuint framebuffer = 0;
  if (!(m_bgra && makeBuffer(true, texture, framebuffer)) &&
      !makeBuffer(false, texture, framebuffer))
    return false;
  ReleaseBackBuffer();
  m_backTexture = texture;
  m_backFramebuffer = framebuffer;
  m_backWidth = width;
  m_backHeight = height;
  return true;
}

HRESULT CGLESDevice::Present(unsigned int syncInterval, unsigned int flags)
{
  return Present1(syncInterval, flags, {});
}

HRESULT CGLESDevice::Present1(unsigned int syncInterval, unsigned int flags,
                              const DXGI_PRESENT_PARAMETERS& parameters)
{
  if (m_injected != S_OK)
    return m_injected;
  if (!IsCurrentThread() && !MakeCurrent())
    return eglGetError() == EGL_CONTEXT_LOST ? DXGI_ERROR_DEVICE_REMOVED : DXGI_ERROR_INVALID_CALL;
  if (m_impl->window &&
      (SDL_GetWindowFlags(m_impl->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
    return DXGI_STATUS_OCCLUDED;
  if (flags & DXGI_PRESENT_TEST)
    return S_OK;
  if (!HasBackBuffer())
    return DXGI_ERROR_INVALID_CALL;

  if (!m_impl->window)
  {
    glFlush();
    return S_OK;
  }

  if (static_cast<int>(syncInterval) != m_swapInterval)
  {
    eglSwapInterval(m_impl->display, static_cast<EGLint>(syncInterval));
    m_swapInterval = static_cast<int>(syncInterval);
  }
  RECT part;
  if (PartToPresent(parameters, part) && PutPart(part))
    return S_OK;
  bool sameSize = m_drawsIntoWindow;
  if (!m_drawsIntoWindow)
    sameSize = CopyToWindow();
  if (!eglSwapBuffers(m_impl->display, m_impl->surface))
  {
    m_wholeFrameShown = false;
    const EGLint error = eglGetError();
    if (error == EGL_CONTEXT_LOST)
      return DXGI_ERROR_DEVICE_REMOVED;
    if (error == EGL_BAD_SURFACE || error == EGL_BAD_NATIVE_WINDOW)
      return DXGI_ERROR_INVALID_CALL;
    return E_FAIL;
  }
  // A stretched frame has no part at the back buffer's places.
  m_wholeFrameShown = sameSize;
  return S_OK;
}

bool CGLESDevice::PartToPresent(const DXGI_PRESENT_PARAMETERS& parameters, RECT& part) const
{
  if (!m_wholeFrameShown || parameters.DirtyRectsCount == 0 || parameters.pDirtyRects == nullptr)
    return false;
  const long width = static_cast<long>(m_backWidth);
  const long height = static_cast<long>(m_backHeight);
  part = {width, height, 0, 0};
  for (unsigned int i = 0; i < parameters.DirtyRectsCount; ++i)
  {
    const RECT& rect = parameters.pDirtyRects[i];
    const RECT clipped = {std::max(rect.left, 0L), std::max(rect.top, 0L),
                          std::min(rect.right, width), std::min(rect.bottom, height)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
      continue;
    part = {std::min(part.left, clipped.left), std::min(part.top, clipped.top),
            std::max(part.right, clipped.right), std::max(part.bottom, clipped.bottom)};
  }
  if (part.left >= part.right || part.top >= part.bottom)
    return false;
  // Beyond half of the frame a whole one costs about the same.
  return 2 * (part.right - part.left) * (part.bottom - part.top) <= width * height;
}

bool CGLESDevice::PutPart(const RECT& part)
{
  Impl& impl = *m_impl;
  if (impl.putsParts < 0)
  {
    impl.putsParts = 0;
    XWindowAttributes attributes;
    if (impl.x != nullptr && impl.xWindow != 0 && SendsWholeFramesOverX(impl.display) &&
        XGetWindowAttributes(impl.x, impl.xWindow, &attributes) != 0 && attributes.depth == 24 &&
        attributes.visual != nullptr &&
        (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
        attributes.visual->red_mask == 0xFF0000 && attributes.visual->green_mask == 0xFF00 &&
        attributes.visual->blue_mask == 0xFF)
    {
      impl.xVisual = attributes.visual;
      impl.xGc = XCreateGC(impl.x, impl.xWindow, 0, nullptr);
      impl.putsParts = impl.xGc != nullptr ? 1 : 0;
    }
  }
  if (impl.putsParts == 0)
    return false;

  const int width = static_cast<int>(part.right - part.left);
  const int height = static_cast<int>(part.bottom - part.top);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // 0xAARRGGBB in the host's order: the window's 32-bit pixels.
  std::vector<std::uint32_t> pixels = ReadPixels(m_drawsIntoWindow ? 0 : m_backFramebuffer,
                                                 m_backHeight, static_cast<int>(part.left),
                                                 static_cast<int>(part.top), width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(pixels.data());
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = width * 4;
  image.bits_per_pixel = 32;
  image.red_mask = impl.xVisual->red_mask;
  image.green_mask = impl.xVisual->green_mask;
  image.blue_mask = impl.xVisual->blue_mask;
  if (XInitImage(&image) == 0)
  {
    impl.putsParts = 0;
    return false;
  }
  XPutImage(impl.x, impl.xWindow, impl.xGc, &image, 0, 0, static_cast<int>(part.left),
            static_cast<int>(part.top), static_cast<unsigned int>(width),
            static_cast<unsigned int>(height));
  XFlush(impl.x);
  return true;
}

bool CGLESDevice::CopyToWindow()
{
  const auto [surfaceWidth, surfaceHeight] = m_impl->SurfaceSize();
  GLint drawFramebuffer = 0;
  GLint readFramebuffer = 0;
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool sameSize = surfaceWidth == static_cast<EGLint>(m_backWidth) &&
                        surfaceHeight == static_cast<EGLint>(m_backHeight);
  if (!sameSize || !CopyBackBufferToWindow())
    glBlitFramebuffer(0, 0, static_cast<GLint>(m_backWidth), static_cast<GLint>(m_backHeight), 0, 0,
                      surfaceWidth, surfaceHeight, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
  if (scissor)
    glEnable(GL_SCISSOR_TEST);
  return sameSize;
}

unsigned int CGLESDevice::CompileStage(unsigned int stage, const std::string& source,
                                       std::string& log)
{
  const GLuint shader = glCreateShader(stage);
  if (!shader)
    return 0;
  const char* text = source.c_str();
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE)
    return shader;
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  log.assign(static_cast<std::size_t>(std::max(logLength, 1)), '\0');
  glGetShaderInfoLog(shader, logLength, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  glDeleteShader(shader);
  return 0;
}

// A blit between framebuffers of different formats costs a driver such as
// llvmpipe its own blit shaders, built on the first present (50-70 ms at
// start-up); a triangle over the window through a program of ours copies the
// same texels. The GL state it touches is put back as it was.
bool CGLESDevice::CopyBackBufferToWindow()
{
  if (m_copyFailed)
    return false;
  if (!m_copyProgram && !BuildCopyProgram(m_copyProgram, m_copyArray))
  {
    m_copyFailed = true;
    return false;
  }

  GLint program = 0;
  GLint array = 0;
  GLint activeTexture = 0;
  GLint texture = 0;
  GLint sampler = 0;
  GLint viewport[4] = {};
  GLboolean colourMask[4] = {};
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean stencil = glIsEnabled(GL_STENCIL_TEST);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, static_cast<GLsizei>(m_backWidth), static_cast<GLsizei>(m_backHeight));
  glUseProgram(m_copyProgram);
  glBindVertexArray(m_copyArray);
  glBindTexture(GL_TEXTURE_2D, m_backTexture);
  glBindSampler(0, 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  glBindSampler(0, static_cast<GLuint>(sampler));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glActiveTexture(static_cast<GLenum>(activeTexture));
  glBindVertexArray(static_cast<GLuint>(array));
  glUseProgram(static_cast<GLuint>(program));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
  if (blend)
    glEnable(GL_BLEND);
  if (depth)
    glEnable(GL_DEPTH_TEST);
  if (stencil)
    glEnable(GL_STENCIL_TEST);
  if (cull)
    glEnable(GL_CULL_FACE);
  return true;
}

bool CGLESDevice::GetFullscreenState(int& output) const
{
  if (!m_impl->window)
  {
    output = m_headlessOutput;
    return m_headlessFullScreen;
  }
  output = SDL_GetWindowDisplayIndex(m_impl->window);
  // A window filling the desktop holds a windowed swap chain; only the
  // exclusive display mode is the swap chain's own full screen.
  return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
         SDL_WINDOW_FULLSCREEN;
}

HRESULT CGLESDevice::SetFullscreenState(bool fullScreen, int output)
{
  if (!m_impl->window)
  {
    if (fullScreen && output != 0)
      return DXGI_ERROR_INVALID_CALL;
    m_headlessFullScreen = fullScreen;
    m_headlessOutput = 0;
    return S_OK;
  }
  if (fullScreen && output >= 0 && SDL_GetWindowDisplayIndex(m_impl->window) != output)
  {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(output, &bounds) != 0)
      return DXGI_ERROR_INVALID_CALL;
    SDL_SetWindowPosition(m_impl->window, bounds.x, bounds.y);
  }
  if (SDL_SetWindowFullscreen(m_impl->window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
    return DXGI_ERROR_UNSUPPORTED;
  return S_OK;
}

HRESULT CGLESDevice::ResizeTarget(const DXGI_MODE_DESC& mode)
{
  if (mode.Width == 0 || mode.Height == 0)
    return DXGI_ERROR_INVALID_CALL;
  if (m_impl->window)
  {
    SDL_DisplayMode sdlMode{};
    sdlMode.w = static_cast<int>(mode.Width);
    sdlMode.h = static_cast<int>(mode.Height);
    sdlMode.refresh_rate = mode.RefreshDenominator
                               ? static_cast<int>(mode.RefreshNumerator / mode.RefreshDenominator)
                               : 0;
    if (SDL_SetWindowDisplayMode(m_impl->window, &sdlMode) != 0)
      return DXGI_ERROR_UNSUPPORTED;
  }
  m_targetMode = mode;
  return S_OK;
}

std::vector<CGLESDevice::Output> CGLESDevice::Outputs(HWND window)
{
  std::vector<Output> outputs;
  if (!window)
  {
    outputs.push_back({0, "Headless", kHeadlessModes[0]});
    return outputs;
  }
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i)
  {
    Output output;
    output.index = i;
    const char* name = SDL_GetDisplayName(i);
    output.name = name ? name : "";
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
      output.desktop = ModeOf(mode);
    outputs.push_back(output);
  }
  return outputs;
}

int CGLESDevice::OutputOfWindow(HWND window)
{
  if (!window)
    return 0;
  const int index = SDL_GetWindowDisplayIndex(window);
  return index >= 0 ? index : -1;
}

bool CGLESDevice::FindClosestMatchingMode(HWND window, int output, const DXGI_MODE_DESC& wanted,
                                          DXGI_MODE_DESC& found)
{
  if (!window)
  {
    if (output != 0)
      return false;
    const DXGI_MODE_DESC* best = nullptr;
    auto distance = [&](const DXGI_MODE_DESC& mode) {
      const double size = std::abs(double(mode.Width) - wanted.Width) +
                          std::abs(double(mode.Height) - wanted.Height);
      const double rate = wanted.RefreshDenominator ? std::abs(RateOf(mode) - RateOf(wanted)) : 0.0;
      return size * 1000.0 + rate;
    };
    for (const DXGI_MODE_DESC& mode : kHeadlessModes)
      if (!best || distance(mode) < distance(*best))
        best = &mode;
    found = *best;
    found.Format = wanted.Format != DXGI_FORMAT_UNKNOWN ? wanted.Format : best->Format;
    found.Interlaced = wanted.Interlaced;
    return true;
  }
  SDL_DisplayMode want{};
  want.w = static_cast<int>(wanted.Width);
  want.h = static_cast<int>(wanted.Height);
  want.refresh_rate = wanted.RefreshDenominator ? static_cast<int>(RateOf(wanted) + 0.5) : 0;
  SDL_DisplayMode closest{};
  if (!SDL_GetClosestDisplayMode(output, &want, &closest))
  {
    // Xvfb and some drivers list no modes beyond the desktop one.
    if (SDL_GetDesktopDisplayMode(output, &closest) != 0)
      return false;
  }
  found = ModeOf(closest);
  if (wanted.Format != DXGI_FORMAT_UNKNOWN)
    found.Format = wanted.Format;
  found.Interlaced = wanted.Interlaced;
  return true;
}

void CGLESDevice::Finish()
{
  glFinish();
}

void CGLESDevice::Flush()
{
  glFlush();
}

std::vector<std::uint32_t> CGLESDevice::ReadPixels(unsigned int framebuffer,
                                                   unsigned int framebufferHeight, int x, int y,
                                                   int width, int height) const
{
  if (width <= 0 || height <= 0)
    return {};
  std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const GLint glY = static_cast<GLint>(framebufferHeight) - y - height;
  glReadPixels(x, glY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));

  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row)
  {
    // GL rows run from the bottom.
    const std::uint8_t* src = &rgba[static_cast<size_t>(height - 1 - row) * width * 4];
    std::uint32_t* dst = &pixels[static_cast<size_t>(row) * width];
    for (int col = 0; col < width; ++col, src += 4)
      dst[col] = (std::uint32_t(src[3]) << 24) | (std::uint32_t(src[0]) << 16) |
                 (std::uint32_t(src[1]) << 8) | src[2];
  }
  return pixels;
}
