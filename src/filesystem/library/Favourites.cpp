/*
 * Keeps the user's shortcuts as a list of items, each with a label, an optional thumb and an
 * execute string that stands as the item's path. That string is the identity of an entry: loading
 * drops a later entry that repeats it, and AddOrRemove and IsFavourite build it with
 * MakeExecuteString and look it up with FindPath. A change holds one lock while it loads the list,
 * edits it in memory and saves it. Save writes to the profile's file, even when the list was
 * loaded from the system's.
 */
#include "filesystem/library/Favourites.h"

#include "core/LiteralMarks.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/VRINTinyXML.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoTagServices.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <tinyxml.h>

namespace
{

// Changes are a load, a change and a save of the whole file: one at a time,
// or two threads lose one of them.
std::mutex& ChangeLock()
{
  // A local static is built on first use, and the language guarantees that this happens once even
  // when two threads arrive together.
  static std::mutex lock;
  return lock;
}

// Backslashes doubled, double quotes escaped, the whole in double quotes.
std::string Quoted(const std::string& text)
{
  std::string quoted = "\"";
  for (const char c : text)
  {
    if (c == '\\' || c == '"')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A favourite of a server's object is named by the object's title, which the
// file holds without the label layout's marks.
bool OpensRemoteObject(const std::string& execute)
{
  std::string function;
  std::vector<std::string> parameters;
  // All parameters are tested because the path's place varies: MakeExecuteString puts it second in
  // ActivateWindow and first in PlayMedia.
  CUtil::SplitExecFunction(execute, function, parameters);
  return std::any_of(parameters.begin(), parameters.end(), XFILE::CUPnPDirectory::IsObjectPath);
}

// Gives the index of the first entry with exactly this path, or -1.
int FindPath(const CFileItemList& items, const std::string& path)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    if (items[i]->GetPath() == path)
      return i;
  }
  return -1;
}

} // namespace

// Drops the flag that tells an unreadable profile file from an empty one; AddOrRemove needs it and
// calls the other overload.
bool CFavourites::Load(CFileItemList& items)
{
  bool profileRead = true;
  return Load(items, profileRead);
}

bool CFavourites::Load(CFileItemList& items, bool& profileRead)
{
  items.Clear();
  // Stays true when the profile has no file yet, so that a first change saves without setting
  // anything aside. A system file that fails to load does not change it.
  profileRead = true;
  // Once the profile has its own file, that file is the whole list: a system
  // favourite the user removed stays removed.
  if (XFILE::CFile::Exists(ProfileFile))
  {
    // There is no fallback to the system file here. LoadFile fails before it adds an entry, so an
    // unreadable file leaves the list empty.
    profileRead = LoadFile(ProfileFile, items);
    return true;
  }
  CLog::Log(LOGDEBUG, "CFavourites::Load - no userdata favourites found, skipping");
  if (XFILE::CFile::Exists(SystemFile))
    LoadFile(SystemFile, items);
  else
    CLog::Log(LOGDEBUG, "CFavourites::Load - no system favourites found, skipping");
  return true;
}

bool CFavourites::LoadFile(const std::string& path, CFileItemList& items)
{
  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "Unable to load %s (row %i column %i)", CURL::GetRedacted(path).c_str(),
              document.ErrorRow(), document.ErrorCol());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "favourites")
  {
    CLog::Log(LOGERROR, "Favourites.xml doesn't contain the <favourites> root element");
    return false;
  }

  for (const TiXmlElement* favourite = root->FirstChildElement("favourite"); favourite != nullptr;
       favourite = favourite->NextSiblingElement("favourite"))
  {
    const char* name = favourite->Attribute("name");
    const TiXmlNode* content = favourite->FirstChild();
    // An entry without a name or without content is skipped, and so is also absent from the list
    // the next change saves.
    if (name == nullptr || content == nullptr)
      continue;
    const std::string execute = content->ValueStr();
    // The first of two equal execute strings wins and keeps its label and thumb. Removing one
    // index in AddOrRemove therefore removes the shortcut completely.
    if (FindPath(items, execute) >= 0)
      continue;
    auto item = std::make_shared<CFileItem>(OpensRemoteObject(execute) ? LiteralMarks::Mark(name)
                                                                       : std::string(name));
    item->SetPath(execute);
    if (const char* thumb = favourite->Attribute("thumb"))
      item->SetArt("thumb", thumb);
    items.Add(item);
  }
  return true;
}

