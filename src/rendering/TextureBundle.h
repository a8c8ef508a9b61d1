#pragma once

#include "rendering/TextureBundleTPK.h"
#include "rendering/TextureBundleXPR.h"

#include <string>
#include <vector>

class CBaseTexture;

// One texture bundle slot of the texture manager: the skin's (or theme's)
// current ".tpk" bundle, or its legacy ".xpr" one, whichever is found to hold
// files first; from then on only that one is asked, until Cleanup.
class CTextureBundle
{
public:
  CTextureBundle() = default;

  void SetThemeBundle(bool themeBundle);
  bool HasFile(const std::string& name);
  void GetTexturesFromPath(const std::string& path, std::vector<std::string>& items);
  bool LoadTexture(const std::string& name, CBaseTexture*& texture, int& width, int& height);
  int LoadAnim(const std::string& name, CBaseTexture**& textures, int& width, int& height,
               int& loops, int*& delays);
  void Cleanup();

  static std::string Normalize(const std::string& name);

private:
  CTextureBundleXPR m_tbXPR;
  CTextureBundleTPK m_tbTPK;
  bool m_useXPR = false;
  bool m_useTPK = false;
};
