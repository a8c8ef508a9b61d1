/*
 * Declares the shared part of a GUI image, which leaves only the drawing of finished quads to a
 * derived class. Callers change it through setters, call Process to bring frames and layout up to
 * date, and then Render. The setters return whether anything changed, so a caller can tell when to
 * redraw. Loading state, box, fitted rectangle and animation position are kept apart, so that one
 * can change without resetting the others.
 */
#pragma once

#include "gui/TextureAspect.h"
#include "gui/TextureInfo.h"
#include "gui/lib/Geometry.h"
#include "rendering/gui/TextureManager.h"

#include <cstdint>
#include <string>

// The image a control draws: loads its frames, fits them into the box,
// animates them and cuts the box into up to nine border pieces, each drawn
// by the derived class. GUI thread, under the GUI lock.
class CGUITextureBase
{
public:
  // Tells how the frames were obtained and so how they must be given back.
  enum AllocState
  {
    NotAllocated = 0,
    Loaded = 1,
    // Requested from the large image service; the frames may still be on their way, which
    // ReadyToRender shows.
    LoadedLarge = 2,
    LoadFailed = 3,
    LargeLoadFailed = 4,
  };

  CGUITextureBase(float posX, float posY, float width, float height, const CTextureInfo& texture);
  CGUITextureBase(const CGUITextureBase& left);
  CGUITextureBase& operator=(const CGUITextureBase&) = delete;
  virtual ~CGUITextureBase();

  // Combined orientation of a description orientation over a texture's own.
  static int CombineOrientation(int descriptionOrientation, int textureOrientation);

  bool Process(unsigned int currentTime);
  void Render();
  bool AllocResources();
  void FreeResources(bool immediately = false);
  bool AllocateIfNeeded();
  bool SetFileName(const std::string& filename);

  bool SetPosition(float x, float y);
  bool SetWidth(float width);
  bool SetHeight(float height);
  bool SetVisible(bool visible);
  bool SetAlpha(unsigned char alpha);
  bool SetDiffuseColor(uint32_t color);
  bool SetAspectRatio(const CTextureAspect& aspect);
  // Lets a hidden image give up its frames at the next Process; it loads them again once visible.
  void SetAllocateDynamically(bool allocateDynamically)
  {
    m_allocateDynamically = allocateDynamically;
  }
  void SetUseCache(bool useCache) { m_use_cache = useCache; }
  // The layout is computed again on the next Process.
  void SetInvalid() { m_invalid = true; }

  const std::string& GetFileName() const { return m_info.filename; }
  float GetTextureWidth() const { return m_frameWidth; }
  float GetTextureHeight() const { return m_frameHeight; }
  float GetXPosition() const { return m_posX; }
  float GetYPosition() const { return m_posY; }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  // The fitted image, which may be smaller or larger than the box; it lags behind the setters
  // until Process has run.
  const CRect& GetRenderRect() const { return m_vertex; }
  bool IsVisible() const { return m_visible; }
  unsigned char GetAlpha() const { return m_alpha; }
  // True for failed and waiting loads as well, so it does not promise frames.
  bool IsAllocated() const { return m_isAllocated != NotAllocated; }
  AllocState GetAllocState() const { return m_isAllocated; }
  bool FailedToAlloc() const
  {
    return m_isAllocated == LoadFailed || m_isAllocated == LargeLoadFailed;
  }
  bool ReadyToRender() const { return m_texture.size() > 0; }
  int GetCurrentFrame() const { return m_currentFrame; }
  int GetCurrentLoop() const { return m_currentLoop; }
  const CTextureInfo& GetInfo() const { return m_info; }

protected:
  virtual void OnAllocate() {}
  virtual void OnFree() {}
  // Render calls Begin once, then Draw for each piece left after clipping, then End. Begin is
  // reached only with frames loaded and some opacity.
  virtual void Begin(uint32_t color) = 0;
  // The arrays hold four corners. Edges of the texture rectangles may be reversed to mirror them,
  // and bit 4 of the orientation asks for swapped axes.
  virtual void Draw(float* x, float* y, float* z, const CRect& texture, const CRect& diffuse,
                    int orientation) = 0;
  virtual void End() {}

  bool ComputeLayout();
  bool AdvanceFrame(unsigned int currentTime);
  void RenderPiece(CRect screen, CRect texture, float textureWidth, float textureHeight);
  int CombinedOrientation() const;

  bool m_visible = true;
  uint32_t m_diffuseColor = 0xFFFFFFFF;

  float m_posX;
  float m_posY;
  // Zero for either size means that the frame's own is taken at the first layout.
  float m_width;
  float m_height;

  CRect m_vertex;
  bool m_invalid = true;
  bool m_use_cache = true;
  unsigned char m_alpha = 0xFF;

  float m_frameWidth = 0.0f;
  float m_frameHeight = 0.0f;
  float m_texCoordsScaleU = 1.0f;
  float m_texCoordsScaleV = 1.0f;

  int m_currentLoop = 0;
  int m_currentFrame = 0;
  // Time of the last frame change, 0 while the animation clock has not started.
  unsigned int m_lasttime = 0;

  float m_diffuseU = 1.0f;
  float m_diffuseV = 1.0f;
  float m_diffuseScaleU = 1.0f;
  float m_diffuseScaleV = 1.0f;
  float m_diffuseOffsetU = 0.0f;
  float m_diffuseOffsetV = 0.0f;

  bool m_allocateDynamically = false;
  AllocState m_isAllocated = NotAllocated;

  // Its file names are also the keys for releasing, so they must not change while frames are held.
  CTextureInfo m_info;
  CTextureAspect m_aspect;

  CTextureArray m_diffuse;
  CTextureArray m_texture;
};
