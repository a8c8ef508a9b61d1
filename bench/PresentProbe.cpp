// Preloaded into the program by the start-up benchmarks: every frame it
// presents is noted in the file named by PEMTAR_PRESENT_LOG, one line per
// swap, or per part of a frame put into the window as an image, with the
// time just after it (CLOCK_MONOTONIC, nanoseconds, less the
// time this probe spent) and a hash of the picture. Pictures are read back
// only for PEMTAR_PRESENT_READ_MS milliseconds (default 8000) from the first
// swap, so that idle measurements pay nothing for them; later swaps get hash 0.
// With PEMTAR_PRESENT_CENTRE set, each swap notes instead the colour of the
// picture's centre as six hexadecimal digits (RGB) and the real time of the
// swap, for as long as it runs: one pixel tells which of a few plainly
// coloured pictures was shown, and when.

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{

std::int64_t NowNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Probe
{
  std::FILE* out = nullptr;
  std::int64_t readUntil = 0;
  std::int64_t spent = 0;
  bool centre = false;
  std::vector<unsigned char> pixels;

  Probe()
  {
    if (const char* path = std::getenv("PEMTAR_PRESENT_LOG"))
      out = std::fopen(path, "w");
    const char* ms = std::getenv("PEMTAR_PRESENT_READ_MS");
    readUntil = NowNs() + (ms != nullptr ? std::atoll(ms) : 8000) * 1000000;
    centre = std::getenv("PEMTAR_PRESENT_CENTRE") != nullptr;
  }

  std::uint64_t Centre(EGLDisplay display, EGLSurface surface)
  {
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    unsigned char rgba[4] = {};
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return (static_cast<std::uint64_t>(rgba[0]) << 16) | (rgba[1] << 8) | rgba[2];
  }

  std::uint64_t Hash(EGLDisplay display, EGLSurface surface)
  {
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    if (width <= 0 || height <= 0)
      return 1;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char byte : pixels)
      hash = (hash ^ byte) * 1099511628211ull;
    // 0 and 1 are kept for "not read" and "no surface".
    return hash < 2 ? hash + 2 : hash;
  }
};

Probe& TheProbe()
{
  static Probe probe;
  return probe;
}

// Notes a present made by `present`, the picture read from the surface
// before it.
template<typename Present>
auto Noted(EGLDisplay display, EGLSurface surface, Present&& present)
{
  Probe& probe = TheProbe();
  const std::int64_t start = NowNs();
  const std::uint64_t hash = probe.centre              ? probe.Centre(display, surface)
                             : start < probe.readUntil ? probe.Hash(display, surface)
                                                       : 0;
  probe.spent += NowNs() - start;
  const auto result = present();
  if (probe.out != nullptr)
  {
    const std::int64_t before = NowNs();
    // A centre colour is timed against the clock of whoever asked for the
    // picture: the real time of the swap.
    const std::int64_t at = probe.centre ? before : before - probe.spent;
    std::fprintf(probe.out, "%lld %llx\n", static_cast<long long>(at),
                 static_cast<unsigned long long>(hash));
    std::fflush(probe.out);
    probe.spent += NowNs() - before;
  }
  return result;
}

} // namespace

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
  using Swap = EGLBoolean (*)(EGLDisplay, EGLSurface);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  return Noted(display, surface, [&] { return real(display, surface); });
}

// The program puts the part of a frame that changed into its window itself
// where the driver would send the whole frame at a swap.
extern "C" int XPutImage(Display* x, Drawable drawable, GC gc, XImage* image, int sourceX,
                         int sourceY, int x0, int y0, unsigned int width, unsigned int height)
{
  using Put = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                      unsigned int);
  static const auto real = reinterpret_cast<Put>(dlsym(RTLD_NEXT, "XPutImage"));
  return Noted(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), [&] {
    return real(x, drawable, gc, image, sourceX, sourceY, x0, y0, width, height);
  });
}
