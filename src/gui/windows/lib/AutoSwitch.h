#pragma once

class CFileItemList;

// The view a media window shows when its view mode is automatic: thumbnails
// when enough of the listing has them, the info view when enough carries
// metadata, else the list. Stateless; GUI thread.
class CAutoSwitch
{
public:
  static int GetView(const CFileItemList& items);

  static bool AllFoldersAnyThumb(const CFileItemList& items);
  static bool FoldersAnyThumb(const CFileItemList& items, bool hideParentDirItems);
  static bool ThumbShare(const CFileItemList& items, bool hideParentDirItems, int percent);
  static bool FileShare(const CFileItemList& items);
  static bool FolderThumbShare(const CFileItemList& items, bool hideParentDirItems, int percent);
  static float MetadataShare(const CFileItemList& items);
};
