// Rows of the library views to records and song items, by column position.
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/DbUrl.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

// Column counts of the views, as the schema defines them.
constexpr size_t SongViewWidth = 23;
constexpr size_t AlbumViewWidth = 19;
constexpr size_t ArtistViewWidth = 16;
constexpr size_t CreditViewWidth = 7;
constexpr size_t AlbumInfoSongWidth = 5;

void RequireWidth(const CMusicDatabase::RowValues& row, int offset, size_t width,
                  const char* reader)
{
  if (offset < 0 || row.size() < static_cast<size_t>(offset) + width)
    throw std::out_of_range(std::string(reader) + ": row has " + std::to_string(row.size()) +
                            " fields, needs " + std::to_string(offset + width));
}

// The extension of a plain file name, dot included, as the path helpers
// give it: after the last dot that follows every separator.
std::string_view LocalExtensionOf(std::string_view name)
{
  for (size_t pos = name.size(); pos-- > 0;)
  {
    if (name[pos] == '.')
      return name.substr(pos);
    if (name[pos] == '/' || name[pos] == '\\')
      return {};
  }
  return {};
}

std::vector<std::string> SplitList(const std::string& text)
{
  if (text.empty())
    return {};
  return TextUtils::Split(text, CAdvancedSettings::GetInstance().musicItemSeparator);
}

// Read in place: a stored date is too long to be kept without a block of
// its own.
CDateTime DbDateTime(const dbiplus::FieldValue& value)
{
  std::string buffer;
  CDateTime date;
  date.SetFromDBDateTime(value.GetAsStringView(buffer));
  return date;
}

// A reader's text of a field: a copy from a row kept, moved out of a row
// read once.
std::string TextOf(const dbiplus::FieldValue& value)
{
  return value.GetAsString();
}

std::string TextOf(dbiplus::FieldValue& value)
{
  return value.TakeAsString();
}

// Texts are read in place and copied once into the item and its tag.
template<class Row>
void FillSongItem(Row& row, CFileItem& item, CMusicDatabase::CSongPaths& paths)
{
  RequireWidth(row, 0, SongViewWidth, "CMusicDatabase::GetFileItemFromRow");
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  // A view of a text field, or of a field of another kind as its text.
  std::string buffer;
  const auto text = [&row, &buffer](size_t column) { return row[column].GetAsStringView(buffer); };
  tag.SetArtistDescText(text(1));
  tag.SetGenreText(text(2));
  tag.SetAlbumText(text(16));
  tag.SetAlbumId(row[15].GetAsInt());
  tag.SetTrackAndDiscNumber(row[4].GetAsInt());
  tag.SetDuration(row[5].GetAsInt());
  const int idSong = row[0].GetAsInt();
  static const std::string songType = "song";
  tag.SetDatabaseId(idSong, songType);
  tag.SetYear(row[6].GetAsInt());
  // The label is the stored title; the tag's is trimmed, mostly the same.
  const std::string_view title = text(3);
  tag.SetTitleText(title);
  if (tag.GetTitle().size() == title.size())
    item.SetLabel(tag.GetTitle());
  else
    item.SetLabel(std::string(title));
  item.m_startOffset = row[10].GetAsInt();
  // As a set: the key is known lower-case, so no search or case fold.
  CGUIListItem::PropertyMap start;
  start.emplace_back(CGUIListItem::PropertyName::Literal("item_start"),
                     CVariant(static_cast<int64_t>(item.m_startOffset)));
  item.SetProperties(std::move(start));
  item.m_endOffset = row[11].GetAsInt();
  tag.SetMusicBrainzTrackIDText(text(8));
  tag.SetRating(row[13].GetAsChar());
  tag.SetCommentText(text(14));
  tag.SetMoodText(text(21));
  tag.SetPlayCount(row[9].GetAsInt());
  tag.SetLastPlayed(DbDateTime(row[12]));
  tag.SetDateAdded(paths.AddedOf(text(22)));
  // The folder and the name are only joined: read in place.
  std::string nameBuffer;
  std::string folderBuffer;
  const std::string_view fileName = row[7].GetAsStringView(nameBuffer);
  std::string fullPath = paths.FileOf(row[17].GetAsStringView(folderBuffer), fileName);
  tag.SetCompilation(row[18].GetAsInt() == 1);
  tag.SetAlbumArtistText(text(19));
  tag.SetAlbumReleaseType(CAlbum::ReleaseTypeFromString(text(20)));
  tag.SetLoaded(true);

  std::string path = paths.PathOf(idSong, fileName);
  item.SetPath(path.empty() ? fullPath : std::move(path));
  tag.SetURL(std::move(fullPath));
}

