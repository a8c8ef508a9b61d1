/*
 * Shows one picture whose file name is fixed or follows an info label, and can cross-fade when the
 * name changes. UpdateInfo resolves the label and hands the name to SetFileName, which with a
 * cross-fade puts a copy of the present texture into m_fadingTextures; Process then counts the old
 * ones down and the new one up, and Render draws the old below the new. m_currentTexture holds the
 * last name asked for, which can differ from the one in m_texture when a fallback stands in.
 */
#include "gui/controls/GUIImage.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"

#include <cmath>

CGUIImage::CGUIImage(int parentID, int controlID, float posX, float posY, float width, float height,
                     const CTextureInfo& texture)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_texture(posX, posY, width, height, texture)
{
  ControlType = GuiControlImage;
}

// Pictures being faded out are not carried over; the clone starts with an empty list.
CGUIImage::CGUIImage(const CGUIImage& left)
    : CGUIControl(left), m_info(left.m_info), m_texture(left.m_texture),
      m_crossFadeTime(left.m_crossFadeTime)
{
  ControlType = GuiControlImage;
}

CGUIImage::~CGUIImage() = default;

// The level rises fast and then flattens: half the time gives 164, the full time 255. fadeTime
// must not be zero, and time must not exceed it, or the mask would wrap the level.
unsigned char CGUIImage::FadeLevel(unsigned int time, unsigned int fadeTime)
{
  const float share = static_cast<float>(time) / static_cast<float>(fadeTime);
  const float amount = static_cast<float>(1.0 - std::pow(0.3, static_cast<double>(share)));
  return static_cast<unsigned char>(static_cast<unsigned int>(amount * 255.0f / 0.7f) & 0xFF);
}

void CGUIImage::SetInfo(const CInfoLabelText& info)
{
  m_info = info;
  // A plain name is set here because UpdateInfo leaves plain text alone.
  if (m_info.IsPlainText())
    m_texture.SetFileName(m_info.GetLabel(0));
}

void CGUIImage::SetCrossFade(unsigned int time)
{
  // The fallback is read from m_info below, so SetInfo has to come first.
  m_crossFadeTime = time;
  // A large picture loads in the background; a fade lets its fallback show
  // meanwhile.
  if (!m_crossFadeTime && m_texture.GetInfo().useLarge && !m_info.GetFallback().empty())
    m_crossFadeTime = 1;
}

void CGUIImage::SetAspectRatio(const CTextureAspect& aspect)
{
  m_texture.SetAspectRatio(aspect);
}

void CGUIImage::UpdateVisibility(const CGUIListItem* item)
{
  // The base goes first, since the allocation depends on the visibility it settles.
  CGUIControl::UpdateVisibility(item);
  AllocateOnDemand();
}

void CGUIImage::UpdateInfo(const CGUIListItem* item)
{
  if (m_info.IsPlainText())
    return;
  // The picture stays while it animates out.
  if (HasProcessed() && IsAnimating(AnimTypeHidden) && !m_visibleFromSkinCondition)
    return;
  const std::string& name = item ? m_info.GetItemLabel(item, true, &m_currentFallback)
                                 : m_info.GetLabel(GetParentID(), true, &m_currentFallback);
  SetFileName(name, false, true);
}

void CGUIImage::AllocateOnDemand()
{
  // Delayed counts as shown, so the texture can load during the delay.
  if (IsVisible() || m_visible == Delayed)
  {
    if (!m_texture.IsAllocated())
      AllocResources();
  }
  else if (m_bDynamicResourceAlloc && m_texture.IsAllocated())
  {
    FreeTextures(false);
    m_bAllocated = false;
    m_hasProcessed = false;
  }
}

