/*
 * Connects the scripting side's player services to the application and its player.
 * WireScriptPlayer fills the slots with small functions that capture nothing and look the
 * application up on each call, so they can be wired before it exists. Without an application,
 * queries give a neutral answer and commands do nothing. The two tag readers also hold the GUI
 * lock while they find and copy a tag.
 */
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationWiring.h"
#include "core/ServiceStore.h"
#include "gui/GraphicContext.h"
#include "gui/info/GUIInfoManager.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "player/IPlayer.h"
#include "scripting/lib/ScriptPlayerServices.h"
#include "video/VideoInfoTag.h"

#include <optional>

namespace
{
// The player belongs to the application; callers use the pointer within one call and do not keep
// it.
CApplicationPlayer* AppPlayer()
{
  CApplication* application = CApplication::GetCreatedInstance();
  return application ? &application->GetAppPlayer() : nullptr;
}
// The GUI lock where a graphic context exists.
class CGuiHold
{
public:
  // Without a graphic context nothing is locked and the caller goes on all the same.
  CGuiHold()
  {
    if (CGraphicContext* context = CGraphicContext::Created())
      m_lock.emplace(*context);
  }

private:
  // Optional because the lock can only be built when there is a context to lock. It is released
  // when the holder leaves its scope.
  std::optional<CScopedLock> m_lock;
};

// A tag something filled, not one made empty by a reader asking for it.
bool HasVideoTag(const CFileItem& item)
{
  // The presence test comes first, so the getter is called only on an item that already has a tag.
  return item.HasVideoInfoTag() && !item.GetVideoInfoTag()->IsEmpty();
}

bool HasMusicTag(const CFileItem& item)
{
  return item.HasMusicInfoTag() && item.GetMusicInfoTag()->Loaded();
}

// The playing item with that tag: the application's own when it has one,
// else the info manager's copy of it, which the tag loader filled as the
// item started. Under the GUI lock, under which the info manager writes it.
const CFileItem* PlayingItemWith(bool (*has)(const CFileItem&))
{
  // The result points into an item owned by the application or the info manager, so the caller
  // must copy what it needs before it lets go of the GUI lock.
  const CApplication* application = CApplication::GetCreatedInstance();
  if (!application)
    return nullptr;
  const CFileItem& playing = application->CurrentFileItem();
  if (has(playing))
    return &playing;
  const CFileItem& shown = CGUIInfoManager::GetInstance().GetCurrentItem();
  // The paths must match because the info manager may still show another item: with a.mp3 playing
  // and b.mp3 shown, the answer is null rather than the tag of b.mp3.
  if (shown.GetPath() == playing.GetPath() && has(shown))
    return &shown;
  return nullptr;
}
} // namespace

void WireScriptPlayer()
{
  CServiceStore<ScriptPlayerServices>::Update([](ScriptPlayerServices& player) {
    player.state = [] {
      ScriptPlayerState state;
      CApplication* application = CApplication::GetCreatedInstance();
      if (!application)
        return state;
      const CApplicationPlayer& app = application->GetAppPlayer();
      state.hasPlayer = app.HasPlayer();
      state.playing = app.IsPlaying();
      state.playingAudio = app.IsPlayingAudio();
      state.playingVideo = app.IsPlayingVideo();
      state.playingRDS = app.IsPlayingRDS();
      state.hasVideo = app.HasVideo();
      state.hasRDS = app.HasRDS();
      // Uses the flag read above instead of asking again, so a file is named only in a state that
      // also says playing.
      if (state.playing)
        state.playingFile = application->CurrentFileItem().GetPath();
      return state;
    };
    player.time = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application ? application->GetTime() : 0.0;
    };
    player.totalTime = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application ? application->GetTotalTime() : 0.0;
    };
    player.seekTime = [](double seconds) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SeekTime(seconds);
    };
    player.setForcedNextPlayer = [](int core) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(core);
    };
    player.addSubtitle = [](const std::string& path) {
      if (CApplicationPlayer* app = AppPlayer())
        app->AddSubtitle(path);
    };
    player.setSubtitleVisible = [](bool visible) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetSubtitleVisible(visible);
    };
    // -1 stands for no application, since 0 is a valid stream index.
    player.currentSubtitle = [] {
      CApplicationPlayer* app = AppPlayer();
      return app ? app->GetSubtitle() : -1;
    };
    // Streams are listed in the player's order from 0, so a position in the list is the index that
    // setSubtitle hands to the player.
    player.subtitleStreams = [] {
      std::vector<ScriptStreamName> streams;
      CApplicationPlayer* app = AppPlayer();
      if (!app)
        return streams;
      for (int i = 0; i < app->GetSubtitleCount(); ++i)
      {
        // A fresh record for each stream, so nothing carries over from the one before.
        SubtitleStreamInfo info;
        app->GetSubtitleStreamInfo(i, info);
        streams.push_back({info.language, info.name});
      }
      return streams;
    };
    player.setSubtitle = [](int index) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetSubtitle(index);
    };
    // Built like the subtitle list: the position is the index for setAudioStream.
    player.audioStreams = [] {
      std::vector<ScriptStreamName> streams;
      CApplicationPlayer* app = AppPlayer();
      if (!app)
        return streams;
      for (int i = 0; i < app->GetAudioStreamCount(); ++i)
      {
        AudioStreamInfo info;
        app->GetAudioStreamInfo(i, info);
        streams.push_back({info.language, info.name});
      }
      return streams;
    };
    player.setAudioStream = [](int index) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetAudioStream(index);
    };
    player.playingVideoTag = [](CVideoInfoTag& tag) {
      // Must come before the search and last until the tag is copied, since the info manager
      // writes its item under this lock.
      CGuiHold hold;
      const CFileItem* item = PlayingItemWith(&HasVideoTag);
      // On false the caller's tag is left untouched.
      if (!item)
        return false;
      tag = *item->GetVideoInfoTag();
      return true;
    };
    player.playingMusicTag = [](MUSIC_INFO::CMusicInfoTag& tag) {
      CGuiHold hold;
      // Here a tag counts only once it is marked as loaded, so a song whose tag is still being
      // read gives false.
      const CFileItem* item = PlayingItemWith(&HasMusicTag);
      if (!item)
        return false;
      tag = *item->GetMusicInfoTag();
      return true;
    };
  });
}
