/*
 * Reads and writes a streams document, one stream element per entry. Loading gets the document
 * from a remote or local source, checks its root, then turns the child tags of each stream into a
 * label, properties and a lock. Saving writes the same tags back from those properties, so the
 * property names used in Load and Save must stay in step.
 */
#include "playlists/PlayListXML.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/FileItem.h"
#include "paths/HTMLUtil.h"
#include "paths/PathUtils.h"
#include "playlists/PlayListFormat.h"

#include <memory>

namespace PLAYLIST
{
namespace
{

// The result of the lookup is dropped because callers tell a tag that is absent or blank by the
// empty text alone.
std::string ChildText(const TiXmlElement* stream, const char* tag)
{
  std::string text;
  XmlHelpers::GetString(stream, tag, text);
  return text;
}

} // namespace

bool CPlayListXML::Load(const std::string& path)
{
  Clear();
  m_name = PathUtils::GetFileName(path);
  m_basePath = PathUtils::GetParentPath(path);

  // A remote list is read only within the size limit.
  CVRINTinyXML document;
  bool parsed = false;
  if (PathUtils::IsInternetStream(path))
  {
    std::string data;
    // The short circuit matters: Parse runs only on data that was read completely enough for
    // ReadWholeFile to succeed.
    parsed = ReadWholeFile(path, "PLAYLIST::CPlayListXML::Load", data) && document.Parse(data);
  }
  else
  {
    parsed = document.LoadFile(path);
  }
  if (!parsed || document.Error())
  {
    CLog::Log(LOGERROR, "Playlist %s has invalid format/malformed xml", Bounded(path).c_str());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  // The root name is compared without regard to case, so "Streams" is accepted too.
  if (!root || !TextUtils::EqualsNoCase(root->ValueStr(), "streams"))
  {
    CLog::Log(LOGERROR, "Playlist %s has no <streams> root", Bounded(path).c_str());
    return false;
  }

  for (const TiXmlElement* stream = root->FirstChildElement("stream"); stream;
       stream = stream->NextSiblingElement("stream"))
  {
    const std::string url = ChildText(stream, "url");
    const std::string name = ChildText(stream, "name");
    const std::string category = ChildText(stream, "category");
    const std::string lang = ChildText(stream, "lang");
    const std::string channel = ChildText(stream, "channel");
    const std::string lockPassword = ChildText(stream, "lockpassword");
    // A stream without an address is logged and skipped; the others still load.
    if (url.empty())
    {
      CLog::Log(LOGERROR, "Playlist entry %s in file %s has missing <url> tag",
                Bounded(name).c_str(), Bounded(path).c_str());
      continue;
    }
    // Name "News" with language "en" gives "News [en]"; without a name the URL takes its place.
    std::string label = name.empty() ? url : name;
    if (!lang.empty())
      label += " [" + lang + "]";
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(url);
    if (!lang.empty())
      item->SetProperty("language", lang);
    if (!category.empty())
      item->SetProperty("category", category);
    if (!channel.empty())
    {
      // The channel is stored twice: Save reads the property back, while the extra info holds the
      // prefixed text.
      item->SetProperty("remotechannel", channel);
      item->SetExtraInfo("Channel: " + channel);
    }
    if (!lockPassword.empty())
    {
      // The code goes in with its mode and state. State 2 is above zero, which is the test Save
      // uses to write the code out again.
      item->SetLockCode(lockPassword);
      item->SetLockMode(1);
      item->SetLockState(2);
    }
    Add(item, -1, -1);
  }
  return true;
}

bool CPlayListXML::Save(const std::string& path) const
{
  // With no entries this reports success and leaves any file at the path untouched.
  if (m_items.empty())
    return true;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  text += "<streams>\n";
  for (const auto& item : m_items)
  {
    text += "  <stream>\n";
    text += TextUtils::Format("    <url>%s</url>",
                              HTML::CHTMLUtil::EscapeText(item->GetPath()).c_str());
    text += TextUtils::Format("    <name>%s</name>",
                              HTML::CHTMLUtil::EscapeText(item->GetLabel()).c_str());
    // Appends to the shared text by reference and leaves the tag out when the property is empty.
    // Tag and property can differ: "lang" is read from "language".
    const auto optional = [&](const char* tag, const char* property) {
      const std::string value = item->GetProperty(property).asString();
      if (!value.empty())
        text += TextUtils::Format("    <%s>%s</%s>", tag,
                                  HTML::CHTMLUtil::EscapeText(value).c_str(), tag);
    };
    optional("lang", "language");
    optional("category", "category");
    optional("channel", "remotechannel");
    // The code is written only for an entry with a lock state above zero, and is escaped like the
    // other values.
    if (item->GetLockState() > 0)
      text += TextUtils::Format("    <lockpassword>%s</lockpassword>",
                                HTML::CHTMLUtil::EscapeText(item->GetLockCode()).c_str());
    text += "  </stream>\n\n";
  }
  text += "</streams>\n";
  return WritePlaylistFile(path, text, "Could not save XML playlist: [%s]");
}

} // namespace PLAYLIST