// Returns true when the picture has faded out and its texture is gone; the caller must then remove
// the entry, as Render uses each pointer unchecked. Comparing first keeps the unsigned subtraction
// from wrapping.
bool CGUIImage::ProcessFading(CFadingTexture& fading, unsigned int frameTime,
                              unsigned int currentTime)
{
  if (fading.fadeTime <= frameTime)
  {
    MarkDirtyRegion();
    fading.texture->FreeResources();
    fading.texture.reset();
    return true;
  }
  fading.fadeTime -= frameTime;
  bool changed = fading.texture->SetAlpha(FadeLevel(fading.fadeTime, m_crossFadeTime));
  changed |= fading.texture->SetDiffuseColor(m_diffuseColor);
  changed |= fading.texture->Process(currentTime);
  if (changed)
    MarkDirtyRegion();
  return false;
}

void CGUIImage::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  const std::string& fallback = m_info.GetFallback();
  // Tries the fallback found with the info label first, and the fixed one on a later pass if that
  // fails as well. Once the fixed one is set, nothing more is tried.
  if (m_texture.FailedToAlloc() && m_texture.GetFileName() != fallback)
  {
    if (!m_currentFallback.empty() && m_currentFallback != m_texture.GetFileName())
      m_texture.SetFileName(m_currentFallback);
    else
      m_texture.SetFileName(fallback);
  }

  if (m_crossFadeTime)
  {
    if (m_texture.AllocResources())
      MarkDirtyRegion();

    unsigned int frameTime = m_lastRenderTime ? currentTime - m_lastRenderTime : 0;
    // Without an earlier time to compare with, the step is one frame, 16 ms at 60 frames per
    // second.
    if (!frameTime)
      frameTime = static_cast<unsigned int>(1000.0f / CGraphicContext::GetInstance().GetFPS());
    m_lastRenderTime = currentTime;

    // An empty name counts as ready, so the old picture can fade out to nothing.
    const bool newReady = m_texture.ReadyToRender() || m_texture.GetFileName().empty();
    if (!m_fadingTextures.empty())
    {
      // All but the newest fade on, whether or not the new picture is ready. After an erase the
      // next entry has moved to index i, so i stays.
      for (std::size_t i = 0; i + 1 < m_fadingTextures.size();)
      {
        if (ProcessFading(m_fadingTextures[i], frameTime, currentTime))
          m_fadingTextures.erase(m_fadingTextures.begin() + static_cast<std::ptrdiff_t>(i));
        else
          ++i;
      }
      CFadingTexture& newest = m_fadingTextures.back();
      if (newReady)
      {
        if (ProcessFading(newest, frameTime, currentTime))
          m_fadingTextures.pop_back();
      }
      else
      {
        // The new picture is not there yet: the old one comes back.
        newest.fadeTime = std::min(newest.fadeTime + frameTime, m_crossFadeTime);
        bool changed = newest.texture->SetAlpha(FadeLevel(newest.fadeTime, m_crossFadeTime));
        changed |= newest.texture->SetDiffuseColor(m_diffuseColor);
        changed |= newest.texture->Process(currentTime);
        if (changed)
          MarkDirtyRegion();
      }
    }

    if (newReady)
    {
      // The fade in counts only while the picture is ready. With a fade of 300 and steps of 16 the
      // count goes from 288 to 304, which is cut to 300.
      m_currentFadeTime += frameTime;
      if (m_currentFadeTime > m_crossFadeTime || frameTime == 0)
        m_currentFadeTime = m_crossFadeTime;
    }
    if (m_texture.SetAlpha(FadeLevel(m_currentFadeTime, m_crossFadeTime)))
      MarkDirtyRegion();
  }

  m_diffuseColor.Update();
  if (m_texture.SetDiffuseColor(m_diffuseColor))
    MarkDirtyRegion();
  if (m_texture.Process(currentTime))
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIImage::Render()
{
  if (!IsVisible())
    return;
  // Entries are appended as they are replaced, so newer pictures cover older ones and the current
  // one lies on top.
  for (CFadingTexture& fading : m_fadingTextures)
    fading.texture->Render();
  m_texture.Render();
  CGUIControl::Render();
}