template<class Row>
CAlbum ReadAlbum(Row& row, bool withImage)
{
  RequireWidth(row, 0, AlbumViewWidth, "CMusicDatabase::GetAlbumFromRow");
  CAlbum album;
  album.idAlbum = row[0].GetAsInt();
  album.strAlbum = TextOf(row[1]);
  if (album.strAlbum.empty())
    album.strAlbum = GetServices<LocalizedStringServices>()->getLocalizedString(1050);
  album.strMusicBrainzAlbumID = TextOf(row[2]);
  album.strArtistDesc = TextOf(row[3]);
  album.genre = SplitList(row[4].GetAsString());
  album.iYear = row[5].GetAsInt();
  if (withImage)
    album.thumbURL.ParseString(row[12].GetAsString());
  album.iRating = row[13].GetAsInt();
  album.strReview = TextOf(row[9]);
  album.styles = SplitList(row[7].GetAsString());
  album.moods = SplitList(row[6].GetAsString());
  album.themes = SplitList(row[8].GetAsString());
  album.strLabel = TextOf(row[10]);
  album.strType = TextOf(row[11]);
  album.bCompilation = row[14].GetAsInt() == 1;
  album.iTimesPlayed = row[15].GetAsInt();
  std::string releaseBuffer;
  album.releaseType = CAlbum::ReleaseTypeFromString(row[16].GetAsStringView(releaseBuffer));
  album.dateAdded = DbDateTime(row[17]);
  album.lastPlayed = DbDateTime(row[18]);
  return album;
}

} // namespace

CSong CMusicDatabase::GetSongFromRow(const RowValues& row, int offset)
{
  RequireWidth(row, offset, SongViewWidth, "CMusicDatabase::GetSongFromRow");
  const auto at = [&row, offset](int pos) -> const dbiplus::FieldValue& {
    return row[static_cast<size_t>(offset + pos)];
  };
  CSong song;
  song.idSong = at(0).GetAsInt();
  song.strArtistDesc = at(1).GetAsString();
  song.genre = SplitList(at(2).GetAsString());
  song.strAlbum = at(16).GetAsString();
  song.idAlbum = at(15).GetAsInt();
  song.iTrack = at(4).GetAsInt();
  song.iDuration = at(5).GetAsInt();
  song.iYear = at(6).GetAsInt();
  song.strTitle = at(3).GetAsString();
  song.iTimesPlayed = at(9).GetAsInt();
  song.lastPlayed.SetFromDBDateTime(at(12).GetAsString());
  song.dateAdded.SetFromDBDateTime(at(22).GetAsString());
  song.iStartOffset = at(10).GetAsInt();
  song.iEndOffset = at(11).GetAsInt();
  song.strMusicBrainzTrackID = at(8).GetAsString();
  song.rating = at(13).GetAsChar();
  song.strComment = at(14).GetAsString();
  song.strMood = at(21).GetAsString();
  song.bCompilation = at(18).GetAsInt() == 1;
  song.strFileName = PathUtils::AddFileToFolder(at(17).GetAsString(), at(7).GetAsString());
  return song;
}

CSong CMusicDatabase::GetSongFromRow()
{
  const dbiplus::Row* row = m_dataset != nullptr ? m_dataset->GetCurrentRow() : nullptr;
  if (row == nullptr)
    throw std::out_of_range("CMusicDatabase::GetSongFromRow: no current row");
  return GetSongFromRow(*row, 0);
}

