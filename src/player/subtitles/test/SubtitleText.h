#pragma once

#include "player/subtitles/DVDOverlay.h"

#include <string>
#include <vector>

namespace subtitletest
{

// The text elements of an overlay, in order.
inline std::vector<std::string> Elements(const CDVDOverlay* overlay)
{
  std::vector<std::string> texts;
  if (overlay == nullptr || !overlay->IsOverlayType(OverlayType::Text))
    return texts;
  const auto* text = static_cast<const CDVDOverlayText*>(overlay);
  for (const CDVDOverlayText::CElement* e = text->head; e != nullptr; e = e->next)
    if (e->elementType == CDVDOverlayText::ELEMENT_TYPE_TEXT)
      texts.push_back(static_cast<const CDVDOverlayText::CElementText*>(e)->text);
  return texts;
}

// The elements joined, as the GUI's text renderer lays them out one after another.
inline std::string Joined(const CDVDOverlay* overlay)
{
  std::string all;
  for (const std::string& text : Elements(overlay))
    all += text;
  return all;
}

} // namespace subtitletest
