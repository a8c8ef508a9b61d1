#pragma once

// Test music scrapers in the profile of the built program, reading from a
// python3 site on 127.0.0.1.

#include "application/test/PlaybackOnDisplay.h"

#include <string>

namespace playbacktest
{

constexpr const char* ScraperData = PEMTAR_SOURCE_DIR "/src/music/scanner/test/data/";

inline void Write(const fs::path& file, const std::string& text)
{
  fs::create_directories(file.parent_path());
  testsupport::WriteFile(file, text);
}

// The scraper add-on of the test document in the add-on folder, reading
// from the site.
inline void InstallScraper(const fs::path& addons, const std::string& id, const std::string& name,
                           const std::string& point, const std::string& document,
                           const std::string& site)
{
  const fs::path folder = addons / id;
  Write(folder / "addon.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id +
                                  "\" version=\"1.0.0\" name=\"" + name +
                                  "\" provider-name=\"Tester\"><requires/><extension point=\"" +
                                  point +
                                  "\" library=\"scraper.xml\"/><extension "
                                  "point=\"vrin.addon.metadata\"><platform>all</platform><summary "
                                  "lang=\"en_GB\">Test</summary></extension></addon>");
  Write(folder / "scraper.xml", ReadFile(fs::path(ScraperData) / document));
  Write(folder / "resources/settings.xml",
        "<settings><category label=\"128\"><setting id=\"server\" "
        "type=\"text\" label=\"2\" default=\"" +
            site + "\"/></category></settings>");
}

} // namespace playbacktest
