/*
 * Turns M3U lines into playlist items and back, and picks one stream out of a master playlist by
 * its bandwidth. While loading, tag lines put a title, a duration and offsets aside, and the next
 * line that names a file uses them up. Saving writes the same tags in front of each path. The
 * choice of a variant is separate from the item list: it reads the master with its own CLineReader
 * and returns a URL.
 */
#include "playlists/PlayListM3U.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlayListFormat.h"
#include "playlists/PlaylistServices.h"

#include <memory>

namespace PLAYLIST
{
namespace
{

constexpr const char* M3UHeader = "#EXTM3U";
constexpr const char* InfoMarker = "#EXTINF";
constexpr const char* OffsetMarker = "#EXT-KX-OFFSET";
constexpr const char* StreamInfoMarker = "#EXT-X-STREAM-INF";

// The text between the first ':' and the first ',' and the text after the
// comma; false unless both exist in that order.
bool SplitTag(const std::string& line, std::string& first, std::string& rest)
{
  // For "#EXTINF:123,Artist - Song" this gives "123" and "Artist - Song". Commas after the first
  // stay in the second text.
  const size_t colon = line.find(':');
  const size_t comma = line.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon)
    return false;
  first = line.substr(colon + 1, comma - colon - 1);
  rest = line.substr(comma + 1);
  return true;
}

} // namespace

bool CPlayListM3U::Load(const std::string& path)
{
  Clear();
  m_name = PathUtils::GetFileName(path);
  m_basePath = PathUtils::GetParentPath(path);

  CLineReader reader(4095);
  if (!reader.Open(path))
    return false;

  const auto services = GetServices<PlaylistServices>();
  // These values outlive one pass of the loop, because a tag stands on a line before the path it
  // describes. They are reset once an entry has been made from them.
  std::string title;
  long long duration = 0;
  long long startOffset = 0;
  long long endOffset = 0;
  std::string line;
  while (reader.ReadLine(line))
  {
    TextUtils::Trim(line);
    std::string first;
    std::string rest;
    if (TextUtils::StartsWith(line, InfoMarker))
    {
      if (SplitTag(line, first, rest))
      {
        duration = ParseLeadingInteger(first);
        title = ToUtf8(rest);
      }
      continue;
    }
    if (TextUtils::StartsWith(line, OffsetMarker))
    {
      if (SplitTag(line, first, rest))
      {
        startOffset = ParseLeadingInteger(first);
        endOffset = ParseLeadingInteger(rest);
      }
      continue;
    }
    if (line.empty() || line[0] == '#')
      continue;
    // A playlist that names itself would otherwise become its own entry. The last path part alone
    // is compared, without regard to case, so a file of the same name in another folder is skipped
    // too.
    if (TextUtils::EqualsNoCase(FileNamePart(line), m_name))
      continue;

    line = ToUtf8(line);
    const std::string resolved = ResolvePath(line);
    if (resolved.empty())
    {
      // A line that names nothing (climbing above the root) is no entry.
      title.clear();
      duration = 0;
      startOffset = 0;
      endOffset = 0;
      continue;
    }
    // Without a title from the tag, the file name serves as the label.
    if (title.empty())
      title = FileNamePart(line);
    auto item = std::make_shared<CFileItem>(title);
    item->SetPath(resolved);
    if (startOffset != 0 || endOffset != 0)
    {
      item->m_startOffset = static_cast<int>(startOffset);
      item->m_startPartNumber = 1;
      item->SetProperty("item_start", static_cast<int64_t>(startOffset));
      item->m_endOffset = static_cast<int>(endOffset);
      services->setMusicTitleLoaded(*item, title);
      // The end offset overrides the tagged duration. Adding 37, about half of 75, rounds to the
      // nearest whole: offsets 100 and 9140 give 9077 / 75 = 121, where 9040 / 75 alone would be
      // cut to 120.
      if (endOffset != 0)
        duration = (endOffset - startOffset + 37) / 75;
    }
    if (item->IsVideo())
      services->ensureVideoTag(*item);
    // A duration of 0 means unknown here and is not written to the item.
    if (duration != 0 && item->IsAudio())
      services->setMusicDuration(*item, static_cast<int>(duration));
    Add(item, -1, -1);
    title.clear();
    duration = 0;
    startOffset = 0;
    endOffset = 0;
  }
  reader.Close();
  return true;
}

