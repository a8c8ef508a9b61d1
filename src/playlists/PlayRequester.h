#pragma once

#include <string>

struct CCaller;
class CFileItem;

namespace PLAYLIST
{

class CPlayList;

// The client whose request named or queued an item travels with the item,
// and with what a playlist file, a stream file or a smart playlist of it
// leads to, so the caller rule holds every one of them when it plays,
// whoever starts it then.

// Marks the item as the caller's when the caller is a client; an item
// already a client's keeps that mark.
void MarkRequester(CFileItem& item, const CCaller& caller);
// The client that asked for the item, else the thread's caller.
CCaller RequesterOf(const CFileItem& item);
// Hands the mark of what was asked for to what it leads to.
void PassRequester(const CFileItem& from, CFileItem& to);
void PassRequester(const CFileItem& from, CPlayList& to);
// Whether the one who asked for the item may play it: a client nothing
// that lies in a locked source (logged), nor a playlist, stream or smart
// playlist file whose entries lead into one (one level down: deeper ones
// are held when they play); the program's own callers all.
bool RequesterMayPlay(const CFileItem& item);
// Whether an entry of the playlist, stream or smart playlist file lies in
// a locked source (one level down). Reads the file: never on the main
// thread for a file of a server.
bool LeadsIntoLockedSource(const CFileItem& item);

} // namespace PLAYLIST
