/*
 * Passes what a plug-in script reports about its folder to the static functions of
 * CPluginDirectory, with the handle handed on unchanged. Nothing is stored here. Functions that
 * take a list entry first get its item through ItemOf, which throws when there is none, and they
 * write the path and folder flag into that shared item before passing it on.
 */
#include "scripting/lib/ModulePlugin.h"

#include "filesystem/protocols/PluginDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "scripting/lib/AddonClass.h"
#include "scripting/lib/ListItem.h"

namespace VRINAddon::vrinplugin
{

namespace
{
// A missing item would reach the folder as nothing to add or play; the
// script gets told which argument it left out instead.
CFileItem& ItemOf(vringui::ListItem* listitem, const char* method)
{
  // Covers both a missing entry and an entry that wraps no item.
  if (listitem == nullptr || !listitem->item)
    throw WrongTypeException("argument \"listitem\" for method \"%s\" must be a ListItem", method);
  return *listitem->item;
}
} // namespace

bool addDirectoryItem(int handle, const std::string& url, vringui::ListItem* listitem,
                      bool isFolder, int totalItems)
{
  // The check comes first, so a missing entry throws before anything reaches the folder.
  CFileItem& item = ItemOf(listitem, "addDirectoryItem");
  item.SetPath(url);
  item.m_bIsFolder = isFolder;
  return XFILE::CPluginDirectory::AddItem(handle, &item, totalItems);
}

bool addDirectoryItems(int handle, const std::vector<DirectoryEntry>& items, int totalItems)
{
  // Entries are collected first and handed over in one call. If one of them has no item, the
  // exception leaves before AddItems and none of the batch is added.
  CFileItemList list;
  for (const DirectoryEntry& entry : items)
  {
    CFileItem& item = ItemOf(entry.listitem, "addDirectoryItems");
    item.SetPath(entry.url);
    // The folder flag is an optional third member: an entry with only two counts as no folder,
    // whatever isFolder holds.
    item.m_bIsFolder = entry.count > 2 && entry.isFolder;
    list.Add(entry.listitem->item);
  }
  return XFILE::CPluginDirectory::AddItems(handle, &list, totalItems);
}

void endOfDirectory(int handle, bool succeeded, bool updateListing, bool cacheToDisc)
{
  XFILE::CPluginDirectory::EndOfDirectory(handle, succeeded, updateListing, cacheToDisc);
}

void setResolvedUrl(int handle, bool succeeded, vringui::ListItem* listitem)
{
  // The item is required also when succeeded is false.
  XFILE::CPluginDirectory::SetResolvedUrl(handle, succeeded, &ItemOf(listitem, "setResolvedUrl"));
}

void addSortMethod(int handle, int sortMethod, const std::string& label2Mask)
{
  // Above SORT_METHOD_DATE_TAKEN, or negative: no sort method.
  if (sortMethod < 0 || sortMethod > 43)
    return;
  // An empty mask is replaced by "%D".
  XFILE::CPluginDirectory::AddSortMethod(handle, sortMethod,
                                         label2Mask.empty() ? "%D" : label2Mask);
}

std::string getSetting(int handle, const char* id)
{
  // A null id is passed on as an empty text.
  return XFILE::CPluginDirectory::GetSetting(handle, id ? id : "");
}

void setSetting(int handle, const std::string& id, const std::string& value)
{
  XFILE::CPluginDirectory::SetSetting(handle, id, value);
}

void setContent(int handle, const char* content)
{
  XFILE::CPluginDirectory::SetContent(handle, content ? content : "");
}

void setPluginCategory(int handle, const std::string& category)
{
  XFILE::CPluginDirectory::SetProperty(handle, "plugincategory", category);
}

void setPluginFanart(int handle, const char* image, const char* color1, const char* color2,
                     const char* color3)
{
  // Null means the script left the argument out, and that property is then not touched. An empty
  // text is not null and is passed on.
  if (image)
    XFILE::CPluginDirectory::SetProperty(handle, "fanart_image", image);
  if (color1)
    XFILE::CPluginDirectory::SetProperty(handle, "fanart_color1", color1);
  if (color2)
    XFILE::CPluginDirectory::SetProperty(handle, "fanart_color2", color2);
  if (color3)
    XFILE::CPluginDirectory::SetProperty(handle, "fanart_color3", color3);
}

void setProperty(int handle, const char* key, const std::string& value)
{
  XFILE::CPluginDirectory::SetProperty(handle, key ? key : "", value);
}

} // namespace VRINAddon::vrinplugin