bool CPlayListM3U::Save(const std::string& path) const
{
  // An empty list reports success without touching the file.
  if (m_items.empty())
    return true;
  const auto services = GetServices<PlaylistServices>();
  std::string text = std::string(M3UHeader) + "\n";
  for (const auto& item : m_items)
  {
    text += TextUtils::Format("%s:%i,%s\n", InfoMarker, services->getMusicDuration(*item),
                              ToGuiCharset(item->GetLabel()).c_str());
    if (item->m_startOffset != 0 || item->m_endOffset != 0)
      text += TextUtils::Format("%s:%i,%i\n", OffsetMarker, item->m_startOffset, item->m_endOffset);
    std::string location = item->GetPath();
    // A music database path is replaced by the URL of the song's file; when there is none, the
    // database path is written.
    if (PathUtils::IsMusicDb(location))
    {
      const std::string file = services->getMusicFileUrl(*item);
      if (!file.empty())
        location = file;
    }
    // Paths stay as they are: in another character set they name no file.
    text += location + "\n";
  }
  return WritePlaylistFile(path, text, "Could not save M3U playlist: [%s]");
}

std::map<std::string, std::string> CPlayListM3U::ParseStreamInfoLine(const std::string& line)
{
  std::map<std::string, std::string> attributes;
  // The marker has 17 characters and the colon after it makes 18, so a shorter or equal line holds
  // no attributes.
  if (line.size() <= 18)
    return attributes;
  for (std::string piece : TextUtils::Split(line.substr(18), ',', 0))
  {
    TextUtils::Trim(piece);
    const std::vector<std::string> parts = TextUtils::Split(piece, '=', 0);
    // A piece without '=' is left out. " BANDWIDTH=1280000" is trimmed and stored as "BANDWIDTH"
    // with the value "1280000".
    if (parts.size() < 2)
      continue;
    std::string name = parts[0];
    std::string value = parts[1];
    attributes[TextUtils::Trim(name)] = TextUtils::Trim(value);
  }
  return attributes;
}

std::string CPlayListM3U::ChooseVariantByBandwidth(const std::string& url, unsigned int limitKbps)
{
  CLineReader reader(1024);
  if (!reader.Open(url))
    return url;

  const CURL given(url);
  CURL base(PathUtils::GetParentPath(url));
  // Relative variant lines are appended to this base, so the options of the master's URL must not
  // stand between folder and name.
  base.SetOptions("");
  base.SetProtocolOptions("");
  const std::string baseText = base.Get();

  std::string chosen = url;
  unsigned long long best = 0;
  const unsigned long long limit = static_cast<unsigned long long>(limitKbps) * 1000;
  std::string line;
  while (reader.ReadLine(line))
  {
    TextUtils::Trim(line);
    if (line == M3UHeader || !TextUtils::StartsWith(line, StreamInfoMarker))
      continue;
    const auto attributes = ParseStreamInfoLine(line);
    const auto bandwidth = attributes.find("BANDWIDTH");
    if (bandwidth == attributes.end())
      continue;
    const long long parsed = ParseLeadingInteger(bandwidth->second);
    const unsigned long long b = parsed < 0 ? 0 : static_cast<unsigned long long>(parsed);
    // The highest bandwidth within the limit wins, and of equal ones the first. With a limit of
    // 2000, that is 2000000, the variants 1280000, 2560000 and 1900000 lead to 1900000. A
    // bandwidth of 0 is never chosen.
    if (!(best < b && b <= limit))
      continue;
    // The variant's URL is expected on the line directly after its tag. For a rejected variant
    // that line is read by the loop and ignored.
    if (!reader.ReadLine(line))
      break;
    TextUtils::Trim(line);
    if (line.empty())
      continue;
    best = b;
    chosen = CURL::IsFullPath(line) ? line : baseText + line;
  }
  reader.Close();
  if (chosen == url)
    return url;

  // The protocol options of the given URL are carried over to the variant, whose own line does not
  // have them.
  CURL result(chosen);
  result.SetProtocolOptions(given.GetProtocolOptionsString());
  return result.Get();
}

} // namespace PLAYLIST
