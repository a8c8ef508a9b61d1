#pragma once

#include "playlists/PlayList.h"

#include <string>

namespace PLAYLIST
{

// PLS playlists, also those of internet radio directories ("shout://").
class CPlayListPLS : public CPlayList
{
public:
  // No file of MaxFileSize bytes holds more "FileN=" lines than this; a
  // higher entry number is refused, not allocated.
  static constexpr int MaxEntries = static_cast<int>(MaxFileSize / 8);

  bool Load(const std::string& path) override;
  bool Save(const std::string& path) const override;
  // Grows the list with empty entries (not added: no order, not counted) to
  // count entries; false for 0, a negative count or one above MaxEntries.
  virtual bool Resize(long long count);
};

} // namespace PLAYLIST
