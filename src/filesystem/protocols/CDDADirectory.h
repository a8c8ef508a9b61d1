#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// cdda://local/: one item per audio track of the CD in the optical drive
// ("Track 01" at cdda://local/01.cdda); data tracks are left out.
class CCDDADirectory : public IDirectory
{
public:
  CCDDADirectory() = default;
  ~CCDDADirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
};

} // namespace XFILE
