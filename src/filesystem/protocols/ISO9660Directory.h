#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// iso9660://<path>: a folder of the data disc in the optical drive, from the
// tree of the process-wide reader (loaded, or read again when the disc
// changed, by each listing). Files come before folders.
class CISO9660Directory : public IDirectory
{
public:
  CISO9660Directory() = default;
  ~CISO9660Directory() override;

  // False for a folder that is not on the disc or holds nothing, and when
  // there is no disc with an ISO 9660 volume.
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
};

} // namespace XFILE
