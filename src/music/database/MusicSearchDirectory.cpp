/*
 * Answers a directory request by taking the URL's host name as the search text and letting the
 * music database fill the caller's list.
 */
#include "music/database/MusicSearchDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "items/FileItemList.h"
#include "music/database/MusicDatabase.h"
#include "paths/URL.h"

namespace XFILE
{

bool CMusicSearchDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string search = url.GetHostName();
  // Without a search text the call fails before the list is changed or the database opened.
  if (search.empty())
    return false;
  items.SetPathFromURL(url);
  const unsigned int started = VrinThreads::SystemClockMillis();
  CMusicDatabase db;
  db.Open();
  db.Search(search, items);
  db.Close();
  CLog::Log(LOGDEBUG, "%s (%s) took %u ms", "XFILE::CMusicSearchDirectory::GetDirectory",
            url.GetRedacted().c_str(), VrinThreads::SystemClockMillis() - started);
  items.SetLabel(GetServices<LocalizedStringServices>()->getLocalizedString(137));
  return true;
}

} // namespace XFILE
