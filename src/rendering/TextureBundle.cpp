/*
 * Passes every request to one of two bundle readers, and the first successful HasFile decides
 * which. Until then a listing adds nothing, LoadTexture returns false and LoadAnim returns 0, so
 * HasFile has to come first. The choice holds for all later calls until Cleanup.
 */
#include "rendering/TextureBundle.h"

void CTextureBundle::SetThemeBundle(bool themeBundle)
{
  m_tbXPR.SetThemeBundle(themeBundle);
  m_tbTPK.SetThemeBundle(themeBundle);
}

bool CTextureBundle::HasFile(const std::string& name)
{
  if (m_useTPK)
    return m_tbTPK.HasFile(name);
  if (m_useXPR)
    return m_tbXPR.HasFile(name);
  // TPK is asked first and so wins when both bundles hold the name. A miss in both sets no flag,
  // leaving the choice open for the next call.
  if (m_tbTPK.HasFile(name))
  {
    m_useTPK = true;
    return true;
  }
  if (m_tbXPR.HasFile(name))
  {
    m_useXPR = true;
    return true;
  }
  return false;
}

void CTextureBundle::GetTexturesFromPath(const std::string& path, std::vector<std::string>& items)
{
  if (m_useTPK)
    m_tbTPK.GetTexturesFromPath(path, items);
  else if (m_useXPR)
    m_tbXPR.GetTexturesFromPath(path, items);
}

bool CTextureBundle::LoadTexture(const std::string& name, CBaseTexture*& texture, int& width,
                                 int& height)
{
  if (m_useTPK)
    return m_tbTPK.LoadTexture(name, texture, width, height);
  if (m_useXPR)
    return m_tbXPR.LoadTexture(name, texture, width, height);
  return false;
}

int CTextureBundle::LoadAnim(const std::string& name, CBaseTexture**& textures, int& width,
                             int& height, int& loops, int*& delays)
{
  if (m_useTPK)
    return m_tbTPK.LoadAnim(name, textures, width, height, loops, delays);
  if (m_useXPR)
    return m_tbXPR.LoadAnim(name, textures, width, height, loops, delays);
  return 0;
}

void CTextureBundle::Cleanup()
{
  m_tbXPR.Cleanup();
  m_tbTPK.Cleanup();
  // With both flags down, the next HasFile probes both bundles again.
  m_useXPR = false;
  m_useTPK = false;
}

std::string CTextureBundle::Normalize(const std::string& name)
{
  return CTextureBundleTPK::Normalize(name);
}
