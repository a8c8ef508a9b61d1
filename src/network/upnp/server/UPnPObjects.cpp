/*
 * Turns the program's file items into UPnP media objects that a peer can browse and play.
 * MakeMediaObject creates a container or an item, and the tag fillers add the metadata and hand
 * back the real file path and stream details, which the resource URIs and their durations and
 * sizes depend on. Resources are made once per local address, with the address the peer used in
 * front. Quirks read from the request headers narrow the object classes. Art and subtitles need a
 * server to build their URIs and come after the media resources, so that these keep the front
 * place.
 */
#include "network/upnp/server/UPnPObjects.h"

#include "compat/upnp/UPnPKit.h"
#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "network/upnp/server/UPnPServer.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/ThumbLoader.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"

#include <algorithm>
#include <cstdio>

namespace UPNP
{
namespace
{
// The domain-style first field of the art resources' protocolInfo.
constexpr const char* ArtProtocol = "pemtar.example.org";
constexpr const char* PvNamespace = "http://www.pv.com/pvns/";

std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// The dots go and the case is folded, so "Film.MKV" gives "mkv" and compares equal to the bare
// names used below. A path without an extension gives an empty text.
std::string LowerExtension(const std::string& path)
{
  std::string extension = PathUtils::GetExtension(path);
  while (!extension.empty() && extension.front() == '.')
    extension.erase(0, 1);
  return Lower(extension);
}

// With just a year known, 1 January fills the gap: 1999 becomes "1999-01-01". The result is not
// empty for any year, so an object dated this way does not take the file's date in
// MakeMediaObject.
std::string YearDate(int year)
{
  char text[16];
  std::snprintf(text, sizeof(text), "%04i-%02i-%02i", year, 1, 1);
  return text;
}

// The added zero pads and also guarantees two characters, so size() - 2 cannot wrap around: 7
// becomes "07", 12 becomes "012" and then "12", and 123 is cut to "23".
std::string LastTwo(int number)
{
  const std::string text = "0" + std::to_string(number);
  return text.substr(text.size() - 2);
}

// The one-byte text 1 and texts whose second byte is 255 stand for none.
std::string Usable(const std::string& text)
{
  // The cast is needed where char is signed: there the byte 255 reads as -1 and would not equal
  // 255.
  if ((text.size() == 1 && text[0] == 1) ||
      (text.size() > 1 && static_cast<unsigned char>(text[1]) == 255))
    return "";
  return text;
}

// An invalid time becomes an empty text, so no made-up date reaches the object.
std::string W3CDateTime(const CDateTime& time)
{
  return time.IsValid() ? time.GetAsW3CDateTime() : "";
}
} // namespace

// Finds a client by lower-case fragments of its User-Agent and Server headers and returns the
// quirks as bits, which the callers test one at a time. The first match may assign because nothing
// is set yet; the later ones have to add their bits to keep it. An object built without a request
// gets no quirks.
int ClientQuirksFromRequest(const PLT_HttpRequestContext* request)
{
  if (!request)
    return QUIRK_NONE;
  int quirks = QUIRK_NONE;
  const std::string agent = Lower(request->GetHeader("User-Agent"));
  const std::string server = Lower(request->GetHeader("Server"));
  if (agent.find("xbox") != std::string::npos || agent.find("xenon") != std::string::npos)
    quirks = QUIRK_STORAGE_FOLDER_ONLY | QUIRK_BASIC_VIDEO_CLASS;
  if (agent.find("windows-media-player") != std::string::npos)
    quirks |= QUIRK_UNKNOWN_SERIES_ALBUM;
  if (server.find("xbox") != std::string::npos)
    quirks |= QUIRK_STORAGE_FOLDER_ONLY | QUIRK_BASIC_VIDEO_CLASS;
  return quirks;
}

// Tries the sources from the most to the least specific: the server's table by extension, the type
// the item carries, then a type made from the item's kind and its extension. A generic
// application/octet-stream counts as no answer at each step and is returned when nothing better
// turns up, so the result is not empty.
std::string MimeTypeForItem(const CFileItem& item, const PLT_HttpRequestContext* request)
{
  std::string path = item.GetPath();
  if (item.HasVideoInfoTag() && !item.GetVideoInfoTag()->m_strFileNameAndPath.empty())
    path = item.GetVideoInfoTag()->m_strFileNameAndPath;
  else if (item.HasVideoInfoTag() && !item.GetVideoInfoTag()->m_strPath.empty())
    path = item.GetVideoInfoTag()->m_strPath;
  else if (item.HasMusicInfoTag() && !item.GetMusicInfoTag()->GetURL().empty())
    path = item.GetMusicInfoTag()->GetURL();
  // A stack path names several files at once; the first part supplies the extension for the whole.
  if (PathUtils::IsStack(path))
    path = XFILE::CStackDirectory::GetFirstStackedFile(path);

  const std::string extension = LowerExtension(path);
  std::string mime;
  if (!extension.empty())
  {
    // Clearing the generic answer lets the item's own type and the guess below have their turn.
    mime = PLT_HttpServer::GetMimeType(extension, request);
    if (mime == "application/octet-stream")
      mime.clear();
  }
  if (mime.empty() && item.GetMimeType() != "application/octet-stream")
    mime = item.GetMimeType();
  if (mime.empty() && !extension.empty())
  {
    // Reached when neither the table nor the item knows a type: a video ending in "xyz" becomes
    // "video/xyz". The subtitle extensions are looked up with their dot, as the setting lists them
    // that way.
    if (item.IsVideo() || TextUtils::StartsWith(item.GetPath(), "videodb://"))
      mime = "video/" + extension;
    else if (item.IsAudio() || TextUtils::StartsWith(item.GetPath(), "musicdb://"))
      mime = "audio/" + extension;
    else if (item.IsPicture())
      mime = "image/" + extension;
    else if (CAdvancedSettings::GetInstance().subtitleExtensions.find("." + extension) !=
             std::string::npos)
      mime = "text/" + extension;
  }
  return mime.empty() ? "application/octet-stream" : mime;
}

// Builds the four fields protocol:network:type:extra. "http" as the protocol gives
// "http-get:*:video/mp4:" and the DLNA part for an mp4 film; another value, https and smb
// included, gives "vrin-get". MakeMediaObject looks at that prefix to decide where a direct
// resource goes.
std::string ProtocolInfoForItem(const CFileItem& item, const std::string& protocol,
                                const PLT_HttpRequestContext* request)
{
  // An empty protocol means that the item's own path decides.
  std::string kind = protocol.empty() ? CURL(item.GetPath()).GetProtocol() : protocol;
  kind = kind == "http" ? "http-get" : "vrin-get";
  const std::string mime = MimeTypeForItem(item, request);
  return kind + ":*:" + mime + ":" + PLT_HttpServer::GetDlnaExtension(mime, request);
}

// Appends one resource per address, in the order given, for the same file. The order matters,
// because later code treats the first resource of the object as the main one; with no addresses
// nothing is added.
void AddServedResources(CUPnPServer& server, PLT_MediaObject& object, const std::string& baseUrl,
                        const std::vector<std::string>& addresses, const std::string& path,
                        const std::string& protocolInfo)
{
  for (const std::string& address : addresses)
  {
    PLT_MediaResource resource;
    resource.protocolInfo = PLT_ProtocolInfo(protocolInfo);
    resource.uri = server.BuildSafeResourceUri(baseUrl, address, path);
    object.resources.push_back(std::move(resource));
  }
}

// Copies the song's metadata. filePath changes just when the tag names a file, so the caller's
// value survives an empty URL; both pointers may be null.
void FillObjectFromMusicTag(const MUSIC_INFO::CMusicInfoTag& tag, PLT_MediaObject& object,
                            std::string* filePath, PLT_MediaResource* resource)
{
  if (!tag.GetURL().empty() && filePath)
    *filePath = tag.GetURL();
  object.genres = tag.GetGenre();
  object.title = tag.GetTitle();
  object.album = tag.GetAlbum();
  // Each artist is listed twice, without a role and as Performer, so a peer that reads one of the
  // two forms still finds the name.
  for (const std::string& artist : tag.GetArtist())
  {
    object.artists.push_back({artist, ""});
    object.artists.push_back({artist, "Performer"});
  }
  // Without an album artist the track's artist takes that role, and the creator follows the same
  // choice.
  const std::string albumArtist = tag.GetAlbumArtistString().empty() ? tag.GetArtistString()
                                                                     : tag.GetAlbumArtistString();
  object.artists.push_back({albumArtist, "AlbumArtist"});
  object.creator = albumArtist;
  // The mask keeps the low 16 bits, so a value of 0x00020005 is published as track 5.
  object.originalTrackNumber = static_cast<uint32_t>(tag.GetTrackNumber() & 0xffff);
  if (tag.GetDatabaseId() >= 0)
  {
    object.refId = "musicdb://songs/" + std::to_string(tag.GetDatabaseId()) +
                   PathUtils::GetExtension(tag.GetURL());
    if (object.refId == object.objectId)
      object.refId.clear();
  }
  object.lastPlaybackTime = W3CDateTime(tag.GetLastPlayed());
  object.playbackCount = tag.GetPlayCount();
  if (resource)
    resource->duration = tag.GetDuration();
}

// The class, titles and references below need a library id. A video without one keeps the class
// the caller set and an empty title, which MakeMediaObject later fills from the item's label; the
// fields after that block are copied in both cases.
void FillObjectFromVideoTag(const CVideoInfoTag& tag, PLT_MediaObject& object,
                            std::string* filePath, PLT_MediaResource* resource, int quirks)
{
  if (!tag.m_strFileNameAndPath.empty() && filePath)
    *filePath = tag.m_strFileNameAndPath;
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  if (tag.m_iDbId != -1)
  {
    if (tag.m_type == "musicvideo")
    {
      object.classType = "object.item.videoItem.musicVideoClip";
      object.creator = TextUtils::Join(tag.GetArtist(), separator);
      for (const std::string& artist : tag.GetArtist())
        object.artists.push_back({artist, ""});
      object.album = tag.GetAlbum();
      object.title = tag.m_strTitle;
      object.date = YearDate(tag.m_iYear);
      object.refId = "videodb://musicvideos/titles/" + std::to_string(tag.m_iDbId);
    }
    else if (tag.m_type == "movie")
    {
      object.classType = "object.item.videoItem.movie";
      object.title = tag.m_strTitle;
      object.date = YearDate(tag.m_iYear);
      object.refId = "videodb://movies/titles/" + std::to_string(tag.m_iDbId);
    }
    else
    {
      object.classType = "object.item.videoItem.videoBroadcast";
      // Season 1, episode 7, titled "Pilot", gives "S01E07 : Pilot", and the object's title then
      // puts the show's name in front.
      object.programTitle = "S" + LastTwo(tag.GetSeason()) + "E" + LastTwo(tag.GetEpisode()) +
                            " : " + tag.m_strTitle;
      object.seriesTitle = tag.GetShowTitle();
      // Season and episode share one number: season 3, episode 12 gives 312. A season below 2
      // counts as 1, so episode 3 of season 0 gives 103 and the product cannot turn negative
      // through an unknown season of -1.
      const int season = tag.GetSeason() < 2 ? 1 : tag.GetSeason();
      object.episodeNumber = static_cast<uint32_t>(season * 100 + tag.GetEpisode());
      object.title = object.seriesTitle + " - " + object.programTitle;
      object.date = tag.GetFirstAired().IsValid() ? tag.GetFirstAired().GetAsW3CDate() : "";
      // A season of -1 leaves the entry without a reference.
      if (tag.GetSeason() != -1)
        object.refId = "videodb://tvshows/0/" + std::to_string(tag.m_iDbId);
    }
  }
  // Has to come after the choice above, since it replaces the finer class with the plain one; the
  // titles and the reference set there stay.
  if (quirks & QUIRK_BASIC_VIDEO_CLASS)
    object.classType = "object.item.videoItem";
  if (object.refId == object.objectId)
    object.refId.clear();

  object.publishers = tag.m_studio;
  object.dateAdded = tag.m_dateAdded.IsValid() ? tag.m_dateAdded.GetAsW3CDate() : "";
  object.ratingValue = tag.m_fRating;
  object.votes = tag.m_strVotes;
  object.uniqueIdentifier = tag.m_strIMDBNumber;
  object.countries = tag.m_country;
  object.userRating = tag.m_iUserRating;
  object.genres = tag.m_genre;
  for (const CastEntry& cast : tag.GetCastEntries())
    object.actors.push_back({cast.name, cast.role});
  for (const std::string& director : tag.m_director)
    object.directors.push_back({director, ""});
  for (const std::string& writer : tag.m_writingCredits)
    object.authors.push_back({writer, ""});
  object.description = tag.m_strTagLine;
  object.longDescription = tag.m_strPlot;
  object.rating = tag.m_strMPAARating;
  // Clamped before the cast, because converting a negative floating-point value to an unsigned
  // type is undefined in C++.
  object.lastPlaybackPosition = static_cast<uint32_t>(
      std::max(0.0, tag.GetResumePoint().timeInSeconds));
  object.lastPlaybackTime = W3CDateTime(tag.m_lastPlayed);
  object.playbackCount = tag.m_playCount;
  if (resource)
  {
    const int streamDuration = tag.GetStreamDetails().GetVideoDuration();
    // The measured length wins if it exceeds 60 percent of the tag's. With 6000 seconds in the tag
    // the limit is 3600, so a stream of 5800 is used and one of 1200 is not; with 0 in the tag a
    // positive stream length wins.
    resource->duration = streamDuration > 0.6 * tag.m_duration ? streamDuration : tag.m_duration;
    // The channel count is read just when a video width is known, and a count of 0 or less is
    // stored as -1, which MakeMediaObject does not copy on.
    if (tag.GetStreamDetails().GetVideoWidth() > 0)
    {
      resource->resolution = std::to_string(tag.GetStreamDetails().GetVideoWidth()) + "x" +
                             std::to_string(tag.GetStreamDetails().GetVideoHeight());
      const int channels = tag.GetStreamDetails().GetAudioChannels();
      resource->nrAudioChannels = channels > 0 ? channels : -1;
    }
  }
}

namespace
{
// Extends the base class name by the kind of database node, and fills in the tag's details for
// artists, albums, actors, shows and seasons. A path outside both databases is tested for a
// playlist and otherwise stays a plain container.
void ContainerClass(CFileItem& item, PLT_MediaContainer& container)
{
  const std::string& path = item.GetPath();
  container.classType = "object.container";
  // The children are not counted here, so no real number is claimed.
  container.childCount = -1;
  using MusicNode = XFILE::MUSICDATABASEDIRECTORY::NodeType;
  using VideoNode = XFILE::VIDEODATABASEDIRECTORY::VideoNodeType;
  if (TextUtils::StartsWith(path, "musicdb://"))
  {
    const MusicNode node = XFILE::CMusicDatabaseDirectory::GetDirectoryType(path);
    const MUSIC_INFO::CMusicInfoTag* tag = item.HasMusicInfoTag() ? item.GetMusicInfoTag()
                                                                  : nullptr;
    // Dereferences the tag without a check, so a caller has to test it first, as both cases below
    // do. An unusable album artist is replaced by the artist.
    auto artists = [&] {
      const std::string artist = Usable(tag->GetArtistString());
      std::string albumArtist = Usable(tag->GetAlbumArtistString());
      container.artists.push_back({artist, "Performer"});
      container.artists.push_back({albumArtist.empty() ? artist : albumArtist, "AlbumArtist"});
    };
    switch (node)
    {
      case MusicNode::Genre:
        container.classType += ".genre.musicGenre";
        break;
      case MusicNode::Artist:
        container.classType += ".person.musicArtist";
        if (tag)
          artists();
        break;
      // These four kinds of node list albums and share one class, so a new album node belongs in
      // this group.
      case MusicNode::Album:
      case MusicNode::AlbumRecentlyAdded:
      case MusicNode::AlbumCompilations:
      case MusicNode::YearAlbum:
        container.classType += ".album.musicAlbum";
        if (tag)
        {
          artists();
          container.album = Usable(tag->GetAlbum());
        }
        break;
      default:
        break;
    }
  }
  else if (TextUtils::StartsWith(path, "videodb://"))
  {
    const VideoNode node = XFILE::CVideoDatabaseDirectory::GetDirectoryType(path);
    const CVideoInfoTag* tag = item.HasVideoInfoTag() ? item.GetVideoInfoTag() : nullptr;
    switch (node)
    {
      case VideoNode::Genre:
        container.classType += ".genre.movieGenre";
        break;
      case VideoNode::Actor:
        container.classType += ".person.videoArtist";
        if (tag)
        {
          container.creator = TextUtils::Join(tag->GetArtist(),
                                              CAdvancedSettings::GetInstance().videoItemSeparator);
          // The title set here takes precedence over the item's label, which MakeMediaObject uses
          // just for an empty title.
          container.title = tag->m_strTitle;
        }
        break;
      case VideoNode::TitleTvShows:
      case VideoNode::Seasons:
        container.classType += ".album.videoAlbum";
        if (tag)
        {
          container.seriesTitle = tag->GetShowTitle();
          // An episode count of -1 cast straight to unsigned would become 4294967295, hence the
          // floor of 0.
          container.episodeNumber = static_cast<uint32_t>(std::max(0, tag->GetEpisode()));
          container.playbackCount = tag->m_playCount;
          container.title = tag->m_strTitle;
          // The premiere date is preferred. With neither a premiere nor a year the date stays
          // empty, and a year alone, say 2004, becomes 1 January 2004 in the form that includes a
          // time.
          if (tag->GetPremiered().IsValid() || tag->m_iYear == 0)
            container.date = tag->GetPremiered().IsValid() ? tag->GetPremiered().GetAsW3CDate()
                                                           : "";
          else
          {
            CDateTime year;
            year.SetDateTime(tag->m_iYear, 1, 1, 0, 0, 0);
            container.date = year.GetAsW3CDateTime();
          }
          container.genres = tag->m_genre;
          for (const CastEntry& cast : tag->GetCastEntries())
            container.actors.push_back({cast.name, cast.role});
          for (const std::string& director : tag->m_director)
            container.directors.push_back({director, ""});
          for (const std::string& writer : tag->m_writingCredits)
            container.authors.push_back({writer, ""});
          container.description = tag->m_strTagLine;
          container.longDescription = tag->m_strPlot;
        }
        break;
      default:
        // Other video nodes are published as storage folders, whereas the music branch leaves its
        // unknown nodes at the base class.
        container.classType += ".storageFolder";
        break;
    }
  }
  else if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) || item.IsSmartPlayList())
    container.classType += ".playlistContainer";
}

