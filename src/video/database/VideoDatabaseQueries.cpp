#include "commands/CallerRule.h"
#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/NaturalOrder.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/DatabaseUtils.h"
#include "database/Dataset.h"
#include "database/SortUtils.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/DatabaseUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/SortUtilsServices.h"
#include "items/VideoDbUrl.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/database/KeptBatch.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace
{

struct ItemQuery
{
  const char* query;
  const char* mediaType;
  const char* logName;
};

const ItemQuery& QueryOf(CVideoDatabase::ItemKind kind)
{
  static const ItemQuery queries[] = {
      {"select %s from movie_view ", "movie", "CVideoDatabase::GetMoviesByWhere"},
      {"SELECT %s FROM tvshow_view ", "tvshow", "CVideoDatabase::GetTvShowsByWhere"},
      {"select %s from episode_view ", "episode", "CVideoDatabase::GetEpisodesByWhere"},
      {"select %s from musicvideo_view ", "musicvideo", "CVideoDatabase::GetMusicVideosByWhere"},
  };
  return queries[static_cast<int>(kind)];
}

// The "%H. %T" label of an episode: "2x05. Title", "S05. Title" for a
// special, the title alone without an episode number. The label formatter
// reads no tag fields yet, so the text is made here as it would make it.
std::string EpisodeLabel(const CVideoInfoTag& tag)
{
  std::string number;
  if (tag.GetEpisode() > 0)
    number = tag.GetSeason() == 0 ? TextUtils::Format("S%02i", tag.GetEpisode())
                                  : TextUtils::Format("%ix%02i", tag.GetSeason(), tag.GetEpisode());
  if (number.empty())
    return tag.m_strTitle;
  if (tag.m_strTitle.empty())
    return number;
  return number + ". " + tag.m_strTitle;
}

std::string ItemPath(const CVideoDbUrl& base, const std::string& component)
{
  CVideoDbUrl url(base);
  url.AppendPath(component);
  return url.ToString();
}

class CRowRelease
{
public:
  CRowRelease(dbiplus::Dataset& dataset, size_t index) : m_dataset(dataset), m_index(index) {}
  ~CRowRelease() { m_dataset.FreeRow(m_index); }
  CRowRelease(const CRowRelease&) = delete;
  CRowRelease& operator=(const CRowRelease&) = delete;

private:
  dbiplus::Dataset& m_dataset;
  size_t m_index;
};

// The listing's URL made once: an item's path is the text before the point
// where a component goes, the component, and the options after it.
class CItemPaths
{
public:
  explicit CItemPaths(const CVideoDbUrl& base)
  {
    // The two texts differ first where the component goes.
    const std::string one = ItemPath(base, "0");
    const std::string other = ItemPath(base, "1");
    if (one.size() != other.size() || one.empty())
      return;
    const size_t at = static_cast<size_t>(
        std::mismatch(one.begin(), one.end(), other.begin()).first - one.begin());
    if (at >= one.size())
      return;
    m_prefix = one.substr(0, at);
    m_suffix = one.substr(at + 1);
    m_valid = true;
  }

  // What ItemPath(base, component) gives, into `path`; "" for an invalid
  // base.
  void Fill(std::string_view component, std::string& path) const
  {
    path.clear();
    if (m_valid)
      path.append(m_prefix).append(component).append(m_suffix);
  }

private:
  std::string m_prefix;
  std::string m_suffix;
  bool m_valid = false;
};

// An item's default icon and MIME type, found once per file extension of a
// listing: each file would search the same extension lists again. A local
// file's icon and MIME type follow from its text after the last dot; a URL
// or a folder is left to the item.
class CItemDecorations
{
public:
  // True when the item was given the decoration of its extension.
  bool Apply(CFileItem& item, const std::string& file)
  {
    const Decoration* decoration = SameAsLast(file) ? m_last : nullptr;
    if (decoration == nullptr)
    {
      if (!Key(file, m_key))
        return false;
      const auto found = m_byExtension.find(m_key);
      m_last = found != m_byExtension.end() ? &found->second : nullptr;
      if (m_last == nullptr)
        return false;
      decoration = m_last;
    }
    item.SetIconImage(decoration->icon);
    item.SetMimeType(decoration->mime);
    return true;
  }

  // Keeps what a file item chose for itself.
  void Learn(const CFileItem& item, const std::string& file)
  {
    if (item.m_bIsFolder || item.GetPath() != file || !Key(file, m_key))
      return;
    m_last = &m_byExtension
                  .emplace(m_key, Decoration{item.GetSharedIconImage(), item.GetSharedMimeType()})
                  .first->second;
  }

private:
  // As the item held them: a shared text is handed on without a look-up.
  struct Decoration
  {
    CSharedText icon;
    CSharedText mime;
  };

  static bool Key(const std::string& file, std::string& key)
  {
    // A URL as the path functions tell one.
    if (file.empty() || file.find("://") != std::string::npos)
      return false;
    const size_t dot = file.find_last_of('.');
    key.assign(file, dot == std::string::npos ? file.size() : dot);
    return true;
  }

  // Whether `file` is a local file with the extension of the last one
  // decorated: most of a listing's files share theirs, and the search for
  // a URL and the look-up cost more than this test. The held key starts at
  // its text's last dot, so a file ending in it has the same last dot.
  bool SameAsLast(const std::string& file) const
  {
    return m_last != nullptr && !m_key.empty() && m_key.front() == '.' &&
           file.size() > m_key.size() &&
           std::string_view(file).substr(file.size() - m_key.size()) == m_key &&
           std::memchr(file.data(), ':', file.size()) == nullptr;
  }

  std::string m_key;
  // The decoration of m_key; the map's values stay where they are.
  const Decoration* m_last = nullptr;
  std::unordered_map<std::string, Decoration> m_byExtension;
};

// The columns of a view's row that hold its folder and its file's name.
struct PathColumns
{
  size_t path;
  size_t file;
  bool hasFile;
};

PathColumns PathColumnsOf(CVideoDatabase::ItemKind kind)
{
  switch (kind)
  {
    case CVideoDatabase::ItemKind::Movies:
      return {31, 30, true};
    case CVideoDatabase::ItemKind::Episodes:
      return {30, 29, true};
    case CVideoDatabase::ItemKind::MusicVideos:
      return {28, 27, true};
    case CVideoDatabase::ItemKind::TvShows:
      break;
  }
  return {27, 0, false};
}

// Whether `wanted` takes the row, told from its path columns alone, as its
// tag would tell it. A row too short for them is taken: reading it fails.
bool WantedRow(CVideoDatabase::ItemKind kind, const dbiplus::Row& row,
               const CVideoDatabase::PathFilter& wanted)
{
  const PathColumns columns = PathColumnsOf(kind);
  if (row.size() <= std::max(columns.path, columns.file))
    return true;
  const std::string path = row[columns.path].GetAsString();
  if (!columns.hasFile)
    return wanted(path, std::string());
  return wanted(path, CVideoDatabase::BuildFilePath(path, row[columns.file].GetAsString()));
}

// The positions of `count` titles in title order as the list sort gives
// it: the title without its article when asked, compared naturally, equal
// ones in their read order; cut to the request's limits. `titleAt(i)` is the
// i-th title, asked for again when some title has no natural-order codes.
// With `yearAt`, the year order instead: the year and then the title, the
// text the list sort compares for it. Made straight from the titles, as the
// sort items of every row cost more than the sort.
template<typename TitleAt, typename YearAt = std::nullptr_t>
void TitleOrder(size_t count, const TitleAt& titleAt, const SortRequest& order,
                std::vector<size_t>& positions, const YearAt& yearAt = nullptr)
{
  const bool articles = (order.sortAttributes & SortAttributeIgnoreArticle) != 0;
  const std::set<std::string> tokens = articles ? GetServices<SortUtilsServices>()->getSortTokens()
                                                : std::set<std::string>();
  // Each title in its natural-order codes once (see CNaturalOrder); a title
  // without them is compared as text, with the same answers. The wide text
  // of a coded title is only made again when some title has no codes.
  const CNaturalOrder natural;
  std::vector<std::wstring> texts;
  std::vector<uint64_t> codes;
  codes.reserve(count * 4);
  std::vector<size_t> starts(count + 1, 0);
  std::vector<bool> coded(count, false);
  // The title is read in place unless its articles go.
  std::string stripped;
  std::string narrow;
  std::string_view title;
  std::wstring wide;
  const auto widen = [&title, &narrow](std::wstring& text) {
    if (std::all_of(title.begin(), title.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
      // Widened in place: an assign from narrow iterators makes a
      // temporary wide text first.
      text.resize(title.size());
      std::copy(title.begin(), title.end(), text.begin());
    }
    else
    {
      narrow.assign(title);
      CCharsetConverter::Utf8ToWide(narrow, text, false);
    }
  };
  std::string composed;
  const auto titleOf = [&](size_t i) {
    title = titleAt(i);
    if (articles)
    {
      stripped = SortUtils::RemoveArticles(std::string(title), tokens);
      title = stripped;
    }
    if constexpr (!std::is_same_v<YearAt, std::nullptr_t>)
    {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof(digits), yearAt(i)).ptr;
      composed.assign(digits, end).append(1, ' ').append(title);
      title = composed;
    }
  };
  bool allCoded = true;
  for (size_t i = 0; i < count; ++i)
  {
    titleOf(i);
    widen(wide);
    starts[i] = codes.size();
    coded[i] = natural.AppendCodes(wide.c_str(), codes);
    starts[i + 1] = codes.size();
    if (!coded[i])
    {
      texts.resize(count);
      texts[i] = wide;
      allCoded = false;
    }
  }
  if (!allCoded)
  {
    for (size_t i = 0; i < count; ++i)
    {
      if (!coded[i])
        continue;
      titleOf(i);
      widen(texts[i]);
    }
  }
  // Keys are sorted, not the texts, so that a move is cheap and a compare
  // finds its codes without a look-up. The list sort's own algorithm, as a
  // collation need not order every text consistently.
  struct Key
  {
    const uint64_t* codes;
    uint32_t size;
    uint32_t row;
  };
  std::vector<Key> keys(count);
  for (size_t i = 0; i < count; ++i)
    keys[i] = {coded[i] ? codes.data() + starts[i] : nullptr,
               static_cast<uint32_t>(starts[i + 1] - starts[i]), static_cast<uint32_t>(i)};
  const bool descending = order.sortOrder == SortOrderDescending;
  const auto [first, end] = SortUtils::LimitedRange(order.limitStart, order.limitEnd, count);

  const auto before = [&](const Key& left, const Key& right) {
    const int64_t compared =
        left.codes != nullptr && right.codes != nullptr
            ? CNaturalOrder::CompareCodes(left.codes, left.size, right.codes, right.size)
            : natural.Compare(texts[left.row].c_str(), texts[right.row].c_str());
    if (compared != 0)
      return descending ? compared > 0 : compared < 0;
    return left.row < right.row;
  };
  if (end < count)
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(end), keys.end(),
                      before);
  else
    std::stable_sort(keys.begin(), keys.end(), before);
  positions.clear();
  positions.reserve(end - first);
  for (size_t n = first; n < end; ++n)
    positions.push_back(keys[n].row);
}

