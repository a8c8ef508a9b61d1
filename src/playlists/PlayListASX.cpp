/*
 * Reads ASX playlists in both their forms, INI-style lines and XML, into the entries of the base
 * list. Load records the path in a per-thread stack and lets the base class read the file, which
 * comes back here as a stream for LoadData. There the first character chooses the form. In the XML
 * form an entryref loads another playlist through the loader factory, possibly this class again,
 * and the stack is what stops such references from looping.
 */
#include "playlists/PlayListASX.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/FileItem.h"
#include "playlists/PlayListFormat.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistServices.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <memory>
#include <vector>

namespace PLAYLIST
{
namespace
{

// The playlists this thread is loading, outermost first: an "entryref" back
// to one of them, or deeper than the limit, is not followed.
thread_local std::vector<std::string> LoadingPaths;

// Ties the stack entry to a scope, so the path is popped on every way out of a load, exceptions
// included. A copy would pop a second time, hence no copying.
class CLoadingScope
{
public:
  explicit CLoadingScope(const std::string& path) { LoadingPaths.push_back(path); }
  ~CLoadingScope() { LoadingPaths.pop_back(); }
  CLoadingScope(const CLoadingScope&) = delete;
  CLoadingScope& operator=(const CLoadingScope&) = delete;
};

// Paths are compared as text without regard to case. A loop that spells the same file differently
// is not recognised here; the depth limit ends it.
bool IsBeingLoaded(const std::string& path)
{
  return std::any_of(LoadingPaths.begin(), LoadingPaths.end(),
                     [&path](const std::string& p) { return TextUtils::EqualsNoCase(p, path); });
}

// Element names and the attribute names below the root are matched without
// regard to case. Depth is bounded by the document parser.
void LowerNames(TiXmlElement* element, bool isRoot)
{
  std::string name = element->ValueStr();
  TextUtils::ToLower(name);
  element->SetValue(name);
  if (!isRoot)
  {
    for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next())
    {
      std::string attributeName = attribute->NameTStr();
      TextUtils::ToLower(attributeName);
      attribute->SetName(attributeName);
    }
  }
  for (TiXmlElement* child = element->FirstChildElement(); child;
       child = child->NextSiblingElement())
    LowerNames(child, false);
}

// Takes the value of the first child node only, and an empty string when there is none.
std::string FirstChildText(const TiXmlNode* node)
{
  const TiXmlNode* child = node->FirstChild();
  return child ? child->ValueStr() : std::string();
}

} // namespace

bool CPlayListASX::Load(const std::string& path)
{
  // Has to stand before the base Load, which calls LoadData while the file is still being read:
  // the entryref check there must already see this path.
  CLoadingScope scope(path);
  return CPlayList::Load(path);
}

// Turns every name=value line into an entry whatever the name is, so Ref1=clip.asf adds clip.asf.
// Section lines and lines without an equals sign add nothing, and the answer is true even when no
// entry was found.
bool CPlayListASX::ReadIniForm(std::istream& stream)
{
  CLog::Log(LOGINFO, "Parsing INI style ASX");
  const auto services = GetServices<PlaylistServices>();
  while (stream.good())
  {
    while (stream.good() &&
           (stream.peek() == '\r' || stream.peek() == '\n' || stream.peek() == ' '))
      stream.get();
    if (!stream.good())
      break;
    if (stream.peek() == '[')
    {
      // Stops in front of the line break, which the skipping loop above consumes on the next
      // round.
      while (stream.good() && stream.peek() != '\r' && stream.peek() != '\n')
        stream.get();
      continue;
    }
    std::string name;
    // The end of the stream is tested explicitly because good() still holds until a peek has
    // reached it; otherwise the end marker would be appended as a character.
    while (stream.good() && stream.peek() != '\r' && stream.peek() != '\n' &&
           stream.peek() != '=' && stream.peek() != std::char_traits<char>::eof())
      name.push_back(static_cast<char>(stream.get()));
    // This get consumes the equals sign. On a line without one it takes the line break instead,
    // and the name is dropped.
    if (stream.get() != '=')
      continue;
    std::string value;
    while (stream.good() && stream.peek() != '\r' && stream.peek() != '\n' &&
           stream.peek() != std::char_traits<char>::eof())
      value.push_back(static_cast<char>(stream.get()));

    CLog::Log(LOGINFO, "Adding element %s=%s", Bounded(name).c_str(), Bounded(value).c_str());
    auto item = std::make_shared<CFileItem>(value);
    item->SetPath(value);
    if (item->IsVideo())
      services->ensureVideoTag(*item);
    Add(item, -1, -1);
  }
  return true;
}

