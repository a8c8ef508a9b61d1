/*
 * Fills a track's tag from one of two sources: the disc's cached CDDB answer or, when that does
 * not apply, its CD-Text. LoadCdTrackTag takes the track number from the path, checks it against
 * the disc and sets the duration before it picks the source.
 */
#include "music/cdrip/CdTrackTags.h"

#include "core/Log.h"
#include "music/MusicInfoTag.h"
#include "music/cdrip/RipNames.h"
#include "network/cddb/Xcddb.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"

#include <cstdlib>
#include <exception>

namespace MUSIC_CDRIP
{
namespace
{
std::string Text(const MEDIA_DETECT::CdText& text, int field)
{
  // A field the disc does not carry reads as empty, which the fallbacks below test for.
  const auto found = text.find(field);
  return found != text.end() ? found->second : std::string();
}
} // namespace

bool LoadCdTrackTag(const std::string& path, MUSIC_INFO::CMusicInfoTag& tag)
{
  try
  {
    tag.SetURL(path);
    const auto info = CMediaManager::GetInstance().GetCdInfo();
    if (!info)
      return false;
    const int track = TrackNumberOfPath(path);
    // The number comes from the path: a track the disc's table lacks has no
    // tag, whatever a cached answer holds for it.
    if (track < info->GetFirstTrack() || track >= info->GetFirstTrack() + info->GetTrackCount())
      return false;
    const MEDIA_DETECT::DiscTrackInfo trackInfo = info->GetTrackInformation(track);
    // 4 minutes 13 seconds give 253. The duration stays set even when no title is found below.
    tag.SetDuration(trackInfo.minutes * 60 + trackInfo.seconds);

    CDDB::Xcddb cddb;
    cddb.setCacheDir(CProfilesManager::GetInstance().GetCDDBFolder());
    // The cache test comes first so that loading a tag does not wait for the server.
    if (info->HasCDDBInfo() && cddb.isCDCached(info.get()))
    {
      if (cddb.queryCDinfo(info.get()) && !cddb.getTrackTitle(track).empty())
      {
        tag.SetTrackNumber(track);
        tag.SetTitle(cddb.getTrackTitle(track));
        const std::string& artist = cddb.getTrackArtist(track);
        tag.SetArtist(artist.empty() ? cddb.getDiskArtist() : artist);
        tag.SetAlbum(cddb.getDiskTitle());
        tag.SetAlbumArtist(cddb.getDiskArtist());
        // An empty year becomes 0.
        tag.SetYear(std::atoi(cddb.getYear().c_str()));
        tag.SetGenre(cddb.getGenre());
        tag.SetLoaded(true);
        return true;
      }
      // A cached answer is final: when it has no title for the track, CD-Text is not tried.
      return false;
    }

    const std::string title = Text(trackInfo.cdText, MEDIA_DETECT::CDTEXT_TITLE);
    if (title.empty())
      return false;
    const MEDIA_DETECT::CdText& disc = info->GetDiscCDTextInformation();
    tag.SetTrackNumber(track);
    tag.SetTitle(title);
    // Performer and genre fall back from the track to the whole disc.
    std::string artist = Text(trackInfo.cdText, MEDIA_DETECT::CDTEXT_PERFORMER);
    tag.SetArtist(artist.empty() ? Text(disc, MEDIA_DETECT::CDTEXT_PERFORMER) : artist);
    tag.SetAlbum(Text(disc, MEDIA_DETECT::CDTEXT_TITLE));
    tag.SetAlbumArtist(Text(disc, MEDIA_DETECT::CDTEXT_PERFORMER));
    std::string genre = Text(trackInfo.cdText, MEDIA_DETECT::CDTEXT_GENRE);
    tag.SetGenre(genre.empty() ? Text(disc, MEDIA_DETECT::CDTEXT_GENRE) : genre);
    tag.SetLoaded(true);
    return true;
  }
  catch (const std::exception&)
  {
    CLog::Log(LOGERROR, "Tag loader CDDB: exception in file %s", path.c_str());
  }
  // Only an exception gets here; fields may be half filled, so the tag must not count as loaded.
  tag.SetLoaded(false);
  return false;
}

} // namespace MUSIC_CDRIP
