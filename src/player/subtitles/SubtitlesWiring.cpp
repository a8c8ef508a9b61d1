/*
 * Installs three callbacks into two service stores, so that code holding only the slot structs can
 * list a SAMI file's language classes, have the navigator check its buttons and copy a button's
 * highlight into an overlay. The callbacks capture nothing and work only on their arguments, so
 * they share no state.
 */
#include "player/subtitles/SubtitlesWiring.h"

#include "filesystem/util/SubtitleServices.h"
#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "player/subtitles/DVDDemuxSPU.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagSami.h"
#include "player/subtitles/SubtitlesServices.h"

#include <string>
#include <vector>

void WireSubtitles()
{
  CServiceStore<SubtitleServices>::Update([](SubtitleServices& subtitles) {
    subtitles.readSamiLanguageClasses = [](const std::string& path,
                                           std::vector<std::string>& classNames) {
      CDVDSubtitleStream stream;
      if (!stream.Open(path))
        return false;
      CDVDSubtitleTagSami converter;
      converter.ReadStyleClasses(&stream);
      // Cleared only once the file has opened, so on failure the caller's list keeps what it held.
      classNames.clear();
      for (const CDVDSubtitleTagSami::SLangclass& langClass : converter.classes)
        classNames.push_back(langClass.name);
      return true;
    };
  });
  CServiceStore<SubtitlesServices>::Update([](SubtitlesServices& overlays) {
    overlays.checkButton = [](CDVDInputStreamNavigator* navigator) {
      if (navigator != nullptr)
        navigator->CheckButtons();
    };
    overlays.buttonHighlight = [](CDVDInputStreamNavigator* navigator, CDVDDemuxSPU* demuxer,
                                  CDVDOverlaySpu* overlay, int state) {
      NavigatorButtonHighlight highlight;
      // The null checks come first, and a false return leaves the overlay untouched.
      if (navigator == nullptr || overlay == nullptr ||
          !navigator->GetCurrentButtonInfo(highlight, state))
        return false;
      for (int i = 0; i < 4; ++i)
      {
        overlay->highlightAlpha[i] = highlight.alpha[i];
        // Without a colour table the contrast is still copied, while the highlight colours stay as
        // they were.
        if (demuxer == nullptr || !demuxer->m_bHasClut)
          continue;
        // The mask keeps the index within the sixteen table entries: 0x1f picks entry 15.
        for (int c = 0; c < 3; ++c)
          overlay->highlightColor[i][c] = demuxer->m_clut[highlight.colour[i] & 0xf][c];
      }
      overlay->highlightXStart = highlight.x1;
      overlay->highlightYStart = highlight.y1;
      overlay->highlightXEnd = highlight.x2;
      overlay->highlightYEnd = highlight.y2;
      return true;
    };
  });
}
