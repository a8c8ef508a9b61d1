/*
 * Keeps an endless random queue of songs or music videos playing from the library. Start settles
 * the type and filters, gathers the matching ids, fills the party playlist and begins playback.
 * From then on Play and OnSongChange both lead to UpdateQueue, which drops the entries ahead of
 * the current one and draws replacements through AddRandomSongs. The pick history links these
 * steps: recent picks are excluded from each draw, and the oldest are released when a draw finds
 * nothing. A failure goes through ReportError, which also clears the enabled flag that
 * OnSongChange and AddUserSongs test first.
 */
#include "playlists/PartyModeManager.h"

#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/File.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "paths/URL.h"
#include "playlists/PartyModeServices.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{

constexpr const char* NoDatabase = "Party mode could not open database. Aborting.";
constexpr const char* NoMatches = "Party mode found no matching songs. Aborting.";
constexpr const char* NoRandomItem = "Cannot get songs from database. Aborting.";

// "mixed" satisfies both this test and IsVideoType, so such a party goes through the music and the
// video branch in turn. A type that satisfies neither leaves the id list empty in Start.
bool IsMusic(const std::string& type)
{
  return TextUtils::EqualsNoCase(type, "songs") || TextUtils::EqualsNoCase(type, "mixed");
}

bool IsVideoType(const std::string& type)
{
  return TextUtils::EqualsNoCase(type, "musicvideos") || TextUtils::EqualsNoCase(type, "mixed");
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Walks down from the last slot and swaps each with a random one at or before it. With four items
// the first step picks index 0 to 3 for slot 3, the next 0 to 2 for slot 2. Lists of zero or one
// item are left alone.
template<class Items>
void Shuffle(Items& items)
{
  for (size_t i = items.size(); i > 1; --i)
    std::swap(items[i - 1], items[static_cast<size_t>(std::rand()) % i]);
}

// Ids reach SQL as printed integers only.
std::string IdList(const std::vector<int>& ids, const char* separator)
{
  // Ids 3 and 7 with "," give "3,7". No ids give an empty string, so callers check for ids before
  // they build an IN or NOT IN clause around it.
  std::string list;
  for (const int id : ids)
  {
    if (!list.empty())
      list += separator;
    list += std::to_string(id);
  }
  return list;
}

constexpr unsigned int ToastMs = 5000;

IProgressDialog* ProgressDialog()
{
  return GetServices<ProgressJobServices>()->getProgressDialog();
}

} // namespace

CPartyModeManager& CPartyModeManager::GetInstance()
{
  static CPartyModeManager manager;
  return manager;
}

CPartyModeManager::CPartyModeManager()
{
  ResetState();
}

// The answer depends on m_isVideo, so that must be settled before any queue is touched. A mixed
// playlist started without a context counts as video here, and its songs then share the video
// playlist.
int CPartyModeManager::PartyPlaylist() const
{
  return m_isVideo ? PLAYLIST::PlaylistVideo : PLAYLIST::PlaylistMusic;
}

// Half the matches, capped at 200: 49 matches give 0, 50 give 25, 1000 give 200. Zero does not
// switch the history off; RememberPick then trims nothing and only a failed draw in
// DrawWithHistory shortens it.
int CPartyModeManager::HistorySize(int matching)
{
  return matching >= 50 ? std::min(matching / 2, 200) : 0;
}

std::string CPartyModeManager::GetUserDataItem(const std::string& fileName)
{
  const std::string own = "special://profile/" + fileName;
  if (XFILE::CFile::Exists(own))
    return own;
  // The fallback path is returned without a check that it exists, so the caller has to test it, as
  // Start does.
  return "special://masterprofile/" + fileName;
}

// Resets only the counters, the last user position and the history. Type, filters, queue depth and
// the enabled flag survive, which lets Start call this after it has settled the type.
void CPartyModeManager::ResetState()
{
  m_lastUserSong = -1;
  m_songsPlayed = 0;
  m_matchingSongs = 0;
  m_matchingSongsPicked = 0;
  m_matchingSongsLeft = 0;
  m_relaxedSongsPicked = 0;
  m_randomSongsPicked = 0;
  m_historySize = 0;
  m_history.clear();
}

void CPartyModeManager::CloseProgress()
{
  IProgressDialog* dialog = ProgressDialog();
  // m_progressOpen records that Start opened the dialog, so a dialog this class did not open is
  // left alone and a second call does nothing.
  if (m_progressOpen && dialog != nullptr)
    dialog->Close(false, 0, true, false);
  m_progressOpen = false;
}

