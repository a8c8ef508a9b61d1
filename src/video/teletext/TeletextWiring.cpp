/*
 * Fills the subtitle services' teletext palette slot with a call to the decoder's static lookup,
 * passing its result back.
 */
#include "video/teletext/TeletextWiring.h"

#include "player/subtitles/SubtitlesServices.h"
#include "video/teletext/TeletextDecoder.h"

void WireTeletext()
{
  CServiceStore<SubtitlesServices>::Update([](SubtitlesServices& overlays) {
    overlays.teletextPalette = [](int index, uint16_t(&argb)[4]) {
      return CTeletextDecoder::ShownPaletteEntry(index, argb);
    };
  });
}
