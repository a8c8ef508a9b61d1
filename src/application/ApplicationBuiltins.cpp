/*
 * Builds the table that maps command names to handlers and hands it to CBuiltins. The quit and
 * power commands only post a message to CAppMessenger, while the others call the application, the
 * library queue, the database or a dialog directly. A handler gets its parameters as strings and
 * answers 0, or -1 when it refuses them or an export does not come about. No state is kept here
 * between calls, so whether a scan is running is asked afresh each time.
 */
#include "application/ApplicationBuiltins.h"

#include "application/Application.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/BuiltinsServices.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/LibraryExportDialogs.h"
#include "input/lib/Action.h"
#include "jobs/services/RssManager.h"
#include "music/scanner/MusicLibraryBuiltins.h"
#include "paths/PathUtils.h"
#include "platform/win32/Win32Util.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryQueue.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

using MIVO::MESSAGING::CAppMessenger;

namespace
{

// Action ids of the volume bar's direction.

BuiltinCommand Post(uint32_t message)
{
  // The message id is captured by value, so the handler stays valid in the table after Post has
  // returned. Its 0 tells only that the message was posted, not that the action took place.
  return {0, [message](const std::vector<std::string>&) {
            CAppMessenger::Get().PostMsg(message);
            return 0;
          }};
}

int Shutdown(const std::vector<std::string>&)
{
  // The user's choice of what "shut down" means.
  static constexpr uint32_t Messages[] = {
      MIVO::MESSAGING::AppMsgQuit,      MIVO::MESSAGING::AppMsgPowerOff,
      MIVO::MESSAGING::AppMsgHibernate, MIVO::MESSAGING::AppMsgSuspend,
      MIVO::MESSAGING::AppMsgReboot,    MIVO::MESSAGING::AppMsgMinimize,
  };
  // The setting is used as an index, so the order of Messages has to match its values: 0 posts
  // AppMsgQuit, 3 posts AppMsgSuspend, and -1 or 6 falls outside the table and posts nothing,
  // which still counts as success.
  const int state = GetServices<BuiltinsServices>()->getShutdownState();
  if (state < 0 || state >= static_cast<int>(std::size(Messages)))
    return 0; // "nothing"
  CAppMessenger::Get().PostMsg(Messages[state]);
  return 0;
}

int SetVolume(const std::vector<std::string>& parameters)
{
  const std::string& text = parameters[0];
  float percent = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
  // The whole text has to be a number. "37.5" passes; "50%" stops before the percent sign and is
  // refused, as is " 50", because from_chars skips no blanks. "nan" and "inf" do parse, hence the
  // isfinite test. The range is not checked here.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(percent))
  {
    CLog::Log(LOGERROR, "SetVolume: not a volume: %s", text.c_str());
    return -1;
  }
  CApplicationVolumeHandling& volume = CApplication::GetInstance().GetAppVolume();
  // Read before the change, because the direction of the volume bar comes from comparing the two.
  const float before = volume.GetVolumeRatio();
  volume.SetVolume(percent, true);
  if (parameters.size() > 1 && TextUtils::EqualsNoCase(parameters[1], "showVolumeBar"))
  {
    // Compares the volume that resulted, not the number asked for. Going from a ratio of 0.8 to
    // 0.5 shows the bar as down; an unchanged volume counts as up.
    const int action = volume.GetVolumeRatio() < before ? ActionVolumeDown : ActionVolumeUp;
    CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgShowVolumeBar, action);
  }
  return 0;
}

int Mute(const std::vector<std::string>&)
{
  // A toggle: a second call undoes the first, and no parameter forces one state.
  CApplication::GetInstance().GetAppVolume().ToggleMute();
  return 0;
}

// "ReloadSkin(confirm)" asks the user to keep a changed skin.
int ReloadSkin(const std::vector<std::string>& parameters)
{
  CApplication::GetInstance().ReloadSkin(!parameters.empty() &&
                                         TextUtils::EqualsNoCase(parameters[0], "confirm"));
  return 0;
}

int UnloadSkin(const std::vector<std::string>&)
{
  CApplication::GetInstance().UnloadSkin();
  return 0;
}

