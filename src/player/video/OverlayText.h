#pragma once

#include "player/subtitles/Overlay.h"

#include <memory>
#include <string>

class CDVDOverlayText;
class ISubtitleTextLayout;

namespace OVERLAY
{

// A plain-text subtitle drawn with the subtitle fonts at the anchor the
// alignment setting gives. It holds no GPU objects of its own.
class COverlayText : public COverlay
{
public:
  explicit COverlayText(const CDVDOverlayText* record);
  ~COverlayText() override;

  void PrepareRender() override;
  void Render(OverlayRenderState& state) override;

  const std::string& GetText() const { return m_text; }
  bool HasLayout() const { return m_layout != nullptr; }

  // The record's text elements as one string in GUI markup.
  static std::string BuildText(const CDVDOverlayText* record);
  static std::unique_ptr<ISubtitleTextLayout> GetSubtitleFontLayout();
  // ARGB of a "subtitles.color" value.
  static uint32_t SubtitleColor(int index);

private:
  std::unique_ptr<ISubtitleTextLayout> m_layout;
  std::string m_text;
  int m_subalign = 0;
};

} // namespace OVERLAY
