/*
 * Finds subtitles through add-on services, stores what was chosen and hands it to the player.
 * Opening the dialog loads the services, selects one and starts a search; searches and downloads
 * are both plugin URLs fetched by a CSubtitlesJob, told apart on completion by the URL's action
 * option. Jobs finish outside the GUI thread, so the result list and status change under m_lock,
 * and Process later carries them into the controls. The lock must let one thread take it twice,
 * because OnSearchComplete calls SetStatus while holding it.
 */
#include "video/windows/GUIDialogSubtitles.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <atomic>
#include <utility>
#include <vector>

namespace
{

constexpr int ControlServiceName = 100;
constexpr int ControlServiceLogo = 110;
constexpr int ControlResults = 120;
constexpr int ControlHasSubtitles = 130;
constexpr int ControlStatus = 140;
constexpr int ControlServices = 150;
constexpr int ControlManualSearch = 160;
constexpr int AddonTypeSubtitles = 7;
constexpr int ToastError = 3;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

auto Player()
{
  return GetServices<PlaybackSettingsServices>();
}

bool HasSubtitleStreams()
{
  // The player is checked first, so no count is asked for while nothing plays.
  return Player()->hasPlayer() && Player()->getSubtitleCount() > 0;
}

std::string CurrentPath()
{
  return GetServices<VideoWindowsServices>()->getCurrentItem().GetPath();
}

// A service names the files it hands over; only a plain extension may come
// from it, so the stored name stays in its folder.
bool IsSafeExtension(const std::string& extension)
{
  // ".srt" passes and "/../x" does not. An empty text passes too, so a subtitle whose language has
  // no code is not refused on that account.
  return extension.find('/') == std::string::npos && extension.find('\\') == std::string::npos &&
         extension.find("..") == std::string::npos && extension.find(':') == std::string::npos;
}

// A failed copy leaves no half file under the final name.
bool CopyInto(const std::string& source, const std::string& destination)
{
  // The counter gives each copy its own partial name, such as film.en.srt.part1, so two copies to
  // the same destination don't write into one file.
  static std::atomic<unsigned int> serial{0};
  const std::string partial = destination + TextUtils::Format(".part%u", serial.fetch_add(1) + 1);
  if (!XFILE::CFile::Copy(source, partial))
  {
    XFILE::CFile::Delete(partial);
    return false;
  }
  // The old file goes only after the new data has arrived in full. It has to go before the rename,
  // which may refuse to replace an existing file.
  if (XFILE::CFile::Exists(destination, false))
    XFILE::CFile::Delete(destination);
  if (XFILE::CFile::Rename(partial, destination))
    return true;
  XFILE::CFile::Delete(partial);
  return false;
}

} // namespace

void CGUIDialogSubtitles::SetLabel(int control, const std::string& text)
{
  CGUIMessage message(GuiMsgLabelSet, GetID(), control);
  message.SetLabel(text);
  OnMessage(message);
}

CSubtitlesJob::CSubtitlesJob(const CURL& url, const std::string& language)
    : m_url(url), m_items(std::make_unique<CFileItemList>()), m_language(language)
{}

CSubtitlesJob::~CSubtitlesJob() = default;

// Reports success whatever GetDirectory returns. A fetch that brings nothing shows as an empty
// list, and the completion handlers go by that instead of the success flag.
bool CSubtitlesJob::DoWork()
{
  XFILE::CDirectory::GetDirectory(m_url.Get(), *m_items);
  return true;
}

// Equal means the same type, full URL and language label. Options are part of the URL, so the same
// service searched for another text is a different job.
bool CSubtitlesJob::operator==(const CJob* job) const
{
  if (std::string(GetType()) != job->GetType())
    return false;
  const auto* other = dynamic_cast<const CSubtitlesJob*>(job);
  return other != nullptr && other->m_url.Get() == m_url.Get() && other->m_language == m_language;
}

