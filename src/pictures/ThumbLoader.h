#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CFileItem;
class CTextureDatabase;

// The base of the art loaders: a background loader that holds the texture
// database open for a pass and looks up and stores art by item path and art
// type. The loader's own connection is used only on the thread that runs
// the pass; any other caller gets a connection of its own for the call.
class CThumbLoader : public CBackgroundInfoLoader
{
public:
  CThumbLoader();
  ~CThumbLoader() override;

  virtual bool FillLibraryArt(CFileItem&) { return false; }
  // "" when the item has no path, the database does not open or nothing is
  // stored.
  virtual std::string GetCachedImage(const CFileItem& item, const std::string& type);
  virtual void SetCachedImage(const CFileItem& item, const std::string& type,
                              const std::string& image);

  // The item's folder joined with the file name: a stack, a file in an
  // archive or a multi-path resolved to the folder that holds it.
  static std::string GetFolderThumb(const CFileItem& item,
                                    const std::string& fileName = "folder.jpg");
  // The item's path with the extension ".tbn" (a folder without its slash).
  static std::string GetTBNFile(const CFileItem& item);
  // The play queues, the new-playlist entries and the tops of the sources
  // are the program's own listings: no folder of theirs can hold a picture.
  static bool IsOwnListing(const CFileItem& item);

protected:
  void OnLoaderStart() override;
  void OnLoaderFinish() override;

  // The pass's connection on the pass's thread, null elsewhere.
  CTextureDatabase* PassDatabase();

  std::unique_ptr<CTextureDatabase> m_textureDatabase;

private:
  std::atomic<std::thread::id> m_passThread{};
};

// The art loader of program and add-on lists: every item but ".." gets its
// "thumb" from its art, the path table or a local file.
class CProgramThumbLoader : public CThumbLoader
{
public:
  CProgramThumbLoader() = default;
  ~CProgramThumbLoader() override;

  bool LoadItem(CFileItem* item) override;
  bool LoadItemCached(CFileItem* item) override;
  virtual bool FillThumb(CFileItem& item);

  // "folder.jpg" of a folder or the ".tbn" of a file, when it exists; never
  // for "addons://" paths and the program's own listings.
  static std::string GetLocalThumb(const CFileItem& item);
};
