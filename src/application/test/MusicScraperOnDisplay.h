#pragma once

// Test music scrapers in the profile of the built program, reading from a
// python3 site on 127.0.0.1.

#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/ServerProcess.h"

#include <string>
#include <vector>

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

// One mono MP3 tone of that length at path (its folder made), tagged by
// ffmpeg (moreTags: further "name=value" tags), with the picture as its
// front cover when one is given; under ASSERT_NO_FATAL_FAILURE.
inline void TaggedSong(const std::string& path, const std::string& title, const std::string& artist,
                       const std::string& album, int track, int seconds,
                       const std::string& cover = "", const std::vector<std::string>& moreTags = {})
{
  fs::create_directories(fs::path(path).parent_path());
  std::vector<std::string> make = {
      "ffmpeg", "-v",    "error", "-y",
      "-f",     "lavfi", "-i",    "sine=frequency=440:duration=" + std::to_string(seconds)};
  if (!cover.empty())
    make.insert(make.end(), {"-i", cover, "-map", "0", "-map", "1", "-c:v", "png", "-id3v2_version",
                             "3", "-metadata:s:v", "comment=Cover (front)"});
  make.insert(make.end(),
              {"-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", "-metadata", "title=" + title,
               "-metadata", "artist=" + artist, "-metadata", "album_artist=" + artist, "-metadata",
               "album=" + album, "-metadata", "track=" + std::to_string(track)});
  for (const std::string& tag : moreTags)
    make.insert(make.end(), {"-metadata", tag});
  make.push_back(path);
  ASSERT_EQ(0, testsupport::RunTool(make, "", "", false, 60s)) << path;
}

// The python3 test site serving www (made here) on a free loopback port,
// its requests logged to requests.log in root; url gets its address.
// Under ASSERT_NO_FATAL_FAILURE.
inline void StartScrapeSite(testsupport::CServerProcess& server,
                            const testsupport::CTempFolder& root, std::string& url)
{
  fs::create_directories(root.Path("www"));
  ASSERT_TRUE(server.Spawn({"/usr/bin/python3", std::string(ScraperData) + "scrape_server.py",
                            root.Path("www"), root.Path("port"), root.Path("requests.log")},
                           root.Path("server.log")));
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(root.Path("port")); }, 20s));
  url = "http://127.0.0.1:" + ReadFile(root.Path("port"));
}

} // namespace playbacktest
