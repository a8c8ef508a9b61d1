#pragma once

class CBookmark;
class CFileItem;

// The upnp:// folders and files, display titles of their paths and watched
// marks of remote items over the client.
void WireUPnPClient();

namespace UPNP
{
// The item's resume point and play count sent to its server while the
// client runs; false when it is not running or the server was not told.
bool SaveRemoteFileState(const CFileItem& item, const CBookmark& bookmark, bool updatePlayCount);
} // namespace UPNP
