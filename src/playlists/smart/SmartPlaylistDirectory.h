#pragma once

#include "filesystem/IDirectory.h"

#include <string>

class CSmartPlaylist;

namespace XFILE
{

// An ".xsp" smart playlist opened as a folder: the rules become a query on
// the music or video library, carried as JSON in a library URL option.
class CSmartPlaylistDirectory : public IFileDirectory
{
public:
  // Registers the class with the directory factory for ".xsp" files.
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Remove(const CURL& url) override;
  bool AllowAll() const override { return true; }
  bool ContainsFiles(const CURL& /*url*/) override { return true; }

  // The library windows pass their own folder (empty: one built from the
  // playlist) and filter mode, which carries the rules as "filter".
  static bool GetDirectory(const CSmartPlaylist& playlist, CFileItemList& items,
                           const std::string& baseFolder = "", bool filter = false);
  // The path of the ".xsp" file whose playlist name (any case) or, failing
  // that, whose file name is name; "" when none.
  static std::string GetPlaylistByName(const std::string& name, const std::string& playlistType);
};

} // namespace XFILE