// The title a sort item's label gives the year order: the text, or a
// number as text; none for NULL.
std::string_view SortTitleOf(const dbiplus::FieldValue& value, std::string& buffer)
{
  if (value.IsNull())
    return {};
  if (value.GetType() == dbiplus::FieldKind::Text)
    return value.GetAsStringView(buffer);
  CVariant variant;
  DatabaseUtils::GetFieldValue(value, variant);
  buffer = variant.asString();
  return buffer;
}

// The year as the year order reads it from a sort item.
int SortYearOf(const dbiplus::FieldValue& value)
{
  CVariant variant;
  DatabaseUtils::GetFieldValue(value, variant);
  return static_cast<int>(variant.asInteger());
}

// Whether the year order of the media type reads its title and year alone,
// so that its text is the year and the title.
bool YearSortReadsTitleAndYear(const MediaType& mediaType)
{
  FieldList fields;
  return DatabaseUtils::GetSortFieldList(mediaType, SortUtils::GetFieldsForSorting(SortByYear),
                                         fields) &&
         fields.size() == 2 && std::count(fields.begin(), fields.end(), FieldTitle) == 1 &&
         std::count(fields.begin(), fields.end(), FieldYear) == 1;
}

} // namespace

bool CVideoDatabase::GetItemsByWhere(ItemKind kind, const std::string& basePath,
                                     const Filter& filter, CFileItemList& items,
                                     const SortRequest& sortDescription, bool withShowPath,
                                     const PathFilter* wanted)
{
  if (!IsOpen())
    return false;
  const ItemQuery& query = QueryOf(kind);
  try
  {
    SortRequest sorting = sortDescription;
    CVideoDbUrl url;
    std::string clauses;
    // Left out in the query, the rows of locked folders count in no total
    // and take no place in a page.
    Filter unlocked = filter;
    const std::string hidden = LockedPathsCondition(std::string(query.mediaType) + "_view");
    if (!hidden.empty())
      unlocked.AppendWhere(hidden);
    if (!BuildSQL(basePath, "", unlocked, clauses, url, sorting))
      return false;

    // Movies sort by the caller's request; a smart playlist's order and
    // limit reach the other kinds only.
    const SortRequest& order = kind == ItemKind::Movies ? sortDescription : sorting;

    int total = -1;
    bool limitedInSql = false;
    if (filter.limit.empty() && sorting.sortBy == SortByNone &&
        (sorting.limitStart > 0 || sorting.limitEnd > 0))
    {
      total = static_cast<int>(std::strtol(
          GetSingleValue(PrepareSQL(query.query, "COUNT(1)") + clauses).c_str(), nullptr, 10));
      clauses += DatabaseUtils::BuildLimitClause(sorting.limitEnd, sorting.limitStart);
      limitedInSql = true;
    }

    const auto services = GetServices<VideoDatabaseServices>();
    const bool locked = services->isLibraryLocked();
    const CItemPaths paths(url);
    // Read once for the listing rather than looked up for every show.
    const bool showEmpty = kind == ItemKind::TvShows &&
                           CSettings::Get().GetBool(
                               CSettings::SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS);
    // Each item's path is made here and copied into the item's own text,
    // which then holds the file's path: most fit there without a block of
    // their own.
    std::string itemPath;
    CItemDecorations decorations;
    // The item of a row, or null for a row left out. The row's texts are
    // moved into the tag; only its numbers are read after that.
    const auto makeItem = [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
      if (wanted != nullptr && !WantedRow(kind, row, *wanted))
        return nullptr;

      // Filled where the item keeps it: a tag per row is not copied. Both
      // come from the thread's run, side by side, with no search of the heap.
      auto kept = std::allocate_shared<CVideoInfoTag>(CItemAllocator<CVideoInfoTag>());
      auto item = CFileItem::MakeShared();
      CVideoInfoTag& tag = *kept;
      switch (kind)
      {
        case ItemKind::Movies:
          ReadMovieRow(row, false, tag);
          break;
        case ItemKind::TvShows:
          ReadTvShowRow(row, false, item.get(), tag);
          break;
        case ItemKind::Episodes:
          ReadEpisodeRow(row, false, tag);
          break;
        case ItemKind::MusicVideos:
          ReadMusicVideoRow(row, false, tag);
          break;
      }
      if (locked && !services->isVideoPathUnlocked(tag.m_strPath))
        return nullptr;

      bool watched = tag.m_playCount > 0;
      // A film's or a clip's id is written in place: a text made for it
      // would only be copied into the item's path.
      char digits[16];
      std::string_view number;
      const auto idText = [&digits, &number](int id) {
        number = std::string_view(
            digits,
            static_cast<size_t>(std::to_chars(digits, digits + sizeof(digits), id).ptr - digits));
      };
      std::string component;
      switch (kind)
      {
        case ItemKind::Movies:
          idText(tag.m_iDbId);
          break;
        case ItemKind::TvShows:
          if (tag.GetEpisode() <= 0 && !showEmpty)
            return nullptr;
          watched = watched && tag.GetEpisode() > 0;
          component = std::to_string(row[0].GetAsInt()) + "/";
          break;
        case ItemKind::Episodes:
          if (withShowPath && url.GetItemType() != "episodes")
            component = std::to_string(row[26].GetAsInt()) + "/" + std::to_string(tag.GetSeason()) +
                        "/" + std::to_string(row[0].GetAsInt());
          else
            component = std::to_string(row[0].GetAsInt());
          break;
        case ItemKind::MusicVideos:
          idText(row[0].GetAsInt());
          break;
      }
      if (kind == ItemKind::Episodes)
      {
        tag.m_iYear = tag.GetFirstAired().IsValid() ? tag.GetFirstAired().GetYear() : tag.m_iYear;
        item->m_dateTime = tag.GetFirstAired();
      }
      const bool decorated = decorations.Apply(*item, tag.m_strFileNameAndPath);
      item->SetFromVideoInfoTag(std::move(kept));
      if (!decorated)
        decorations.Learn(*item, tag.m_strFileNameAndPath);
      if (kind == ItemKind::Episodes)
        item->SetLabel(EpisodeLabel(tag));
      paths.Fill(number.empty() ? std::string_view(component) : number, itemPath);
      // A longer path gets a block of its own size: copying it would grow
      // the held block to twice its size.
      if (itemPath.size() <= item->GetPath().capacity())
        item->SetPath(itemPath);
      else
        item->SetPath(std::string(itemPath));
      item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_UNWATCHED, watched);
      return item;
    };

    // A sorted page reads only the sort columns of every row and then the
    // page's rows, instead of every column of every row.
    const bool wholeRows = filter.fields.empty() || filter.fields == "*";
    DatabaseResults results;
    int rows = -1;
    if (!limitedInSql && wholeRows && filter.limit.empty() && filter.group.empty() &&
        order.sortBy != SortByNone && order.limitEnd > 0 && order.limitStart < order.limitEnd)
      rows = ReadSortedPage(kind, basePath, filter, clauses, order, results, total);

    const std::string fields = filter.fields.empty() ? std::string("*") : filter.fields;
    const int titleColumn = DatabaseUtils::GetFieldIndex(FieldTitle, query.mediaType);
    const bool byTitle = order.sortBy == SortByTitle && wholeRows && titleColumn >= 0;
    // A whole movie listing by year reads its year and title as the title
    // order reads the title, rather than a sort item per row.
    const int yearColumn = DatabaseUtils::GetFieldIndex(FieldYear, query.mediaType);
    const bool byYear = kind == ItemKind::Movies && order.sortBy == SortByYear && wholeRows &&
                        order.limitStart <= 0 && order.limitEnd <= 0 && titleColumn >= 0 &&
                        yearColumn >= 0 && YearSortReadsTitleAndYear(query.mediaType);
    if (rows < 0 && (order.sortBy == SortByNone || byTitle || byYear))
    {
      // Unsorted, by title or by year, each row becomes its item as it is
      // read, and no row is kept: the items are then put in order.
      CKeptBatch batch;
      std::vector<std::shared_ptr<CFileItem>>& made = batch.Items();
      // Sorted, each row's title: its item's, or a copy where the row made
      // no item or the item's title is not the row's.
      constexpr uint32_t ownTitle = UINT32_MAX;
      std::vector<uint32_t> titleOfRow;
      std::vector<std::string> otherTitles;
      std::vector<int> years;
      std::string buffer;
      ReadEachRow(PrepareSQL(query.query, fields.c_str()) + clauses, [&](dbiplus::Row& row) {
        if (!byTitle && !byYear)
        {
          made.push_back(makeItem(row));
          return;
        }
        const dbiplus::FieldValue& value = row.at(static_cast<size_t>(titleColumn));
        // A view: the row's texts stay the engine's
        // while the item takes its copies.
        const std::string_view title = byYear           ? SortTitleOf(value, buffer)
                                       : value.IsNull() ? std::string_view()
                                                        : value.GetAsStringView(buffer);
        if (byYear)
          years.push_back(SortYearOf(row.at(static_cast<size_t>(yearColumn))));
        auto item = makeItem(row);
        if (item != nullptr && item->GetVideoInfoTag()->m_strTitle == title)
          titleOfRow.push_back(ownTitle);
        else
        {
          titleOfRow.push_back(static_cast<uint32_t>(otherTitles.size()));
          otherTitles.emplace_back(title);
        }
        made.push_back(std::move(item));
      });
      rows = static_cast<int>(made.size());
      if (rows == 0)
        return true;
      total = std::max(total, rows);
      if (total <= 0)
        return true;
      items.SetProperty("total", total);
      if (!byTitle && !byYear)
      {
        // One lock and one move for the whole listing, left-out rows dropped.
        items.AddItems(made);
        return true;
      }
      std::vector<size_t> positions;
      const auto titleAt = [&](size_t i) -> std::string_view {
        return titleOfRow[i] == ownTitle ? made[i]->GetVideoInfoTag()->m_strTitle
                                         : otherTitles[titleOfRow[i]];
      };
      if (byYear)
        TitleOrder(made.size(), titleAt, order, positions, [&years](size_t i) { return years[i]; });
      else
        TitleOrder(made.size(), titleAt, order, positions);
      // A start at or past the end leaves nothing, not every row.
      if (order.limitStart > 0 && order.limitStart >= rows)
        positions.clear();
      std::vector<std::shared_ptr<CFileItem>> placed;
      placed.reserve(positions.size());
      for (const size_t position : positions)
        placed.push_back(std::move(made[position]));
      items.AddItems(placed);
      return true;
    }

    if (rows < 0 && order.limitStart <= 0 && order.limitEnd <= 0)
    {
      // Each row gives its sort entries and its item as it is read, and no
      // row is kept; the items are then put in the sort's order.
      SortUtils::CRowOrder sorter;
      if (!sorter.Start(order, query.mediaType))
        return false;
      CKeptBatch batch;
      std::vector<std::shared_ptr<CFileItem>>& made = batch.Items();
      bool complete = true;
      ReadEachRow(PrepareSQL(query.query, fields.c_str()) + clauses, [&](dbiplus::Row& row) {
        // The sort reads the row before the item takes its texts.
        if (!complete || !sorter.Add(row, m_dataset->GetResultSet().header))
        {
          complete = false;
          return;
        }
        made.push_back(makeItem(row));
      });
      if (!complete)
        return false;
      rows = static_cast<int>(made.size());
      if (rows == 0)
        return true;
      total = std::max(total, rows);
      if (total <= 0)
        return true;
      items.SetProperty("total", total);
      const std::vector<size_t> positions = sorter.Take();
      std::vector<std::shared_ptr<CFileItem>> placed;
      placed.reserve(positions.size());
      for (const size_t position : positions)
      {
        if (made[position] != nullptr)
          placed.push_back(std::move(made[position]));
      }
      items.AddItems(placed);
      return true;
    }

    if (rows < 0)
    {
      const std::string sql = PrepareSQL(query.query, fields.c_str()) + clauses;
      rows = RunQuery(sql);
      if (rows < 0)
        return false;
      if (rows == 0)
        return true;
      total = std::max(total, rows);
      results.reserve(rows);
      if (!SortUtils::SortFromDataset(order, query.mediaType, *m_dataset, results))
        return false;
      // A start at or past the end leaves nothing, not every row.
      if (order.limitStart > 0 && order.limitStart >= rows)
        results.clear();
    }
    if (total <= 0)
      return true;
    items.SetProperty("total", total);

    const auto& resultRows = m_dataset->GetResultSet().rows;
    std::vector<std::shared_ptr<CFileItem>> made;
    made.reserve(results.size());
    for (const SortItem& result : results)
    {
      const auto position = result.find(FieldRow);
      if (position == result.end())
        continue;
      const int64_t index = position->second.asInteger(-1);
      if (index < 0 || index >= static_cast<int64_t>(resultRows.size()) ||
          resultRows[index] == nullptr)
        continue;
      // Each row goes once its item is made, so that a long listing does
      // not hold every row and every item at once.
      const CRowRelease release{*m_dataset, static_cast<size_t>(index)};
      if (auto item = makeItem(*resultRows[index]))
        made.push_back(std::move(item));
    }
    items.AddItems(made);
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", query.logName);
  }
  return false;
}

