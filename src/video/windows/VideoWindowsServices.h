#pragma once

#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "player/IPlayer.h"
#include "video/VideoInfoTag.h"
#include "video/windows/ITeletextDecoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAction;
class CFileItemList;
class CJob;
struct PathScraper;
struct ScanSettings;
namespace PLAYLIST
{
class CPlayList;
}

// What the video information dialog answers when it closes.
struct VideoInfoResult
{
  bool userRatingChanged = false;
  bool wantsRefresh = false;
  bool thumbChanged = false;
  bool refreshAll = false;
  // The dialog's item after it closed; null when it holds none.
  std::shared_ptr<CFileItem> item;
  // The art the dialog chose as thumbnail.
  std::string thumbnail;
};

// What the full-screen video windows reach of the application and of
// subsystems above or not built yet. GUI thread, under the GUI lock.
struct VideoWindowsServices
{
  // Filled by: application (WireApplication).
  // The player plays video. Empty: no.
  CServiceSlot<bool()> isPlayingVideo;
  // Filled by: application (WireApplication).
  // The play speed (1 normal, 0 paused). Empty: 1.
  CServiceSlot<float()> getPlaySpeed{[] { return 1.0f; }};
  // Filled by: application (WireApplication).
  // The player fills its cache before playing on. Empty: no.
  CServiceSlot<bool()> isCaching;
  // Filled by: application (WireApplication).
  // The player's audio information text. Empty: "".
  CServiceSlot<std::string()> getAudioInfo;
  // Filled by: application (WireApplication).
  // The player's video information text. Empty: "".
  CServiceSlot<std::string()> getVideoInfo;
  // Filled by: application (WireApplication).
  // The player's general information text. Empty: "".
  CServiceSlot<std::string()> getGeneralInfo;
  // Filled by: application (WireApplication).
  // The playing video stream: its source and destination rectangles and
  // aspect ratio. Empty: a blank record.
  CServiceSlot<VideoStreamInfo()> getVideoStreamInfo;
  // Filled by: application (WireApplication).
  // Seeks the playing item (stacks included) to seconds.
  CServiceSlot<void(double seconds)> seekTime;
  // Filled by: application (WireApplication).
  // A copy of the playing item. Empty: an empty item.
  CServiceSlot<CFileItem()> getCurrentItem;
  // Filled by: application (WireApplication).
  // The application's own handling of an action; true when it took it.
  CServiceSlot<bool(const CAction& action)> onApplicationAction;
  // Filled by: application (WireApplication).
  // The playing stream's chapters, from 1: their count, name and start in
  // seconds; and a seek to one. Empty: none.
  CServiceSlot<int()> getChapterCount;
  // Filled by: application (WireApplication).
  CServiceSlot<std::string(int chapter)> getChapterName;
  // Filled by: application (WireApplication).
  CServiceSlot<double(int chapter)> getChapterPos;
  // Filled by: application (WireApplication).
  CServiceSlot<void(int chapter)> seekChapter;
  // Filled by: application (WireApplication).
  // The player's state text, and restoring one. Empty: "", nothing.
  CServiceSlot<std::string()> getPlayerState;
  // Filled by: application (WireApplication).
  CServiceSlot<void(const std::string& state)> setPlayerState;
  // Filled by: application (WireApplication).
  // The name of the player core playing. Empty: "".
  CServiceSlot<std::string()> getPlayerName;
  // Filled by: application (WireVideoWindows).
  // The playing item's video tag; none when it has none. Empty: none.
  CServiceSlot<std::optional<CVideoInfoTag>()> getCurrentVideoTag;
  // Filled by: application (WireApplication).
  // A job that writes the picture of the file at a position (ms) to the
  // texture cache under the target URL; the caller's queue takes it over.
  // Empty: no job.
  CServiceSlot<CJob*(const std::string& path, const std::string& target, int64_t positionMs)>
      createChapterThumbJob;
  // Filled by: application (WireApplication).
  // The player has a teletext page cache. Empty: no.
  CServiceSlot<bool()> hasTeletextCache;
  // Filled by: application (WireVideoWindows).
  // A decoder over the player's page cache. Empty: none.
  CServiceSlot<std::unique_ptr<ITeletextDecoder>()> createTeletextDecoder;
  // Filled by: pvr (WirePVR).
  // Player information shows a channel other than the one playing.
  // Empty: no.
  CServiceSlot<bool()> isChannelPreviewActive;
  // Filled by: pvr (WirePVR).
  // Switches to the channel of the playing item's channel tag.
  CServiceSlot<void()> switchToPreviewChannel;

