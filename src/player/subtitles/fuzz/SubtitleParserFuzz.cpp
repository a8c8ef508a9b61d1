// Arbitrary text as a subtitle file of each line format: parsing, the tag
// converters and walking the cues must stay inside what they were given.
// Byte 0 picks the format; the rest is the file's UTF-8 content.

#include "player/core/DVDStreamHints.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleParserMPL2.h"
#include "player/subtitles/DVDSubtitleParserMicroDVD.h"
#include "player/subtitles/DVDSubtitleParserSami.h"
#include "player/subtitles/DVDSubtitleParserSubrip.h"
#include "player/subtitles/DVDSubtitleParserVplayer.h"
#include "player/subtitles/DVDSubtitleStream.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  auto stream = std::make_unique<CDVDSubtitleStream>();
  stream->SetContent(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // A SAMI file name whose characters 9 on may name a style class.
  const std::string name = "subtitle.English.smi";
  std::unique_ptr<CDVDSubtitleParser> parser;
  switch (data[0] % 5)
  {
    case 0:
      parser = std::make_unique<CDVDSubtitleParserMicroDVD>(std::move(stream), name);
      break;
    case 1:
      parser = std::make_unique<CDVDSubtitleParserMPL2>(std::move(stream), name);
      break;
    case 2:
      parser = std::make_unique<CDVDSubtitleParserSubrip>(std::move(stream), name);
      break;
    case 3:
      parser = std::make_unique<CDVDSubtitleParserVplayer>(std::move(stream), name);
      break;
    default:
      parser = std::make_unique<CDVDSubtitleParserSami>(std::move(stream), name);
      break;
  }
  CDVDStreamHints hints;
  hints.fpsRate = 24000;
  hints.fpsScale = 1001;
  if (!parser->Open(hints))
    return 0;
  parser->Reset();
  for (double pts : {0.0, 5e6, 1e12})
  {
    while (CDVDOverlay* overlay = parser->Parse(pts))
      overlay->Release();
  }
  parser->Dispose();
  return 0;
}