std::string CVideoDatabase::LockedPathsCondition(const std::string& view)
{
  const auto services = GetServices<VideoDatabaseServices>();
  if (!IsOpen() || !services->isLibraryLocked())
    return std::string();
  std::string hidden;
  try
  {
    // A dataset of its own: a caller may be reading the main one.
    const std::unique_ptr<dbiplus::Dataset> folders = m_connection->CreateDataset();
    if (!folders || !folders->Query("SELECT strPath FROM path"))
      return std::string();
    while (!folders->IsEof())
    {
      const std::string path = folders->FieldValueByName("strPath").GetAsString();
      if (!services->isVideoPathUnlocked(path))
        hidden += (hidden.empty() ? "" : ",") + PrepareSQL("'%s'", path.c_str());
      folders->Next();
    }
    folders->Close();
  }
  catch (...)
  {
    // Each row's own check still leaves the locked ones out.
    CLog::Log(LOGERROR, "CVideoDatabase: the locked folders could not be read");
    return std::string();
  }
  return hidden.empty() ? std::string() : view + ".strPath NOT IN (" + hidden + ")";
}

bool CVideoDatabase::MayReach(const CVideoInfoTag& tag)
{
  // A show has a folder and no file.
  const std::string& file = tag.m_strFileNameAndPath.empty() ? tag.m_strPath
                                                             : tag.m_strFileNameAndPath;
  return CCallerRule::MayReachLibraryItem(CCallerRule::Current(), CallerLibrary::Video,
                                          tag.m_type.Text() + " " + std::to_string(tag.m_iDbId),
                                          {tag.m_strPath}, file);
}

