#pragma once

#include <string>
#include <vector>

namespace VRINAddon::vringui
{
class ListItem;
}

// A plug-in script's answers to the listing that started it: each call names
// the listing by the handle the script was given and forwards to the plug-in
// folder, which ignores a handle it does not know.
namespace VRINAddon::vrinplugin
{

// One (url, list item[, is folder]) tuple of addDirectoryItems.
struct DirectoryEntry
{
  int count = 0;
  std::string url;
  vringui::ListItem* listitem = nullptr;
  bool isFolder = false;
};

bool addDirectoryItem(int handle, const std::string& url, vringui::ListItem* listitem,
                      bool isFolder, int totalItems);
bool addDirectoryItems(int handle, const std::vector<DirectoryEntry>& items, int totalItems);
void endOfDirectory(int handle, bool succeeded, bool updateListing, bool cacheToDisc);
void setResolvedUrl(int handle, bool succeeded, vringui::ListItem* listitem);
void addSortMethod(int handle, int sortMethod, const std::string& label2Mask);
std::string getSetting(int handle, const char* id);
void setSetting(int handle, const std::string& id, const std::string& value);
void setContent(int handle, const char* content);
void setPluginCategory(int handle, const std::string& category);
void setPluginFanart(int handle, const char* image, const char* color1, const char* color2,
                     const char* color3);
void setProperty(int handle, const char* key, const std::string& value);

} // namespace VRINAddon::vrinplugin
