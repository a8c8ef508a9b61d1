#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>

// The subtitle text laid out over the subtitle font and its black border
// font. GUI thread only.
class ISubtitleTextLayout
{
public:
  virtual ~ISubtitleTextLayout() = default;
  // Lays the text (GUI markup) out within maxWidth, left to right; does
  // nothing when neither changed.
  virtual void Update(const std::string& text, float maxWidth) = 0;
  virtual void GetTextExtent(float& width, float& height) const = 0;
  // Border first, then the text, each in its font's own colour, centred
  // horizontally on x.
  virtual void RenderOutlined(float x, float y) = 0;
};

// What the video renderer asks of the layers above it.
struct VideoRenderServices
{
  // Filled by: dialogs (WireDialogs).
  // Toast notification: type (1 info, 2 warning, 3 error), caption,
  // description, display time and message time in milliseconds, with sound.
  // Called on the render thread under the GUI lock. Empty: nothing is shown
  // (the renderer logs the same failure).
  CServiceSlot<void(int type, const std::string& caption, const std::string& description,
                    unsigned int displayTime, bool withSound, unsigned int messageTime)>
      queueNotification;

  // Filled by: rendering/gui (WireGuiRendering).
  // Font manager: loads the font file (a special:// or real path) as
  // "__subtitle__" (size, style bits, ARGB colour, no border) and
  // "__subtitleborder__" (the same in opaque black with a border), both for
  // a 720x576 reference resolution, and makes a wrapping layout over them.
  // GUI thread, inside the render manager's section. Empty, or either font
  // failing to load: no layout.
  CServiceSlot<std::unique_ptr<ISubtitleTextLayout>(const std::string& fontPath, int size,
                                                    int style, uint32_t color)>
      createSubtitleLayout;

  // Filled by: rendering/gui (WireGuiRendering).
  // Font manager: unloads "__subtitle__" and "__subtitleborder__". Render
  // thread, for the player thread that holds the render manager's section
  // exclusively. Empty: nothing.
  CServiceSlot<void()> unloadSubtitleFonts;
};
