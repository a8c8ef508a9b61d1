// The CDDB client against a python3 server speaking the line protocol, with
// libdiscid as the oracle of the disc id and libcddb2 as a second client of
// the same server.

#include "network/cddb/Xcddb.h"
#include "network/cddb/test/CddbServer.h"
#include "platform/win32/DiscInfo.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <cddb/cddb.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using CDDB::Xcddb;
using MEDIA_DETECT::CDiscInfo;

namespace
{

struct Disc
{
  std::vector<int> offsets; // frames, the lead-in's 150 included
  int leadOut = 0;
  uint32_t id = 0;
  CDiscInfo info;
};

// The freedb id that libdiscid computes for the table of contents.
uint32_t FreedbId(const std::vector<int>& offsets, int leadOut)
{
  std::string list;
  for (const int offset : offsets)
    list += std::to_string(offset) + ",";
  std::string output;
  const std::string script = "import libdiscid; print(libdiscid.put(1, " +
                             std::to_string(offsets.size()) + ", " + std::to_string(leadOut) +
                             ", [" + list + "]).freedb_id)";
  if (testsupport::RunToolForOutput({"/usr/bin/python3", "-c", script}, output) != 0)
    return 0;
  return static_cast<uint32_t>(std::stoul(output, nullptr, 16));
}

// id 0: libdiscid's; it refuses tables out of order, so those bring their own.
Disc MakeDisc(const std::vector<int>& offsets, int leadOut, uint32_t id = 0)
{
  Disc disc;
  disc.offsets = offsets;
  disc.leadOut = leadOut;
  disc.id = id != 0 ? id : FreedbId(offsets, leadOut);
  for (size_t i = 0; i < offsets.size(); ++i)
  {
    MEDIA_DETECT::DiscTrackInfo track;
    track.startAddress = offsets[i];
    disc.info.SetTrackInformation(static_cast<int>(i) + 1, track);
  }
  disc.info.SetTrackCount(static_cast<int>(offsets.size()));
  disc.info.SetCddbDiscId(disc.id);
  disc.info.SetDiscLength(leadOut / 75);
  return disc;
}

std::string Hex(uint32_t id)
{
  char text[9];
  snprintf(text, sizeof(text), "%08x", id);
  return text;
}

std::string JsonText(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    if (c == '"' || c == '\\')
      out += '\\';
    if (c == '\n' || c == '\t')
    {
      out += c == '\n' ? "\\n" : "\\t";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A whole xmcd entry as servers keep them; libcddb2 needs the header.
std::string EntryFor(const Disc& disc)
{
  std::string entry = "# xmcd\n#\n# Track frame offsets:\n";
  for (const int offset : disc.offsets)
    entry += "#\t" + std::to_string(offset) + "\n";
  entry += "#\n# Disc length: " + std::to_string(disc.leadOut / 75) +
           " seconds\n#\n# Revision: 0\n# Submitted via: pemtar-test 1.0\n#\n";
  return entry + "DISCID=" + Hex(disc.id) +
         "\n"
         "DTITLE=The Artist / The Album\n"
         "DYEAR=1999\n"
         "DGENRE=Synthpop\n"
         "TTITLE0=First Song\n"
         "TTITLE1=Second Song\n"
         "TTITLE2=Third Song\n"
         "EXTD=\n"
         "PLAYORDER=";
}

// A server that knows one disc: query status, candidates, and the entry
// under "rock <id>".
std::string Config(const Disc& disc, int queryStatus, const std::string& entry, int greeting = 200,
                   const std::string& hostile = "", const std::string& matches = "")
{
  const std::string id = Hex(disc.id);
  return "{\"greeting\": " + std::to_string(greeting) + ", \"hostile\": \"" + hostile +
         "\", \"queries\": {\"" + id + "\": {\"status\": " + std::to_string(queryStatus) +
         ", \"matches\": " +
         (matches.empty() ? "[[\"rock\", \"" + id + "\", \"The Artist / The Album\"]]" : matches) +
         "}}, \"entries\": {\"rock " + id + "\": " + JsonText(entry) + "}}";
}

struct LibcddbResult
{
  bool found = false;
  std::string artist, title, year, genre;
  std::vector<std::string> tracks;
};

LibcddbResult QueryWithLibcddb(const Disc& disc)
{
  LibcddbResult result;
  cddb_conn_t* connection = cddb_new();
  cddb_set_server_name(connection, "127.0.0.1");
  cddb_set_server_port(connection, 8880);
  cddb_http_disable(connection);
  cddb_cache_disable(connection);
  cddb_set_email_address(connection, "tests@pemtar.localdomain");
  cddb_disc_t* cd = cddb_disc_new();
  for (const int offset : disc.offsets)
  {
    cddb_track_t* track = cddb_track_new();
    cddb_track_set_frame_offset(track, offset);
    cddb_disc_add_track(cd, track);
  }
  cddb_disc_set_length(cd, static_cast<unsigned int>(disc.leadOut / 75));
  if (cddb_query(connection, cd) > 0 && cddb_read(connection, cd) == 1)
  {
    result.found = true;
    result.artist = cddb_disc_get_artist(cd) ? cddb_disc_get_artist(cd) : "";
    result.title = cddb_disc_get_title(cd) ? cddb_disc_get_title(cd) : "";
    result.year = std::to_string(cddb_disc_get_year(cd));
    result.genre = cddb_disc_get_genre(cd) ? cddb_disc_get_genre(cd) : "";
    for (cddb_track_t* track = cddb_disc_get_track_first(cd); track != nullptr;
         track = cddb_disc_get_track_next(cd))
      result.tracks.emplace_back(cddb_track_get_title(track) ? cddb_track_get_title(track) : "");
  }
  cddb_disc_destroy(cd);
  cddb_destroy(connection);
  return result;
}

class XcddbTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    m_network = std::make_unique<cddbtest::CThreadNetwork>();
    if (!m_network->Ready())
      GTEST_SKIP() << m_network->Error();
    CAdvancedSettings::GetInstance().cddbAddress = "127.0.0.1";
    m_disc = MakeDisc({150, 20000, 40000}, 60000);
    ASSERT_NE(m_disc.id, 0u) << "libdiscid gave no id";
  }

  void TearDown() override { m_network.reset(); }

  std::unique_ptr<cddbtest::CThreadNetwork> m_network;
  testsupport::CTempFolder m_cache{"pemtar-cddb-cache"};
  Disc m_disc;
};

} // namespace