int CVideoDatabase::ReadSortedPage(ItemKind kind, const std::string& basePath, const Filter& filter,
                                   const std::string& clauses, const SortRequest& order,
                                   DatabaseResults& results, int& total)
{
  const ItemQuery& query = QueryOf(kind);
  FieldList fields;
  if (!DatabaseUtils::GetSortFieldList(query.mediaType,
                                       SortUtils::GetFieldsForSorting(order.sortBy), fields))
    return -1;
  const std::string id = DatabaseUtils::GetField(FieldId, query.mediaType);
  if (id.empty())
    return -1;
  std::string columns = id;
  std::vector<size_t> positions;
  for (Field field : fields)
  {
    const std::string column = DatabaseUtils::GetField(field, query.mediaType);
    if (column.empty())
      return -1;
    columns += ", " + column;
    positions.push_back(positions.size() + 1);
  }

  const std::string candidatesSql = PrepareSQL(query.query, columns.c_str()) + clauses;
  std::vector<int64_t> page;
  const auto title = std::find(fields.begin(), fields.end(), FieldTitle);
  const auto year = std::find(fields.begin(), fields.end(), FieldYear);
  // A movie's year order is its year and title, made as the title order is.
  const bool byYear = kind == ItemKind::Movies && order.sortBy == SortByYear &&
                      title != fields.end() && year != fields.end() &&
                      YearSortReadsTitleAndYear(query.mediaType);
  if ((order.sortBy == SortByTitle && title != fields.end()) || byYear)
  {
    // Each candidate's id and title as it is read, the titles one after
    // another in one text: no row is kept.
    const size_t titleColumn = 1 + static_cast<size_t>(title - fields.begin());
    const size_t yearColumn = 1 + static_cast<size_t>(year - fields.begin());
    std::vector<int64_t> ids;
    std::string titles;
    std::vector<size_t> ends;
    std::vector<int> years;
    std::string buffer;
    try
    {
      if (byYear)
        ReadEachRow(candidatesSql, [&](dbiplus::Row& row) {
          titles.append(SortTitleOf(row.at(titleColumn), buffer));
          years.push_back(SortYearOf(row.at(yearColumn)));
          ids.push_back(row[0].GetAsInt64());
          ends.push_back(titles.size());
        });
      else
        ReadEachRow(candidatesSql, [&](dbiplus::Row& row) {
          const dbiplus::FieldValue& value = row.at(titleColumn);
          const int64_t idOfRow = row[0].GetAsInt64();
          if (!value.IsNull())
            titles.append(value.GetAsStringView(buffer));
          ids.push_back(idOfRow);
          ends.push_back(titles.size());
        });
    }
    catch (const dbiplus::DbErrors&)
    {
      return -1;
    }
    total = static_cast<int>(ids.size());
    if (ids.empty())
      return 0;
    std::vector<size_t> rowOrder;
    const auto titleAt = [&](size_t i) {
      const size_t start = i == 0 ? 0 : ends[i - 1];
      return std::string_view(titles).substr(start, ends[i] - start);
    };
    if (byYear)
      TitleOrder(ids.size(), titleAt, order, rowOrder, [&years](size_t i) { return years[i]; });
    else
      TitleOrder(ids.size(), titleAt, order, rowOrder);
    // A start at or past the end leaves nothing, not every row.
    if (order.limitStart > 0 && order.limitStart >= total)
      rowOrder.clear();
    page.reserve(rowOrder.size());
    for (const size_t index : rowOrder)
      page.push_back(ids[index]);
  }
  else
  {
    // Each candidate's id and what its sort reads, as it is read.
    SortUtils::CRowOrder sorter;
    if (!sorter.Start(order, query.mediaType, fields, positions))
      return -1;
    std::vector<int64_t> ids;
    bool complete = true;
    try
    {
      ReadEachRow(candidatesSql, [&](dbiplus::Row& row) {
        if (!complete)
          return;
        complete = sorter.Add(row, m_dataset->GetResultSet().header);
        if (complete)
          ids.push_back(row.at(0).GetAsInt64());
      });
    }
    catch (const dbiplus::DbErrors&)
    {
      return -1;
    }
    if (!complete)
      return -1;
    total = static_cast<int>(ids.size());
    if (ids.empty())
      return 0;
    std::vector<size_t> rowOrder = sorter.Take();
    // A start at or past the end leaves nothing, not every row.
    if (order.limitStart > 0 && order.limitStart >= total)
      rowOrder.clear();
    page.reserve(rowOrder.size());
    for (const size_t index : rowOrder)
      page.push_back(ids[index]);
  }
  if (page.empty())
    return 0;

  // The page's whole rows, under the same conditions, put in the page's order.
  std::string ids;
  for (const int64_t value : page)
    ids += (ids.empty() ? "" : ",") + std::to_string(value);
  Filter pageFilter = filter;
  pageFilter.AppendWhere(id + " IN (" + ids + ")");
  CVideoDbUrl url;
  SortRequest unused;
  std::string pageClauses;
  if (!BuildSQL(basePath, "", pageFilter, pageClauses, url, unused))
    return -1;
  const int rows = RunQuery(PrepareSQL(query.query, "*") + pageClauses);
  if (rows <= 0)
    return rows;
  std::unordered_map<int64_t, std::vector<size_t>> byId;
  const auto& pageRows = m_dataset->GetResultSet().rows;
  for (size_t i = pageRows.size(); i-- > 0;)
  {
    if (pageRows[i] != nullptr)
      byId[(*pageRows[i])[0].GetAsInt64()].push_back(i);
  }
  results.reserve(page.size());
  for (const int64_t value : page)
  {
    auto found = byId.find(value);
    if (found == byId.end() || found->second.empty())
      continue;
    SortItem item;
    item[FieldRow] = CVariant(static_cast<uint64_t>(found->second.back()));
    found->second.pop_back();
    results.push_back(std::move(item));
  }
  return rows;
}

