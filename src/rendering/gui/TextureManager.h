#pragma once

#include "core/CriticalSection.h"
#include "rendering/TextureBundle.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

class CBaseTexture;

// The frames of one named texture. Copies share the frames: only Free
// deletes them.
class CTextureArray
{
public:
  CTextureArray(int width, int height, int loops, bool texCoordsArePixels = false);
  CTextureArray();
  virtual ~CTextureArray();
  CTextureArray(const CTextureArray&) = default;
  CTextureArray& operator=(const CTextureArray&) = default;

  // Empties the lists and zeroes the sizes; the frames are not deleted.
  void Reset();
  void Add(CBaseTexture* texture, int delay);
  // A single picture (delay 2), sized as given.
  void Set(CBaseTexture* texture, int width, int height);
  // Deletes the frames, under the GUI lock.
  void Free();
  unsigned int size() const { return static_cast<unsigned int>(m_textures.size()); }

  std::vector<CBaseTexture*> m_textures;
  std::vector<int> m_delays;
  int m_width = 0;
  int m_height = 0;
  int m_orientation = 0;
  int m_loops = 0;
  int m_texWidth = 0;
  int m_texHeight = 0;
  bool m_texCoordsArePixels = false;
};

// A named texture shared by reference count.
class CTextureMap
{
public:
  CTextureMap(const std::string& textureName, int width, int height, int loops);
  virtual ~CTextureMap();
  CTextureMap(const CTextureMap&) = delete;
  CTextureMap& operator=(const CTextureMap&) = delete;

  void Add(CBaseTexture* texture, int delay);
  // Raises the count.
  CTextureArray& GetTexture();
  // Whether the last reference went.
  bool Release();

  const std::string& GetName() const { return m_textureName; }
  const CTextureArray& GetArray() const { return m_texture; }
  CTextureArray& GetArray() { return m_texture; }
  unsigned int GetReferenceCount() const { return m_referenceCount; }
  unsigned int GetMemoryUsage() const { return m_memUsage; }
  bool IsEmpty() const { return m_texture.m_textures.empty(); }

private:
  CTextureArray m_texture;
  std::string m_textureName;
  unsigned int m_referenceCount = 0;
  unsigned int m_memUsage = 0;
};

// Turns skin image names into shared textures: names already loaded, then
// the theme and skin bundles, then files under the texture paths. Textures
// nobody uses are kept for a while so that asking again reads nothing.
// Loading, releasing and freeing belong to the GUI thread under the GUI
// lock; the texture paths have a lock of their own for background jobs.
class CGUITextureManager
{
public:
  CGUITextureManager();
  virtual ~CGUITextureManager();
  CGUITextureManager(const CGUITextureManager&) = delete;
  CGUITextureManager& operator=(const CGUITextureManager&) = delete;

  static CGUITextureManager& GetInstance();

  // The empty array on any failure.
  const CTextureArray& Load(const std::string& strTextureName, bool checkBundleOnly = false);
  void ReleaseTexture(const std::string& strTextureName, bool immediately = false);
  // bundle: -1 or the bundle holding the name; size: 1 when already loaded.
  bool HasTexture(const std::string& textureName, std::string* path = nullptr,
                  int* bundle = nullptr, int* size = nullptr);
  static bool CanLoad(const std::string& texturePath);
  void FreeUnusedTextures(unsigned int timeDelay = 0);
  // Milliseconds until FreeUnusedTextures(timeDelay) would free a texture:
  // 0 when one is due, the largest value when none waits.
  unsigned int MillisUntilUnusedFreed(unsigned int timeDelay);
  void Cleanup();

  void SetTexturePath(const std::string& texturePath);
  void AddTexturePath(const std::string& texturePath);
  void RemoveTexturePath(const std::string& texturePath);
  std::string GetTexturePath(const std::string& textureName, bool directory = false);
  void GetBundleTexturesFromPath(const std::string& path, std::vector<std::string>& items);

private:
  static const CTextureArray& EmptyArray();
  CTextureMap* LoadAnimation(const std::string& name, const std::string& path, int bundle);
  CTextureMap* LoadStill(const std::string& name, const std::string& path, int bundle);

  std::vector<CTextureMap*> m_vecTextures;
  // A released texture waits here until it is freed; one released
  // "immediately" is never taken back.
  struct UnusedTexture
  {
    CTextureMap* map;
    unsigned int releasedAt;
    bool immediately;
  };
  // 0 when the texture may be freed with timeDelay.
  static unsigned int MillisUntilFreed(const UnusedTexture& unused, unsigned int now,
                                       unsigned int timeDelay);
  std::list<UnusedTexture> m_unusedTextures;
  CTextureBundle m_TexBundle[2];
  std::vector<std::string> m_texturePaths;
  CCriticalSection m_section;
};
