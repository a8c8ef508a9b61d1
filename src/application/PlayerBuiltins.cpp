#include "application/PlayerBuiltins.h"

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/Autorun.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/CallerRule.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/info/GUIInfoManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayRequester.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/windows/GUIWindowVideoBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace
{

bool ParseNumber(const std::string& text, double& value)
{
  std::string trimmed = text;
  TextUtils::Trim(trimmed);
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// What could not be opened is told on screen too, not only in the log.
void ToastFailure(int caption, const std::string& path)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(caption),
                                        CUtil::GetTitleFromPath(path));
}

// A library item's own "videodb://" path stands for its file: the item is
// read back from the library, with its resume point.
bool ResolveLibraryItem(CFileItem& item)
{
  XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
  if (!XFILE::CVideoDatabaseDirectory::GetQueryParams(item.GetPath(), query))
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;
  CVideoInfoTag tag;
  bool found = false;
  if (query.episodeId > 0)
    found = database.GetEpisodeInfo("", tag, query.episodeId);
  else if (query.musicVideoId > 0)
    found = database.GetMusicVideoInfo("", tag, query.musicVideoId);
  else if (query.movieId > 0)
    found = database.GetMovieInfo("", tag, query.movieId);
  database.Close();
  if (!found || tag.m_strFileNameAndPath.empty())
    return false;
  item.SetProperty("original_listitem_url", item.GetPath());
  item.SetPath(tag.m_strFileNameAndPath);
  *item.GetVideoInfoTag() = tag;
  return true;
}

// "PlayMedia(path[,isdir])": the item goes the way every playback takes.
// A video with a resume point asks where to start, as the library does.
int PlayMedia(const std::vector<std::string>& parameters)
{
  bool folder = false;
  for (size_t i = 1; i < parameters.size(); ++i)
  {
    if (TextUtils::EqualsNoCase(parameters[i], "isdir"))
      folder = true;
  }
  CFileItem item(parameters[0], folder);
  if (!folder && item.IsVideoDb() && !ResolveLibraryItem(item))
  {
    CLog::Log(LOGERROR, "PlayMedia: no library item at %s",
              CGUIInfoManager::LogText(CURL::GetRedacted(parameters[0])).c_str());
    ToastFailure(16026, parameters[0]);
    return 1;
  }
  // The rule held what was named; a library item is the file it names.
  // What a playlist or a stream file of it leads to stays the remote's.
  PLAYLIST::MarkRequester(item, CCallerRule::Current());
  if (!CApplication::MayPlayNow(item))
    return 1;
  if (!folder && item.IsVideo() && !CGUIWindowVideoBase::AskResume(item))
    return 0;
  CApplication& application = CApplication::GetInstance();
  if (!application.PlayMedia(item, item.IsAudio() ? 0 : 1))
  {
    CLog::Log(LOGERROR, "PlayMedia could not play media: %s",
              CGUIInfoManager::LogText(CURL::GetRedacted(parameters[0])).c_str());
    // Once is enough: a player that said what failed has told the user, and
    // a wait the user gave up is no failure.
    const CApplicationPlayer& player = application.GetAppPlayer();
    if (!player.LastOpenCancelled() && !player.LastOpenFailureTold())
      ToastFailure(16026, item.GetPath());
    return 1;
  }
  return 0;
}

// "ShowPicture(path)": the picture (or an archive's pictures) in the
// slideshow.
int ShowPicture(const std::vector<std::string>& parameters)
{
  const std::string& path = parameters[0];
  if (!XFILE::CFile::Exists(path))
  {
    CLog::Log(LOGERROR, "ShowPicture: no picture at %s",
              CGUIInfoManager::LogText(CURL::GetRedacted(path)).c_str());
    ToastFailure(14079, path);
    return 1;
  }
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgShowPicture, -1, -1, nullptr,
                                                path);
  return 0;
}

