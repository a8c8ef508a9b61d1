#pragma once

#include "filesystem/IDirectory.h"

#include <string>

struct ZeroconfServiceRecord;

namespace XFILE
{

// zeroconf://: the file shares announced on the local link, one folder each;
// a share opens as a folder of its own protocol at the resolved address.
// Never cached: every visit asks the browser again.
class CZeroconfDirectory : public IDirectory
{
public:
  CZeroconfDirectory();
  ~CZeroconfDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  int GetCacheType(const CURL& url) const override;

  // The protocol of a service type and its display name; "" and the type
  // itself for a type outside the table.
  static std::string ProtocolOf(const std::string& type);
  static std::string DisplayNameOf(const std::string& type);

private:
  static bool ItemFromTxtRecords(const ZeroconfServiceRecord& service, CURL& url,
                                 CFileItemList& items);
};

} // namespace XFILE
