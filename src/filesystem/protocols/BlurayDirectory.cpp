/*
 * Lists a Blu-ray disc through libbluray. GetDirectory opens the disc named by the URL's host name
 * and chooses by file name: "root" gives the main titles plus entries for all titles and the menu,
 * "root/titles" gives all titles, and anything else is listed as a plain folder of the disc. The
 * library, the open disc and the URL are kept in members, which ListTitles and TitlePath read, so
 * they have to be set first. Dispose ends that state before each new listing and on destruction.
 */
#include "filesystem/protocols/BlurayDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/BlurayDirectoryServices.h"
#include "filesystem/protocols/DllLibbluray.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/LocalizedStrings.h"
#include "paths/PathUtils.h"

#include <libbluray/bluray.h>

#include <vector>

namespace XFILE
{

namespace
{
constexpr uint8_t kRelevantTitles = 3; // duplicate titles and clips filtered
constexpr uint32_t kDebugMask = 0x940;
// Title durations count in these ticks: 5400000 ticks are 60 seconds.
constexpr uint64_t kTicksPerSecond = 90000;
constexpr int64_t kPacketSize = 192;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// A localized text of a number and a text: the number fills its numeric
// conversion, the text the first "%s". Language files are outside input,
// so nothing else of the format is interpreted.
std::string FormatNumberAndText(uint32_t id, int number, const std::string& text)
{
  // The number goes in before the text, so a '%' inside the text is never taken for a conversion.
  std::string formatted = JOBS::FormatNumbers(Localized(id), {number});
  const size_t at = formatted.find("%s");
  if (at != std::string::npos)
    formatted.replace(at, 2, text);
  return formatted;
}
} // namespace

CBlurayDirectory::CBlurayDirectory() = default;

CBlurayDirectory::~CBlurayDirectory()
{
  Dispose();
}

std::unique_ptr<DllLibbluray> CBlurayDirectory::CreateLibrary()
{
  return std::make_unique<DllLibbluray>();
}

// The disc is closed through the library, so it has to go before m_dll is released. Clearing m_bd
// makes a repeated call harmless.
void CBlurayDirectory::Dispose()
{
  if (m_bd != nullptr)
  {
    m_dll->bd_close(m_bd);
    m_bd = nullptr;
  }
  m_dll.reset();
}

// Keeps the rest of the listed URL and swaps the file name: playlist 1 becomes
// BDMV/PLAYLIST/00001.mpls.
std::string CBlurayDirectory::TitlePath(unsigned playlist) const
{
  CURL url(m_url);
  url.SetFileName(TextUtils::Format("BDMV/PLAYLIST/%05u.mpls", playlist));
  return url.Get();
}

// Works in two passes, as the longest duration must be known before short titles can be left out.
// Needs m_dll loaded and m_bd open.
void CBlurayDirectory::ListTitles(bool mainOnly, CFileItemList& items)
{
  const uint32_t count = m_dll->bd_get_titles(m_bd, kRelevantTitles, 0);
  std::vector<bd_title_info*> titles;
  uint64_t longest = 0;
  for (uint32_t i = 0; i < count; ++i)
  {
    bd_title_info* title = m_dll->bd_get_title_info(m_bd, i, 0);
    if (title == nullptr)
    {
      CLog::Log(LOGDEBUG, "CBlurayDirectory - unable to get title %d", static_cast<int>(i));
      continue;
    }
    titles.push_back(title);
    longest = std::max(longest, title->duration);
  }

  // With a longest title of 120 minutes, main titles run at least 84. Otherwise the minimum is 0
  // and no title is skipped.
  const uint64_t minimum = mainOnly ? longest * 70 / 100 : 0;
  const uint32_t labelId = mainOnly ? 25004 : 25005;
  for (bd_title_info* title : titles)
  {
    if (title->duration < minimum)
      continue;
    const int playlist = static_cast<int>(title->playlist);
    const std::string label = JOBS::FormatNumbers(Localized(labelId), {playlist});
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(TitlePath(title->playlist));
    item->m_bIsFolder = false;
    item->SetTitle(label);
    const long seconds = static_cast<long>(title->duration / kTicksPerSecond);
    item->SetProperty("Addon.Summary",
                      CVariant(FormatNumberAndText(
                          25007, static_cast<int>(title->chapter_count),
                          TextUtils::SecondsToTimeString(seconds, TimeFormat::Automatic))));
    item->SetIconImage("DefaultVideo.png");
    int64_t size = 0;
    // A title may span several clips, so its size is the sum of their packets: 1000 packets add
    // 192000 bytes. The cast comes first so that the product is computed in 64 bits.
    for (uint32_t clip = 0; clip < title->clip_count; ++clip)
      size += static_cast<int64_t>(title->clips[clip].pkt_count) * kPacketSize;
    item->m_dwSize = size;
    items.Add(item);
  }

  // Frees the titles skipped as too short as well; the items hold their own copies of what they
  // need.
  for (bd_title_info* title : titles)
    m_dll->bd_free_title_info(title);
}

bool CBlurayDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  Dispose();
  m_url = url;
  std::string root = url.GetHostName();
  std::string request = url.GetFileName();
  // Lets "root/" and "root/titles/" match the comparisons below.
  PathUtils::RemoveSlashAtEnd(root);
  PathUtils::RemoveSlashAtEnd(request);