// The queue runs one job at a time in the order added, so a download started by a finished search
// waits its turn behind jobs already queued.
CGUIDialogSubtitles::CGUIDialogSubtitles()
    : CGUIDialog(WindowDialogSubtitles, "DialogSubtitles.xml", DialogModalityType::BLOCKING_MODAL),
      CJobQueue(false, 1, JobPriority::Low), m_results(std::make_unique<CFileItemList>()),
      m_services(std::make_unique<CFileItemList>())
{
  SetLoadType(KEEP_IN_MEMORY);
}

// Jobs call back into this object, and its members are destroyed before the CJobQueue base. The
// jobs must therefore be cancelled here, while the members still exist.
CGUIDialogSubtitles::~CGUIDialogSubtitles()
{
  CancelJobs();
}

bool CGUIDialogSubtitles::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    const int control = message.GetSenderId();
    const bool select = message.GetParam1() == ActionSelectItem ||
                        message.GetParam1() == ActionMouseLeftClick;
    if (select && (control == ControlResults || control == ControlServices))
    {
      // The click names only the control, so the list is asked for its selected row and answers in
      // Param1 of the same message object.
      CGUIMessage selected(GuiMsgItemSelected, GetID(), control);
      OnMessage(selected);
      const int index = selected.GetParam1();
      if (control == ControlResults)
      {
        // A finishing search can replace m_results at any moment, so the index is checked and the
        // item fetched under one lock. The shared pointer keeps the item alive after the lock is
        // released.
        std::shared_ptr<CFileItem> result;
        {
          CScopedLock lock(m_lock);
          if (index >= 0 && index < m_results->Size())
            result = m_results->Get(index);
        }
        if (result)
          StartDownload(result);
      }
      else if (index >= 0 && index < m_services->Size())
      {
        SelectService(m_services->Get(index)->GetProperty("Addon.ID").asString());
        // Runs even when SelectService returned early, so clicking the service already selected
        // repeats the search.
        StartSearch("");
      }
      return true;
    }
    if (control == ControlManualSearch)
    {
      // The text is kept in a member and is there again at the next manual search. Cancelling
      // falls through to the base class.
      if (CKeyboardDialogs::ShowAndGetInput(m_manualSearchText, CVariant(24121), true, false))
      {
        StartSearch(m_manualSearchText);
        return true;
      }
    }
    return CGUIWindow::OnMessage(message);
  }
  if (message.GetMessage() == GuiMsgWindowDeinit)
  {
    // Ends only a pause that this dialog made and that still holds. If playback was resumed in the
    // meantime, a toggle would pause it again.
    if (m_pausedOnOpen && Player()->isPaused())
      Player()->togglePause();
    CGUIDialog::OnMessage(message);
    ClearResults();
    ClearServiceList();
    return true;
  }
  return CGUIDialog::OnMessage(message);
}

// LoadServices must come before StartSearch, since it selects the service to search. If it finds
// none, m_currentService stays empty, StartSearch returns at once and the no-services status
// remains.
void CGUIDialogSubtitles::OnInitWindow()
{
  m_pausedOnOpen = false;
  if (CSettings::Get().GetBool("subtitles.pauseonsearch") && !Player()->isPaused())
  {
    Player()->togglePause();
    m_pausedOnOpen = true;
  }
  LoadServices();
  CGUIDialog::OnInitWindow();
  StartSearch("");
}