// One exact match: the query line carries libdiscid's id, libcddb2 reads the
// same entry alike, the entry lands in the cache file named after the id,
// and a second look-up with the server gone answers from the file alone.
TEST_F(XcddbTest, AnExactMatchIsReadCachedAndAnsweredFromTheCache)
{
  cddbtest::CCddbServer server(Config(m_disc, 200, EntryFor(m_disc)));
  ASSERT_TRUE(server.Running()) << server.ServerLog();

  Xcddb client;
  client.setCacheDir(m_cache.Folder());
  EXPECT_FALSE(client.isCDCached(&m_disc.info));
  ASSERT_TRUE(client.queryCDinfo(&m_disc.info)) << client.getLastErrorText();

  const std::string commands = server.Commands();
  EXPECT_NE(commands.find("cddb query " + Hex(m_disc.id) + " 3 150 20000 40000 800\n"),
            std::string::npos)
      << commands;
  EXPECT_NE(commands.find("cddb read rock " + Hex(m_disc.id) + "\n"), std::string::npos);
  EXPECT_NE(commands.find("proto 5\n"), std::string::npos);
  EXPECT_NE(commands.find("cddb hello pemtar "), std::string::npos);

  const LibcddbResult other = QueryWithLibcddb(m_disc);
  ASSERT_TRUE(other.found) << server.Commands();
  EXPECT_EQ(client.getDiskArtist(), other.artist);
  EXPECT_EQ(client.getDiskTitle(), other.title);
  EXPECT_EQ(client.getYear(), other.year);
  EXPECT_EQ(client.getGenre(), other.genre);
  ASSERT_EQ(other.tracks.size(), 3u);
  for (int track = 1; track <= 3; ++track)
    EXPECT_EQ(client.getTrackTitle(track), other.tracks[track - 1]) << track;

  char name[16];
  snprintf(name, sizeof(name), "%x.cddb", m_disc.id);
  const std::string cacheFile = m_cache.Path(name);
  ASSERT_TRUE(std::filesystem::exists(cacheFile));
  const std::string cached = testsupport::ReadFile(cacheFile);
  ASSERT_FALSE(cached.empty());
  EXPECT_EQ(cached.back(), '\0');
  EXPECT_EQ(cached.rfind("210 rock ", 0), 0u);

  server.Stop();
  Xcddb offline;
  offline.setCacheDir(m_cache.Folder());
  EXPECT_TRUE(offline.isCDCached(&m_disc.info));
  ASSERT_TRUE(offline.queryCDinfo(&m_disc.info));
  EXPECT_EQ(offline.getDiskArtist(), "The Artist");
  EXPECT_EQ(offline.getTrackTitle(2), "Second Song");
  EXPECT_EQ(offline.getYear(), "1999");
}

