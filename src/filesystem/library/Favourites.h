#pragma once

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

// The user's shortcuts: favourites.xml of the system (read only) and of the
// current profile. Every operation reads the files again; every change is
// saved at once, one change at a time.
class CFavourites
{
public:
  static constexpr const char* SystemFile = "special://vrin/system/favourites.xml";
  static constexpr const char* ProfileFile = "special://profile/favourites.xml";

  // The profile's file when it exists (it is then the whole list), else the
  // system file's entries. Always true: a missing or broken file gives none.
  static bool Load(CFileItemList& items);
  // Appends the favourites of one file; false when it does not parse or its
  // root is not "favourites".
  static bool LoadFile(const std::string& path, CFileItemList& items);
  // The list into the profile's file.
  static bool Save(const CFileItemList& items);

  // Adds the item as a favourite of the window, or removes it when it is one.
  static bool AddOrRemove(const CFileItem* item, int windowId);
  static bool IsFavourite(const CFileItem* item, int windowId);

  static std::string MakeExecuteString(const CFileItem& item, int windowId);
  // An empty window text gives folders no execute string.
  static std::string MakeExecuteString(const CFileItem& item, const std::string& window);

private:
  // profileRead: false when the profile's file exists but did not read.
  static bool Load(CFileItemList& items, bool& profileRead);
};