// The subtitle of a video item beside its file, as served resources.
void AddSubtitle(CUPnPServer& server, PLT_MediaObject& object, const std::string& filePath,
                 const std::string& baseUrl, const std::vector<std::string>& addresses,
                 const PLT_HttpRequestContext* request)
{
  std::vector<std::string> found;
  CUtil::ScanForExternalSubtitles(filePath, found);
  // Keeps the listed text formats; the scan may also return files of other kinds, which are not
  // offered to a peer.
  std::vector<std::string> candidates;
  for (const std::string& subtitle : found)
  {
    const std::string extension = LowerExtension(subtitle);
    if (extension == "txt" || extension == "srt" || extension == "ssa" || extension == "ass" ||
        extension == "sub" || extension == "smi")
      candidates.push_back(subtitle);
  }
  // An object without resources has nothing to attach a subtitle to, and front() and back() below
  // need at least one.
  if (candidates.empty() || object.resources.empty())
    return;
  std::string subtitle = candidates.front();
  // A single candidate is taken whatever its language. Among several, the first one in the user's
  // subtitle language wins, and without a match the first one found stays.
  if (candidates.size() > 1)
  {
    std::string wanted;
    CLanguageCodes::GetInstance().ConvertToISO6392(
        CSettings::Get().GetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE), wanted);
    // An empty wanted code matches nothing; without that test a file whose name gives no language
    // could be picked as a match.
    const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const auto& path) {
      return !wanted.empty() &&
             CUtil::GetExternalStreamDetailsFromFilename(filePath, path).language == wanted;
    });
    if (match != candidates.end())
      subtitle = *match;
  }
  CFileItem subtitleItem(subtitle, false);
  const PLT_ProtocolInfo info(ProtocolInfoForItem(subtitleItem, "http", request));
  AddServedResources(server, object, baseUrl, addresses, subtitle, info.ToString());
  const std::string text = info.ToString();
  // protocol:network:type:extra with the caption type in third place.
  std::vector<std::string> fields = TextUtils::Split(text, ":");
  // Offers the same file a second time under a caption type: "http-get:*:text/srt:X" becomes
  // "http-get:*:smi/caption:X". Fewer than four fields would make fields[3] read past the end.
  if (fields.size() >= 4)
  {
    const std::string caption = fields[0] + ":" + fields[1] + ":smi/caption:" + fields[3];
    AddServedResources(server, object, baseUrl, addresses, subtitle, caption);
  }
  const std::string type = LowerExtension(subtitle);
  const std::string uri = object.resources.back().uri;
  // The reference is taken after the last resource was added, because a push_back may move the
  // vector's elements and leave an earlier reference dangling.
  PLT_MediaResource& first = object.resources.front();
  first.extraAttributes.emplace_back("xmlns:pv", PvNamespace);
  first.extraAttributes.emplace_back("pv:subtitleFileUri", uri);
  first.extraAttributes.emplace_back("pv:subtitleFileType", type);
  object.secElements.push_back({"CaptionInfoEx", {{"type", type}}, uri});
  object.secElements.push_back({"CaptionInfo", {{"type", type}}, uri});
  // What follows the five characters of the marker is the percent-encoded path of the media file;
  // it is decoded and handed to the server with the subtitle's URI. A first resource without the
  // marker registers nothing.
  const size_t marker = first.uri.find("/%25/");
  if (marker != std::string::npos)
    server.AddSubtitleUri(CURL::Decode(first.uri.substr(marker + 5)), uri);
}
} // namespace

