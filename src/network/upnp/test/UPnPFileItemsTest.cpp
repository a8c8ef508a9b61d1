// Media objects of other servers as file items, and the res that is
// played, without a network.

#include "network/upnp/UPnPFileItems.h"
#include "application/ServiceWiring.h"
#include "core/CharsetConverter.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "network/upnp/server/UPnPObjects.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "video/VideoInfoTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
PLT_MediaResource Res(const std::string& uri, const std::string& protocolInfo)
{
  PLT_MediaResource res;
  res.uri = uri;
  res.protocolInfo = PLT_ProtocolInfo(protocolInfo);
  return res;
}

PLT_MediaItem Movie(int playCount = -1)
{
  PLT_MediaItem object;
  object.classType = "object.item.videoItem.movie";
  object.title = "Film";
  object.playbackCount = playCount;
  return object;
}

class UPnPFileItemsTest : public testing::Test
{
protected:
  // Tags are made through the program's wiring.
  void SetUp() override { WireServices(); }
};
} // namespace

TEST_F(UPnPFileItemsTest, TheBestPlayableResourceIsChosen)
{
  // "mediahost" is a bare name, so on the local network; 203.0.113.5 is not.
  PLT_MediaItem object = Movie();
  object.resources = {Res("http://mediahost/v.mkv", "http-get:*:video/x-matroska:*"),
                      Res("smb://203.0.113.5/share/v.mkv", "vrin-get:*:video/x-matroska:*"),
                      Res("http://mediahost/v.txt", "http-get:*:text/plain:*")};
  EXPECT_EQ(800, UPNP::ResourceScore("video", object.resources[0]));
  EXPECT_EQ(600, UPNP::ResourceScore("video", object.resources[1]));
  EXPECT_EQ(400, UPNP::ResourceScore("video", object.resources[2]));
  CFileItem item("upnp://server/7/", false);
  ASSERT_TRUE(UPNP::GetResource(object, item));
  EXPECT_EQ("http://mediahost/v.mkv", item.GetPath());
  EXPECT_EQ("video/x-matroska", item.GetMimeType());
  EXPECT_EQ("upnp://server/7/", item.GetProperty("original_listitem_url").asString());

  // The movie class in capitals is a video item, but no res gets the 400.
  PLT_MediaItem capitals = object;
  capitals.classType = "OBJECT.ITEM.VIDEOITEM.MOVIE";
  EXPECT_EQ("", UPNP::MediaTypeOfObject(capitals));
  EXPECT_TRUE(UPNP::MakeFileItem(capitals)->HasVideoInfoTag());
}

TEST_F(UPnPFileItemsTest, ResourcesOutsideTheNetworkAreNeverChosen)
{
  struct Case
  {
    std::string uri, protocolInfo;
    bool playable;
  };
  const std::vector<Case> cases = {
      {"file:///etc/passwd", "http-get:*:video/mp4:*", false},
      {"/etc/passwd", "vrin-get:*:video/mp4:*", false},
      {"special://profile/guisettings.xml", "vrin-get:*:video/mp4:*", false},
      {"smb://nas/share/v.mp4", "http-get:*:video/mp4:*", false},
      {"smb://nas/share/v.mp4", "vrin-get:*:video/mp4:*", true},
      {"nfs://nas/export/v.mp4", "vrin-get:*:video/mp4:*", true},
      {"https://nas/v.mp4", "http-get:*:video/mp4:*", true},
      {"ftp://user:secret@nas/v.mp4", "http-get:*:video/mp4:*", false},
  };
  testsupport::CLogCapture log;
  CAdvancedSettings::GetInstance().SetDebugMode(true);
  for (const Case& c : cases)
  {
    PLT_MediaItem object = Movie();
    object.resources = {Res(c.uri, c.protocolInfo)};
    CFileItem item("upnp://server/1/", false);
    EXPECT_EQ(c.playable, UPNP::GetResource(object, item)) << c.uri;
    EXPECT_EQ(c.playable ? c.uri : "upnp://server/1/", item.GetPath()) << c.uri;
  }
  // The res left aside are logged without their credentials.
  EXPECT_NE(std::string::npos, log.Text().find("skipping resource")) << log.Text();
  EXPECT_EQ(std::string::npos, log.Text().find("secret")) << log.Text();

  // A subtitle res that is a local file is not offered.
  PLT_MediaItem object = Movie();
  object.resources = {Res("http://mediahost/v.mkv", "http-get:*:video/x-matroska:*"),
                      Res("http://mediahost/v.srt", "http-get:*:text/srt:*"),
                      Res("file:///etc/shadow", "http-get:*:text/ssa:*"),
                      Res("http://mediahost/v.ssa", "http-get:*:text/ssa:*")};
  CFileItem item;
  ASSERT_TRUE(UPNP::GetResource(object, item));
  EXPECT_EQ("http://mediahost/v.srt", item.GetProperty("subtitle:1").asString());
  EXPECT_EQ("http://mediahost/v.ssa", item.GetProperty("subtitle:2").asString());
  EXPECT_FALSE(item.HasProperty("subtitle:3"));
}