int EjectTray(const std::vector<std::string>&)
{
  CWIN32Util::ToggleTray();
  return 0;
}

// Reloads RssFeeds.xml; a failed load leaves the tickers off.
int RefreshRss(const std::vector<std::string>&)
{
  CRssManager::GetInstance().Reload();
  return 0;
}

// A missing parameter counts as yes, one that is given must be "true". So updatelibrary(video) is
// user initiated, and a third parameter of "false", or any other text, makes it not so. IsTrue
// below has the opposite default.
bool UserInitiated(const std::vector<std::string>& parameters, size_t index)
{
  return parameters.size() <= index || TextUtils::EqualsNoCase(parameters[index], "true");
}

// updatelibrary(music|video[, path[, showdialogs]]): a second call while
// the scan runs stops it.
int UpdateLibrary(const std::vector<std::string>& parameters)
{
  const std::string path = parameters.size() > 1 ? parameters[1] : std::string();
  CApplication& application = CApplication::GetInstance();
  if (TextUtils::EqualsNoCase(parameters[0], "video"))
  {
    CVideoLibraryQueue& queue = CVideoLibraryQueue::GetInstance();
    // While the queue is busy the path is ignored: the call stops the scans and does not add
    // another one. Calling again afterwards starts the scan.
    if (queue.IsRunning())
    {
      CLog::Log(LOGINFO, "UpdateLibrary: video library work stopped");
      queue.StopScans();
      return 0;
    }
    CLog::Log(LOGINFO, "UpdateLibrary: video scan of '%s'", path.c_str());
    application.StartVideoScan(path, UserInitiated(parameters, 2));
    return 0;
  }
  if (!TextUtils::EqualsNoCase(parameters[0], "music"))
  {
    CLog::Log(LOGERROR, "UpdateLibrary: no library '%s'", parameters[0].c_str());
    return -1;
  }
  if (application.IsMusicScanning())
    application.StopMusicScan();
  else
    application.StartMusicScan(path, UserInitiated(parameters, 2));
  return 0;
}

// cleanlibrary(music|video[, showdialogs])
int CleanLibrary(const std::vector<std::string>& parameters)
{
  CApplication& application = CApplication::GetInstance();
  if (TextUtils::EqualsNoCase(parameters[0], "video"))
  {
    // Unlike UpdateLibrary, a clean-up never stops work that is under way; it refuses with -1 and
    // leaves that work alone.
    if (CVideoLibraryQueue::GetInstance().IsRunning())
    {
      CLog::Log(LOGERROR, "CleanLibrary is not possible while scanning or cleaning");
      return -1;
    }
    application.StartVideoCleanup(UserInitiated(parameters, 1));
    return 0;
  }
  if (!TextUtils::EqualsNoCase(parameters[0], "music"))
  {
    CLog::Log(LOGERROR, "CleanLibrary: no library '%s'", parameters[0].c_str());
    return -1;
  }
  if (application.IsMusicScanning())
  {
    CLog::Log(LOGERROR, "CleanLibrary is not possible while scanning for media info");
    return -1;
  }
  application.StartMusicCleanup(UserInitiated(parameters, 1));
  return 0;
}

// A missing parameter counts as no, so a short exportlibrary call leaves its options off.
bool IsTrue(const std::vector<std::string>& parameters, size_t index)
{
  return parameters.size() > index && TextUtils::EqualsNoCase(parameters[index], "true");
}

bool Asked(int text)
{
  return CGUIDialogYesNo::ShowAndGetInput(CVariant(647), CVariant(text));
}

