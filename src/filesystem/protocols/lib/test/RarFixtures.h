#pragma once

// The shared RAR test archives and the bsdtar oracle.

#include "filesystem/protocols/lib/RarCrc.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace rartest
{

// The folder of the RAR fixtures, "" when it is not there.
inline std::string FixtureDir()
{
  const char* env = std::getenv("PEMTAR_FIXTURES");
  const std::string base = env != nullptr && *env != 0 ? env : PEMTAR_FIXTURES_DIR;
  const std::string dir = base + "/rar";
  return std::filesystem::is_directory(dir) ? dir : "";
}

#define RAR_FIXTURES_OR_SKIP(dir)                                                                  \
  const std::string dir = rartest::FixtureDir();                                                   \
  if (dir.empty())                                                                                 \
  GTEST_SKIP() << "RAR fixtures not found: set PEMTAR_FIXTURES to the shared fixtures folder "     \
                  "(default " PEMTAR_FIXTURES_DIR ")"

inline uint32_t Crc(const std::string& data)
{
  return ~RarPort::RarCrc32(0xFFFFFFFF, data.data(), data.size());
}

// The pieces of a cut archive (X_aa, X_ab ...) joined into one file.
inline std::string JoinPieces(const std::string& dir, const std::string& stem,
                              const testsupport::CTempFolder& temp)
{
  std::string joined;
  for (char c = 'a'; c <= 'z'; ++c)
  {
    const std::string piece = dir + "/" + stem + "_a" + c;
    if (!std::filesystem::exists(piece))
      break;
    joined += testsupport::ReadFile(piece);
  }
  return temp.Write(stem + ".rar", joined);
}

struct OracleEntry
{
  std::string name;
  int64_t size = 0;
  bool folder = false;
  // Links: "name -> target".
  std::string linkTarget;
  bool link = false;
};

// bsdtar -tvf of the archives in turn; a member continued from the
// previous archive (a volume) is listed once.
inline std::vector<OracleEntry> OracleList(const std::vector<std::string>& archives,
                                           const testsupport::CTempFolder& temp)
{
  std::vector<OracleEntry> entries;
  const std::string out = temp.Path("listing.txt");
  for (const std::string& archive : archives)
  {
    testsupport::RunTool({"bsdtar", "-tvf", archive}, "", out, true);
    std::istringstream lines(testsupport::ReadFile(out));
    std::string line;
    bool first = true;
    while (std::getline(lines, line))
    {
      // mode links uid gid size month day year name
      size_t pos = 0;
      std::vector<std::string> fields;
      for (int f = 0; f < 8; ++f)
      {
        while (pos < line.size() && line[pos] == ' ')
          ++pos;
        const size_t end = line.find(' ', pos);
        fields.push_back(line.substr(pos, end - pos));
        pos = end == std::string::npos ? line.size() : end;
      }
      while (pos < line.size() && line[pos] == ' ')
        ++pos;
      OracleEntry entry;
      entry.name = line.substr(pos);
      entry.size = std::atoll(fields[4].c_str());
      entry.folder = !fields[0].empty() && fields[0][0] == 'd';
      entry.link = !fields[0].empty() && fields[0][0] == 'l';
      if (entry.link)
      {
        const size_t arrow = entry.name.find(" -> ");
        entry.linkTarget = entry.name.substr(arrow + 4);
        entry.name = entry.name.substr(0, arrow);
      }
      if (first && !entries.empty() && entries.back().name == entry.name)
      {
        first = false;
        continue;
      }
      first = false;
      entries.push_back(entry);
    }
  }
  return entries;
}

// The member's bytes from bsdtar; false when bsdtar reported an error.
inline bool OracleBytes(const std::string& archive, const std::string& member,
                        const testsupport::CTempFolder& temp, std::string& bytes)
{
  const std::string out = temp.Path("member.bin");
  const int rc = testsupport::RunTool({"bsdtar", "-xOf", archive, member}, "", out, true);
  bytes = testsupport::ReadFile(out);
  return rc == 0;
}

} // namespace rartest
