/*
 * Shows a selection dialog for a newly attached medium and opens the chosen window on its path by
 * running an ActivateWindow command. DoWork returns true on every path, so neither a missing
 * dialog nor a dismissed one is reported as a failed job.
 */
#include "platform/win32/AutorunMediaJob.h"

#include "commands/Builtins.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "platform/win32/MediaManagerServices.h"

CAutorunMediaJob::CAutorunMediaJob(const std::string& label, const std::string& path)
    : m_path(path), m_label(label)
{}

bool CAutorunMediaJob::DoWork()
{
  const auto strings = GetServices<LocalizedStringServices>();
  const auto services = GetServices<MediaManagerServices>();
  // Without the select dialog there is nothing to ask: no wake-up either.
  if (!services->selectFromList.IsFilled())
    return true;
  services->wakeUpScreenSaverAndDPMS();

  const std::string heading = m_label.empty() ? strings->getLocalizedString(21331) : m_label;
  const std::vector<std::string> entries = {
      strings->getLocalizedString(21332), strings->getLocalizedString(21333),
      strings->getLocalizedString(21334), strings->getLocalizedString(21335)};
  const int selected = services->selectFromList(heading, entries);
  // A negative index means no entry was chosen, so no window is opened.
  if (selected < 0)
    return true;

  const char* window = "FileManager";
  // The case numbers are positions in entries above, so reordering one list means reordering the
  // other. Index 3, the last entry, has no case and keeps the FileManager default.
  switch (selected)
  {
    case 0:
      window = "VideoFiles";
      break;
    case 1:
      window = "MusicFiles";
      break;
    case 2:
      window = "Pictures";
      break;
    default:
      break;
  }

  // The path comes from the medium: quoted when it holds what would end or
  // split the command's parameters.
  const std::string path = m_path.find_first_of(",\"()\\") == std::string::npos
                               ? m_path
                               : TextUtils::QuoteParameter(m_path);
  CBuiltins::GetInstance().Execute(
      TextUtils::Format("ActivateWindow(%s, %s)", window, path.c_str()));
  return true;
}
