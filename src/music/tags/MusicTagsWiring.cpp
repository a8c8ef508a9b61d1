/*
 * Installs the functions that answer tag requests in two service tables. One picks a loader for an
 * item and fills the item's own tag; the other reads a path into a temporary tag and passes on
 * only its replay gain.
 */
#include "music/tags/MusicTagsWiring.h"

#include "items/FileItem.h"
#include "items/MusicTagServices.h"
#include "music/MusicInfoTag.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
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
  CServiceStore<MusicTagServices>::Update([](MusicTagServices& tags) {
    tags.load = [](CFileItem& item) {
      if (item.HasMusicInfoTag() && item.GetMusicInfoTag()->Loaded())
        return true;
      // An item no loader reads gets no empty tag either.
      const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(item);
      if (loader == nullptr)
        return false;
      MUSIC_INFO::CMusicInfoTag* tag = item.GetMusicInfoTag();
      if (tag == nullptr)
        return false;
      // Load's result is not used: a loader may return true for a file that opened but gave no
      // tag, so Loaded() decides.
      loader->Load(item.GetPath(), *tag);
      return tag->Loaded();
    };
  });

  CServiceStore<AudioOnlyServices>::Update([](AudioOnlyServices& audio) {
    audio.readTag = [](const std::string& path, const std::string& typeHint, ReplayGainInfo& gain) {
      MUSIC_INFO::CMusicInfoTag tag;
      // The type hint stands in for the extension only when the path has none.
      MUSIC_INFO::CTagLoaderTagLib loader;
      if (!loader.Load(path, tag, typeHint))
        return false;
      gain.album = Record(tag.GetReplayGain().Get(ReplayGain::Album));
      gain.track = Record(tag.GetReplayGain().Get(ReplayGain::Track));
      return true;
    };
  });
}