bool CPlayListASX::LoadData(std::istream& stream)
{
  CLog::Log(LOGNOTICE, "Parsing ASX");
  // Peeking leaves the bracket in the stream, so the chosen reader gets the text from its first
  // character.
  if (stream.peek() == '[')
    return ReadIniForm(stream);

  const std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  CVRINTinyXML document;
  if (!document.Parse(data) || document.Error())
  {
    CLog::Log(LOGERROR, "Unable to parse ASX info Error: %s", document.ErrorDesc());
    return false;
  }
  TiXmlElement* root = document.RootElement();
  if (!root)
    return false;
  // Must run before the lookups below, which compare exactly: an element REF with an attribute
  // HREF is found only once both are lower case.
  LowerNames(root, true);

  // Elements are taken in document order, so a title outside the entries serves the entries after
  // it, until another replaces it; an entry ahead of it does not get it.
  std::string defaultTitle;
  for (const TiXmlElement* element = root->FirstChildElement(); element;
       element = element->NextSiblingElement())
  {
    const std::string& name = element->ValueStr();
    if (name == "title" && element->FirstChild())
    {
      defaultTitle = FirstChildText(element);
      continue;
    }
    if (name == "entry")
    {
      std::string title = defaultTitle;
      const TiXmlElement* titleElement = element->FirstChildElement("title");
      if (titleElement && titleElement->FirstChild())
        title = FirstChildText(titleElement);
      // Each ref with an address becomes an entry of its own. A missing title is filled once, from
      // the first address, and kept: refs a.mp3 and b.mp3 in an untitled entry are both titled
      // a.mp3.
      for (const TiXmlElement* ref = element->FirstChildElement("ref"); ref;
           ref = ref->NextSiblingElement("ref"))
      {
        const std::string href = XmlHelpers::GetAttribute(ref, "href");
        if (href.empty())
          continue;
        if (title.empty())
          title = href;
        CLog::Log(LOGINFO, "Adding element %s, %s", Bounded(title).c_str(), Bounded(href).c_str());
        auto item = std::make_shared<CFileItem>(title);
        item->SetPath(href);
        Add(item, -1, -1);
      }
      continue;
    }
    if (name == "entryref")
    {
      // The stack already holds the playlist being read, so its size counts this level too: at
      // MaxReferenceDepth open ASX playlists the next reference is skipped.
      const std::string href = XmlHelpers::GetAttribute(element, "href");
      if (href.empty())
        continue;
      // A reference back to a playlist being read, or a chain deeper than
      // the player follows, would recurse without end.
      if (IsBeingLoaded(href) || LoadingPaths.size() >= MaxReferenceDepth)
      {
        CLog::Log(LOGWARNING, "PLAYLIST::CPlayListASX::LoadData - skipping entryref %s: %s",
                  Bounded(href).c_str(),
                  IsBeingLoaded(href) ? "it is being loaded" : "nested too deep");
        continue;
      }
      // The factory picks the loader from the address, so the referenced list may have another
      // format.
      std::unique_ptr<CPlayList> playlist(CPlaylistLoaderFactory::Create(href));
      if (!playlist)
        continue;
      // The entries land where the reference stands among its neighbours. A reference that fails
      // to load is passed over and the rest of the document still counts.
      if (playlist->Load(href))
        Add(*playlist);
    }
  }
  // A well-formed document without any usable entry is a success with an empty list.
  return true;
}

} // namespace PLAYLIST