bool CFavourites::Save(const CFileItemList& items)
{
  CVRINTinyXML document;
  TiXmlElement root("favourites");
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items[i];
    TiXmlElement favourite("favourite");
    favourite.SetAttribute("name", item.GetLabel());
    const std::string thumb = item.GetArt("thumb");
    if (!thumb.empty())
      favourite.SetAttribute("thumb", thumb);
    TiXmlText execute(item.GetPath());
    favourite.InsertEndChild(execute);
    // TinyXML inserts a copy of the node, so the favourite must have its attributes and text
    // before this call; later changes to the local would not reach the document.
    root.InsertEndChild(favourite);
  }
  document.InsertEndChild(root);
  return document.SaveFile(ProfileFile);
}

bool CFavourites::AddOrRemove(const CFileItem* item, int windowId)
{
  if (item == nullptr)
    return false;
  // This mutex is not recursive: Load and Save run while it is held and must not lock it
  // themselves.
  std::scoped_lock lock(ChangeLock());
  CFileItemList items;
  bool profileRead = true;
  Load(items, profileRead);
  // The change is saved over the profile's file: one that did not read
  // still holds the user's favourites and is kept beside it.
  if (!profileRead &&
      !XFILE::CAtomicFileWriter::KeepUnreadable(ProfileFile, "CFavourites", "favourites"))
    return false;
  // For a folder the string includes the window, so one folder can be a favourite of window 10025
  // and not of 10502. For a file the window plays no part.
  const std::string execute = MakeExecuteString(*item, windowId);
  const int found = FindPath(items, execute);
  if (found >= 0)
  {
    items.Remove(found);
    return Save(items);
  }
  std::string label = item->GetLabel();
  if (label.empty())
    label = CUtil::GetTitleFromPath(item->GetPath(), item->m_bIsFolder);
  auto favourite = std::make_shared<CFileItem>(label);
  const std::string thumb = item->GetArt("thumb");
  if (!thumb.empty())
    favourite->SetArt("thumb", thumb);
  // From here on the path is the action to run, not the location of the item.
  favourite->SetPath(execute);
  items.Add(favourite);
  return Save(items);
}

bool CFavourites::IsFavourite(const CFileItem* item, int windowId)
{
  if (item == nullptr)
    return false;
  CFileItemList items;
  Load(items);
  return FindPath(items, MakeExecuteString(*item, windowId)) >= 0;
}

std::string CFavourites::MakeExecuteString(const CFileItem& item, int windowId)
{
  // Window 0 becomes the text "0", not an empty one, so folders still get a string.
  return MakeExecuteString(item, TextUtils::Format("%i", windowId));
}

std::string CFavourites::MakeExecuteString(const CFileItem& item, const std::string& window)
{
  const std::string& path = item.GetPath();
  const bool playlist = item.IsSmartPlayList() || GetServices<LibraryServices>()->isPlaylist(item);
  // A playlist flagged as a folder opens as one only when playlistAsFolders is set; otherwise it
  // falls through and ends as PlayMedia.
  if (item.m_bIsFolder && (CAdvancedSettings::GetInstance().playlistAsFolders || !playlist))
  {
    if (window.empty())
      return "";
    return "ActivateWindow(" + window + "," + Quoted(path) + ",return)";
  }
  const CURL url(path);
  if (url.IsProtocol("script") && path.size() > 9)
    return "RunScript(" + Quoted(path.substr(9)) + ")";
  if (url.IsProtocol("androidapp") && path.size() > 26)
    return "StartAndroidActivity(" + Quoted(path.substr(26)) + ")";
  // A library film's own path names a listing, not a file to play.
  if (url.IsProtocol("videodb") && item.HasVideoInfoTag())
  {
    const VideoTagItemFields fields = GetServices<VideoTagServices>()->itemFields(
        *item.GetVideoInfoTag());
    // Without a file path in the tag the item falls through and is played by its own path.
    if (fields.fileNameAndPath != nullptr && !fields.fileNameAndPath->empty())
      return "PlayMedia(" + Quoted(*fields.fileNameAndPath) + ")";
  }
  if (item.IsPicture())
    return "ShowPicture(" + Quoted(path) + ")";
  return "PlayMedia(" + Quoted(path) + ")";
}