bool CVideoDatabase::GetWantedItemsByWhere(ItemKind kind, const std::string& basePath,
                                           const Filter& filter, CFileItemList& items,
                                           const PathFilter& wanted)
{
  return GetItemsByWhere(kind, basePath, filter, items, SortRequest(), false, &wanted);
}

bool CVideoDatabase::GetMoviesByWhere(const std::string& basePath, const Filter& filter,
                                      CFileItemList& items, const SortRequest& sorting)
{
  return GetItemsByWhere(ItemKind::Movies, basePath, filter, items, sorting, false);
}

bool CVideoDatabase::GetTvShowsByWhere(const std::string& basePath, const Filter& filter,
                                       CFileItemList& items, const SortRequest& sorting)
{
  return GetItemsByWhere(ItemKind::TvShows, basePath, filter, items, sorting, false);
}

bool CVideoDatabase::GetEpisodesByWhere(const std::string& basePath, const Filter& filter,
                                        CFileItemList& items, bool withShowPath,
                                        const SortRequest& sorting)
{
  return GetItemsByWhere(ItemKind::Episodes, basePath, filter, items, sorting, withShowPath);
}

bool CVideoDatabase::GetMusicVideosByWhere(const std::string& basePath, const Filter& filter,
                                           CFileItemList& items, const SortRequest& sorting)
{
  return GetItemsByWhere(ItemKind::MusicVideos, basePath, filter, items, sorting, false);
}