bool CPartyModeManager::Enable(const std::string& what, bool interactive)
{
  if (what.empty() || TextUtils::EqualsNoCase(what, "music"))
    return Enable(PartyModeContext::Music, "", interactive);
  if (TextUtils::EqualsNoCase(what, "video"))
    return Enable(PartyModeContext::Video, "", interactive);
  // Anything but the two keywords is taken as a smart playlist path. The Unknown context lets the
  // type stored in that playlist decide between music and video.
  return EnablePlaylist(PartyModeContext::Unknown, what, interactive);
}

bool CPartyModeManager::Enable(PartyModeContext context, const std::string& path, bool interactive)
{
  return Start(context, path, interactive, false);
}

bool CPartyModeManager::EnablePlaylist(PartyModeContext context, const std::string& path,
                                       bool interactive)
{
  return Start(context, path, interactive, true);
}

// The flag `chosen` decides what a failed load means: with it the start is refused, without it the
// party falls back to the unfiltered library. Each failed check returns before playback starts.
bool CPartyModeManager::Start(PartyModeContext context, const std::string& path, bool interactive,
                              bool chosen)
{
  m_interactive = interactive;
  const auto services = GetServices<PartyModeServices>();
  m_isVideo = context == PartyModeContext::Video;
  const std::string file =
      !path.empty() ? path : GetUserDataItem(m_isVideo ? "PartyMode-Video.xsp" : "PartyMode.xsp");

  // Without a party playlist of the user's the whole library plays: its
  // absence is no error to log.
  std::string type;
  // For a path passed in, existence is not tested first, so a missing file has to show up as a
  // failed load.
  const bool loaded = (!path.empty() || XFILE::CFile::Exists(file)) &&
                      services->loadSmartPlaylist(file, type);
  // A chosen playlist restricts the party; dropping the restriction would
  // play what was not asked for.
  if (!loaded && chosen)
  {
    ReportError(477, "Party mode could not load the playlist " + CURL::GetRedacted(file) +
                         ". Aborting.");
    return false;
  }
  if (loaded)
  {
    m_type = type;
    // Only an Unknown context is overridden by the type. An explicit Music or Video context keeps
    // its own playlist and captions whatever the file says.
    if (context == PartyModeContext::Unknown)
      m_isVideo = TextUtils::EqualsNoCase(type, "video") ||
                  TextUtils::EqualsNoCase(type, "musicvideos") ||
                  TextUtils::EqualsNoCase(type, "mixed");
  }
  else
  {
    // Filters outlive a party, so those of an earlier restricted one must go or they would still
    // narrow this unrestricted one.
    m_musicFilter.clear();
    m_videoFilter.clear();
    m_type = m_isVideo ? "musicvideos" : "songs";
  }

  if (IProgressDialog* dialog = ProgressDialog())
  {
    dialog->SetHeading(Localized(m_isVideo ? 20250 : 20121));
    dialog->SetText(Localized(m_isVideo ? 20251 : 20123));
    dialog->Open("");
    m_progressOpen = true;
  }

  ResetState();
  const unsigned int start = VrinThreads::SystemClockMillis();

  Ids ids;
  if (IsMusic(m_type))
  {
    if (!services->openMusicLibrary())
    {
      // Each failure path from here on closes the progress dialog before reporting, so that it is
      // gone when an interactive error prompt comes up.
      CloseProgress();
      ReportError(16033, NoDatabase);
      return false;
    }
    if (loaded)
    {
      m_musicFilter = services->getMusicFilter(file);
      CLog::Log(LOGINFO, "PARTY MODE MANAGER: Registering filter:[%s]", m_musicFilter.c_str());
    }
    // A negative result counts as no matches, so it cannot lower the sum when a mixed party adds
    // its videos below.
    m_matchingSongs = std::max(0, services->getSongIds(m_musicFilter, ids));
    // No songs is final only for a pure song party. A mixed one goes on, since its music videos
    // may still match.
    if (m_matchingSongs < 1 && TextUtils::EqualsNoCase(m_type, "songs"))
    {
      CloseProgress();
      ReportError(16031, NoMatches);
      return false;
    }
  }

  if (IsVideoType(m_type))
  {
    if (!services->openVideoLibrary())
    {
      CloseProgress();
      ReportError(16033, NoDatabase);
      return false;
    }
    if (loaded)
    {
      m_videoFilter = services->getVideoFilter(file);
      CLog::Log(LOGINFO, "PARTY MODE MANAGER: Registering filter:[%s]", m_videoFilter.c_str());
    }
    Ids videoIds;
    m_matchingSongs += std::max(0, services->getMusicVideoIds(m_videoFilter, videoIds));
    if (m_matchingSongs < 1)
    {
      CloseProgress();
      ReportError(16031, NoMatches);
      return false;
    }
    ids.insert(ids.end(), videoIds.begin(), videoIds.end());
  }

  // A type of neither kind matches nothing, and says so.
  if (ids.empty())
  {
    CloseProgress();
    ReportError(16031, NoMatches);
    return false;
  }
  // The queue is never deeper than the number of matches. With three matches it holds at most
  // three entries, so the first fill need not repeat one.
  m_queueDepth = std::min(QueueDepth, static_cast<int>(ids.size()));

  m_historySize = HistorySize(m_matchingSongs);
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Matching songs = %i, History size = %i", m_matchingSongs,
            m_historySize);
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Party mode enabled!");

  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  // An empty playlist makes FillInitialQueue fetch the full depth. Shuffle and repeat are turned
  // off because the queue is already random and UpdateQueue relies on entries being played from
  // the front.
  player.ClearPlaylist(PartyPlaylist());
  player.SetShuffle(PartyPlaylist(), false);
  player.SetRepeat(PartyPlaylist(), PLAYLIST::RepeatOff);
  if (IProgressDialog* dialog = ProgressDialog(); dialog != nullptr && m_progressOpen)
  {
    dialog->SetText(Localized(m_isVideo ? 20252 : 20124));
    dialog->Progress();
  }

  if (!FillInitialQueue(std::move(ids)))
  {
    CloseProgress();
    return false;
  }

  CLog::Log(LOGDEBUG, "%s time for song fetch: %u", "CPartyModeManager::Enable",
            VrinThreads::SystemClockMillis() - start);
  // Play takes only a position, so the party playlist has to be the current one first.
  player.SetCurrentPlaylist(PartyPlaylist());
  Play(0);
  CloseProgress();
  if (TextUtils::EqualsNoCase(m_type, "songs"))
    GetServices<PartyModeServices>()->showMusicPlaylist();

  // Set after Play, so when party mode was off before, a song change reported during the start is
  // ignored by OnSongChange. Announce reads the flag and must follow it.
  m_enabled = true;
  Announce();
  return true;
}

