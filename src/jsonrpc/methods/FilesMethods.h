#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CVariant;

namespace JSONRPC
{

// The Files namespace: sources, directory listings, file details and
// downloads, for paths inside the user's sources only; and the completion
// and gathering of listed files the player and playlist methods share.
class FilesMethods
{
public:
  static CallStatus GetSources(const std::string& method, ITransportLayer* transport,
                               IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetDirectory(const std::string& method, ITransportLayer* transport,
                                 IClient* client, const CVariant& parameterObject,
                                 CVariant& result);
  static CallStatus GetFileDetails(const std::string& method, ITransportLayer* transport,
                                   IClient* client, const CVariant& parameterObject,
                                   CVariant& result);
  static CallStatus PrepareDownload(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus Download(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);

  // The best item the libraries know for the listed one (source and target
  // may be the same item); false when the target holds nothing usable.
  static bool CompleteFileItem(const std::shared_ptr<CFileItem>& originalItem,
                               const std::shared_ptr<CFileItem>& item, const std::string& media,
                               const CVariant& parameters);
  // The files of the parameters' "directory" for its "media", each level
  // by file name and, with "recursive", the sub-folders' after a folder's
  // own. Folders are visited once and at most MaxDepth deep. False when the
  // directory could not be listed.
  static bool CollectDirectoryItems(const CVariant& parameterObject, CFileItemList& list);

  // Whether a remote client may name the path: inside a shared source by
  // its text and, for local files, by where it really lies.
  static bool IsRemotePathAllowed(const std::string& path);

  static constexpr int MaxDepth = 64;
};

} // namespace JSONRPC