bool CVideoDatabase::GetMoviesNav(const std::string& basePath, CFileItemList& items, int idGenre,
                                  int idYear, int idActor, int idDirector, int idStudio,
                                  int idCountry, int idSet, int idTag, const SortRequest& sorting)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  const std::pair<const char*, int> ids[] = {
      {"genreid", idGenre},       {"countryid", idCountry}, {"studioid", idStudio},
      {"directorid", idDirector}, {"year", idYear},         {"actorid", idActor},
      {"setid", idSet},           {"tagid", idTag},
  };
  for (const auto& [name, id] : ids)
  {
    if (id > 0)
    {
      url.AddOption(name, id);
      break;
    }
  }
  return GetMoviesByWhere(url.ToString(), Filter(), items, sorting);
}

bool CVideoDatabase::GetTvShowsNav(const std::string& basePath, CFileItemList& items, int idGenre,
                                   int idYear, int idActor, int idDirector, int idStudio, int idTag,
                                   const SortRequest& sorting)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  const std::pair<const char*, int> ids[] = {
      {"genreid", idGenre}, {"studioid", idStudio}, {"directorid", idDirector},
      {"year", idYear},     {"actorid", idActor},   {"tagid", idTag},
  };
  for (const auto& [name, id] : ids)
  {
    if (id != -1)
    {
      url.AddOption(name, id);
      break;
    }
  }
  return GetTvShowsByWhere(url.ToString(), Filter(), items, sorting);
}

