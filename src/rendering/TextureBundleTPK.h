#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CBaseTexture;
class CTPKFFrame;
class CTPKFReader;

// The skin's ".tpk" texture bundle (media/Textures.tpk) or its theme's.
class CTextureBundleTPK
{
public:
  CTextureBundleTPK();
  ~CTextureBundleTPK();
  CTextureBundleTPK(const CTextureBundleTPK&) = delete;
  CTextureBundleTPK& operator=(const CTextureBundleTPK&) = delete;

  void SetThemeBundle(bool themeBundle) { m_themeBundle = themeBundle; }
  bool OpenBundle();
  void Cleanup();
  bool HasFile(const std::string& name);
  void GetTexturesFromPath(const std::string& path, std::vector<std::string>& items);
  // texture: a new texture owned by the caller.
  bool LoadTexture(const std::string& name, CBaseTexture*& texture, int& width, int& height);
  // Two new arrays owned by the caller; the frame count, 0 on failure.
  int LoadAnim(const std::string& name, CBaseTexture**& textures, int& width, int& height,
               int& loops, int*& delays);

  // The frame's pixels as textures take them; null on failure (logged).
  static std::unique_ptr<uint8_t[]> UnpackFrame(CTPKFReader& reader, const CTPKFFrame& frame);
  static std::string Normalize(const std::string& name);

  // The theme value names a file in the skin's media folder, never a path.
  static bool IsSafeThemeName(const std::string& theme);

private:
  bool EnsureOpen();
  bool ConvertFrameToTexture(const std::string& name, const CTPKFFrame& frame,
                             CBaseTexture*& texture);
  time_t FileTime() const;

  time_t m_timeStamp = 0;
  bool m_themeBundle = false;
  std::string m_path;
  std::shared_ptr<CTPKFReader> m_reader;
};
