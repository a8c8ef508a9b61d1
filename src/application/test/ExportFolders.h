#pragma once

// The names of the dated folder a library export writes
// ("vrin_videodb_<local date>"), for tests that may run over midnight.

#include <ctime>
#include <string>
#include <vector>

namespace apptest
{

// The dated folder's name now and, when the date turns within the hour a
// test may take, the next day's as well.
inline std::vector<std::string> ExportFolderNames()
{
  std::vector<std::string> names;
  const std::time_t now = std::time(nullptr);
  for (const std::time_t at : {now, now + 3600})
  {
    std::tm local{};
    localtime_r(&at, &local);
    char date[16];
    std::strftime(date, sizeof(date), "%Y-%m-%d", &local);
    const std::string name = std::string("vrin_videodb_") + date;
    if (names.empty() || names.back() != name)
      names.push_back(name);
  }
  return names;
}

// The first of names that text holds between before and after, or "".
inline std::string NamedIn(const std::string& text, const std::vector<std::string>& names,
                           const std::string& before, const std::string& after)
{
  for (const std::string& name : names)
    if (text.find(before + name + after) != std::string::npos)
      return name;
  return {};
}

} // namespace apptest