bool CVideoDatabase::GetEpisodesNav(const std::string& basePath, CFileItemList& items, int idGenre,
                                    int idYear, int idActor, int idDirector, int idShow,
                                    int idSeason, const SortRequest& sorting)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  if (idShow != -1)
  {
    url.AddOption("tvshowid", idShow);
    if (idSeason >= 0)
      url.AddOption("season", idSeason);
    if (idGenre != -1)
      url.AddOption("genreid", idGenre);
    else if (idYear != -1)
      url.AddOption("year", idYear);
    else if (idActor != -1)
      url.AddOption("actorid", idActor);
  }
  else if (idYear != -1)
    url.AddOption("year", idYear);
  if (idDirector != -1)
    url.AddOption("directorid", idDirector);

  const bool result = GetEpisodesByWhere(url.ToString(), Filter(), items, false, sorting);

  if (idSeason == -1 && idShow != -1)
  {
    Filter filter;
    filter.join = PrepareSQL("join movielinktvshow on movielinktvshow.idMovie=movie_view.idMovie");
    filter.where = PrepareSQL("movielinktvshow.idShow = %i", idShow);
    CFileItemList movies;
    GetMoviesByWhere("videodb://movies/titles/", filter, movies, SortRequest());
    if (!movies.IsEmpty())
      items.Append(movies);
  }
  return result;
}

bool CVideoDatabase::GetMusicVideosNav(const std::string& basePath, CFileItemList& items,
                                       int idGenre, int idYear, int idArtist, int idDirector,
                                       int idStudio, int idAlbum, int idTag,
                                       const SortRequest& sorting)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  const std::pair<const char*, int> ids[] = {
      {"genreid", idGenre}, {"studioid", idStudio}, {"directorid", idDirector},
      {"year", idYear},     {"artistid", idArtist}, {"tagid", idTag},
  };
  for (const auto& [name, id] : ids)
  {
    if (id != -1)
    {
      url.AddOption(name, id);
      break;
    }
  }
  if (idAlbum != -1)
    url.AddOption("albumid", idAlbum);
  return GetMusicVideosByWhere(url.ToString(), Filter(), items, sorting);
}