TEST_F(UPnPFileItemsTest, VideoTagsAndWatchedOverlays)
{
  struct Case
  {
    std::string programTitle;
    uint32_t episodeNumber;
    int season, episode;
    std::string title;
  };
  for (const Case& c :
       std::vector<Case>{{"S02E05 : Pilot", 0, 2, 5, "Pilot"}, {"Pilot", 205, 2, 5, "Pilot"}})
  {
    PLT_MediaItem object;
    object.classType = "object.item.videoItem.videoBroadcast";
    object.programTitle = c.programTitle;
    object.episodeNumber = c.episodeNumber;
    object.date = "2011-04-17";
    const auto item = UPNP::MakeFileItem(object);
    const CVideoInfoTag& tag = *item->GetVideoInfoTag();
    EXPECT_EQ("episode", tag.m_type);
    EXPECT_EQ(c.season, tag.GetSeason()) << c.programTitle;
    EXPECT_EQ(c.episode, tag.GetEpisode()) << c.programTitle;
    EXPECT_EQ(c.title, tag.m_strTitle);
    EXPECT_EQ(2011, tag.m_iYear);
  }

  for (const auto& [plays, overlay] : std::vector<std::pair<int, int>>{
           {0, CGUIListItem::ICON_OVERLAY_UNWATCHED}, {3, CGUIListItem::ICON_OVERLAY_WATCHED}})
    EXPECT_EQ(overlay, UPNP::MakeFileItem(Movie(plays))->GetOverlayIcon()) << plays;

  struct Show
  {
    uint32_t episodes;
    int played;
    bool watched;
  };
  for (const Show& s : std::vector<Show>{{10, 10, true}, {10, 4, false}, {0, 3, false}})
  {
    PLT_MediaContainer show;
    show.classType = "object.container.album.videoAlbum";
    show.seriesTitle = "Show";
    show.title = "Show";
    show.episodeNumber = s.episodes;
    show.playbackCount = s.played;
    const auto item = UPNP::MakeFileItem(show);
    EXPECT_TRUE(item->m_bIsFolder);
    EXPECT_EQ(s.watched ? 1 : 0, item->GetVideoInfoTag()->m_playCount);
    EXPECT_EQ(static_cast<int>(s.episodes) - s.played,
              item->GetProperty("unwatchedepisodes").asInteger());
    EXPECT_EQ(s.watched ? CGUIListItem::ICON_OVERLAY_WATCHED : CGUIListItem::ICON_OVERLAY_UNWATCHED,
              item->GetOverlayIcon());
  }
}

TEST_F(UPnPFileItemsTest, MusicTagsAndUnknownGenres)
{
  PLT_MediaItem song;
  song.classType = "object.item.audioItem.musicTrack";
  song.title = "Song";
  song.creator = "Creator";
  song.artists = {{"Band", ""}, {"Various", "AlbumArtist"}, {"Someone", "Composer"}};
  song.album = " Album ";
  song.originalTrackNumber = 0x10003;
  song.genres = {"Unknown"};
  song.resources = {Res("http://mediahost/s.mp3", "http-get:*:audio/mpeg:*")};
  song.resources[0].duration = 187;
  song.resources[0].size = 4000;
  song.albumArts = {{"http://mediahost/cover.jpg", "JPEG_TN"}};
  const auto item = UPNP::MakeFileItem(song);
  const MUSIC_INFO::CMusicInfoTag& tag = *item->GetMusicInfoTag();
  EXPECT_EQ("Song", tag.GetTitle());
  EXPECT_EQ("Band", tag.GetArtistString());
  EXPECT_EQ("Various", tag.GetAlbumArtistString());
  EXPECT_EQ("Album", tag.GetAlbum());
  EXPECT_EQ(3, tag.GetTrackNumber());
  EXPECT_TRUE(tag.GetGenre().empty());
  EXPECT_EQ(187, tag.GetDuration());
  EXPECT_EQ(4000, item->m_dwSize);
  EXPECT_EQ("audio/octet-stream", item->GetMimeType());
  EXPECT_EQ("http://mediahost/cover.jpg", item->GetArt("thumb"));

  PLT_MediaItem movie = Movie();
  movie.genres = {"Unknown"};
  EXPECT_TRUE(UPNP::MakeFileItem(movie)->GetVideoInfoTag()->m_genre.empty());
  movie.genres = {"Unknown", "Drama"};
  EXPECT_EQ(2u, UPNP::MakeFileItem(movie)->GetVideoInfoTag()->m_genre.size());
}

