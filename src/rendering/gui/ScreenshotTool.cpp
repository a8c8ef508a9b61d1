/*
 * Renders the video frame and the GUI into the back buffer, copies the pixels out and saves them
 * as a PNG. The copy is made on the render thread under the GUI lock; encoding and writing go to a
 * low-priority job, or happen at once for a synchronous call. The call without a file name picks
 * the folder and the next name itself. While no folder is set, its files go to the temporary
 * folder and are noted in shared state, to be copied once the user has chosen one.
 */
#include "rendering/gui/ScreenshotTool.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/lib/GraphicContextLink.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "rendering/D3DResource.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/ScreenshotServices.h"
#include "settings/Settings.h"

#include <png.h>

#include <atomic>
#include <cstring>

namespace
{
constexpr const char* ScreenshotPathSetting = "debug.screenshotpath";
constexpr const char* ScreenshotTemplate = "screenshot%03d.png";

// Screenshots taken while no folder is set collect in the temporary folder.
bool g_pendingMode = false;
// Filled by calls made while g_pendingMode is on and copied by the call that turned it on. A list
// left over because no folder was chosen is cleared when the next collection starts.
std::vector<std::string> g_pendingFiles;

// The io pointer is the vector that EncodePng handed to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but with a null callback libpng would use its default flush, which
// takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// libpng does not allow an error handler to return, so this jumps back to the setjmp in EncodePng.
void FailEncoding(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Encodes B8G8R8A8 rows as an 8-bit RGBA PNG into out.
bool EncodePng(const unsigned char* pixels, unsigned int width, unsigned int height,
               unsigned int stride, std::vector<unsigned char>* out)
{
  // Rows may be padded but not short: a width of 1920 needs a stride of at least 7680 bytes.
  if (!pixels || width == 0 || height == 0 || stride < width * 4)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailEncoding,
                                            IgnoreWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error further down comes back here with a non-zero value, so both structs are
  // released on one path. The destroy call also accepts an info that was never created. After a
  // failure the vector may hold part of a PNG.
  if (!info || setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows are in B, G, R, A order while PNG stores R, G, B, A; libpng swaps the channels as it
  // writes.
  png_set_bgr(png);
  for (unsigned int row = 0; row < height; ++row)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(row) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The whole file or nothing: a file that cannot be written completely is
// removed again.
bool WriteScreenshot(const unsigned char* pixels, unsigned int width, unsigned int height,
                     unsigned int stride, const std::string& filename)
{
  std::vector<unsigned char> png;
  if (!EncodePng(pixels, width, height, stride, &png))
    return false;
  XFILE::CFile file;
  if (!file.OpenForWrite(filename, true))
    return false;
  // A short count and a negative error result both differ from the PNG's size, so both count as
  // failure.
  const bool written = file.Write(png.data(), png.size()) == static_cast<ssize_t>(png.size());
  file.Close();
  if (!written)
    XFILE::CFile::Delete(filename);
  return written;
}

// Owns the pixel copy, so the surface it came from may be gone by the time the job runs.
class CScreenshotWriter : public CJob
{
public:
  CScreenshotWriter(std::unique_ptr<unsigned char[]> buffer, unsigned int width,
                    unsigned int height, unsigned int stride, std::string filename)
      : m_buffer(std::move(buffer)), m_width(width), m_height(height), m_stride(stride),
        m_filename(std::move(filename))
  {}

  // WriteScreenshot removes a partly written file itself. The deletion here also covers failed
  // encoding, where the empty file made by TakeScreenshot would remain.
  bool DoWork() override
  {
    if (WriteScreenshot(m_buffer.get(), m_width, m_height, m_stride, m_filename))
      return true;
    CLog::Log(LOGERROR, "Unable to write screenshot %s", m_filename.c_str());
    // The name was taken at once; give it back rather than leave an empty file.
    XFILE::CFile::Delete(m_filename);
    return false;
  }

private:
  std::unique_ptr<unsigned char[]> m_buffer;
  unsigned int m_width;
  unsigned int m_height;
  unsigned int m_stride;
  std::string m_filename;
};

// Holds the GUI lock for a scope. When the link gives no lock, nothing is locked or unlocked.
class CGuiLockGuard
{
public:
  CGuiLockGuard()
  {
    m_lock = GetServices<GraphicContextLink>()->guiLock();
    if (m_lock)
      m_lock->lock();
  }
  ~CGuiLockGuard()
  {
    if (m_lock)
      m_lock->unlock();
  }
  // A copy would unlock the same lock a second time.
  CGuiLockGuard(const CGuiLockGuard&) = delete;
  CGuiLockGuard& operator=(const CGuiLockGuard&) = delete;

private:
  CCriticalSection* m_lock = nullptr;
};

// Numbers are padded to three digits, as in screenshot007.png. The callers read an empty result as
// no usable name.
std::string NextFile(std::string folder)
{
  PathUtils::RemoveSlashAtEnd(folder);
  return CUtil::GetNextFilename(PathUtils::AddFileToFolder(folder, ScreenshotTemplate), 999);
}

// The prompt's own answer is not used: the setting is read again, and it is still empty when the
// user cancelled.
std::string AskForFolder()
{
  std::string folder = CSettings::Get().GetString(ScreenshotPathSetting);
  if (!folder.empty())
    return folder;
  GetServices<ScreenshotServices>()->browseForPath(ScreenshotPathSetting);
  return CSettings::Get().GetString(ScreenshotPathSetting);
}
} // namespace

// Makes the copy directly when already on the render thread and hands it over otherwise. The
// lambda writes a local by reference, so RunOnRenderThread has to finish the work before it
// returns.
bool CScreenshotSurface::capture()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DDevice())
    return false;
  if (renderSystem->GetD3DDevice()->IsCurrentThread())
    return CaptureOnRenderThread();
  bool captured = false;
  if (!renderSystem->RunOnRenderThread([&] { captured = CaptureOnRenderThread(); }))
    return false;
  return captured;
}

bool CScreenshotSurface::CaptureOnRenderThread()
{
  CGuiLockGuard lock;
  const auto services = GetServices<ScreenshotServices>();
  // The video comes first so that the GUI is drawn over it.
  services->renderVideoFrame();
  services->renderGui();

  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  CGLESDevice* device = renderSystem ? renderSystem->GetD3DDevice() : nullptr;
  if (!device)
    return false;
  // Drawing queued by the two render calls has to reach the target before its pixels are read.
  renderSystem->FinishCommandList(true);

  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  const auto target = static_cast<unsigned int>(bound);
  // Framebuffer 0 is the window, the swap chain's own only when drawn into.
  if (target == 0 && !device->DrawsIntoWindow())
    return false;
  // Only the targets of the swap chain have a size known here.
  if (target != renderSystem->GetRenderTarget() &&
      target != renderSystem->GetRightEyeRenderTarget())
    return false;
  const unsigned int width = device->BackBufferWidth();
  const unsigned int height = device->BackBufferHeight();
  const std::vector<std::uint32_t> pixels = width && height
                                                ? device->ReadPixels(target, height, 0, 0,
                                                                     static_cast<int>(width),
                                                                     static_cast<int>(height))
                                                : std::vector<std::uint32_t>();
  // The loop below writes four bytes for each pixel received into a buffer sized from width and
  // height, so the two counts must agree.
  if (pixels.size() != static_cast<std::size_t>(width) * height)
  {
    CLog::Log(LOGERROR, "%s: MAP_READ failed.", "CScreenshotSurface::capture");
    return false;
  }

  m_width = width;
  m_height = height;
  m_stride = width * 4;
  m_buffer = std::make_unique<unsigned char[]>(static_cast<std::size_t>(m_stride) * m_height);
  // Shifts give the order B, G, R, A whatever the machine's byte order: 0x80FF2010 becomes 10 20
  // FF 80.
  unsigned char* out = m_buffer.get();
  for (const std::uint32_t argb : pixels)
  {
    *out++ = static_cast<unsigned char>(argb & 0xFF);
    *out++ = static_cast<unsigned char>((argb >> 8) & 0xFF);
    *out++ = static_cast<unsigned char>((argb >> 16) & 0xFF);
    *out++ = static_cast<unsigned char>(argb >> 24);
  }
  return true;
}

void CScreenshotTool::TakeScreenshot(const std::string& filename, bool sync)
{
  CScreenshotSurface surface;
  if (!surface.capture())
  {
    CLog::Log(LOGERROR, "Screenshot %s failed", filename.c_str());
    return;
  }
  CLog::Log(LOGDEBUG, "Saving screenshot %s", filename.c_str());

  // The target's alpha is what blending left there and could make the saved picture partly
  // transparent, so it is forced to opaque.
  for (unsigned int row = 0; row < surface.m_height; ++row)
  {
    unsigned char* pixel = surface.m_buffer.get() +
                           static_cast<std::size_t>(row) * surface.m_stride;
    for (unsigned int x = 0; x < surface.m_width; ++x)
      pixel[x * 4 + 3] = 0xFF;
  }

  if (sync)
  {
    if (!WriteScreenshot(surface.m_buffer.get(), surface.m_width, surface.m_height,
                         surface.m_stride, filename))
      CLog::Log(LOGERROR, "Unable to write screenshot %s", filename.c_str());
    return;
  }

  // Taking the name at once keeps the next screenshot from choosing it.
  {
    XFILE::CFile file;
    if (file.OpenForWrite(filename, true))
      file.Close();
    else
      CLog::Log(LOGERROR, "Unable to create file %s", filename.c_str());
  }
  auto* job = new CScreenshotWriter(std::move(surface.m_buffer), surface.m_width, surface.m_height,
                                    surface.m_stride, filename);
  if (CJobManager::GetInstance().AddJob(job, nullptr, JobPriority::Low) == 0)
  {
    // The manager has stopped: the job is still ours.
    job->DoWork();
    delete job;
  }
}

void CScreenshotTool::TakeScreenshot()
{
  std::string folder = AskForFolder();
  bool startedPending = false;
  if (folder.empty())
  {
    folder = "special://temp/";
    if (!g_pendingMode)
    {
      g_pendingMode = true;
      g_pendingFiles.clear();
      startedPending = true;
    }
  }

  const std::string file = NextFile(folder);
  if (file.empty())
  {
    CLog::Log(LOGWARNING, "Too many screen shots or invalid folder");
    // Otherwise the mode would stay on, and no later call would become the one that asks for a
    // folder and copies the files.
    if (startedPending)
      g_pendingMode = false;
    return;
  }

  // While collecting, the file is written before it is copied below.
  TakeScreenshot(file, g_pendingMode);
  if (g_pendingMode)
    g_pendingFiles.push_back(file);
  // A call made while another one is collecting only adds its file; the call that started the
  // collection goes on to ask and copy.
  if (!startedPending)
    return;

  folder = AskForFolder();
  if (!folder.empty())
  {
    for (const std::string& pending : g_pendingFiles)
    {
      // Picked anew for each file, since the copy just made has taken the previous name. A capture
      // that failed left no file and is passed over by the existence check.
      const std::string destination = NextFile(folder);
      if (!destination.empty() && XFILE::CFile::Exists(pending))
        XFILE::CFile::Copy(pending, destination);
    }
    g_pendingFiles.clear();
  }
  g_pendingMode = false;
}