namespace
{

unsigned int RecentlyAddedLimit(unsigned int limit)
{
  if (limit != 0)
    return limit;
  const int configured = CAdvancedSettings::GetInstance().videoLibraryRecentlyAddedItems;
  return configured > 0 ? static_cast<unsigned int>(configured) : 25;
}

} // namespace

bool CVideoDatabase::GetRecentlyAddedMoviesNav(const std::string& basePath, CFileItemList& items,
                                               unsigned int limit)
{
  Filter filter;
  filter.order = "dateAdded desc, idMovie desc";
  filter.limit = PrepareSQL("%u", RecentlyAddedLimit(limit));
  return GetMoviesByWhere(basePath, filter, items, SortRequest());
}

bool CVideoDatabase::GetRecentlyAddedEpisodesNav(const std::string& basePath, CFileItemList& items,
                                                 unsigned int limit)
{
  Filter filter;
  filter.order = "dateAdded desc, idEpisode desc";
  filter.limit = PrepareSQL("%u", RecentlyAddedLimit(limit));
  return GetEpisodesByWhere(basePath, filter, items, false, SortRequest());
}

bool CVideoDatabase::GetRecentlyAddedMusicVideosNav(const std::string& basePath,
                                                    CFileItemList& items, unsigned int limit)
{
  Filter filter;
  filter.order = "dateAdded desc, idMVideo desc";
  filter.limit = PrepareSQL("%u", RecentlyAddedLimit(limit));
  return GetMusicVideosByWhere(basePath, filter, items, SortRequest());
}

bool CVideoDatabase::GetSortedVideos(const std::string& mediaType, const std::string& basePath,
                                     const SortRequest& sortDescription, CFileItemList& items,
                                     const Filter& filter)
{
  if (!IsOpen())
    return false;
  if (mediaType != "movie" && mediaType != "tvshow" && mediaType != "episode" &&
      mediaType != "musicvideo")
    return false;

  SortRequest sorting = sortDescription;
  switch (sorting.sortBy)
  {
    case SortByFile:
    case SortByTitle:
    case SortBySortTitle:
    case SortByLabel:
    case SortByDateAdded:
    case SortByRating:
    case SortByUserRating:
    case SortByYear:
    case SortByLastPlayed:
    case SortByPlaycount:
      sorting.sortAttributes = static_cast<SortAttribute>(sorting.sortAttributes |
                                                          SortAttributeIgnoreFolders);
      break;
    default:
      break;
  }

  bool success = false;
  if (mediaType == "movie")
    success = GetMoviesByWhere(basePath, filter, items, sorting);
  else if (mediaType == "tvshow")
    success = GetTvShowsByWhere(basePath, filter, items, sorting);
  else if (mediaType == "episode")
    success = GetEpisodesByWhere(basePath, filter, items, true, sorting);
  else
    success = GetMusicVideosByWhere(basePath, filter, items, sorting);
  items.SetContent(MediaTypes::GetPlural(mediaType));
  return success;
}

int CVideoDatabase::GetMusicVideoIDs(const std::string& where,
                                     std::vector<std::pair<int, int>>& songIDs)
{
  if (!IsOpen())
    return 0;
  try
  {
    std::string sql = "select distinct idMVideo from musicvideo_view";
    if (!where.empty())
      sql += " where " + where;
    if (!m_dataset->Query(sql))
      return 0;
    songIDs.clear();
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return 0;
    }
    songIDs.reserve(m_dataset->GetRowCount());
    while (!m_dataset->IsEof())
    {
      songIDs.emplace_back(2, m_dataset->FieldValueByIndex(0).GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    return static_cast<int>(songIDs.size());
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetMusicVideoIDs", where.c_str());
  }
  return 0;
}

bool CVideoDatabase::GetItemsInPath(const std::string& content, const std::string& path,
                                    CFileItemList& items)
{
  if (PathUtils::IsMultiPath(path))
  {
    std::vector<std::string> paths;
    if (XFILE::CMultiPathDirectory::GetPaths(path, paths))
    {
      for (const std::string& member : paths)
        GetItemsInPath(content, member, items);
    }
    return items.Size() > 0;
  }

  const int idPath = GetPathId(path);
  if (idPath < 0)
    return false;

  Filter filter;
  if (content == "movies")
  {
    filter.where = PrepareSQL("c%02d=%d", 23, idPath);
    GetMoviesByWhere("videodb://movies/titles/", filter, items, SortRequest());
  }
  else if (content == "episodes")
  {
    filter.where = PrepareSQL("c%02d=%d", 19, idPath);
    GetEpisodesByWhere("videodb://tvshows/titles/", filter, items, true, SortRequest());
  }
  else if (content == "tvshows")
  {
    filter.where = PrepareSQL("idParentPath=%d", idPath);
    GetTvShowsByWhere("videodb://tvshows/titles/", filter, items, SortRequest());
  }
  else if (content == "musicvideos")
  {
    filter.where = PrepareSQL("c%02d=%d", 14, idPath);
    GetMusicVideosByWhere("videodb://musicvideos/titles/", filter, items, SortRequest());
  }

  for (int i = 0; i < items.Size(); ++i)
  {
    CFileItemPtr item = items.Get(i);
    if (CVideoInfoTag* tag = item->GetVideoInfoTag())
      item->SetPath(tag->GetEffectivePath());
  }
  return items.Size() > 0;
}
