#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"

#include <memory>

class CFileItemList;

// The pictures window's background loader of picture tags: copies the tags
// of unchanged pictures from the list's cache file and reads the others'
// files, then saves the cache file when it read any.
class CPictureInfoLoader : public CBackgroundInfoLoader
{
public:
  CPictureInfoLoader();
  ~CPictureInfoLoader() override;

  bool LoadItem(CFileItem* item) override;
  bool LoadItemCached(CFileItem* item) override;
  bool LoadItemLookup(CFileItem* item) override;

  // Tags read from files in the current (or last) pass.
  int GetTagReads() const { return m_tagReads; }

protected:
  void OnLoaderStart() override;
  void OnLoaderFinish() override;

private:
  std::unique_ptr<CFileItemList> m_mapFileItems;
  int m_tagReads = 0;
};