void CGUIDialogSubtitles::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // The flag is cleared before the state is copied: a change that arrives later sets it again and
  // is picked up on another pass. Messages to the controls are sent after the lock is released, so
  // a job doesn't wait for them.
  if (m_updatePending.exchange(false) || IsInvalidated())
  {
    std::string status;
    CFileItemList results;
    bool changed = false;
    {
      CScopedLock lock(m_lock);
      status = m_status;
      results.Copy(*m_results);
      // Status changes and plain repaints lead here too. Without this second flag each of them
      // would bind the list again and pull the focus back to the results.
      changed = std::exchange(m_resultsChanged, false);
    }
    SetLabel(ControlStatus, status);
    if (changed)
    {
      // The list bound here is local, so the message must be handled at once through OnMessage and
      // not queued.
      CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlResults, 0, 0, &results);
      OnMessage(bind);
      if (!results.IsEmpty())
        SendMessage(GuiMsgSetfocus, ControlResults);
    }
    // Covers the cases without new results: a dialog with no focus yet, and focus left on a result
    // list that is now empty.
    const int focused = GetFocusedControlID();
    if (focused <= 0)
      SendMessage(GuiMsgSetfocus, results.IsEmpty() ? ControlServices : ControlResults);
    else if (focused == ControlResults && results.IsEmpty())
      SendMessage(GuiMsgSetfocus, ControlServices);
  }
  CGUIDialog::Process(currentTime, dirtyregions);
}

void CGUIDialogSubtitles::LoadServices()
{
  // Clears m_currentService as well. Otherwise SelectService would return early when the same
  // service is chosen on the next opening, leaving its row unmarked.
  ClearServiceList();
  AddonRecords addons;
  if (!GetServices<AddonServices>()->getAddons(AddonTypeSubtitles, addons, true) || addons.empty())
  {
    SetStatus(Status::NoServices);
    return;
  }
  const int content = Player()->getCurrentContentKind();
  // Content kinds 2 and 4 use the TV preference, all others the movie one. A preferred id that is
  // not among the add-ons leaves the first add-on chosen.
  const std::string preferred = CSettings::Get().GetString(
      content == 2 || content == 4 ? "subtitles.tv" : "subtitles.movie");

  std::string chosen = addons.front()->id;
  {
    CScopedLock lock(m_lock);
    for (const AddonRecordPtr& addon : addons)
    {
      if (addon == nullptr)
        continue;
      auto item = XFILE::CAddonsDirectory::MakeAddonItem(addon, "plugin://" + addon->id, false);
      item->SetProperty("Addon.ID", CVariant(addon->id));
      item->SetProperty("Addon.Path", CVariant(addon->path));
      m_services->Add(item);
      if (addon->id == preferred)
        chosen = addon->id;
    }
  }
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlServices, 0, 0, m_services.get());
  OnMessage(bind);
  SelectService(chosen);
}

void CGUIDialogSubtitles::SelectService(const std::string& id)
{
  {
    CScopedLock lock(m_lock);
    if (id == m_currentService)
      return;
    m_currentService = id;
  }
  CLog::Log(LOGDEBUG, "New Service [%s] ", id.c_str());
  const std::shared_ptr<CFileItem> service = FindServiceItem();
  // Comparing pointers marks the row that was found and unmarks the others; if none was found, all
  // end up unmarked.
  for (int i = 0; i < m_services->Size(); ++i)
    m_services->Get(i)->Select(m_services->Get(i) == service);
  if (service)
  {
    SetLabel(ControlServiceName, service->GetLabel());
    CGUIMessage logo(GuiMsgSetFilename, GetID(), ControlServiceLogo);
    logo.SetLabel(
        PathUtils::AddFileToFolder(service->GetProperty("Addon.Path").asString(), "logo.png"));
    OnMessage(logo);
  }
  if (HasSubtitleStreams())
    SendMessage(GuiMsgVisible, ControlHasSubtitles);
  else
    SendMessage(GuiMsgHidden, ControlHasSubtitles);
}

// Locks because OnDownloadComplete gets here through ServiceLabel while the GUI side may be
// clearing the list. The returned pointer stays valid after the lock is gone.
std::shared_ptr<CFileItem> CGUIDialogSubtitles::FindServiceItem() const
{
  CScopedLock lock(m_lock);
  for (int i = 0; i < m_services->Size(); ++i)
    if (m_services->Get(i)->GetProperty("Addon.ID") == CVariant(m_currentService))
      return m_services->Get(i);
  return nullptr;
}

// Empty once closing the dialog has cleared the services, in which case OnDownloadComplete shows
// no toast for an empty download.
std::string CGUIDialogSubtitles::ServiceLabel() const
{
  const std::shared_ptr<CFileItem> service = FindServiceItem();
  return service ? service->GetLabel() : std::string();
}

