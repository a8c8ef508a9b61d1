/*
 * Takes the text before the first line break as the path of a single entry.
 */
#include "playlists/PlayListRAM.h"

#include "core/Log.h"
#include "items/FileItem.h"
#include "playlists/PlayListFormat.h"

#include <istream>
#include <memory>

namespace PLAYLIST
{

bool CPlayListRAM::LoadData(std::istream& stream)
{
  CLog::Log(LOGINFO, "Parsing RAM");
  std::string url;
  while (stream.good())
  {
    // Peeking for CR as well as LF keeps a CRLF file from leaving a trailing CR in the URL.
    const int c = stream.peek();
    if (c == std::char_traits<char>::eof() || c == '\r' || c == '\n')
      break;
    url.push_back(static_cast<char>(stream.get()));
  }
  CLog::Log(LOGINFO, "Adding element %s", Bounded(url).c_str());
  auto item = std::make_shared<CFileItem>(url);
  item->SetPath(url);
  Add(item, -1, -1);
  return true;
}

} // namespace PLAYLIST