// "PlayDVD[(restart)]": the disc in the optical drive, settings bypassed;
// from its resume point unless asked to restart.
int PlayDvd(const std::vector<std::string>& parameters)
{
  const bool restart = !parameters.empty() && TextUtils::EqualsNoCase(parameters[0], "restart");
  MEDIA_DETECT::CAutorun::PlayDisc(CMediaManager::GetInstance().GetDiscPath(), true, restart);
  return 0;
}

struct ControlAction
{
  const char* name;
  int action;
};

constexpr ControlAction ControlActions[] = {
    {"play", ActionPlayPause},
    {"stop", ActionStop},
    {"forward", ActionFastForward},
    {"rewind", ActionRewind},
    {"next", ActionNextItem},
    {"previous", ActionPrevItem},
    {"bigskipforward", ActionBigStepForward},
    {"bigskipbackward", ActionBigStepBack},
    {"smallskipforward", ActionStepForward},
    {"smallskipbackward", ActionStepBack},
};

// "PlayerControl(SeekPercentage(p))": the inner value is the percentage.
bool SeekPercentage(const std::string& control)
{
  static const std::string prefix = "seekpercentage(";
  if (control.size() <= prefix.size() + 1 || control.back() != ')' ||
      !TextUtils::StartsWithNoCase(control, prefix.c_str()))
    return false;
  double percent = 0.0;
  if (!ParseNumber(control.substr(prefix.size(), control.size() - prefix.size() - 1), percent))
    return false;
  CApplication& application = CApplication::GetInstance();
  if (application.GetAppPlayer().IsPlaying())
    application.SeekPercentage(static_cast<float>(std::clamp(percent, 0.0, 100.0)));
  return true;
}

// "PlayerControl(PartyMode[(music|video|<smart playlist>)])" switches party
// mode on, or off when it is on; music when nothing is named.
bool PartyMode(const std::string& control)
{
  static const std::string name = "partymode";
  if (!TextUtils::StartsWithNoCase(control, name.c_str()))
    return false;
  std::string inner;
  if (control.size() > name.size())
  {
    if (control[name.size()] != '(' || control.back() != ')')
      return false;
    inner = control.substr(name.size() + 1, control.size() - name.size() - 2);
  }
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
  {
    party.Disable();
    return true;
  }
  party.Enable(inner, true);
  return true;
}

int PlayerControl(const std::vector<std::string>& parameters)
{
  const std::string& control = parameters[0];
  if (SeekPercentage(control) || PartyMode(control))
    return 0;
  for (const ControlAction& entry : ControlActions)
  {
    if (!TextUtils::EqualsNoCase(control, entry.name))
      continue;
    CApplication::GetInstance().OnAction(CAction(entry.action));
    return 0;
  }
  CLog::Log(LOGERROR, "PlayerControl: unknown control: %s",
            CGUIInfoManager::LogText(control).c_str());
  return -1;
}

// "Seek(seconds)": relative to the playing position; negative goes back.
int Seek(const std::vector<std::string>& parameters)
{
  double seconds = 0.0;
  if (!ParseNumber(parameters[0], seconds))
  {
    CLog::Log(LOGERROR, "Seek: not a number of seconds: %s",
              CGUIInfoManager::LogText(parameters[0]).c_str());
    return -1;
  }
  CApplicationPlayer& player = CApplication::GetInstance().GetAppPlayer();
  if (player.IsPlaying())
    player.SeekTimeRelative(static_cast<int64_t>(seconds * 1000.0));
  return 0;
}

} // namespace

BuiltinCommandMap CPlayerBuiltins::GetOperations()
{
  return {
      {"playmedia", {1, &PlayMedia, true}}, {"showpicture", {1, &ShowPicture, true}},
      {"playdvd", {0, &PlayDvd, true}},     {"playercontrol", {1, &PlayerControl, true}},
      {"seek", {1, &Seek, true}},
  };
}

void CPlayerBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}
