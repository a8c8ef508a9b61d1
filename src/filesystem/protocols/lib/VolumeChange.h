#pragma once

#include <string>

namespace RarPort
{

class Archive;
class ArchiveDataIO;
class File;
struct RarCommandLine;
struct RarTimeValue;

// Moves the open archive on to the volume where the current member (or
// sub-block) continues, positioned at its packed data; tries the old
// numbering when the set's own is missing. On failure the archive is back on
// the old volume at its old position.
bool MoveToNextVolume(Archive& archive, ArchiveDataIO* dataIO, bool showName);

// The first volume of the set the volume belongs to.
std::string FirstVolumeName(const std::string& volumeName, bool newNumbering);

// Security descriptors and streams of NTFS have no place on this platform:
// the sub-blocks that carry them are skipped (debug-logged).
void ApplyOldSubBlock(RarCommandLine& options, Archive& archive, const std::string& name);
void ApplyNewSubHeader(RarCommandLine& options, Archive& archive, const std::string& name);

bool FileExists(const std::string& name);
// DOS attributes have no meaning here; answers whether the file exists.
bool SetFileAttributesByName(const std::string& name, unsigned attributes);
// Sets the times that are given (utimensat); absent ones stay.
void SetFileTimesByName(const std::string& name, const RarTimeValue* modified,
                        const RarTimeValue* accessed);
// Creates the file for writing, truncating; with overwrite mode 2 an
// existing file is left alone and rejected set.
bool CreateForOverwrite(File& file, const std::string& name, int overwriteMode, bool* rejected);

} // namespace RarPort