bool CGUIImage::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgRefreshThumbs:
      // This empties the name, so that the next UpdateInfo sets it again.
      if (!m_info.IsPlainText())
        FreeTextures(true);
      return true;
    case GuiMsgSetFilename:
      SetFileName(message.GetLabel(), false, true);
      return true;
    case GuiMsgGetFilename:
      message.SetLabel(m_texture.GetFileName());
      return true;
    default:
      return CGUIControl::OnMessage(message);
  }
}

void CGUIImage::AllocResources()
{
  // Without a name nothing is allocated, not even in the base.
  if (m_texture.GetFileName().empty())
    return;
  CGUIControl::AllocResources();
  m_texture.AllocResources();
}

void CGUIImage::FreeTextures(bool immediately)
{
  m_texture.FreeResources(immediately);
  for (CFadingTexture& fading : m_fadingTextures)
    fading.texture->FreeResources();
  m_fadingTextures.clear();
  // Otherwise SetFileName would take the same name for no change and skip it.
  m_currentTexture.clear();
  // A plain name is kept, since UpdateInfo would not restore it.
  if (!m_info.IsPlainText())
    m_texture.SetFileName("");
}

void CGUIImage::FreeResources(bool immediately)
{
  FreeTextures(immediately);
  CGUIControl::FreeResources(immediately);
}

void CGUIImage::DynamicResourceAlloc(bool allocateDynamically)
{
  m_bDynamicResourceAlloc = allocateDynamically;
  m_texture.SetAllocateDynamically(allocateDynamically);
}

void CGUIImage::SetFileName(const std::string& fileName, bool setConstant, bool useCache)
{
  // A constant name replaces the info label too; otherwise the next UpdateInfo could put the
  // label's picture back.
  if (setConstant)
  {
    m_info.SetFallback("");
    m_info.Parse(fileName, GetParentID());
  }
  m_texture.SetUseCache(useCache);

  if (m_crossFadeTime)
  {
    if (fileName == m_currentTexture)
      return;
    // The copy is made before m_texture takes the new name and starts from the fade time reached
    // so far: a picture replaced 100 ms into its fade in fades out from 100 ms. One that is still
    // loading has nothing to show and is not copied.
    if (m_texture.ReadyToRender() || m_texture.GetFileName().empty())
    {
      auto copy = std::make_unique<CGUITextureD3D>(m_texture);
      copy->AllocResources();
      m_fadingTextures.push_back({std::move(copy), m_currentFadeTime});
      MarkDirtyRegion();
    }
    m_currentFadeTime = 0;
  }
  if (fileName != m_currentTexture)
  {
    m_currentTexture = fileName;
    if (m_texture.SetFileName(fileName))
      MarkDirtyRegion();
  }
}

void CGUIImage::SetPosition(float posX, float posY)
{
  m_texture.SetPosition(posX, posY);
  CGUIControl::SetPosition(posX, posY);
}

void CGUIImage::SetWidth(float width)
{
  m_texture.SetWidth(width);
  // Reads the width back from the texture, so that control and texture agree on it.
  CGUIControl::SetWidth(m_texture.GetWidth());
}

void CGUIImage::SetHeight(float height)
{
  m_texture.SetHeight(height);
  CGUIControl::SetHeight(m_texture.GetHeight());
}

void CGUIImage::SetInvalid()
{
  m_texture.SetInvalid();
  CGUIControl::SetInvalid();
}

CRect CGUIImage::CalcRenderRegion() const
{
  // Pictures still fading out count as well, and the result is cut to the control: a texture
  // reaching 150 in a control that ends at 100 gives 100.
  CRect region = m_texture.GetRenderRect();
  for (const CFadingTexture& fading : m_fadingTextures)
    region.Union(fading.texture->GetRenderRect());
  CRect own(m_posX, m_posY, m_posX + m_width, m_posY + m_height);
  return own.Intersect(region);
}
