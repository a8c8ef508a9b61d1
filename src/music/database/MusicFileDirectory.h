#pragma once

#include "filesystem/IDirectory.h"
#include "music/MusicInfoTag.h"

#include <string>

namespace XFILE
{

// A file that holds several tracks, listed as a folder of one item a track
// ("<file>/<name>-<n>.<track extension>"). The format's implementation
// counts the tracks and may fill the tag all tracks share.
class CMusicFileDirectory : public IFileDirectory
{
public:
  CMusicFileDirectory() = default;
  ~CMusicFileDirectory() override = default;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& /*url*/) override { return true; }
  bool AllowAll() const override { return true; }
  // A single track is not worth a folder.
  bool ContainsFiles(const CURL& url) override;

  virtual int GetTrackCount(const std::string& path) = 0;

protected:
  std::string m_strExt;
  MUSIC_INFO::CMusicInfoTag m_tag;
};

} // namespace XFILE
