/*
 * Reads small text files whole and picks single values out of their text. ReadSystemLine builds on
 * ReadSystemFile and ReadBatteryLevel on ReadSystemLine, so an unreadable file travels up as an
 * empty optional until the battery reader turns it into a skipped supply. CountCpuList and
 * OsReleaseValue parse text the caller has already read and open no file. Nothing is kept between
 * calls.
 */
#include "jobs/services/SystemFiles.h"

#include "core/TextUtils.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::optional<std::string> JOBS::ReadSystemFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream content;
  // An empty file inserts nothing, which sets failbit on content but not on in, so it comes back
  // as an empty string rather than as nothing.
  content << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  return content.str();
}

std::optional<std::string> JOBS::ReadSystemLine(const std::string& path)
{
  std::optional<std::string> content = ReadSystemFile(path);
  if (!content)
    return std::nullopt;
  const size_t end = content->find_first_of("\r\n");
  if (end != std::string::npos)
    content->resize(end);
  return content;
}

int JOBS::CountCpuList(const std::string& list)
{
  int count = 0;
  std::string text = list;
  TextUtils::Trim(text);
  if (text.empty())
    return 0;
  for (const std::string& range : TextUtils::Split(text, ','))
  {
    const std::vector<std::string> ends = TextUtils::Split(range, '-');
    // A lone number is one part, so front and back are the same and it counts 1: "0-3,8,10-11"
    // gives 4 + 1 + 2 = 7. One bad range voids the whole count.
    if (ends.empty() || ends.size() > 2 || !TextUtils::IsNaturalNumber(ends.front()) ||
        !TextUtils::IsNaturalNumber(ends.back()))
      return 0;
    const long first = std::strtol(ends.front().c_str(), nullptr, 10);
    const long last = std::strtol(ends.back().c_str(), nullptr, 10);
    if (last < first)
      return 0;
    count += static_cast<int>(last - first + 1);
  }
  return count;
}

std::string JOBS::OsReleaseValue(const std::string& content, const std::string& key)
{
  const std::string prefix = key + "=";
  for (std::string line : TextUtils::Split(content, '\n'))
  {
    TextUtils::TrimRight(line);
    if (!TextUtils::StartsWith(line, prefix))
      continue;
    std::string value = line.substr(prefix.size());
    // The size check keeps a lone quote character from passing as both the opening and the closing
    // one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
    {
      const char quote = value.front();
      value = value.substr(1, value.size() - 2);
      if (quote == '"')
      {
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i)
        {
          // Inside double quotes a backslash goes and the character after it stays, so a\"b
          // becomes a"b; single-quoted text is kept literally.
          if (value[i] == '\\' && i + 1 < value.size())
            ++i;
          unescaped += value[i];
        }
        value = unescaped;
      }
    }
    return value;
  }
  return "";
}

#include "jobs/services/SystemRoots.h"

#include <algorithm>
#include <filesystem>

int JOBS::ReadBatteryLevel(const SystemRoots& roots)
{
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> supplies;
  for (fs::directory_iterator it(roots.sys + "/class/power_supply", error), end;
       !error && it != end; it.increment(error))
    supplies.push_back(it->path());
  // Directory order is unspecified; sorting by path makes the first battery the same one on every
  // call.
  std::sort(supplies.begin(), supplies.end());

  for (const fs::path& supply : supplies)
  {
    const std::optional<std::string> type = ReadSystemLine((supply / "type").string());
    if (!type || *type != "Battery")
      continue;
    const std::optional<std::string> capacity = ReadSystemLine((supply / "capacity").string());
    if (!capacity || !TextUtils::IsNaturalNumber(*capacity))
      continue;
    // A reading of 104 gives 100, and so does a number too large for long, since strtol then
    // returns LONG_MAX.
    return static_cast<int>(std::clamp(std::strtol(capacity->c_str(), nullptr, 10), 0L, 100L));
  }
  return 0;
}