void CPartyModeManager::Disable()
{
  if (!m_enabled)
    return;
  // Cleared before Announce, which sends the flag's current value. The queue and playback are left
  // as they are.
  m_enabled = false;
  Announce();
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Party mode disabled.");
}

void CPartyModeManager::Announce()
{
  if (!GetServices<PlaylistPlayerServices>()->isPlaying())
    return;
  CVariant data;
  data["player"]["playerid"] = static_cast<int64_t>(
      PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  data["property"]["partymode"] = m_enabled;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin",
                                                             "OnPropertyChanged", data);
}

bool CPartyModeManager::FillInitialQueue(Ids ids)
{
  PLAYLIST::CPlayList& playlist = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PartyPlaylist());
  const int missing = m_queueDepth - playlist.size();
  if (missing <= 0)
    return true;
  if (ids.empty())
    return false;

  // Shuffling the ids and cutting the list means only the queued items are fetched: of 500 ids and
  // 10 missing entries, 10 are looked up.
  Shuffle(ids);
  ids.resize(std::min(ids.size(), static_cast<size_t>(missing)));
  std::vector<int> songs;
  std::vector<int> videos;
  for (const auto& [kind, id] : ids)
    (kind == 1 ? songs : videos).push_back(id);

  const auto services = GetServices<PartyModeServices>();
  CFileItemList items;
  if (!songs.empty())
    services->getSongsByWhere("songview.idSong IN (" + IdList(songs, ",") + ")", items);
  if (!videos.empty())
    services->getMusicVideosByWhere("idMVideo IN (" + IdList(videos, ",") + ")", items);

  // The history in the queue's order: once every match is queued, the one
  // that played first is the one that may come again.
  m_history.clear();
  // The items arrive as songs first, then videos, in whatever order the queries gave, so they are
  // mixed again before queueing.
  items.Randomize();
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::shared_ptr<CFileItem>& item = items.Get(i);
    AddToQueue(item);
    m_history.emplace_back(services->getLibraryId(*item));
  }
  return true;
}

