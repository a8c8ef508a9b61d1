#include "music/tags/MusicTagsWiring.h"

#include "music/MusicInfoTag.h"
#include "music/tags/TagLoaderTagLib.h"
#include "player/audioonly/AudioOnlyServices.h"

namespace
{

ReplayGainRecord Record(const ReplayGain::Info& info)
{
  ReplayGainRecord record;
  record.gain = info.gain;
  record.peak = info.peak;
  return record;
}

} // namespace

void WireMusicTags()
{
  CServiceStore<AudioOnlyServices>::Update([](AudioOnlyServices& audio) {
    audio.readTag = [](const std::string& path, const std::string& typeHint, ReplayGainInfo& gain) {
      MUSIC_INFO::CMusicInfoTag tag;
      MUSIC_INFO::CTagLoaderTagLib loader;
      if (!loader.Load(path, tag, typeHint))
        return false;
      gain.album = Record(tag.GetReplayGain().Get(ReplayGain::Album));
      gain.track = Record(tag.GetReplayGain().Get(ReplayGain::Track));
      return true;
    };
  });
}
