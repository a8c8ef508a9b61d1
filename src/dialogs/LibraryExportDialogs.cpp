/*
 * Asks how and where a library export should be written, and reports the outcome in toasts.
 * AskSingleFile comes first; a single file then needs BrowseFolder and, after the writing,
 * TellWritten, while separate files end with TellWrittenBesideMedia. No state is kept between the
 * calls: answers go back through reference parameters.
 */
#include "dialogs/LibraryExportDialogs.h"

#include "core/Environment.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSettingsServices.h"

namespace
{

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// A toast has room for a short path: the home folder shows as "~".
std::string InHome(const std::string& path)
{
  std::string home = CEnvironment::getenv("HOME");
  // The slash keeps a sibling folder from matching: with HOME "/home/ann", "/home/ann/tv" becomes
  // "~/tv" but "/home/anna/tv" stays whole. A home of just "/" shortens nothing.
  PathUtils::AddSlashAtEnd(home);
  if (home.size() > 1 && TextUtils::StartsWith(path, home))
    return "~/" + path.substr(home.size());
  return path;
}

} // namespace

namespace LIBRARY_EXPORT
{

bool AskSingleFile(int heading, int question, bool& singleFile)
{
  // The dialog starts on its "no" button: "One file" stands there, so the
  // default writes nothing into the media folders.
  bool cancelled = false;
  const bool separate = CGUIDialogYesNo::ShowAndGetInput(
      CVariant(heading), CVariant(question), cancelled, CVariant(20428), CVariant(20429), 0);
  // A cancelled question leaves singleFile as the caller set it.
  if (cancelled)
    return false;
  singleFile = !separate;
  return true;
}

bool BrowseFolder(std::string& folder)
{
  // A folder passed in stays the browser's starting point; home stands in for an empty one.
  if (folder.empty())
    folder = CEnvironment::getenv("HOME");
  // The export writes there, so the browser offers "New folder".
  return GetServices<MediaSettingsServices>()->browseForFolder(661, folder, true);
}

void TellWritten(int heading, const std::string& file, const std::string& shown)
{
  // The export's own result is not passed in, so the file's presence decides which toast appears.
  if (!XFILE::CFile::Exists(file))
  {
    const std::string folder = CURL::GetRedacted(PathUtils::GetParentPath(shown));
    CLog::Log(LOGERROR, "Library export: nothing was written to %s", folder.c_str());
    CGUIDialogKaiToast::QueueNotification(
        CGUIDialogKaiToast::Error, Localized(heading),
        TextUtils::Format(Localized(39884).c_str(), InHome(folder).c_str()));
    return;
  }
  CLog::Log(LOGINFO, "Library export: written to %s", CURL::GetRedacted(file).c_str());
  CGUIDialogKaiToast::QueueNotification(
      CGUIDialogKaiToast::Info, Localized(heading),
      TextUtils::Format(Localized(39883).c_str(), InHome(CURL::GetRedacted(shown)).c_str()));
}

void TellWrittenBesideMedia(int heading)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(heading),
                                        Localized(39885));
}

} // namespace LIBRARY_EXPORT
