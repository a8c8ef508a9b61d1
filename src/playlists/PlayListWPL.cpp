/*
 * Turns a SMIL document into playlist entries and writes entries back as such a document. Loading
 * parses the whole text first, then walks from the root through body and seq to the media
 * elements, resolving each source before it is added. Saving builds the complete text in memory
 * and hands it to WritePlaylistFile in one call.
 */
#include "playlists/PlayListWPL.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/FileItem.h"
#include "paths/HTMLUtil.h"
#include "paths/PathUtils.h"
#include "playlists/PlayListFormat.h"

#include <istream>
#include <iterator>
#include <memory>

namespace PLAYLIST
{

bool CPlayListWPL::LoadData(std::istream& stream)
{
  const std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  CVRINTinyXML document;
  if (!document.Parse(data) || document.Error())
  {
    CLog::Log(LOGERROR, "Unable to parse WPL info Error: %s", document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (!root)
    return false;
  // The head is optional: without a title element m_name keeps its value.
  if (const TiXmlElement* head = root->FirstChildElement("head"))
  {
    // GetText returns null for an empty element, and a std::string must not be assigned null, so
    // an empty title becomes "".
    if (const TiXmlElement* title = head->FirstChildElement("title"))
      m_name = title->GetText() ? title->GetText() : "";
  }
  // Each lookup tests the one before, so a document lacking body, seq or media ends in the one
  // failure return below.
  const TiXmlElement* body = root->FirstChildElement("body");
  const TiXmlElement* seq = body ? body->FirstChildElement("seq") : nullptr;
  const TiXmlElement* media = seq ? seq->FirstChildElement("media") : nullptr;
  if (!media)
    return false;

  for (; media; media = media->NextSiblingElement())
  {
    const std::string source = XmlHelpers::GetAttribute(media, "src");
    // An element without a source is skipped and does not fail the load.
    if (source.empty())
      continue;
    const std::string location = ResolvePath(source);
    auto item = std::make_shared<CFileItem>(PathUtils::GetFileName(location));
    item->SetPath(location);
    Add(item, -1, -1);
  }
  return true;
}

bool CPlayListWPL::Save(const std::string& path) const
{
  // An empty list counts as saved, and no file is written.
  if (m_items.empty())
    return true;
  const char q = '"';
  // The declaration ends in "?>": without it no XML reader takes the file.
  std::string text = TextUtils::Format("<?wpl version=%c1.0%c?>\n", q, q);
  text += "<smil>\n";
  text += "    <head>\n";
  text += TextUtils::Format(
      "        <meta name=%cGenerator%c content=%cMicrosoft Windows Media Player -- "
      "10.0.0.3646%c/>\n",
      q, q, q, q);
  text += "        <author/>\n";
  // The title is free text: a raw "&" or "<" in it would make the document malformed for LoadData.
  text += TextUtils::Format("        <title>%s</title>\n",
                            HTML::CHTMLUtil::EscapeText(m_name).c_str());
  text += "    </head>\n";
  text += "    <body>\n";
  text += "        <seq>\n";
  for (const auto& item : m_items)
    text += TextUtils::Format("            <media src=%c%s%c/>", q,
                              HTML::CHTMLUtil::EscapeText(item->GetPath()).c_str(), q);
  text += "        </seq>\n";
  text += "    </body>\n";
  text += "</smil>\n";
  return WritePlaylistFile(path, text, "Could not save WPL playlist: [%s]");
}

} // namespace PLAYLIST