// Greetings, answers without a match and broken tables of contents end as
// the library's look-up expects them to.
TEST_F(XcddbTest, GreetingsNoMatchAndBadTablesOfContents)
{
  {
    cddbtest::CCddbServer server(Config(m_disc, 200, EntryFor(m_disc), 201));
    ASSERT_TRUE(server.Running());
    Xcddb client;
    EXPECT_TRUE(client.queryCDinfo(&m_disc.info)) << client.getLastErrorText();
    EXPECT_EQ(client.getDiskTitle(), "The Album");
  }
  {
    cddbtest::CCddbServer server(Config(m_disc, 202, ""));
    ASSERT_TRUE(server.Running());
    Xcddb client;
    EXPECT_FALSE(client.queryCDinfo(&m_disc.info));
    EXPECT_EQ(client.getLastError(), 202);
    EXPECT_STREQ(client.getLastErrorText(), "No match found");
  }
  {
    cddbtest::CCddbServer server(Config(m_disc, 200, ""));
    ASSERT_TRUE(server.Running());
    Disc bad = MakeDisc({150, 20000, 19000}, 60000, 0x0a0b0c0d);
    Xcddb client;
    EXPECT_FALSE(client.queryCDinfo(&bad.info));
    EXPECT_EQ(client.getLastError(), Xcddb::E_TOC_INCORRECT);
    EXPECT_STREQ(client.getLastErrorText(), "TOC Incorrect");
    EXPECT_EQ(server.Commands(), "");
  }
  {
    Xcddb client;
    EXPECT_FALSE(client.queryCDinfo(nullptr));
    EXPECT_EQ(client.getLastError(), Xcddb::E_PARAMETER_WRONG);
  }
  {
    // Nobody listens.
    Xcddb client;
    EXPECT_FALSE(client.queryCDinfo(&m_disc.info));
    EXPECT_EQ(client.getLastError(), Xcddb::E_NETWORK_ERROR_OPEN_SOCKET);
  }
  {
    // A server setting that does not resolve is logged without its secret.
    testsupport::CLogCapture log;
    CAdvancedSettings::GetInstance().cddbAddress = "http://planteduser:Pl4ntedPw@cddb.invalid/";
    Xcddb client;
    EXPECT_FALSE(client.queryCDinfo(&m_disc.info));
    EXPECT_EQ(client.getLastError(), Xcddb::E_NETWORK_ERROR_OPEN_SOCKET);
    EXPECT_TRUE(log.Has("Xcddb::openSocket - failed to lookup")) << log.Text();
    EXPECT_FALSE(log.Has("Pl4ntedPw")) << log.Text();
  }
}

// Inexact matches wait for a choice on the open connection; the chosen
// candidate is read with its own category and id.
TEST_F(XcddbTest, InexactCandidatesWaitForTheChoice)
{
  const std::string id = Hex(m_disc.id);
  const std::string matches = "[[\"jazz\", \"11112222\", \"Some / Body / Else\"], [\"rock\", \"" +
                              id + "\", \"The Artist / The Album\"]]";
  cddbtest::CCddbServer server(Config(m_disc, 211, EntryFor(m_disc), 200, "", matches));
  ASSERT_TRUE(server.Running());

  Xcddb client;
  client.setCacheDir(m_cache.Folder());
  EXPECT_FALSE(client.queryCDinfo(&m_disc.info));
  EXPECT_EQ(client.getLastError(), Xcddb::E_WAIT_FOR_INPUT);
  EXPECT_EQ(client.getInexactArtist(1), "Some / Body");
  EXPECT_EQ(client.getInexactTitle(1), "Else");
  EXPECT_EQ(client.getInexactTitle(2), "The Album");
  EXPECT_EQ(client.getInexactTitle(3), "");

  EXPECT_FALSE(client.queryCDinfo_inexaxt_list_select(&m_disc.info, 7));
  EXPECT_EQ(client.getLastError(), Xcddb::E_PARAMETER_WRONG);

  ASSERT_TRUE(client.queryCDinfo_inexaxt_list_select(&m_disc.info, 2))
      << client.getLastErrorText() << "\n"
      << server.Commands();
  EXPECT_EQ(client.getDiskArtist(), "The Artist");
  EXPECT_EQ(client.getTrackTitle(3), "Third Song");
  EXPECT_NE(server.Commands().find("cddb read rock " + id + "\n"), std::string::npos);
  EXPECT_TRUE(client.isCDCached(&m_disc.info));
}

