#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// sap://: one file item per session that the SAP listener knows; the first
// listing starts the listener.
class CSAPDirectory : public IDirectory
{
public:
  ~CSAPDirectory() override;
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool AllowAll() const override { return true; }
};

} // namespace XFILE
