/*
 * Turns a picture path into a texture on a job worker. DoWork resolves the path, tries the cached
 * copy or the file itself, and falls back to CacheImage when that gives no texture. The result
 * stays in m_texture, which the loader owns until a taker clears the pointer.
 */
#include "pictures/lib/ImageLoader.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "gui/GraphicContext.h"
#include "pictures/lib/TextureCache.h"
#include "rendering/Texture.h"
#include "rendering/gui/TextureManager.h"

namespace
{
constexpr unsigned int SlowLoadMillis = 100;

// Pictures shown in the GUI are decoded no larger than the screen.
CBaseTexture* LoadForScreen(const std::string& path)
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  return CBaseTexture::LoadFromFile(path, static_cast<unsigned int>(context.GetWidth()),
                                    static_cast<unsigned int>(context.GetHeight()));
}
} // namespace

CImageLoader::CImageLoader(const std::string& path, bool useCache)
    : m_use_cache(useCache), m_path(path)
{}

CImageLoader::~CImageLoader()
{
  // Whoever keeps the texture must null m_texture first, or it is freed here with the job.
  delete m_texture;
}

unsigned int CImageLoader::Now() const
{
  return m_clock ? m_clock() : VrinThreads::SystemClockMillis();
}

bool CImageLoader::DoWork()
{
  const std::string texturePath = CGUITextureManager::GetInstance().GetTexturePath(m_path);
  bool needsChecking = false;
  std::string loadPath = texturePath;
  if (m_use_cache)
    loadPath = CTextureCache::GetInstance().CheckCachedImage(texturePath, true, needsChecking);

  if (!loadPath.empty())
  {
    const unsigned int start = Now();
    m_texture = LoadForScreen(loadPath);
    // Unsigned subtraction gives the right span even if the millisecond counter wraps between the
    // readings.
    const unsigned int took = Now() - start;
    if (took > SlowLoadMillis)
      CLog::Log(LOGDEBUG, "%s - took %u ms to load %s", "CImageLoader::DoWork", took,
                loadPath.c_str());
    if (m_texture != nullptr)
    {
      // The refresh is asked for by the resolved source path, not by the cached file just loaded.
      if (needsChecking)
        CTextureCache::GetInstance().BackgroundCacheImage(texturePath);
      return true;
    }
    CLog::Log(LOGERROR, "%s - Direct texture file loading failed for %s", "CImageLoader::DoWork",
              loadPath.c_str());
  }

  if (!m_use_cache)
    return false;
  // Reached when the lookup gave no path or its file did not load.
  const std::string cached = CTextureCache::GetInstance().CacheImage(texturePath, &m_texture,
                                                                     nullptr);
  // When another thread was caching the same image, only its path comes back.
  if (m_texture == nullptr && !cached.empty())
    m_texture = LoadForScreen(cached);
  return m_texture != nullptr;
}
