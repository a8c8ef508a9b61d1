#pragma once

#include <cstdint>

class CAction;

// What the teletext dialog uses of the decoder that draws the pages of the
// player's page cache into a 32-bit ARGB buffer. GUI thread, under the GUI
// lock; the decoder guards its own reads of the cache.
class ITeletextDecoder
{
public:
  virtual ~ITeletextDecoder() = default;

  virtual bool InitDecoder() = 0;
  virtual void EndDecoder() = 0;
  // Page numbers, navigation and colour keys; true when taken.
  virtual bool HandleAction(const CAction& action) = 0;
  // Redraws the page into the buffer when the cache changed.
  virtual void RenderingUpdate() = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // The whole buffer, its size in pixels, and where the visible page starts
  // in it (in rows of the page's width).
  virtual const uint32_t* GetTextureBuffer() const = 0;
  virtual int64_t GetTextureBufferSize() const = 0;
  virtual int GetVerticalOffset() const = 0;
  virtual bool NeedRendering() const = 0;
  virtual void SetNeedRendering(bool needed) = 0;
};
