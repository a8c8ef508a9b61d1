/*
 * Answers questions about media type names from one fixed table. Names are lower-cased first, then
 * looked up by singular key alone or, through FindEitherForm, by plural as well. A search returns
 * an iterator, with End() for an unknown name.
 */
#include "items/MediaTypes.h"

#include "core/TextUtils.h"

namespace
{

const MediaTypes::Table& GetTable()
{
  // Built once, on first use, and not changed after, so iterators into it stay valid and can be
  // compared.
  static const MediaTypes::Table table = [] {
    MediaTypes::Table t;
    const auto add = [&t](const char* type, const char* plural) {
      t.emplace(type, MediaTypeInfo{type, plural});
    };
    add(MediaTypeMusic, "music");
    add(MediaTypeArtist, "artists");
    add(MediaTypeAlbum, "albums");
    add(MediaTypeSong, "songs");
    add(MediaTypeVideo, "videos");
    add(MediaTypeVideoCollection, "sets");
    add(MediaTypeMusicVideo, "musicvideos");
    add(MediaTypeMovie, "movies");
    add(MediaTypeTvShow, "tvshows");
    add(MediaTypeSeason, "seasons");
    add(MediaTypeEpisode, "episodes");
    return t;
  }();
  return table;
}

std::string Lowered(const std::string& text)
{
  std::string lower = text;
  TextUtils::ToLower(lower);
  return lower;
}

// Singular or plural, in any case.
MediaTypes::Table::const_iterator FindEitherForm(const std::string& name)
{
  const std::string lower = Lowered(name);
  const auto& table = GetTable();
  const auto it = table.find(lower);
  if (it != table.end())
    return it;
  // Plurals are not keys, so they take a scan: "Movies" finds no key movies, then matches the
  // plural of movie.
  for (auto entry = table.begin(); entry != table.end(); ++entry)
  {
    if (entry->second.plural == lower)
      return entry;
  }
  return table.end();
}

} // namespace

MediaTypes::Table::const_iterator MediaTypes::FindMediaType(const std::string& text)
{
  return GetTable().find(Lowered(text));
}

MediaTypes::Table::const_iterator MediaTypes::End()
{
  return GetTable().end();
}

// Only a singular name is found here: movie gives movies, but movies gives the empty text.
std::string MediaTypes::GetPlural(const std::string& mediaType)
{
  const auto it = FindMediaType(mediaType);
  return it != End() ? it->second.plural : "";
}

MediaType MediaTypes::ToMediaType(const std::string& name)
{
  const auto it = FindEitherForm(name);
  return it != End() ? it->second.mediaType : MediaType();
}

bool MediaTypes::IsMediaType(const std::string& name, const std::string& mediaType)
{
  const auto left = FindEitherForm(name);
  // Without the End() test two unknown names would count as the same type.
  return left != End() && left == FindEitherForm(mediaType);
}
