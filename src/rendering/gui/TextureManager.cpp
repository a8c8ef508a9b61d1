/*
 * Finds, loads and shares GUI textures by name, from two bundles or from the media folders of the
 * texture paths. Load counts a use and ReleaseTexture drops one; a texture without uses moves from
 * the list in use to a waiting list, from which Load can take it back until FreeUnusedTextures
 * deletes it. The manager owns the texture maps, and these own their frames, so the arrays Load
 * returns are only borrowed. The GUI lock covers loading, releasing and freeing, while a lock of
 * its own covers the texture paths.
 */
#include "rendering/gui/TextureManager.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/Gif.h"
#include "rendering/Texture.h"
#include "rendering/TextureDX.h"
#include "rendering/gui/TextureManagerServices.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
// A relative image name stays inside the media folder it is looked up in.
bool StaysInside(const std::string& name)
{
  // Backslashes are converted first so that "a\..\b" is caught like "a/../b". Only a whole part
  // counts, so "a..b.png" passes.
  std::string path = name;
  TextUtils::Replace(path, '\\', '/');
  for (const std::string& part : TextUtils::Split(path, "/"))
  {
    if (part == "..")
      return false;
  }
  return true;
}

// Largest image size among the frames: animations keep one box for all.
void SizeToLargestFrame(CTextureArray& array)
{
  // Starts from the size already set, so the box can grow but never shrink.
  for (const CBaseTexture* texture : array.m_textures)
  {
    array.m_width = std::max(array.m_width, static_cast<int>(texture->GetWidth()));
    array.m_height = std::max(array.m_height, static_cast<int>(texture->GetHeight()));
  }
}
} // namespace

CTextureArray::CTextureArray(int width, int height, int loops, bool texCoordsArePixels)
    : m_width(width), m_height(height), m_loops(loops), m_texCoordsArePixels(texCoordsArePixels)
{}

CTextureArray::CTextureArray() = default;

CTextureArray::~CTextureArray() = default;

// Forgets the frames without deleting them; Free is the one that deletes.
void CTextureArray::Reset()
{
  m_textures.clear();
  m_delays.clear();
  m_width = 0;
  m_height = 0;
  m_orientation = 0;
  m_loops = 0;
  m_texWidth = 0;
  m_texHeight = 0;
  m_texCoordsArePixels = false;
}

// Keeps textures and delays the same length by adding to both or, for a null texture, to neither.
// The texture size kept is that of the frame added last.
void CTextureArray::Add(CBaseTexture* texture, int delay)
{
  if (texture == nullptr)
    return;
  m_textures.push_back(texture);
  m_delays.push_back(delay);
  m_texWidth = static_cast<int>(texture->GetTextureWidth());
  m_texHeight = static_cast<int>(texture->GetTextureHeight());
  m_texCoordsArePixels = false;
}

// The picture size comes from the caller because it can differ from the texture size that Add
// records. The texture goes behind frames already held.
void CTextureArray::Set(CBaseTexture* texture, int width, int height)
{
  m_width = width;
  m_height = height;
  m_orientation = texture != nullptr ? texture->GetOrientation() : 0;
  Add(texture, 2);
}

// Deletes the frames under the GUI lock. The array's destructor does not do this, so an owner has
// to call Free, as CTextureMap does.
void CTextureArray::Free()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CBaseTexture* texture : m_textures)
    delete texture;
  Reset();
}

CTextureMap::CTextureMap(const std::string& textureName, int width, int height, int loops)
    : m_texture(width, height, loops), m_textureName(textureName)
{}

CTextureMap::~CTextureMap()
{
  m_texture.Free();
}

void CTextureMap::Add(CBaseTexture* texture, int delay)
{
  if (texture == nullptr)
    return;
  m_texture.Add(texture, delay);
  // Counts 4 for each texel plus 100 for each frame: a 256 x 256 texture adds 262244.
  m_memUsage += texture->GetTextureWidth() * texture->GetTextureHeight() * 4 + 100;
}

// Every call counts as a use and needs a matching Release.
CTextureArray& CTextureMap::GetTexture()
{
  ++m_referenceCount;
  return m_texture;
}