  // ---- the video library windows ----
  // Filled by: video/windows (WireVideoInfo).
  // The set folders of items' movies under baseDir followed by the items in
  // no set; false when the grouping failed. Empty: false.
  CServiceSlot<bool(const std::string& baseDir, const CFileItemList& items, CFileItemList& grouped,
                    bool ignoreSingleItemSets)>
      groupMoviesIntoSets;
  // Filled by: video/windows (WireVideoInfo).
  // Shows the item's information modally and answers how it closed.
  // Empty: not shown; a blank result.
  CServiceSlot<VideoInfoResult(const std::shared_ptr<CFileItem>& item)> showVideoInfo;
  // Filled by: video/windows (WireVideoInfo).
  // Edits the scraper and scan settings of a folder (content 5 allowed);
  // true when confirmed. Empty: false, nothing changed.
  CServiceSlot<bool(std::shared_ptr<PathScraper>& scraper, ScanSettings& settings)>
      showContentSettings;
  // Filled by: application (WireVideoWindows).
  // Queues a user-initiated scan of path. Empty: nothing scans.
  CServiceSlot<void(const std::string& path, bool scanAll)> startVideoScan;
  // Filled by: application (WireVideoWindows).
  // A scan or clean of the video library runs. Empty: no.
  CServiceSlot<bool()> isVideoLibraryUpdating;
  // Filled by: application (WireVideoWindows).
  // Starts a loaded playlist file as playlist id; false when nothing
  // started. Empty: false.
  CServiceSlot<bool(const std::string& path, const PLAYLIST::CPlayList& playlist, int id)>
      processAndStartPlaylist;
  // Filled by: application (WireVideoWindows).
  // The playlist of what plays: 1 video, 0 audio only, -1 nothing. Empty:
  // -1.
  CServiceSlot<int()> getPreferredPlaylist{[] { return -1; }};
  // Filled by: application (WireVideoWindows).
  // The player core the next play uses. Empty: nothing kept.
  CServiceSlot<void(int playerCoreId)> setForcedNextPlayer;
  // Filled by: pvr (WirePVR).
  // The PVR manager runs. Empty: no.
  CServiceSlot<bool()> isPvrStarted;
  // Filled by: pvr (WirePVR).
  // The stream file name of the recording at path, "" when none is known.
  // Empty: "".
  CServiceSlot<std::string(const std::string& path)> getRecordingStreamFile;

  // The information dialog and the library item operations. GUI thread,
  // under the GUI lock.
  // Filled by: video/windows (WireVideoInfo).
  // Loads the item's art: the cached look-up, then the full one. Empty:
  // the item keeps the art it has.
  CServiceSlot<void(CFileItem& item)> loadVideoArt;
  // Filled by: video/windows (WireVideoInfo).
  // The art types every item of a media type has. Empty: none.
  CServiceSlot<std::vector<std::string>(const std::string& mediaType)> getVideoArtTypes;
  // Filled by: video/windows (WireVideoInfo).
  // The item's local art file of a type, with or without looking in its
  // folder; "" when there is none. Empty: "".
  CServiceSlot<std::string(const CFileItem& item, const std::string& type, bool checkFolder)>
      getLocalVideoArt;
  // Filled by: video/windows (WireVideoInfo).
  // The local trailer beside the item's file; "" when none. Empty: "".
  CServiceSlot<std::string(const CFileItem& item)> findLocalTrailer;
  // Filled by: video/windows (WireVideoInfo).
  // The local fan-art file of the item; "" when none. Empty: "".
  CServiceSlot<std::string(const CFileItem& item)> findLocalFanart;
  // Filled by: video/windows (WireVideoInfo).
  // Writes the art as the folder's own picture. Empty: nothing written.
  CServiceSlot<void(const std::string& folder, const std::string& art)> applyThumbToFolder;
  // Filled by: application (WireVideoWindows).
  // Library jobs are queued or running. Empty: no.
  CServiceSlot<bool()> isVideoQueueRunning;
  // Filled by: video/windows (WireVideoInfo).
  // Plays the item through the library window (its start offset says from
  // where); false when there is no library window. Empty: false.
  CServiceSlot<bool(const CFileItem& item)> playFromLibraryWindow;
  // Filled by: application (WireMusicLibraryLinks).
  // The music library's id of the artist of that name; -1 when unknown.
  // Empty: -1.
  CServiceSlot<int(const std::string& name)> findMusicArtist{[](const std::string&) { return -1; }};
  // Filled by: application (WireMusicLibraryLinks).
  // The artist's folder; "" when unknown. Empty: "".
  CServiceSlot<std::string(int artistId)> getMusicArtistPath;
  // Filled by: application (WireMusicLibraryLinks).
  // The artist's art of a type in the music library. Empty: "".
  CServiceSlot<std::string(int artistId, const std::string& type)> getMusicArtistArt;
  // Filled by: application (WireMusicLibraryLinks).
  // Stores the artist's art of a type ("" leaves it empty). Empty: nothing
  // stored.
  CServiceSlot<void(int artistId, const std::string& type, const std::string& url)>
      setMusicArtistArt;
};
