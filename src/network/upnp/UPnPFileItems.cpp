/*
 * Turns media objects parsed from DIDL-Lite into file items. MakeFileItem takes the label, folder
 * flag and kind from the object, lets the video or music filler do the tag, then adds art and the
 * watched overlay. It uses a resource for size, duration and stream details only; the path to play
 * is set by GetResource, which filters the resources, ranks them by score and rewrites the item.
 * MakeFileItemFromDidl runs the two in that order, because GetResource saves the path and mime
 * type it finds on the item.
 */
#include "network/upnp/UPnPFileItems.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/gui/GUITextLayout.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <cstdio>

namespace UPNP
{
namespace
{
bool StartsWith(const std::string& text, const char* prefix)
{
  return TextUtils::StartsWithNoCase(text, prefix);
}

// A list holding just "Unknown" counts as no genre; "Unknown" next to a real genre is kept with
// it.
bool OnlyUnknownGenre(const std::vector<std::string>& genres)
{
  return genres.size() == 1 && genres.front() == "Unknown";
}

CDateTime W3CDate(const std::string& text)
{
  CDateTime date;
  if (!text.empty())
    date.SetFromW3CDate(text);
  return date;
}

CDateTime W3CDateTime(const std::string& text)
{
  CDateTime date;
  if (!text.empty())
    date.SetFromW3CDateTime(text);
  return date;
}

// A title from another device is drawn as written: its brackets open no
// label tags.
std::string Literal(const std::string& title)
{
  return CGUITextLayout::EscapeMarkup(title);
}

// One number carries both parts: 205 gives season 2, episode 5. For a season object the last two
// digits serve as its episode count, which MakeFileItem reads back through GetEpisode.
void SeasonAndEpisode(CVideoInfoTag& tag, uint32_t episodeNumber)
{
  tag.SetSeason(static_cast<int>(episodeNumber / 100));
  tag.SetEpisode(static_cast<int>(episodeNumber % 100));
}

// Share protocols a user browses as sources; the program's own resources
// may point at these, not at anything on this machine.
bool IsBrowsableShare(const std::string& protocol)
{
  static const char* const shares[] = {"smb", "nfs",  "ftp",  "ftps", "sftp",
                                       "dav", "davs", "http", "https"};
  return std::any_of(std::begin(shares), std::end(shares),
                     [&](const char* share) { return TextUtils::EqualsNoCase(protocol, share); });
}

const char* const SubtitleTypes[] = {"text/srt", "text/ssa", "text/sub", "text/idx"};
} // namespace

std::string MediaTypeOfObject(const PLT_MediaObject& object)
{
  if (TextUtils::StartsWith(object.classType, "object.item.audioItem"))
    return "audio";
  if (TextUtils::StartsWith(object.classType, "object.item.imageItem"))
    return "image";
  if (TextUtils::StartsWith(object.classType, "object.item.videoItem"))
    return "video";
  return "";
}

int ResourceScore(const std::string& mediaType, const PLT_MediaResource& resource)
{
  // The parts add up: for a video object, an http-get video/mp4 on the LAN scores 400 + 300 + 100
  // = 800. The same file on a remote host scores 500, level with a vrin-get LAN resource of
  // another type.
  int score = 0;
  if (!mediaType.empty() &&
      TextUtils::StartsWithNoCase(resource.protocolInfo.GetContentType(), mediaType.c_str()))
    score += 400;
  if (PathUtils::IsHostOnLAN(CURL(resource.uri).GetHostName(), false))
    score += 300;
  if (resource.protocolInfo.GetProtocol() == "vrin-get")
    score += 200;
  else if (resource.protocolInfo.GetProtocol() == "http-get")
    score += 100;
  return score;
}

bool IsPlayableResource(const PLT_MediaResource& resource)
{
  // An smb address is accepted when its protocol info says vrin-get and refused when it says
  // http-get; http and https addresses pass whatever the protocol info says.
  const std::string protocol = CURL(resource.uri).GetProtocol();
  if (TextUtils::EqualsNoCase(protocol, "http") || TextUtils::EqualsNoCase(protocol, "https"))
    return true;
  return resource.protocolInfo.GetProtocol() == "vrin-get" && IsBrowsableShare(protocol);
}

// The first title field that is set picks the kind: a program title makes an episode, else a
// series title makes a season, else the class decides between music video and movie. Directors,
// writers and cast are appended, so the tag should come in without any. A null resource, as for
// video album containers, means no duration, resume point or streams.
void FillVideoTagFromObject(CVideoInfoTag& tag, const PLT_MediaObject& object,
                            const PLT_MediaResource* resource)
{
  const CDateTime date = W3CDate(object.date);
  if (!object.programTitle.empty())
  {
    tag.m_type = "episode";
    int season = 0;
    int episode = 0;
    const size_t colon = object.programTitle.find(" : ");
    // Both conditions are needed: "S02E05 : Pilot" gives season 2, episode 5 and the title
    // "Pilot", because colon + 3 skips the separator. Anything else stays whole as the title, and
    // the numbers come from episodeNumber.
    if (std::sscanf(object.programTitle.c_str(), "S%2dE%2d", &season, &episode) == 2 &&
        colon != std::string::npos)
    {
      tag.SetSeason(season);
      tag.SetEpisode(episode);
      tag.m_strTitle = Literal(object.programTitle.substr(colon + 3));
    }
    else
    {
      tag.m_strTitle = Literal(object.programTitle);
      SeasonAndEpisode(tag, object.episodeNumber);
    }
    tag.SetFirstAired(date);
  }
  else if (!object.seriesTitle.empty())
  {
    tag.m_type = "season";
    tag.m_strTitle = Literal(object.title);
    SeasonAndEpisode(tag, object.episodeNumber);
    tag.SetPremiered(date);
  }
  else if (object.classType == "object.item.videoItem.musicVideoClip")
  {
    tag.m_type = "musicvideo";
    tag.EditArtist().clear();
    for (const PLT_PersonEntry& artist : object.artists)
      tag.EditArtist().push_back(artist.name);
    tag.SetAlbumUntrimmed(Literal(object.album));
  }
  else
  {
    tag.m_type = "movie";
    tag.m_strTitle = Literal(object.title);
    tag.SetPremiered(date);
  }
  if (date.IsValid())
    tag.m_iYear = date.GetYear();

  tag.m_studio = object.publishers;
  tag.m_dateAdded = W3CDate(object.dateAdded);
  tag.m_fRating = object.ratingValue;
  tag.m_strVotes = object.votes;
  tag.m_strIMDBNumber = object.uniqueIdentifier;
  tag.m_country = object.countries;
  tag.m_iUserRating = object.userRating;
  if (!OnlyUnknownGenre(object.genres))
    tag.m_genre = object.genres;
  for (const PLT_PersonEntry& director : object.directors)
    tag.m_director.push_back(director.name);
  for (const PLT_PersonEntry& author : object.authors)
    tag.m_writingCredits.push_back(author.name);
  for (const PLT_PersonEntry& actor : object.actors)
  {
    CastEntry cast;
    cast.name = actor.name;
    cast.role = actor.role;
    tag.EditCastEntries().push_back(cast);
  }
  tag.m_strTagLine = object.description;
  tag.m_strPlot = object.longDescription;
  tag.m_strMPAARating = object.rating;
  tag.SetShowTitleUntrimmed(Literal(object.seriesTitle));
  tag.m_lastPlayed = W3CDateTime(object.lastPlaybackTime);
  tag.m_playCount = object.playbackCount;

  if (!resource)
    return;
  if (resource->duration != 0)
    tag.m_duration = resource->duration;
  if (object.lastPlaybackPosition != 0)
  {
    tag.EditResumePoint().timeInSeconds = object.lastPlaybackPosition;
    tag.EditResumePoint().totalTimeInSeconds = resource->duration;
  }
  int width = 0;
  int height = 0;
  // Needs both numbers: "1920x1080" gives a video stream of that size, an empty or partial text
  // gives none. The stream copies its duration from the tag, so this has to follow the duration
  // step above.
  if (std::sscanf(resource->resolution.c_str(), "%dx%d", &width, &height) == 2)
  {
    auto video = std::make_unique<CStreamDetailVideo>();
    video->m_iWidth = width;
    video->m_iHeight = height;
    video->m_iDuration = tag.m_duration;
    tag.EditStreamDetails().AddStream(std::move(video));
  }
  if (resource->nrAudioChannels != 0)
  {
    auto audio = std::make_unique<CStreamDetailAudio>();
    audio->m_iChannels = resource->nrAudioChannels;
    tag.EditStreamDetails().AddStream(std::move(audio));
  }
}

void FillMusicTagFromObject(MUSIC_INFO::CMusicInfoTag& tag, const PLT_MediaObject& object,
                            const PLT_MediaResource* resource)
{
  tag.SetTitle(Literal(object.title));
  tag.SetArtist(object.creator);
  for (const PLT_PersonEntry& artist : object.artists)
  {
    // An artist without a role counts as a performer; roles other than these two are left out of
    // the tag.
    if (artist.role.empty() || artist.role == "Performer")
      tag.SetArtist(artist.name);
    else if (artist.role == "AlbumArtist")
      tag.SetAlbumArtist(artist.name);
  }
  // Only the low 16 bits are used: 131077, which is 2 * 65536 + 5, gives track 5.
  tag.SetTrackNumber(static_cast<int>(object.originalTrackNumber & 0xFFFF));
  if (!OnlyUnknownGenre(object.genres))
  {
    for (const std::string& genre : object.genres)
      tag.SetGenre(genre);
  }
  tag.SetAlbum(Literal(MUSIC_INFO::CMusicInfoTag::Trim(object.album)));
  tag.SetLastPlayed(W3CDateTime(object.lastPlaybackTime));
  tag.SetPlayCount(object.playbackCount);
  if (resource)
    tag.SetDuration(resource->duration);
  tag.SetLoaded();
}

// The returned item has tags and art but no path; the caller sets one, as MakeFileItemFromDidl
// does.
std::shared_ptr<CFileItem> MakeFileItem(const PLT_MediaObject& object)
{
  auto item = std::make_shared<CFileItem>();
  item->SetLabel(Literal(object.title));
  item->SetLabelPreformatted(true);
  item->SetTitle(item->GetLabel());
  item->m_bIsFolder = StartsWith(object.classType, "object.container");

  std::string content;
  if (item->m_bIsFolder)
  {
    // The order matters: the general album prefix also matches video and photo albums, so those
    // are tested first. The empty photo branch keeps photo albums from getting a music tag.
    if (StartsWith(object.classType, "object.container.album.videoalbum"))
    {
      FillVideoTagFromObject(*item->GetVideoInfoTag(), object, nullptr);
      item->SetLabelPreformatted(false);
    }
    else if (StartsWith(object.classType, "object.container.album.photoalbum"))
    {}
    else if (StartsWith(object.classType, "object.container.album"))
    {
      FillMusicTagFromObject(*item->GetMusicInfoTag(), object, nullptr);
      item->SetLabelPreformatted(false);
    }
  }
  else
  {
    if (StartsWith(object.classType, "object.item.videoitem"))
    {
      item->SetMimeType("video/octet-stream");
      content = "video";
    }
    else if (StartsWith(object.classType, "object.item.audioitem"))
    {
      item->SetMimeType("audio/octet-stream");
      content = "audio";
    }
    else if (StartsWith(object.classType, "object.item.imageitem"))
    {
      item->SetMimeType("image/octet-stream");
      content = "image";
    }

    // The first http-get resource of the item's kind is taken, without scoring; an item of no
    // known kind takes the first http-get resource of any type.
    const PLT_MediaResource* resource = nullptr;
    for (const PLT_MediaResource& res : object.resources)
    {
      if (TextUtils::EqualsNoCase(res.protocolInfo.GetProtocol(), "http-get") &&
          (content.empty() || StartsWith(res.protocolInfo.GetContentType(), content.c_str())))
      {
        resource = &res;
        break;
      }
    }
    // UINT64_MAX is treated as no size given; cast to a signed number it would become -1.
    if (resource && resource->size != UINT64_MAX)
      item->m_dwSize = static_cast<int64_t>(resource->size);

    if (content == "video")
    {
      FillVideoTagFromObject(*item->GetVideoInfoTag(), object, resource);
      item->SetLabelPreformatted(false);
    }
    else if (content == "audio")
    {
      FillMusicTagFromObject(*item->GetMusicInfoTag(), object, resource);
      item->SetLabelPreformatted(false);
    }
  }

  if (!object.albumArts.empty() && !object.albumArts.front().uri.empty())
    item->SetArt("thumb", object.albumArts.front().uri);
  else if (!object.iconUri.empty())
    item->SetArt("thumb", object.iconUri);
  for (const PLT_ArtworkRef& art : object.artwork)
    item->SetArt(art.type, art.url);

  if (CVideoInfoTag* tag = item->HasVideoInfoTag() ? item->GetVideoInfoTag() : nullptr)
  {
    bool watched = false;
    const int episodes = tag->GetEpisode();
    const int played = tag->m_playCount;
    // For a season the server's play count is the number of watched episodes: an episodeNumber of
    // 310 with 4 plays gives 10 episodes, 4 watched and 6 unwatched. m_playCount is then reduced
    // to 1 or 0, which is why the counts are read first. A season with 0 episodes does not count
    // as watched.
    if (tag->m_type == "tvshow" || tag->m_type == "season")
    {
      item->SetProperty("totalepisodes", episodes);
      item->SetProperty("numepisodes", episodes);
      item->SetProperty("watchedepisodes", played);
      item->SetProperty("unwatchedepisodes", episodes - played);
      watched = episodes != 0 && played >= episodes;
      tag->m_playCount = watched ? 1 : 0;
    }
    else if (tag->m_type == "episode" || tag->m_type == "movie")
      watched = played > 0;
    item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_UNWATCHED, watched);
  }
  return item;
}