// True means nobody uses the texture any more: after two uses the first call returns false and the
// second true. The check for zero comes first because the unsigned count would otherwise wrap.
bool CTextureMap::Release()
{
  if (m_texture.m_textures.empty() || m_referenceCount == 0)
    return true;
  --m_referenceCount;
  return m_referenceCount == 0;
}

CGUITextureManager::CGUITextureManager()
{
  // The GUI lock must outlive a process-wide manager, whose destructor takes it.
  CGraphicContext::GetInstance();
  // Bundle 0 is the theme's and is asked first, so its textures win over those of the same name in
  // bundle 1.
  m_TexBundle[0].SetThemeBundle(true);
}

CGUITextureManager::~CGUITextureManager()
{
  Cleanup();
}

CGUITextureManager& CGUITextureManager::GetInstance()
{
  static CGUITextureManager manager;
  return manager;
}

// Load returns a reference even when it fails, so this one shared array stands for every failure.
const CTextureArray& CGUITextureManager::EmptyArray()
{
  static const CTextureArray empty;
  return empty;
}

// The name "-" is never loaded. Relative names pass and are looked up later; full paths must
// satisfy IsHD.
bool CGUITextureManager::CanLoad(const std::string& texturePath)
{
  if (texturePath == "-")
    return false;
  if (!CURL::IsFullPath(texturePath))
    return true;
  return PathUtils::IsHD(texturePath);
}

// Searches the textures in use, then the bundles, then the media folders. Size becomes 1 only for
// a texture in use, and bundle stays -1 unless a bundle holds the name. The path is the name
// itself for the first two and the file found, or empty, for the last.
bool CGUITextureManager::HasTexture(const std::string& textureName, std::string* path, int* bundle,
                                    int* size)
{
  if (bundle != nullptr)
    *bundle = -1;
  if (size != nullptr)
    *size = 0;
  if (path != nullptr)
    *path = textureName;

  if (textureName == "-" || !CanLoad(textureName))
    return false;

  for (const CTextureMap* map : m_vecTextures)
  {
    if (map->GetName() != textureName)
      continue;
    if (size != nullptr)
      *size = 1;
    return true;
  }

  const std::string bundledName = CTextureBundle::Normalize(textureName);
  for (int i = 0; i < 2; ++i)
  {
    if (!m_TexBundle[i].HasFile(bundledName))
      continue;
    if (bundle != nullptr)
      *bundle = i;
    return true;
  }

  const std::string fullPath = GetTexturePath(textureName, false);
  if (path != nullptr)
    *path = fullPath;
  return !fullPath.empty();
}

// Returns a new map that the caller owns, or null when loading failed. A bundle of 0 or more
// selects that bundle; otherwise the GIF at path is read.
CTextureMap* CGUITextureManager::LoadAnimation(const std::string& name, const std::string& path,
                                               int bundle)
{
  if (bundle >= 0)
  {
    CBaseTexture** textures = nullptr;
    int* delays = nullptr;
    int width = 0;
    int height = 0;
    int loops = 0;
    const int frames = m_TexBundle[bundle].LoadAnim(name, textures, width, height, loops, delays);
    // These free only the two arrays; the textures they list pass to the map.
    const std::unique_ptr<CBaseTexture*[]> ownTextures(textures);
    const std::unique_ptr<int[]> ownDelays(delays);
    if (frames <= 0)
    {
      CLog::Log(LOGERROR, "Texture manager unable to load bundled file: %s", name.c_str());
      return nullptr;
    }
    auto map = std::make_unique<CTextureMap>(name, width, height, loops);
    for (int i = 0; i < frames; ++i)
      map->Add(textures[i], delays[i]);
    SizeToLargestFrame(map->GetArray());
    return map.release();
  }

  Gif gif;
  if (!gif.LoadGif(path))
  {
    // Only failures inside the skin's folder are logged. An empty skin path is ruled out first,
    // because every path starts with it.
    const std::string skinPath = GetServices<TextureManagerServices>()->getSkinPath();
    if (!skinPath.empty() && TextUtils::StartsWith(path, skinPath))
      CLog::Log(LOGERROR, "Texture manager unable to load file: %s",
                CURL::GetRedacted(path).c_str());
    return nullptr;
  }
  auto map = std::make_unique<CTextureMap>(name, static_cast<int>(gif.GetWidth()),
                                           static_cast<int>(gif.GetHeight()),
                                           static_cast<int>(gif.GetNumLoops()));
  for (const Gif::FramePtr& frame : gif.GetFrames())
  {
    auto texture = std::make_unique<CDXTexture>();
    texture->LoadFromMemory(gif.GetWidth(), gif.GetHeight(), gif.GetPitch(), FMT_A8R8G8B8, false,
                            frame->m_pImage.data());
    // The map takes over the texture and deletes it with its other frames.
    map->Add(texture.release(), static_cast<int>(frame->m_delay));
  }
  SizeToLargestFrame(map->GetArray());
  return map.release();
}

