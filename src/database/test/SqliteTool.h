#pragma once

// The sqlite3 command-line tool as the oracle for database files.

#include "testsupport/ToolRunner.h"

#include <string>
#include <vector>

namespace dbtest
{

// What the sqlite3 tool prints for a statement on a file: fields split by
// 0x1F, rows ended by 0x1E, NULL printed as "NULL". Empty when it fails.
// It waits for a lock the program's own threads hold, as their connections
// do, rather than failing at once.
inline std::string Sqlite3(const std::string& file, const std::string& sql)
{
  std::string output;
  if (testsupport::RunToolForOutput({"sqlite3", "-batch", "-cmd", ".timeout 5000", "-separator",
                                     "\x1f", "-newline", "\x1e", "-nullvalue", "NULL", file, sql},
                                    output) != 0)
    return std::string();
  return output;
}

// The printed rows, each split into its fields.
inline std::vector<std::vector<std::string>> Sqlite3Rows(const std::string& file,
                                                         const std::string& sql)
{
  std::vector<std::vector<std::string>> rows;
  const std::string output = Sqlite3(file, sql);
  size_t start = 0;
  while (start < output.size())
  {
    const size_t end = output.find('\x1e', start);
    const std::string line = output.substr(start, end - start);
    std::vector<std::string> fields;
    size_t fieldStart = 0;
    while (true)
    {
      const size_t split = line.find('\x1f', fieldStart);
      fields.push_back(line.substr(fieldStart, split - fieldStart));
      if (split == std::string::npos)
        break;
      fieldStart = split + 1;
    }
    rows.push_back(std::move(fields));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return rows;
}

} // namespace dbtest