void CPartyModeManager::AddToQueue(const std::shared_ptr<CFileItem>& item)
{
  if (item->HasMusicInfoTag())
    GetServices<PartyModeServices>()->setSongProperties(*item);
  PLAYLIST::CPlayList& playlist = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PartyPlaylist());
  playlist.Add(item);
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Adding randomly selected song at %i:[%s]",
            playlist.size() - 1, item->GetPath().c_str());
  // Counts random picks, repeats included. Songs inserted by AddUserSongs do not pass through
  // here.
  ++m_matchingSongsPicked;
}

void CPartyModeManager::Play(int position)
{
  PLAYLIST::CPlayListPlayer::GetInstance().Play(position);
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Playing song at %i", position);
  UpdateQueue();
}

void CPartyModeManager::OnSongChange()
{
  if (!m_enabled)
    return;
  UpdateQueue();
  ++m_songsPlayed;
}

void CPartyModeManager::UpdateQueue()
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  PLAYLIST::CPlayList& playlist = player.GetPlaylist(PartyPlaylist());

  int current = player.GetCurrentSong();
  // Removal happens at position 0 until the current entry is at the front. With current 2, two
  // entries go and current ends at 0. A current of 0 or -1 removes nothing. The last user position
  // moves down along with the entries, but not below -1.
  for (int position = 0; position < playlist.size();)
  {
    if (position >= current)
    {
      ++position;
      continue;
    }
    playlist.Remove(position);
    --current;
    if (position <= m_lastUserSong)
      --m_lastUserSong;
  }
  if (current >= -1 && current < player.GetPlaylist(player.GetCurrentPlaylist()).size())
    player.SetCurrentSong(current);

  const int playing = player.GetCurrentSong();
  if (playing > 0 && playing < playlist.size())
  {
    CLog::Log(LOGINFO, "PARTY MODE MANAGER: Moving currently playing song from %i to 0", playing);
    // The playing entry is put first and the rest keep their order: A, B, C with B playing becomes
    // B, A, C.
    PLAYLIST::CPlayList reordered;
    reordered.Add(playlist[playing]);
    playlist.Remove(playing);
    reordered.Add(playlist);
    playlist.Clear();
    playlist.Add(reordered);
    player.SetCurrentSong(0);
  }

  AddRandomSongs();

  m_matchingSongsLeft = m_matchingSongs - m_matchingSongsPicked;
  m_randomSongsPicked = m_matchingSongsPicked;
  m_relaxedSongsPicked = 0;
  SendUpdateMessage();
}

bool CPartyModeManager::AddRandomSongs()
{
  const auto services = GetServices<PartyModeServices>();
  const int missing = m_queueDepth -
                      PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(PartyPlaylist()).size();
  // For a pure type both counts equal the shortfall, but only the branch of that type runs. A
  // shortfall of zero or less, as after user songs lengthened the queue, adds nothing.
  int songs = missing;
  int videos = missing;
  if (TextUtils::EqualsNoCase(m_type, "mixed"))
  {
    if (missing == 1)
    {
      // A single free place in a mixed party goes to a song in 7 of 10 remainders and to a video
      // in the other 3. Larger gaps are filled with songs alone.
      if (std::rand() % 10 < 7)
        videos = 0;
      else
        songs = 0;
    }
    else
    {
      videos = 0;
    }
  }

  if (IsMusic(m_type))
  {
    if (!services->openMusicLibrary())
    {
      ReportError(16033, NoDatabase);
      return false;
    }
    for (int i = 0; i < songs; ++i)
    {
      std::shared_ptr<CFileItem> item;
      int id = -1;
      // The conditions are rebuilt inside the callback, so every retry sees the history that
      // DrawWithHistory has just shortened. Computed once outside, they would fail the same way
      // each time.
      if (!DrawWithHistory(1, [&] {
            return services->getRandomSong(GetConditionsWithHistory().first, item, id) && item;
          }))
      {
        ReportError(16034, NoRandomItem);
        return false;
      }
      AddToQueue(item);
      RememberPick(1, id);
    }
  }

  if (IsVideoType(m_type))
  {
    if (!services->openVideoLibrary())
    {
      ReportError(16033, NoDatabase);
      return false;
    }
    for (int i = 0; i < videos; ++i)
    {
      std::shared_ptr<CFileItem> item;
      int id = -1;
      if (!DrawWithHistory(2, [&] {
            return services->getRandomMusicVideo(GetConditionsWithHistory().second, item, id) &&
                   item;
          }))
      {
        ReportError(16034, NoRandomItem);
        return false;
      }
      AddToQueue(item);
      RememberPick(2, id);
    }
  }
  return true;
}

