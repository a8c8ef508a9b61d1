/*
 * Turns the user's name format into the path pieces of a ripped track. The format splits at its
 * last separator: the text before it becomes the album folder by replacing placeholders in place,
 * the text after it becomes the file name through the item label formatter. Tag values pass
 * through SafeComponent before they join a path, so the separators left in a folder are the
 * format's own. The functions keep no state between calls.
 */
#include "music/cdrip/RipNames.h"

#include "core/DateTime.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/ItemLabelFormatter.h"
#include "music/MusicInfoTag.h"
#include "settings/AdvancedSettings.h"

#include <cstdlib>

namespace MUSIC_CDRIP
{
namespace
{
constexpr size_t MaxComponentBytes = 255;

size_t LastSeparator(const std::string& format)
{
  return format.find_last_of("/\\");
}

std::string OrElse(const std::string& value, const std::string& fallback)
{
  return SafeComponent(value.empty() ? fallback : value);
}
} // namespace

std::string SafeComponent(const std::string& value)
{
  std::string result;
  result.reserve(value.size());
  for (const char c : value)
  {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
    // compare below 0x20; the cast keeps them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      continue;
    result += c == '/' || c == '\\' ? '_' : c;
  }
  if (result.size() > MaxComponentBytes)
  {
    // end is the first byte dropped. With 254 one-byte characters and then a two-byte one, byte
    // 255 is a continuation byte, so end steps back to 254 and the whole character goes.
    size_t end = MaxComponentBytes;
    // Back to the first byte of the character cut through.
    while (end > 0 && (static_cast<unsigned char>(result[end]) & 0xc0) == 0x80)
      --end;
    result.resize(end);
  }
  if (result.empty() || result == "." || result == "..")
    return "_";
  return result;
}

std::string FormatAlbumFolderName(const std::string& format, const MUSIC_INFO::CMusicInfoTag& tag)
{
  const size_t separator = LastSeparator(format);
  if (separator == std::string::npos)
    return "";
  std::string folder = format.substr(0, separator);

  std::string artist = tag.GetAlbumArtistString();
  if (artist.empty())
    artist = tag.GetArtistString();
  const std::string unknownAlbum = TextUtils::Format(
      "Unknown Album %s",
      CDateTime::GetCurrentDateTime().GetAsLocalizedDateTime(false, true).c_str());
  const std::string genres = TextUtils::Join(tag.GetGenre(),
                                             CAdvancedSettings::GetInstance().musicItemSeparator);

  TextUtils::Replace(folder, "%A", OrElse(artist, "Unknown Artist"));
  TextUtils::Replace(folder, "%B", OrElse(tag.GetAlbum(), unknownAlbum));
  TextUtils::Replace(folder, "%G", OrElse(genres, "Unknown Genre"));
  TextUtils::Replace(folder, "%Y", OrElse(tag.GetYearString(), "Unknown Year"));
  return folder;
}

std::string FormatTrackFileName(const std::string& format, const CFileItem& item, int track,
                                const std::string& extension)
{
  CFileItem copy(item);
  copy.SetLabel("");
  const size_t separator = LastSeparator(format);
  const std::string mask = separator == std::string::npos ? format : format.substr(separator + 1);
  CItemLabelFormatter formatter(mask, "");
  formatter.FormatLabel(&copy);

  std::string name = copy.GetLabel();
  name = name.empty() ? TextUtils::Format("%s%02i", "Track-", track) : SafeComponent(name);
  return name + extension;
}

int TrackNumberOfPath(const std::string& path)
{
  const std::string prefix = "cdda://local/";
  const std::string suffix = ".cdda";
  if (path.size() <= prefix.size() + suffix.size() || !TextUtils::StartsWith(path, prefix) ||
      !TextUtils::EndsWith(path, suffix))
    return 0;
  return std::atoi(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()).c_str());
}

} // namespace MUSIC_CDRIP