bool GetResource(const PLT_MediaObject& object, CFileItem& item)
{
  // Saved before anything can fail, so both properties are set even when the result is false; path
  // and mime type then stay as they were.
  item.SetProperty("original_listitem_url", item.GetPath());
  item.SetProperty("original_listitem_mime", item.GetMimeType());

  const std::string mediaType = MediaTypeOfObject(object);
  std::vector<const PLT_MediaResource*> sorted;
  for (const PLT_MediaResource& res : object.resources)
  {
    if (IsPlayableResource(res))
      sorted.push_back(&res);
    else
      CLog::Log(LOGDEBUG, "CUPnPDirectory::GetResource - skipping resource '%s'",
                CURL::GetRedacted(res.uri).c_str());
  }
  // Best score first. The sort is stable, so among equal scores the resource the server listed
  // earlier wins.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto* a, const auto* b) {
    return ResourceScore(mediaType, *a) > ResourceScore(mediaType, *b);
  });
  if (sorted.empty())
    return false;

  const PLT_MediaResource& chosen = *sorted.front();
  item.SetPath(chosen.uri);
  if (chosen.protocolInfo.IsValid())
  {
    CLog::Log(LOGDEBUG, "CUPnPDirectory::GetResource - resource protocol info '%s'",
              chosen.protocolInfo.ToString().c_str());
    // The generic type says less than what the item may already have, such as "video/octet-stream"
    // from MakeFileItem, so it does not replace it.
    if (chosen.protocolInfo.GetContentType() != "application/octet-stream")
      item.SetMimeType(chosen.protocolInfo.GetContentType());
  }
  else
    CLog::Log(LOGERROR, "CUPnPDirectory::GetResource - invalid protocol info '%s'",
              chosen.protocolInfo.ToString().c_str());

  // Counts accepted subtitles only, so the properties run from "subtitle:1" without gaps even if
  // one is refused.
  int subtitle = 0;
  for (const PLT_MediaResource& res : object.resources)
  {
    const bool isSubtitle = std::any_of(
        std::begin(SubtitleTypes), std::end(SubtitleTypes), [&](const char* type) {
          return TextUtils::EqualsNoCase(res.protocolInfo.GetContentType(), type);
        });
    if (isSubtitle && IsPlayableResource(res))
      item.SetProperty("subtitle:" + std::to_string(++subtitle), res.uri);
  }
  return true;
}

std::shared_ptr<CFileItem> MakeFileItemFromDidl(const std::string& didl, const std::string& uri)
{
  PLT_MediaObjectListReference objects;
  // Just the first object is used; text that fails to parse or holds no object falls through to a
  // plain item on the uri.
  if (PLT_Didl::FromDidl(didl, objects) == NPT_SUCCESS && objects && !objects->empty())
  {
    std::shared_ptr<CFileItem> item = MakeFileItem(*objects->front());
    // The uri has to be set first: GetResource saves it as the original address, and it remains
    // the path when no resource can be played. The result can therefore be ignored.
    item->SetPath(uri);
    GetResource(*objects->front(), *item);
    return item;
  }
  auto item = std::make_shared<CFileItem>(uri, false);
  return item;
}
} // namespace UPNP
