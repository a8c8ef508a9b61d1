#include "platform/win32/AutorunMediaJob.h"

#include "core/TextUtils.h"
#include "jobs/LocalizedStrings.h"
#include "platform/win32/MediaManagerServices.h"

CAutorunMediaJob::CAutorunMediaJob(const std::string& label, const std::string& path)
    : m_path(path), m_label(label)
{}

bool CAutorunMediaJob::DoWork()
{
  const auto services = GetServices<MediaManagerServices>();
  // Without the select dialog there is nothing to ask: no wake-up either.
  if (!services->selectFromList.IsFilled())
    return true;
  services->wakeUpScreenSaverAndDPMS();

  const std::string heading = m_label.empty() ? JOBS::GetLocalizedString(21331) : m_label;
  const std::vector<std::string> entries = {
      JOBS::GetLocalizedString(21332), JOBS::GetLocalizedString(21333),
      JOBS::GetLocalizedString(21334), JOBS::GetLocalizedString(21335)};
  const int selected = services->selectFromList(heading, entries);
  if (selected < 0)
    return true;

  const char* window = "FileManager";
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
  services->executeBuiltin(TextUtils::Format("ActivateWindow(%s, %s)", window, path.c_str()));
  return true;
}