// Makes a map with a single frame, under the same ownership rules as LoadAnimation. A bundle
// reports the picture size itself; for a file it is read from the texture.
CTextureMap* CGUITextureManager::LoadStill(const std::string& name, const std::string& path,
                                           int bundle)
{
  CBaseTexture* texture = nullptr;
  int width = 0;
  int height = 0;
  if (bundle >= 0)
  {
    if (!m_TexBundle[bundle].LoadTexture(name, texture, width, height))
    {
      CLog::Log(LOGERROR, "Texture manager unable to load bundled file: %s", name.c_str());
      return nullptr;
    }
  }
  else
  {
    texture = CBaseTexture::LoadFromFile(path);
    if (texture == nullptr)
      return nullptr;
    width = static_cast<int>(texture->GetWidth());
    height = static_cast<int>(texture->GetHeight());
  }
  auto map = std::make_unique<CTextureMap>(name, width, height, 0);
  map->Add(texture, 100);
  return map.release();
}

// Each successful call needs one ReleaseTexture with the same name. The returned array stays the
// manager's and must not be used after the texture is freed.
const CTextureArray& CGUITextureManager::Load(const std::string& strTextureName,
                                              bool checkBundleOnly)
{
  std::string path;
  int bundle = -1;
  int size = 0;
  if (!HasTexture(strTextureName, &path, &bundle, &size))
    return EmptyArray();

  if (size != 0)
  {
    for (CTextureMap* map : m_vecTextures)
    {
      if (map->GetName() == strTextureName)
        return map->GetTexture();
    }
  }

  // A texture still waiting to be freed goes back into use without a new load, unless it was
  // released to be freed immediately. The map pointer is copied out because erasing ends the
  // entry's life.
  for (auto it = m_unusedTextures.begin(); it != m_unusedTextures.end(); ++it)
  {
    CTextureMap* map = it->map;
    if (map->GetName() != strTextureName || it->immediately)
      continue;
    m_vecTextures.push_back(map);
    m_unusedTextures.erase(it);
    return map->GetTexture();
  }

  // Reached only when the texture is not in memory, so checkBundleOnly does not refuse one loaded
  // earlier from a file.
  if (checkBundleOnly && bundle == -1)
    return EmptyArray();

  CScopedLock lock(CGraphicContext::GetInstance());

  CTextureMap* map = TextUtils::EndsWithNoCase(path, ".gif")
                         ? LoadAnimation(strTextureName, path, bundle)
                         : LoadStill(strTextureName, path, bundle);
  if (map == nullptr)
    return EmptyArray();
  m_vecTextures.push_back(map);
  return map->GetTexture();
}

// Deletes nothing itself: when the last use ends, the map waits with its release time for
// FreeUnusedTextures, even if it is to go immediately.
void CGUITextureManager::ReleaseTexture(const std::string& strTextureName, bool immediately)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  const auto it = std::find_if(
      m_vecTextures.begin(), m_vecTextures.end(),
      [&](const CTextureMap* map) { return map->GetName() == strTextureName; });
  if (it == m_vecTextures.end())
  {
    CLog::Log(LOGWARNING, "%s: Unable to release texture %s", "CGUITextureManager::ReleaseTexture",
              strTextureName.c_str());
    return;
  }
  CTextureMap* map = *it;
  if (!map->Release())
    return;
  m_unusedTextures.push_back({map, VrinThreads::SystemClockMillis(), immediately});
  m_vecTextures.erase(it);
}