void CGUIDialogSubtitles::StartSearch(const std::string& text)
{
  std::string service;
  {
    CScopedLock lock(m_lock);
    service = m_currentService;
  }
  if (service.empty())
    return;
  SetStatus(Status::Searching);
  ClearResults();

  CURL url("plugin://" + service + "/");
  // Typed text becomes action=manualsearch with the text in searchstring; an empty text becomes
  // action=search. OnJobComplete relies on these two names to recognise a search.
  if (!text.empty())
  {
    url.SetOption("action", "manualsearch");
    url.SetOption("searchstring", text);
  }
  else
    url.SetOption("action", "search");

  if (CSettings::Get().GetSetting("subtitles.languages") != nullptr)
    url.SetOption("languages", CSettings::Get().GetSetting("subtitles.languages")->ToString());
  if (PathUtils::IsStack(CurrentPath()))
    url.SetOption("stack", "1");

  // Two values of this setting are not languages themselves. "original" becomes the language of
  // the audio stream, or "Unknown" if the lookup fails, and "default" is resolved by the player
  // service; anything else is passed on as it is.
  std::string preferred = CSettings::Get().GetString("locale.subtitlelanguage");
  if (TextUtils::EqualsNoCase(preferred, "original"))
  {
    const AudioStreamInfo audio = Player()->getAudioStreamInfo(-1);
    if (!CLanguageCodes::GetInstance().Lookup(audio.language, preferred))
      preferred = "Unknown";
  }
  else if (TextUtils::EqualsNoCase(preferred, "default"))
    preferred = Player()->getLanguageAddonName("");
  url.SetOption("preferredlanguage", preferred);

  AddJob(new CSubtitlesJob(url, ""));
}

void CGUIDialogSubtitles::StartDownload(const std::shared_ptr<CFileItem>& result)
{
  SetStatus(Status::Downloading);
  CURL url(result->GetPath());
  // An action that the result brings along is kept. OnJobComplete takes whatever is not search or
  // manualsearch for a download, so a service's own action name still ends in OnDownloadComplete.
  if (!url.HasOption("action"))
    url.SetOption("action", "download");
  // The result's label travels as the language name, from which OnDownloadComplete derives the
  // code in the file name.
  AddJob(new CSubtitlesJob(url, result->GetLabel()));
}

// The item list belongs to the job, so the handlers use it here, before the job is passed to the
// base class.
void CGUIDialogSubtitles::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  const auto* subtitles = static_cast<const CSubtitlesJob*>(job);
  const std::string action = subtitles->GetURL().GetOption("action");
  if (action == "search" || action == "manualsearch")
    OnSearchComplete(subtitles->GetItems());
  else
    OnDownloadComplete(subtitles->GetItems(), subtitles->GetLanguage());
  CJobQueue::OnJobComplete(jobID, success, job);
}

void CGUIDialogSubtitles::OnSearchComplete(const CFileItemList* items)
{
  CScopedLock lock(m_lock);
  // Assigned before the status is set, because the SearchComplete text contains the number of
  // results.
  m_results->Assign(*items);
  SetStatus(Status::SearchComplete);
  m_resultsChanged = true;

  const std::string current = CurrentPath();
  // The first result is fetched unasked only if the playing item has no subtitle streams, the
  // setting allows it and this path was not the last one handled so.
  if (!items->IsEmpty() && !HasSubtitleStreams() && current != m_lastAutoDownloaded &&
      CSettings::Get().GetBool("subtitles.downloadfirst"))
  {
    const std::shared_ptr<CFileItem> first = items->Get(0);
    CLog::Log(LOGDEBUG, "%s - Automatically download first subtitle: %s",
              "CGUIDialogSubtitles::OnSearchComplete", first->GetLabel2().c_str());
    // Remembered before the download starts, so a failed one is not tried again by the next search
    // for the same item. Only one path is kept: playing A, then B, then A can fetch for A again.
    m_lastAutoDownloaded = current;
    StartDownload(first);
  }
  // SetStatus requests an update only when its text changes, so the new list makes its own
  // request.
  MarkForUpdate();
}