TEST_F(UPnPFileItemsTest, DidlFromAControllerBecomesAnItem)
{
  const auto plain = UPNP::MakeFileItemFromDidl("not xml <", "http://mediahost/a.mp3");
  EXPECT_EQ("http://mediahost/a.mp3", plain->GetPath());
  EXPECT_FALSE(plain->m_bIsFolder);

  const std::string didl =
      std::string(PLT_Didl::Header()) +
      "<item id=\"5\" parentID=\"0\" restricted=\"1\"><dc:title>Tune</dc:title>"
      "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
      "<res protocolInfo=\"http-get:*:audio/mpeg:*\">http://mediahost/t.mp3</res></item>" +
      PLT_Didl::Footer();
  const auto item = UPNP::MakeFileItemFromDidl(didl, "http://controller/t");
  EXPECT_EQ("http://mediahost/t.mp3", item->GetPath());
  EXPECT_EQ("http://controller/t", item->GetProperty("original_listitem_url").asString());
  EXPECT_EQ("Tune", item->GetMusicInfoTag()->GetTitle());
}

TEST_F(UPnPFileItemsTest, ObjectIdsStayOnePathPiece)
{
  for (const auto& [id, piece] :
       std::vector<std::pair<std::string, std::string>>{{"64$1", "64%241"},
                                                        {"a/b", "a%2fb"},
                                                        {"..", "%2e%2e"},
                                                        {".", "%2e"},
                                                        {"a b", "a%20b"},
                                                        {"..a", "..a"}})
    EXPECT_EQ(piece, XFILE::CUPnPDirectory::EncodeObjectId(id)) << id;
  for (const auto& [cls, content] : std::vector<std::pair<std::string, std::string>>{
           {"object.container.album.musicAlbum", "albums"},
           {"object.item.videoItem.videoBroadcast", "episodes"},
           {"OBJECT.ITEM.AUDIOITEM", "songs"},
           {"object.container.storageFolder", "unknown"}})
    EXPECT_EQ(content, XFILE::CUPnPDirectory::ContentOfClass(cls)) << cls;
}

// A title with label markup from another server is drawn as written
// wherever it becomes a label, and goes on to a peer as it came.
TEST_F(UPnPFileItemsTest, TitlesWithMarkupAreShownAsWritten)
{
  const std::string title = "[B]x[/B] [COLOR red]y[/COLOR][CR]z";
  const auto drawn = [&](const std::string& label) {
    std::wstring wide;
    CCharsetConverter::Utf8ToWide(label, wide, false);
    ColorTable colors;
    StyledText parsed;
    CGUITextLayout::ParseMarkup(wide, 0, 0, colors, parsed);
    std::wstring expected;
    CCharsetConverter::Utf8ToWide(title, expected, false);
    StyledText plain;
    CGUITextLayout::AppendStyled(expected, 0, plain);
    return parsed == plain;
  };

  PLT_MediaItem movie = Movie();
  movie.title = title;
  PLT_MediaItem song;
  song.classType = "object.item.audioItem.musicTrack";
  song.title = title;
  song.album = title;
  PLT_MediaItem episode = Movie();
  episode.programTitle = "S01E02 : " + title;
  episode.seriesTitle = title;
  PLT_MediaContainer folder;
  folder.classType = "object.container.storageFolder";
  folder.title = title;

  const auto movieItem = UPNP::MakeFileItem(movie);
  EXPECT_TRUE(drawn(movieItem->GetLabel()));
  EXPECT_TRUE(drawn(movieItem->GetVideoInfoTag()->m_strTitle));
  const auto songItem = UPNP::MakeFileItem(song);
  EXPECT_TRUE(drawn(songItem->GetLabel()));
  EXPECT_TRUE(drawn(songItem->GetMusicInfoTag()->GetTitle()));
  EXPECT_TRUE(drawn(songItem->GetMusicInfoTag()->GetAlbum()));
  const auto episodeItem = UPNP::MakeFileItem(episode);
  EXPECT_TRUE(drawn(episodeItem->GetVideoInfoTag()->m_strTitle));
  EXPECT_TRUE(drawn(episodeItem->GetVideoInfoTag()->GetShowTitle()));
  EXPECT_TRUE(drawn(UPNP::MakeFileItem(folder)->GetLabel()));

  for (const auto& item : {movieItem, songItem})
  {
    std::string filePath;
    const auto object = UPNP::MakeMediaObject(*item, filePath, nullptr, nullptr, nullptr,
                                              UPNP::UPnPPlayer);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(title, object->title);
  }
}