std::pair<std::string, std::string> CPartyModeManager::GetConditionsWithHistory() const
{
  std::vector<int> songs;
  std::vector<int> videos;
  for (const auto& [kind, id] : m_history)
    (kind == 1 ? songs : videos).push_back(id);

  const auto withHistory = [](const std::string& filter, const char* column,
                              const std::vector<int>& ids) {
    // Without ids the filter stands alone. With filter F and songs 3 and 7 the result is "F and
    // songview.idSong not in (3, 7)"; with an empty filter the " and " is left out.
    if (ids.empty())
      return filter;
    std::string condition = filter;
    if (!condition.empty())
      condition += " and ";
    return condition + column + " not in (" + IdList(ids, ", ") + ")";
  };
  return {withHistory(m_musicFilter, "songview.idSong", songs),
          withHistory(m_videoFilter, "idMVideo", videos)};
}

bool CPartyModeManager::DrawWithHistory(int kind, const std::function<bool()>& draw)
{
  // Once every match was picked, the longest-ago pick of the kind may come
  // again: the mix stays endless instead of stopping after as many picks as
  // there are matches.
  while (!draw())
  {
    // The history is ordered oldest first, so the first entry of this kind is the one to release;
    // the other kind is untouched. Each failed draw removes one entry, so the loop ends, and false
    // means the draw failed with none of this kind left.
    const auto oldest = std::find_if(m_history.begin(), m_history.end(),
                                     [kind](const auto& pick) { return pick.first == kind; });
    if (oldest == m_history.end())
      return false;
    m_history.erase(oldest);
  }
  return true;
}

void CPartyModeManager::RememberPick(int kind, int id)
{
  // Drops from the front until one place is free, so a limit of 25 holds 25 after the new pick.
  // Both kinds share the limit.
  while (m_historySize != 0 && static_cast<int>(m_history.size()) >= m_historySize)
    m_history.erase(m_history.begin());
  m_history.emplace_back(kind, id);
}

void CPartyModeManager::AddUserSongs(const PLAYLIST::CPlayList& playlist)
{
  if (!m_enabled)
    return;
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Adding %i user selected songs at %i", playlist.size(), 1);
  PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(PartyPlaylist()).Insert(playlist, 1);
  // Position 0 is the playing entry, so the first user songs occupy 1 onwards: three songs move
  // the mark from -1 to 3. Play(1) then lets UpdateQueue drop the old front entry and shift the
  // mark with the rest.
  m_lastUserSong = std::max(m_lastUserSong, 0) + playlist.size();
  Play(1);
}

void CPartyModeManager::AddUserSongs(const CFileItemList& items, bool play)
{
  if (!m_enabled)
    return;
  // Songs to be played now go right behind the playing entry; others queue behind earlier user
  // songs. With the mark at 3, two more go in at 4 and the mark becomes 5.
  const int position = m_lastUserSong < 0 || play ? 1 : m_lastUserSong + 1;
  CLog::Log(LOGINFO, "PARTY MODE MANAGER: Adding %i user selected songs at %i", items.Size(),
            position);
  PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(PartyPlaylist()).Insert(items, position);
  m_lastUserSong = std::max(m_lastUserSong, 0) + items.Size();
  if (play)
    Play(1);
}

// Also ends party mode: the flag is cleared here without an announcement, and the playlist message
// is sent so that listeners can refresh. Interactive starts get a prompt, others a toast.
void CPartyModeManager::ReportError(int stringId, const std::string& logText)
{
  if (m_interactive)
    GetServices<DirectoryPromptServices>()->showOK(CVariant(257), CVariant(16030),
                                                   CVariant(stringId), CVariant(""));
  else
    GetServices<PlaylistPlayerServices>()->queueInfoToast(Localized(16030), Localized(stringId),
                                                          ToastMs, false, ToastMs);
  CLog::Log(LOGERROR, "PARTY MODE MANAGER: %s", logText.c_str());
  m_enabled = false;
  SendUpdateMessage();
}

void CPartyModeManager::SendUpdateMessage() const
{
  const CGUIMessage message(GuiMsgPlaylistChanged, 0, 0);
  GetServices<PlaylistPlayerServices>()->sendThreadMessage(message);
}
