#pragma once

#include <string>

class CFileItem;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

// The folder and file names of ripped tracks, made from the disc's tags and
// the user's name format ("audiocds.trackpathformat"). Tag values come from
// the disc and the CDDB server, so each becomes one harmless path component.
namespace MUSIC_CDRIP
{
// One folder or file name: '/' and '\\' become '_', control characters go,
// "", "." and ".." become "_", and it is cut to 255 bytes on a character
// boundary.
std::string SafeComponent(const std::string& value);

// The album folder below the recording folder: the format's text before
// its last '/' or '\\' with %A, %B, %G and %Y replaced; "" when the format
// names no folder.
std::string FormatAlbumFolderName(const std::string& format, const MUSIC_INFO::CMusicInfoTag& tag);

// The file name of a track: the format's last part as the item's label,
// "Track-NN" when that is empty, then the encoder's extension.
std::string FormatTrackFileName(const std::string& format, const CFileItem& item, int track,
                                const std::string& extension);

// The track number of a "cdda://local/NN.cdda" path; 0 for any other.
int TrackNumberOfPath(const std::string& path);
} // namespace MUSIC_CDRIP
