/*
 * Reads and writes a playlist as XML in which a root element holds a "playlist" element, and that
 * element holds the entries. Loading parses the whole stream into a document before it adds
 * anything, so malformed text adds no entries. Saving builds the complete text in memory and
 * passes it to WritePlaylistFile. Durations go into and come out of the items through
 * PlaylistServices.
 */
#include "playlists/PlayListB4S.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/FileItem.h"
#include "paths/HTMLUtil.h"
#include "playlists/PlayListFormat.h"
#include "playlists/PlaylistServices.h"

#include <istream>
#include <iterator>
#include <memory>

namespace PLAYLIST
{

bool CPlayListB4S::LoadData(std::istream& stream)
{
  const std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  CVRINTinyXML document;
  if (!document.Parse(data) || document.Error())
  {
    CLog::Log(LOGERROR, "Unable to parse B4S info Error: %s", document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (!root)
    return false;
  const TiXmlElement* playlist = root->FirstChildElement("playlist");
  if (!playlist)
    return false;
  // The name is set after this check, so a playlist without entries fails and leaves m_name as it
  // was.
  const TiXmlElement* entry = playlist->FirstChildElement("entry");
  if (!entry)
    return false;
  m_name = XmlHelpers::GetAttribute(playlist, "label");

  const auto services = GetServices<PlaylistServices>();
  for (; entry; entry = entry->NextSiblingElement())
  {
    std::string location = XmlHelpers::GetAttribute(entry, "Playstring");
    // Save puts "file:" in front of the path, and here the text up to the first colon goes again:
    // "file:C:\a.mp3" becomes "C:\a.mp3". A value without a colon is taken whole.
    const size_t colon = location.find(':');
    if (colon != std::string::npos)
      location.erase(0, colon + 1);
    if (location.empty())
      continue;

    // A missing or empty Length leaves the duration at 0.
    int duration = 0;
    if (const TiXmlNode* length = entry->FirstChild("Length"); length && length->FirstChild())
      duration = static_cast<int>(ParseLeadingInteger(length->FirstChild()->ValueStr()));
    // An entry without a Name element is dropped, while an empty Name gives an item with an empty
    // label.
    const TiXmlNode* name = entry->FirstChild("Name");
    if (!name)
      continue;
    const std::string label = name->FirstChild() ? name->FirstChild()->ValueStr() : "";
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(ResolvePath(location));
    services->setMusicDuration(*item, duration);
    Add(item, -1, -1);
  }
  return true;
}

bool CPlayListB4S::Save(const std::string& path) const
{
  // An empty list counts as saved: nothing is written, and an existing file keeps its content.
  if (m_items.empty())
    return true;
  const auto services = GetServices<PlaylistServices>();
  const char q = '"';
  std::string text = TextUtils::Format(
      "<?xml version=%c1.0%c encoding='UTF-8' standalone=%cyes%c?>\n", q, q, q, q);
  text += "<WinampXML>\n";
  text += TextUtils::Format("  <playlist num_entries=%c%zu%c label=%c%s%c>\n", q, m_items.size(), q,
                            q, HTML::CHTMLUtil::EscapeText(m_name).c_str(), q);
  for (const auto& item : m_items)
  {
    text += TextUtils::Format("    <entry Playstring=%cfile:%s%c>\n", q,
                              HTML::CHTMLUtil::EscapeText(item->GetPath()).c_str(), q);
    text += TextUtils::Format("      <Name>%s</Name>\n",
                              HTML::CHTMLUtil::EscapeText(item->GetLabel()).c_str());
    text += TextUtils::Format("      <Length>%u</Length>\n",
                              static_cast<unsigned int>(services->getMusicDuration(*item)));
    text += "    </entry>\n";
  }
  text += "  </playlist>\n";
  text += "</WinampXML>\n";
  return WritePlaylistFile(path, text, "Could not save B4S playlist: [%s]");
}

} // namespace PLAYLIST