// Returns null if the local addresses cannot be listed. filePath goes in as the caller's path and
// comes out as the tag's file when there is one. The item may change too, as the loader works on
// it directly. Without a server the object gets its metadata and, for a remote file, the direct
// resource, but no served resources, art or subtitles.
std::unique_ptr<PLT_MediaObject> MakeMediaObject(CFileItem& item, std::string& filePath,
                                                 CThumbLoader* loader,
                                                 const PLT_HttpRequestContext* request,
                                                 CUPnPServer* server, ServiceRole role)
{
  CLog::Log(LOGDEBUG, "UPnP: Building didl for object '%s'", item.GetPath().c_str());
  const int quirks = ClientQuirksFromRequest(request);
  std::vector<std::string> addresses;
  if (PLT_UPnP::GetIPAddresses(addresses) != NPT_SUCCESS)
    return nullptr;
  std::string baseUrl;
  if (request && !request->localAddress.empty() && request->localAddress != "0.0.0.0")
  {
    baseUrl = "http://" + request->localAddress + ":" + std::to_string(request->localPort) + "/";
    // Removed first and then put in front, so it is not listed twice: A, B, C with a request on B
    // becomes B, A, C.
    addresses.erase(std::remove(addresses.begin(), addresses.end(), request->localAddress),
                    addresses.end());
    addresses.insert(addresses.begin(), request->localAddress);
  }
  else if (server)
    baseUrl = "http://localhost:" + std::to_string(server->GetPort()) + "/";

  std::unique_ptr<PLT_MediaObject> object;
  // Scratch space: the tag fillers put the duration, resolution and channels here, and the loop
  // further down copies them to the real resources, which do not exist yet.
  PLT_MediaResource resource;
  if (item.m_bIsFolder)
  {
    auto container = std::make_unique<PLT_MediaContainer>();
    container->objectId = item.GetPath();
    ContainerClass(item, *container);
    // Comes after ContainerClass, so just the class is replaced and the details taken from the tag
    // stay.
    if (quirks & QUIRK_STORAGE_FOLDER_ONLY)
      container->classType = "object.container.storageFolder";
    object = std::move(container);
  }
  else
  {
    object = std::make_unique<PLT_MediaItem>();
    object->objectId = item.GetPath();
    if (TextUtils::StartsWith(item.GetPath(), "musicdb://") || item.IsAudio())
    {
      object->classType = "object.item.audioItem.musicTrack";
      if (item.HasMusicInfoTag())
        FillObjectFromMusicTag(*item.GetMusicInfoTag(), *object, &filePath, &resource);
    }
    else if (TextUtils::StartsWith(item.GetPath(), "videodb://") || item.IsVideo())
    {
      // The class is set before the tag is read, so the filler can refine it to a movie, broadcast
      // or music video.
      object->classType = "object.item.videoItem";
      // A placeholder that has to come before the tag: a library music video overwrites it with
      // its own album, other videos keep it.
      if (quirks & QUIRK_UNKNOWN_SERIES_ALBUM)
        object->album = "[Unknown Series]";
      if (item.HasVideoInfoTag())
        FillObjectFromVideoTag(*item.GetVideoInfoTag(), *object, &filePath, &resource, quirks);
    }
    else if (item.IsPicture())
      object->classType = "object.item.imageItem.photo";
    else
      object->classType = "object.item";

    // A length of 0 means that none was found and is turned into -1, so it is not published as
    // zero seconds.
    if (resource.duration == 0)
      resource.duration = -1;
    // An unknown size becomes the largest value and not 0, which would read as an empty file.
    resource.size = item.m_dwSize > 0 ? static_cast<uint64_t>(item.m_dwSize) : UINT64_MAX;
    if (object->date.empty() && item.m_dateTime.IsValid())
      object->date = item.m_dateTime.GetAsW3CDate();
    // Needs the final filePath, so it runs after the tag fillers; a database path alone would not
    // lead to the file.
    if (server)
      AddServedResources(*server, *object, baseUrl, addresses, filePath,
                         ProtocolInfoForItem(item, "http", request));
    // A remote file is also offered at its own address, so a peer able to open it need not go
    // through this server.
    if (PathUtils::IsRemote(filePath))
    {
      PLT_MediaResource direct;
      const std::string info = ProtocolInfoForItem(item, CURL(item.GetPath()).GetProtocol(),
                                                   request);
      direct.protocolInfo = PLT_ProtocolInfo(info);
      direct.uri = filePath;
      // A "vrin-get" address goes to the end, where a peer that takes the first resource does not
      // meet it. A plain http one goes to the front, ahead of the served copies.
      if (TextUtils::StartsWithNoCase(info, "vrin"))
        object->resources.push_back(std::move(direct));
      else
        object->resources.insert(object->resources.begin(), std::move(direct));
    }
    // Runs after the served and direct resources are in place and before art and subtitles are
    // added, so a picture or subtitle file does not get the film's duration and size.
    for (PLT_MediaResource& res : object->resources)
    {
      res.duration = resource.duration;
      res.size = resource.size;
      res.resolution = resource.resolution;
      if (resource.nrAudioChannels > 0)
        res.nrAudioChannels = resource.nrAudioChannels;
    }
  }

  if (object->title.empty() && !item.GetLabel().empty())
  {
    std::string title = item.GetLabel();
    // A file or playlist label loses its extension, so "film.mkv" becomes "film". An ordinary
    // folder keeps its name whole, since a dot there, as in "Vol.2", need not start an extension.
    if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) || !item.m_bIsFolder)
      PathUtils::RemoveExtension(title);
    object->title = title;
  }
  // Titles from another device carry the label layout's marks; a peer gets
  // them as that device wrote them.
  for (std::string* text :
       {&object->title, &object->album, &object->seriesTitle, &object->programTitle})
    *text = CGUITextLayout::UnescapeMarkup(*text);

  if (server)
  {
    // The loader runs before the art is read, so whatever it adds to the item is published below.
    if (loader)
      loader->LoadItem(&item);
    const std::string thumb = item.GetArt("thumb");
    if (!thumb.empty() && !addresses.empty())
    {
      const std::string wrapped = CImageUrlUtils::GetWrappedImageURL(thumb);
      // Album art gets one URI, for the preferred address, unlike the resources. The profile is
      // judged by the original name, since the wrapped URL need not end in the picture's
      // extension.
      object->albumArts.push_back(
          {server->BuildSafeResourceUri(baseUrl, addresses.front(), wrapped),
           TextUtils::EndsWithNoCase(thumb, ".png") ? "PNG_TN" : "JPEG_TN"});
    }
    for (const auto& [type, url] : item.GetArt())
    {
      if (type.empty() || url.empty() || addresses.empty())
        continue;
      const std::string wrapped = CImageUrlUtils::GetWrappedImageURL(url);
      object->artwork.push_back(
          {type, server->BuildSafeResourceUri(baseUrl, addresses.front(), wrapped)});
      // The third field carries the kind of art, such as "fanart", in the place where media
      // resources have their MIME type.
      AddServedResources(*server, *object, baseUrl, addresses, wrapped,
                         std::string(ArtProtocol) + ":*:" + type + ":*");
    }
    // The subtitle search looks beside the file, so it is limited to playback roles unless the
    // user's setting asks for it in general. It comes last because it marks the first resource,
    // which has to be the media one by then.
    if (item.IsVideo() && !item.m_bIsFolder &&
        (role == UPnPPlayer || role == UPnPRenderer ||
         CSettings::Get().GetBool(CSettings::SETTING_SERVICES_UPNPLOOKFOREXTERNALSUBTITLES)))
      AddSubtitle(*server, *object, filePath, baseUrl, addresses, request);
  }
  return object;
}
} // namespace UPNP
