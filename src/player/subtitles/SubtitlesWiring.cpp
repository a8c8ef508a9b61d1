#include "player/subtitles/SubtitlesWiring.h"

#include "filesystem/util/SubtitleServices.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagSami.h"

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
      classNames.clear();
      for (const CDVDSubtitleTagSami::SLangclass& langClass : converter.classes)
        classNames.push_back(langClass.name);
      return true;
    };
  });
}