CMusicDatabase::CSongPaths::CSongPaths(const CDbUrl& baseUrl)
{
  if (!baseUrl.IsValid())
    return;
  m_url = std::make_unique<CURL>(baseUrl.ToString());
  m_folder = m_url->GetFileName();
  // Where the file name lands in the URL unchanged, an item's path is the
  // text around it with the song's name put in: no URL built a row.
  const std::string whole = m_url->Get();
  m_url->SetFileName(m_folder + '\x01');
  std::string probe = m_url->Get();
  const size_t marker = probe.find('\x01');
  if (marker == std::string::npos || marker < m_folder.size() ||
      probe.compare(marker - m_folder.size(), m_folder.size(), m_folder) != 0)
    return;
  m_tail = probe.substr(marker + 1);
  probe.erase(marker);
  if (probe + m_tail != whole)
    return;
  m_head = std::move(probe);
  m_split = true;
}

CMusicDatabase::CSongPaths::~CSongPaths() = default;

std::string CMusicDatabase::CSongPaths::FileOf(std::string_view folder, std::string_view fileName)
{
  if (!m_fileKnown || folder != m_fileFolder)
  {
    m_fileFolder = folder;
    m_fileKnown = true;
    m_fileUrl = m_fileFolder.find("://") != std::string::npos;
    m_fileDos = PathUtils::IsDOSPath(m_fileFolder);
    m_filePrefix = m_fileUrl ? std::string() : PathUtils::AddFileToFolder(m_fileFolder, "");
  }
  if (m_fileUrl)
    return PathUtils::AddFileToFolder(m_fileFolder, std::string(fileName));
  // What joining the two would give: the prefix is the folder's part of it,
  // the name follows without a leading separator, in the folder's form.
  if (!fileName.empty() && (fileName[0] == '/' || fileName[0] == '\\'))
    fileName.remove_prefix(1);
  std::string result(m_filePrefix.size() + fileName.size(), '\0');
  char* out = result.data();
  std::memcpy(out, m_filePrefix.data(), m_filePrefix.size());
  out += m_filePrefix.size();
  const char wrong = m_fileDos ? '/' : '\\';
  const char right = m_fileDos ? '\\' : '/';
  for (const char c : fileName)
    *out++ = c == wrong ? right : c;
  return result;
}

const CDateTime& CMusicDatabase::CSongPaths::AddedOf(std::string_view stored)
{
  // Kept empty text and unset date agree from the start.
  if (stored != m_addedText)
  {
    m_added = CDateTime();
    m_added.SetFromDBDateTime(stored);
    m_addedText = stored;
  }
  return m_added;
}

std::string CMusicDatabase::CSongPaths::PathOf(int idSong, std::string_view fileName)
{
  if (m_url == nullptr)
    return {};
  // A name with a scheme in it is read as a URL, as the path helpers do.
  std::string urlExtension;
  std::string_view extension;
  if (fileName.find("://") != std::string_view::npos)
  {
    urlExtension = PathUtils::GetExtension(std::string(fileName));
    extension = urlExtension;
  }
  else
    extension = LocalExtensionOf(fileName);
  char id[16];
  const auto printed = std::to_chars(id, id + sizeof(id), idSong);
  const std::string_view idText(id, static_cast<size_t>(printed.ptr - id));
  if (m_split)
  {
    // One block for the path, written in place: listings make thousands.
    std::string path(m_head.size() + idText.size() + extension.size() + m_tail.size(), '\0');
    char* out = path.data();
    for (const std::string_view part :
         {std::string_view(m_head), idText, extension, std::string_view(m_tail)})
    {
      if (!part.empty())
        std::memcpy(out, part.data(), part.size());
      out += part.size();
    }
    return path;
  }
  // The base keeps its options; only its file part grows.
  m_url->SetFileName(m_folder + std::string(idText) + std::string(extension));
  return m_url->Get();
}

void CMusicDatabase::GetFileItemFromRow(const RowValues& row, CFileItem& item,
                                        const CDbUrl& baseUrl)
{
  CSongPaths paths(baseUrl);
  GetFileItemFromRow(row, item, paths);
}

void CMusicDatabase::GetFileItemFromRow(const RowValues& row, CFileItem& item, CSongPaths& paths)
{
  FillSongItem(row, item, paths);
}

void CMusicDatabase::TakeFileItemFromRow(RowValues& row, CFileItem& item, CSongPaths& paths)
{
  FillSongItem(row, item, paths);
}

