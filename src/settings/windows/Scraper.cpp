/*
 * Maps content kinds to add-on types and names by their position in one table, and wraps an
 * installed add-on as a scraper that remembers content and settings for a path. FromAddon accepts
 * only add-ons whose type the table knows; the constructor takes others too and leaves them at
 * content 5.
 */
#include "settings/windows/Scraper.h"

#include "filesystem/File.h"
#include "paths/PathUtils.h"

namespace ADDON
{

namespace
{
struct ContentEntry
{
  const char* name;
  int scraperType;
};

// The index is the content kind, so the order is fixed.
constexpr ContentEntry Contents[] = {
    {"movies", 11}, {"tvshows", 13}, {"musicvideos", 12},
    {"albums", 9},  {"artists", 10}, {"unknown", 0},
};
} // namespace

int ScraperTypeOf(int content)
{
  return content >= 0 && content < 5 ? Contents[content].scraperType : 0;
}

std::string ContentName(int content)
{
  return content >= 0 && content <= 5 ? Contents[content].name : "";
}

CScraper::CScraper(AddonRecordPtr addon, bool enabled)
    : m_addon(addon != nullptr ? std::move(addon) : std::make_shared<const AddonRecord>()),
      m_enabled(enabled)
{
  // Until it is set for a path, a scraper's content is the one it serves.
  for (int content = 0; content < 5; ++content)
    if (m_addon->type == ScraperTypeOf(content))
      m_content = content;
  m_hasSettings = !m_addon->path.empty() && XFILE::CFile::Exists(PathUtils::AddFileToFolder(
                                                m_addon->path, "resources/settings.xml"));
}

ScraperPtr CScraper::FromAddon(const std::string& id)
{
  const auto addons = GetServices<AddonServices>();
  if (id.empty())
    return nullptr;
  // First asks for an enabled add-on; a hit only in the second lookup marks the scraper as
  // disabled.
  AddonRecordPtr found = addons->getAddon(id, 0, true);
  const bool enabled = found != nullptr;
  if (found == nullptr)
    found = addons->getAddon(id, 0, false);
  if (found == nullptr)
    return nullptr;
  for (int content = 0; content < 5; ++content)
  {
    if (found->type == ScraperTypeOf(content))
      return std::make_shared<CScraper>(found, enabled);
  }
  return nullptr;
}

bool CScraper::Supports(int content) const
{
  const int type = ScraperTypeOf(content);
  // Content 5 maps to type 0 and is refused even for a record of type 0.
  return type != 0 && m_addon->type == type;
}

void CScraper::SetPathSettings(int content, const std::string& settings)
{
  m_content = content;
  if (!settings.empty())
    m_pathSettings = settings;
}

ScraperPtr CScraper::Clone() const
{
  return std::make_shared<CScraper>(*this);
}

} // namespace ADDON