unsigned int CGUITextureManager::MillisUntilFreed(const UnusedTexture& unused, unsigned int now,
                                                  unsigned int timeDelay)
{
  // Unsigned subtraction stays right when the clock wraps: released at 4294967290 and now at 5
  // gives 11. With a delay of 2000 and 500 waited, 1500 remain.
  const unsigned int waited = now - unused.releasedAt;
  return unused.immediately || waited >= timeDelay ? 0 : timeDelay - waited;
}

void CGUITextureManager::FreeUnusedTextures(unsigned int timeDelay)
{
  const unsigned int now = VrinThreads::SystemClockMillis();
  CScopedLock lock(CGraphicContext::GetInstance());
  for (auto it = m_unusedTextures.begin(); it != m_unusedTextures.end();)
  {
    if (MillisUntilFreed(*it, now, timeDelay) > 0)
    {
      ++it;
      continue;
    }
    delete it->map;
    it = m_unusedTextures.erase(it);
  }
}

// The shortest wait of all entries: 0 when one is already due, the largest unsigned value when
// none is waiting.
unsigned int CGUITextureManager::MillisUntilUnusedFreed(unsigned int timeDelay)
{
  const unsigned int now = VrinThreads::SystemClockMillis();
  CScopedLock lock(CGraphicContext::GetInstance());
  unsigned int due = std::numeric_limits<unsigned int>::max();
  for (const UnusedTexture& unused : m_unusedTextures)
    due = std::min(due, MillisUntilFreed(unused, now, timeDelay));
  return due;
}

// Deletes textures still in use too, whatever their count, so arrays got from Load are invalid
// afterwards.
void CGUITextureManager::Cleanup()
{
  // Taken again inside by Free and FreeUnusedTextures, so the GUI lock has to allow the same
  // thread to enter twice.
  CScopedLock lock(CGraphicContext::GetInstance());
  for (CTextureMap* map : m_vecTextures)
  {
    CLog::Log(LOGWARNING, "%s: Having to cleanup texture %s", "CGUITextureManager::Cleanup",
              map->GetName().c_str());
    delete map;
  }
  m_vecTextures.clear();
  m_TexBundle[0].Cleanup();
  m_TexBundle[1].Cleanup();
  // With a delay of 0 every waiting texture is due at once.
  FreeUnusedTextures(0);
}

void CGUITextureManager::SetTexturePath(const std::string& texturePath)
{
  // AddTexturePath takes the same lock again. Holding it here keeps a lookup from seeing the list
  // between clearing and adding.
  CScopedLock lock(m_section);
  m_texturePaths.clear();
  AddTexturePath(texturePath);
}

void CGUITextureManager::AddTexturePath(const std::string& texturePath)
{
  CScopedLock lock(m_section);
  if (!texturePath.empty())
    m_texturePaths.push_back(texturePath);
}

// Removes the first match only, so a path added twice stays once.
void CGUITextureManager::RemoveTexturePath(const std::string& texturePath)
{
  CScopedLock lock(m_section);
  const auto it = std::find(m_texturePaths.begin(), m_texturePaths.end(), texturePath);
  if (it != m_texturePaths.end())
    m_texturePaths.erase(it);
}

// A full path comes back without a check that it exists. A relative name is tried under "media" in
// each texture path, in the order they were added, and the first hit wins. Empty means not found
// or a name that leaves the folder.
std::string CGUITextureManager::GetTexturePath(const std::string& textureName, bool directory)
{
  if (CURL::IsFullPath(textureName))
    return textureName;
  if (!StaysInside(textureName))
    return "";

  CScopedLock lock(m_section);
  for (const std::string& texturePath : m_texturePaths)
  {
    const std::string candidate = PathUtils::AddFileToFolder(
        PathUtils::AddFileToFolder(texturePath, "media"), textureName);
    const bool exists = directory ? XFILE::CDirectory::Exists(candidate)
                                  : XFILE::CFile::Exists(candidate);
    if (exists)
      return candidate;
  }
  return "";
}

// Bundle 1 is asked only while items is still empty after bundle 0, so the two listings are not
// mixed.
void CGUITextureManager::GetBundleTexturesFromPath(const std::string& path,
                                                   std::vector<std::string>& items)
{
  m_TexBundle[0].GetTexturesFromPath(path, items);
  if (items.empty())
    m_TexBundle[1].GetTexturesFromPath(path, items);
}