void CGUIDialogSubtitles::OnDownloadComplete(const CFileItemList* items,
                                             const std::string& language)
{
  // An empty download puts the result count back into the status and leaves the dialog open, so
  // another result can be tried.
  if (items->IsEmpty())
  {
    const std::string caption = ServiceLabel();
    if (!caption.empty())
      CGUIDialogKaiToast::QueueNotification(ToastError, caption, Localized(24113), 5000, true,
                                            1000);
    SetStatus(Status::SearchComplete);
    return;
  }

  const int storageMode = CSettings::Get().GetInt("subtitles.storagemode");
  std::string currentFile = Player()->getCurrentUnstackedPath();
  std::string downloadFolder = "special://temp";
  std::string destinationFolder;
  std::string currentFolder;
  std::vector<std::string> targets;

  if (TextUtils::StartsWith(currentFile, "http://"))
  {
    currentFile = "TempSubtitle";
    targets.push_back(currentFile);
  }
  else
  {
    const std::string subtitles = CSpecialPaths::TranslatePath("special://subtitles");
    if (!subtitles.empty())
      downloadFolder = subtitles;

    const CURL url(currentFile);
    // For an item inside an archive, the folder that counts is the one holding the archive.
    if ((url.IsProtocol("rar") || url.IsProtocol("zip")) && !url.GetFileName().empty())
      currentFolder = PathUtils::GetDirectory(url.GetHostName());
    else
      currentFolder = PathUtils::GetDirectory(currentFile);

    std::vector<std::string> parts;
    const std::string playing = CurrentPath();
    // A stacked film gets one subtitle per part, but only if the service returned exactly as many
    // files as there are parts. Otherwise one file is stored, named after the part now playing.
    if (PathUtils::IsStack(playing) && items->Size() > 1 &&
        XFILE::CStackDirectory::GetPaths(playing, parts) &&
        static_cast<int>(parts.size()) == items->Size())
      targets = parts;
    else
      targets.push_back(currentFile);

    // Storing beside the video needs both storage mode 0 and a writable folder; in all other cases
    // the file remains in the download folder.
    if (storageMode == 0 && CUtil::SupportsWriteFileOperations(currentFolder))
      destinationFolder = currentFolder;
  }
  if (destinationFolder.empty())
    destinationFolder = downloadFolder;

  std::string code;
  if (!CLanguageCodes::GetInstance().ConvertToISO6391(language, code))
    code.clear();

  for (size_t i = 0; i < targets.size() && static_cast<int>(i) < items->Size(); ++i)
  {
    const std::string source = items->Get(static_cast<int>(i))->GetPath();
    std::string base = PathUtils::GetFileName(targets[i]);
    PathUtils::RemoveExtension(base);
    const std::string extension = PathUtils::GetExtension(source);
    // The base name comes from the video and the extension from the service's file: film.mkv,
    // English and x.srt give film.en.srt.
    const std::string name = TextUtils::Format("%s.%s%s", base.c_str(), code.c_str(),
                                               extension.c_str());
    // Checked before the name is joined to a folder. A refusal skips this file with a toast, and
    // the loop goes on to the next one.
    if (!IsSafeExtension(extension) || !IsSafeExtension(code) || base.empty())
    {
      CLog::Log(LOGERROR, "%s - Refused subtitle name %s",
                "CGUIDialogSubtitles::OnDownloadComplete", name.c_str());
      CGUIDialogKaiToast::QueueNotification(ToastError, name, Localized(24113), 5000, true, 1000);
      continue;
    }

    const std::string downloadFile = PathUtils::AddFileToFolder(downloadFolder, name);
    std::string destinationFile = downloadFile;
    if (!CopyInto(source, downloadFile))
    {
      CGUIDialogKaiToast::QueueNotification(ToastError, name, Localized(24113), 5000, true, 1000);
      CLog::Log(LOGERROR, "%s - Saving of subtitle %s to %s failed",
                "CGUIDialogSubtitles::OnDownloadComplete", source.c_str(), downloadFile.c_str());
      continue;
    }
    if (destinationFolder != downloadFolder)
    {
      destinationFile = PathUtils::AddFileToFolder(destinationFolder, name);
      CLog::Log(LOGDEBUG, "%s - Saving subtitle %s to %s",
                "CGUIDialogSubtitles::OnDownloadComplete", downloadFile.c_str(),
                destinationFile.c_str());
      // After a successful move the next files of a stack are copied straight to the destination.
      // After a failure the download folder takes over as destination, for this file's .idx and
      // for the files that follow.
      if (CopyInto(downloadFile, destinationFile))
      {
        XFILE::CFile::Delete(downloadFile);
        downloadFolder = destinationFolder;
      }
      else
      {
        CLog::Log(LOGWARNING, "%s - Saving of subtitle %s to %s failed. Falling back to %s",
                  "CGUIDialogSubtitles::OnDownloadComplete", downloadFile.c_str(),
                  destinationFile.c_str(), downloadFolder.c_str());
        destinationFile = downloadFile;
        destinationFolder = downloadFolder;
      }
    }
    else
      CLog::Log(LOGDEBUG, "%s - Saved subtitle %s to %s", "CGUIDialogSubtitles::OnDownloadComplete",
                source.c_str(), downloadFile.c_str());

    // A .sub may come with an .idx beside it. The pair must share folder and base name to be found
    // together, and the player is given the .idx, as when browsing by hand.
    if (TextUtils::EqualsNoCase(extension, ".sub"))
    {
      const std::string idx = PathUtils::ReplaceExtension(source, ".idx");
      if (XFILE::CFile::Exists(idx))
      {
        const std::string idxFile = PathUtils::AddFileToFolder(
            destinationFolder, TextUtils::Format("%s.%s.idx", base.c_str(), code.c_str()));
        if (CopyInto(idx, idxFile))
          destinationFile = idxFile;
      }
    }
    // For a stack, only the file of the part now playing is loaded; those for other parts are just
    // stored.
    if (targets[i] == currentFile)
      LoadSubtitleIntoPlayer(destinationFile);
  }
  Close();
}