void CMusicDatabase::GetFileItemFromRow(CFileItem& item, const CDbUrl& baseUrl)
{
  const dbiplus::Row* row = m_dataset != nullptr ? m_dataset->GetCurrentRow() : nullptr;
  if (row == nullptr)
    throw std::out_of_range("CMusicDatabase::GetFileItemFromRow: no current row");
  GetFileItemFromRow(*row, item, baseUrl);
}

void CMusicDatabase::SetItemArtistCredits(const VECARTISTCREDITS& credits, CFileItem& item)
{
  CVariant ids(CVariant::VariantTypeArray);
  std::vector<std::string> names;
  std::vector<std::string> musicBrainzIds;
  for (const CArtistCredit& credit : credits)
  {
    ids.push_back(CVariant(static_cast<int64_t>(credit.GetArtistId())));
    names.push_back(credit.GetArtist());
    if (!credit.GetMusicBrainzArtistID().empty())
      musicBrainzIds.push_back(credit.GetMusicBrainzArtistID());
  }
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  // The stored song artist text wins over the joined credits.
  tag.SetArtist(names, false);
  tag.SetMusicBrainzArtistID(musicBrainzIds);
  item.SetProperty("artistid", std::move(ids));
}

CAlbum CMusicDatabase::GetAlbumFromRow(const RowValues& row, bool withImage)
{
  return ReadAlbum(row, withImage);
}

CAlbum CMusicDatabase::TakeAlbumFromRow(RowValues& row, bool withImage)
{
  return ReadAlbum(row, withImage);
}

CAlbum CMusicDatabase::GetAlbumFromRow(const dbiplus::Dataset& dataset)
{
  const dbiplus::Row* row = dataset.GetCurrentRow();
  if (row == nullptr)
    throw std::out_of_range("CMusicDatabase::GetAlbumFromRow: no current row");
  return GetAlbumFromRow(*row, false);
}

CArtistCredit CMusicDatabase::GetArtistCreditFromRow(const RowValues& row, int offset)
{
  RequireWidth(row, offset, CreditViewWidth, "CMusicDatabase::GetArtistCreditFromRow");
  const size_t o = static_cast<size_t>(offset);
  CArtistCredit credit(row[o + 2].GetAsString(), row[o + 3].GetAsString(),
                       row[o + 5].GetAsString());
  credit.SetArtistId(row[o + 1].GetAsInt());
  credit.SetFeatured(row[o + 4].GetAsBool());
  return credit;
}

CArtist CMusicDatabase::GetArtistFromRow(const RowValues& row, bool withArt)
{
  RequireWidth(row, 0, ArtistViewWidth, "CMusicDatabase::GetArtistFromRow");
  CArtist artist;
  artist.idArtist = row[0].GetAsInt();
  artist.strArtist = row[1].GetAsString();
  artist.strMusicBrainzArtistID = row[2].GetAsString();
  artist.genre = SplitList(row[5].GetAsString());
  artist.strBiography = row[9].GetAsString();
  artist.styles = SplitList(row[7].GetAsString());
  artist.moods = SplitList(row[6].GetAsString());
  artist.strBorn = row[3].GetAsString();
  artist.strFormed = row[4].GetAsString();
  artist.strDied = row[10].GetAsString();
  artist.strDisbanded = row[11].GetAsString();
  artist.yearsActive = SplitList(row[12].GetAsString());
  artist.instruments = SplitList(row[8].GetAsString());
  artist.dateAdded = DbDateTime(row[15]);
  if (withArt)
  {
    artist.fanart.m_xml = row[14].GetAsString();
    artist.fanart.Unpack();
    artist.thumbURL.ParseString(row[13].GetAsString());
  }
  return artist;
}

CSong CMusicDatabase::GetAlbumInfoSongFromRow(const RowValues& row, int offset)
{
  RequireWidth(row, offset, AlbumInfoSongWidth, "CMusicDatabase::GetAlbumInfoSongFromRow");
  const size_t o = static_cast<size_t>(offset);
  CSong song;
  song.iTrack = row[o + 2].GetAsInt();
  song.iDuration = row[o + 4].GetAsInt();
  song.strTitle = row[o + 3].GetAsString();
  return song;
}