// exportlibrary(video): asks for the form, and for a single file its
// folder; exportlibrary(video, false, folder): one videodb.xml in the
// folder; exportlibrary(video, true, images, overwrite, actorthumbs): an
// NFO beside each item's media. The music forms are the music library's own.
int ExportLibrary(const std::vector<std::string>& parameters)
{
  if (TextUtils::EqualsNoCase(parameters[0], "music"))
    return CMusicLibraryBuiltins::ExportLibrary(parameters);
  // Two parameters are refused whatever the second says: exportlibrary(video, false) lacks its
  // folder. Past this test there is either one parameter, which means asking, or at least three,
  // so reading parameters[2] below stays in range.
  if (!TextUtils::EqualsNoCase(parameters[0], "video") || parameters.size() == 2)
  {
    CLog::Log(LOGERROR, "ExportLibrary: no export of '%s' in this form", parameters[0].c_str());
    return -1;
  }
  bool separate = false;
  bool images = false;
  bool actorThumbs = false;
  bool overwrite = false;
  std::string folder;
  const bool asked = parameters.size() == 1;
  if (asked)
  {
    bool singleFile = true;
    if (!LIBRARY_EXPORT::AskSingleFile(647, 20425, singleFile))
      return -1;
    separate = !singleFile;
    if (separate)
    {
      images = Asked(20427);
      // Actor thumbs depend on images: after a no to images this question is skipped and the
      // answer is no.
      actorThumbs = images && Asked(20436);
      overwrite = Asked(20431);
    }
    else if (!LIBRARY_EXPORT::BrowseFolder(folder))
      return -1;
  }
  else
  {
    // Anything but "true" here selects the single file, and the third parameter is then the
    // folder, not the images flag. With (video, true, false, true, true) images is false,
    // overwrite is true, and actorThumbs is false because images is.
    separate = IsTrue(parameters, 1);
    images = separate && IsTrue(parameters, 2);
    overwrite = separate && IsTrue(parameters, 3);
    actorThumbs = images && IsTrue(parameters, 4);
    if (!separate)
      folder = parameters[2];
  }
  // Catches an empty folder from either route before the database is opened.
  if (!separate && folder.empty())
  {
    CLog::Log(LOGERROR, "ExportLibrary: no folder to export to");
    return -1;
  }
  CVideoDatabase database;
  if (!database.Open())
    return -1;
  const bool exported = separate ? database.ExportToXML("", false, images, actorThumbs, overwrite)
                                 : database.ExportToXML(folder, true);
  // Closed before the result is looked at, so it is closed on both outcomes and not held open
  // while a dialog waits for the user.
  database.Close();
  // A refused export said why on the screen.
  if (!exported)
    return -1;
  // The user who chose is told where it went; a client's call is answered.
  if (asked && separate)
    LIBRARY_EXPORT::TellWrittenBesideMedia(647);
  else if (asked)
  {
    // The export returns only success or failure, so the path shown is put together here. It has
    // to follow the folder and file names that ExportToXML uses; change them together.
    const std::string written = PathUtils::AddFileToFolder(
        folder, "vrin_videodb_" + CDateTime::GetCurrentDateTime().GetAsDBDate());
    LIBRARY_EXPORT::TellWritten(647, PathUtils::AddFileToFolder(written, "videodb.xml"), written);
  }
  return 0;
}

} // namespace

BuiltinCommandMap CApplicationBuiltins::GetOperations()
{
  using namespace MIVO::MESSAGING;
  // The number in an entry has to cover the parameters its handler reads unchecked: SetVolume and
  // the library commands use parameters[0] at once and have 1, while ReloadSkin tests for an empty
  // list itself and has 0. "restart" and "reboot" post the same message.
  BuiltinCommandMap commands = {
      {"quit", Post(AppMsgQuit)},
      {"powerdown", Post(AppMsgPowerOff)},
      {"hibernate", Post(AppMsgHibernate)},
      {"suspend", Post(AppMsgSuspend)},
      {"reboot", Post(AppMsgReboot)},
      {"restart", Post(AppMsgReboot)},
      {"reset", Post(AppMsgSystemReset)},
      {"shutdown", {0, &Shutdown}},
      {"setvolume", {1, &SetVolume}},
      {"mute", {0, &Mute}},
      {"ejecttray", {0, &EjectTray}},
      {"refreshrss", {0, &RefreshRss}},
      {"reloadskin", {0, &ReloadSkin, true}},
      {"unloadskin", {0, &UnloadSkin, true}},
      {"updatelibrary", {1, &UpdateLibrary}},
      {"cleanlibrary", {1, &CleanLibrary}},
      {"exportlibrary", {1, &ExportLibrary}},
  };
  return commands;
}

void CApplicationBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}