// A server that never ends its line or its entry cannot hang the look-up
// nor grow it without bound.
TEST_F(XcddbTest, EndlessAnswersAreCutAtTheirBounds)
{
  for (const char* hostile : {"endless-line", "endless-read"})
  {
    cddbtest::CCddbServer server(Config(m_disc, 200, EntryFor(m_disc), 200, hostile));
    ASSERT_TRUE(server.Running());
    const auto start = std::chrono::steady_clock::now();
    Xcddb client;
    client.queryCDinfo(&m_disc.info);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << hostile;
    EXPECT_LE(client.getTrackTitle(1).size(), Xcddb::MaxTrackTitleBytes) << hostile;
  }
}

// The xmcd entry as the cache and the server hand it over.
TEST(XcddbParseTest, EntriesFillTheDiscAndTrackTables)
{
  struct Case
  {
    const char* entry;
    const char* artist;
    const char* title;
    const char* year;
    const char* genre;
    int track;
    const char* trackArtist;
    const char* trackTitle;
  };
  const Case cases[] = {
      {"TTITLE0=Artist / Song", "", "", "", "", 1, "Artist", "Song"},
      {"TTITLE12=A / B / C", "", "", "", "", 13, "A", "B"},
      {"DTITLE=A / B / C", "A", "B / C", "", "", 0, "", ""},
      {"DTITLE=Just A Title", "", "Just A Title", "", "", 0, "", ""},
      {"TTITLE3=First half, \nTTITLE3=second half", "", "", "", "", 4, "",
       "First half, second half"},
      {"TTITLE0=a\\\\nb\\tc\\\\d", "", "", "", "", 1, "", "a\\\nb\tc\\d"},
      {"EXTD=YEAR: 1999 ID3G: 17", "", "", "1999", "Rock", 0, "", ""},
      {"DYEAR=2001\nEXTD=YEAR: 1999", "", "", "2001", "", 0, "", ""},
      {"EXTD=YEAR: 1999\nDYEAR=2001", "", "", "2001", "", 0, "", ""},
      {"DGENRE=Ambient\nEXTD=ID3G: 17", "", "", "", "Ambient", 0, "", ""},
      {"EXTD=ID3G: 200", "", "", "", "", 0, "", ""},
      {"# TTITLE0=comment\nTTITLE1234=ignored", "", "", "", "", 1, "", ""},
      {"DTITLE  =  Spaced / Out  ", "Spaced", "Out", "", "", 0, "", ""},
  };
  for (const Case& c : cases)
  {
    Xcddb client;
    client.parseData(std::string("210 rock 0a0b0c0d entry follows\r\n") + c.entry + "\r\n.");
    EXPECT_EQ(client.getDiskArtist(), c.artist) << c.entry;
    EXPECT_EQ(client.getDiskTitle(), c.title) << c.entry;
    EXPECT_EQ(client.getYear(), c.year) << c.entry;
    EXPECT_EQ(client.getGenre(), c.genre) << c.entry;
    if (c.track > 0)
    {
      EXPECT_EQ(client.getTrackArtist(c.track), c.trackArtist) << c.entry;
      EXPECT_EQ(client.getTrackTitle(c.track), c.trackTitle) << c.entry;
    }
  }
}

// Candidate lines split at their last " / "; fields beyond the work areas
// are cut, never written past them. The cache file name is the id in hex.
TEST(XcddbParseTest, CandidateLinesAndBounds)
{
  Xcddb client;
  const std::string longField(5000, 'x');
  client.addInexactList("211 Found inexact matches\r\n"
                        "rock 0a0b0c0d A / B / C\r\n"
                        "misc 12345678 NoSeparator\r\n" +
                        longField + " " + longField + " " + longField + " / " + longField +
                        "\r\n.");
  EXPECT_EQ(client.getInexactArtist(1), "A / B");
  EXPECT_EQ(client.getInexactTitle(1), "C");
  EXPECT_EQ(client.getInexactArtist(2), "");
  EXPECT_EQ(client.getInexactTitle(2), "");
  EXPECT_EQ(client.getInexactArtist(3).size(), Xcddb::MaxInexactFieldBytes);
  EXPECT_EQ(client.getInexactTitle(3).size(), Xcddb::MaxInexactFieldBytes);
  EXPECT_EQ(client.getInexactTitle(4), "");

  Xcddb titles;
  titles.parseData("210 x\r\nTTITLE0=" + std::string(3000, 'y'));
  EXPECT_EQ(titles.getTrackTitle(1).size(), Xcddb::MaxTrackTitleBytes);

  Xcddb cache;
  cache.setCacheDir("/cache/");
  EXPECT_EQ(cache.GetCacheFile(0x0a0b0c0d), "/cache/a0b0c0d.cddb");
}
