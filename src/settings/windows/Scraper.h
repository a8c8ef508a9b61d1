#pragma once

#include "filesystem/protocols/AddonServices.h"

#include <memory>
#include <string>

namespace ADDON
{

// The scraper add-on types by content kind (0 movies, 1 TV shows, 2 music
// videos, 3 albums, 4 artists); 0 for none (5) and anything else.
int ScraperTypeOf(int content);
// "movies", "tvshows", "musicvideos", "albums", "artists", "unknown" for
// none; "" outside the table.
std::string ContentName(int content);

// A scraper add-on as the content dialog and the library windows pass it
// round: the installed add-on, whether it is enabled, and the content and
// settings text it was set to for one path. Copies keep their own settings,
// so a dialog can edit one and leave the caller's alone. GUI thread.
class CScraper
{
public:
  CScraper(AddonRecordPtr addon, bool enabled);

  // The installed scraper with that id, enabled or not; null when none is.
  static std::shared_ptr<CScraper> FromAddon(const std::string& id);

  const std::string& ID() const { return m_addon->id; }
  const std::string& Name() const { return m_addon->name; }
  const std::string& Icon() const { return m_addon->icon; }
  int Type() const { return m_addon->type; }
  bool Enabled() const { return m_enabled; }
  // The add-on ships a settings definition (resources/settings.xml).
  bool HasSettings() const { return m_hasSettings; }
  // The content kind of the path it was set for; until then the kind its
  // type serves.
  int Content() const { return m_content; }
  const std::string& PathSettings() const { return m_pathSettings; }

  // Its add-on type is the scraper type of the content.
  bool Supports(int content) const;
  // Sets the path's content; a non-empty settings text replaces the
  // settings, an empty one keeps what is set.
  void SetPathSettings(int content, const std::string& settings);
  std::shared_ptr<CScraper> Clone() const;

private:
  AddonRecordPtr m_addon;
  bool m_enabled = true;
  bool m_hasSettings = false;
  int m_content = 5;
  std::string m_pathSettings;
};

using ScraperPtr = std::shared_ptr<CScraper>;

} // namespace ADDON