void CGUIDialogSubtitles::ClearResults()
{
  SendMessage(GuiMsgLabelReset, ControlResults);
  CScopedLock lock(m_lock);
  m_results->Clear();
}

void CGUIDialogSubtitles::ClearServiceList()
{
  SendMessage(GuiMsgLabelReset, ControlServices);
  CScopedLock lock(m_lock);
  m_services->Clear();
  m_currentService.clear();
}

// Playback can end while a download is running, so the player is checked again here.
void CGUIDialogSubtitles::LoadSubtitleIntoPlayer(const std::string& path)
{
  if (Player()->hasPlayer())
    Player()->addSubtitle(path);
}

// Usable from a job, since it touches no control: it leaves a flag and asks for a repaint, and
// Process does the rest.
void CGUIDialogSubtitles::MarkForUpdate()
{
  m_updatePending = true;
  SetInvalid();
}

void CGUIDialogSubtitles::SetStatus(Status status)
{
  CScopedLock lock(m_lock);
  std::string text;
  switch (status)
  {
    case Status::NoServices:
      text = Localized(24114);
      break;
    case Status::Searching:
      text = Localized(24107);
      break;
    case Status::SearchComplete:
      text = m_results->IsEmpty() ? Localized(24109)
                                  : CLocalizedFormat::Format(24108, {int64_t{m_results->Size()}});
      break;
    case Status::Downloading:
      text = Localized(24110);
      break;
  }
  // An unchanged text asks for no update, so callers that changed something else must call
  // MarkForUpdate themselves.
  if (text == m_status)
    return;
  m_status = text;
  MarkForUpdate();
}