  m_dll = CreateLibrary();
  if (!m_dll || !m_dll->Load())
  {
    CLog::Log(LOGERROR, "CBlurayDirectory::GetDirectory - failed to load dll");
    return false;
  }

  // The player's openers read the disc through the virtual file system;
  // without them the library reads local folders itself.
  const auto player = GetServices<BlurayDirectoryServices>();
  // The openers must be registered before bd_open, which already reads the disc through them.
  if (const DllLibbluray::DirOpener opener = player->getDirOpener())
    m_dll->bd_register_dir(opener);
  if (const DllLibbluray::FileOpener opener = player->getFileOpener())
    m_dll->bd_register_file(opener);
  if (const DllLibbluray::LogHandler handler = player->getLogHandler())
    m_dll->bd_set_debug_handler(handler);
  m_dll->bd_set_debug_mask(kDebugMask);

  m_bd = m_dll->bd_open(root.c_str(), nullptr);
  if (m_bd == nullptr)
  {
    CLog::Log(LOGERROR, "CBlurayDirectory::GetDirectory - failed to open %s",
              CURL::GetRedacted(root).c_str());
    return false;
  }

  if (request == "root")
  {
    ListTitles(true, items);

    CURL titlesUrl(m_url);
    // Gives "root/titles", the request that the next branch answers with the full list.
    titlesUrl.SetFileName(PathUtils::AddFileToFolder(request, "titles"));
    auto titles = std::make_shared<CFileItem>(Localized(25002));
    titles->SetPath(titlesUrl.Get());
    titles->m_bIsFolder = true;
    titles->SetIconImage("DefaultVideoPlaylists.png");
    items.Add(titles);

    CURL menuUrl(m_url);
    menuUrl.SetFileName("BDMV/MovieObject.bdmv");
    auto menu = std::make_shared<CFileItem>(Localized(25003));
    menu->SetPath(menuUrl.Get());
    menu->SetIconImage("DefaultProgram.png");
    items.Add(menu);
  }
  else if (request == "root/titles")
  {
    ListTitles(false, items);
  }
  else
  {
    // The URL's untrimmed parts are used here, and the caller's flags are passed on so that the
    // inner listing follows them too.
    CDirectory::CListingHints hints;
    hints.flags = m_flags;
    if (!CDirectory::GetDirectory(url.GetHostName() + url.GetFileName(), items, hints))
      return false;
  }

  // Reached only when a listing succeeded; a failed folder listing returns before sort methods are
  // added.
  items.AddSortMethod(SortByTrack, 554, CItemLabelMasks("%L", "%D", "%L", ""));
  items.AddSortMethod(SortBySize, 553, CItemLabelMasks("%L", "%I", "%L", "%I"));
  return true;
}

} // namespace XFILE
