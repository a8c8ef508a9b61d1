#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// Lists a folder inside a UDF disc image: udf://<image, encoded>/<path>, or
// a disc image file opened as a folder, which lists as its root. Items come
// in the order of the directory's entries; the parent and self entries are
// left out. Safe on every thread: each listing reads with its own reader.
class CUDFDirectory : public IFileDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // The folder lists.
  bool Exists(const CURL& url) override;
  bool ContainsFiles(const CURL& url) override;
};

} // namespace XFILE
