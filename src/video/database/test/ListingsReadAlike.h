#pragma once

// A small library of every kind written through the writers, and the check
// that a listing reads each item alike and in one order whether its rows are
// read one at a time or kept for a sort, on any engine.

#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/test/FilledTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace videodbtest
{

// Titles with articles, case, accents, ties, numbers and texts too long to
// fit in a string of their own.
inline const std::vector<std::string>& ListingTitles()
{
  static const std::vector<std::string> titles = {
      "The Zebra",
      "the apple",
      "An Owl",
      "Film 10",
      "Film 9",
      "\xc3\x89"
      "clair",
      "eclair",
      "Twin",
      "Twin",
      "A Theory of Everything That Is Far Too Long To Be Kept In Place",
      "Zulu",
      "Other"};
  return titles;
}

inline void FillListingLibrary(CVideoDatabase& db)
{
  const std::vector<std::string>& titles = ListingTitles();
  CVideoInfoTag show = videotest::FilledTag();
  show.m_strTitle = "The Show With A Name Longer Than Any Short Text Holds";
  const int idShow = db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, show, {}, {});
  ASSERT_GT(idShow, 0);
  // A second show, so that a listing cut at its start still holds one.
  CVideoInfoTag other = videotest::FilledTag();
  other.m_strTitle = "Another Show";
  const int idOther = db.SetDetailsForTvShow({{"/tv/other/", "/tv/"}}, other, {}, {});
  ASSERT_GT(idOther, 0);
  CVideoInfoTag pilot = videotest::FilledTag();
  pilot.m_strTitle = "Pilot";
  pilot.m_iFileId = -1;
  ASSERT_GT(db.SetDetailsForEpisode("/tv/other/pilot.mkv", pilot, {}, idOther), 0);
  for (size_t i = 0; i < titles.size(); ++i)
  {
    const std::string n = std::to_string(i);
    CVideoInfoTag tag = videotest::FilledTag();
    tag.m_strTitle = titles[i];
    tag.m_iYear = 1990 + static_cast<int>(i % 4);
    tag.SetPremiered(CDateTime(1990 + static_cast<int>(i % 4), 1, 2, 0, 0, 0));
    tag.m_strPlot = "A plot of its own, " + n + ", long enough to need a block of its own.";
    tag.m_genre = {"Drama", "Genre " + n};
    // Outside a set, a movie found by a search is listed as itself.
    tag.m_strSet.clear();
    tag.m_iSetId = -1;
    ASSERT_GT(db.SetDetailsForMovie("/films/f" + n + ".mkv", tag, {}), 0);
    tag.SetSeason(1 + static_cast<int>(i % 2));
    tag.SetEpisode(static_cast<int>(i) + 1);
    tag.m_iFileId = -1;
    ASSERT_GT(db.SetDetailsForEpisode("/tv/show/e" + n + ".mkv", tag, {}, idShow), 0);
    ASSERT_GE(db.SetDetailsForMusicVideo("/mv/v" + n + ".mkv", tag, {}), 0);
  }
}

// Everything a listed item shows, by its id.
inline std::map<int, CVariant> ItemsById(const CFileItemList& items)
{
  std::map<int, CVariant> byId;
  for (int i = 0; i < items.Size(); ++i)
  {
    CVariant value;
    items.Get(i)->Serialize(value);
    value["path"] = items.Get(i)->GetPath();
    value["label"] = items.Get(i)->GetLabel();
    for (const char* property : {"totalepisodes", "watchedepisodes", "unwatchedepisodes"})
    {
      if (items.Get(i)->HasProperty(property))
        value[property] = items.Get(i)->GetProperty(property);
    }
    byId[items.Get(i)->GetVideoInfoTag()->m_iDbId] = value;
  }
  return byId;
}

inline std::vector<int> Ids(const CFileItemList& items)
{
  std::vector<int> ids;
  for (int i = 0; i < items.Size(); ++i)
    ids.push_back(items.Get(i)->GetVideoInfoTag()->m_iDbId);
  return ids;
}

// The ids of `items` in the list sort's order of their titles; a start at
// or past the end lists nothing.
inline std::vector<int> IdsByTitle(const CFileItemList& items, const SortRequest& request)
{
  if (request.limitStart > 0 && request.limitStart >= items.Size())
    return {};
  DatabaseResults sorted;
  for (int i = 0; i < items.Size(); ++i)
  {
    SortItem item;
    item[FieldRow] = CVariant(static_cast<uint64_t>(i));
    item[FieldTitle] = items.Get(i)->GetVideoInfoTag()->m_strTitle;
    sorted.push_back(std::move(item));
  }
  SortUtils::Sort(SortByTitle, request.sortOrder, request.sortAttributes, sorted, request.limitEnd,
                  request.limitStart);
  std::vector<int> ids;
  for (const SortItem& item : sorted)
    ids.push_back(
        items.Get(static_cast<int>(item.at(FieldRow).asInteger()))->GetVideoInfoTag()->m_iDbId);
  return ids;
}

inline void ExpectListingsReadAlike(CVideoDatabase& db)
{
  using Kind = CVideoDatabase::ItemKind;
  struct Listing
  {
    Kind kind;
    const char* url;
  };
  const Listing listings[] = {
      {Kind::Movies, "videodb://movies/titles/"},
      {Kind::TvShows, "videodb://tvshows/titles/"},
      {Kind::Episodes, "videodb://tvshows/titles/"},
      {Kind::MusicVideos, "videodb://musicvideos/titles/"},
  };
  const auto list = [&db](const Listing& listing, const SortRequest& sorting,
                          CFileItemList& items) {
    const CDatabase::Filter filter;
    switch (listing.kind)
    {
      case Kind::Movies:
        return db.GetMoviesByWhere(listing.url, filter, items, sorting);
      case Kind::TvShows:
        return db.GetTvShowsByWhere(listing.url, filter, items, sorting);
      case Kind::Episodes:
        return db.GetEpisodesByWhere(listing.url, filter, items, true, sorting);
      case Kind::MusicVideos:
        return db.GetMusicVideosByWhere(listing.url, filter, items, sorting);
    }
    return false;
  };
  for (const Listing& listing : listings)
  {
    SCOPED_TRACE(listing.url);
    CFileItemList unsorted;
    ASSERT_TRUE(list(listing, SortRequest(), unsorted));
    ASSERT_GT(unsorted.Size(), 0);
    EXPECT_EQ(unsorted.Size(), unsorted.GetProperty("total").asInteger());
    const std::map<int, CVariant> expected = ItemsById(unsorted);
    // A start without an end sorts kept rows: every item past the first
    // reads as the rows read one at a time give it.
    SortRequest keptOrder(SortByYear);
    keptOrder.limitStart = 1;
    CFileItemList kept;
    ASSERT_TRUE(list(listing, keptOrder, kept));
    EXPECT_EQ(kept.Size() + 1, unsorted.Size());
    for (const auto& [id, item] : ItemsById(kept))
      EXPECT_TRUE(expected.count(id) == 1 && expected.at(id) == item) << "id " << id;
    const std::pair<int, int> ranges[] = {{0, -1}, {0, 4}, {3, 7}, {2, -1}};
    for (const SortAttribute attributes : {SortAttributeNone, SortAttributeIgnoreArticle})
    {
      for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
      {
        for (const auto& [start, end] : ranges)
        {
          SortRequest sorting(SortByTitle, order);
          sorting.sortAttributes = attributes;
          sorting.limitStart = start;
          sorting.limitEnd = end;
          CFileItemList sorted;
          ASSERT_TRUE(list(listing, sorting, sorted));
          EXPECT_EQ(IdsByTitle(unsorted, sorting), Ids(sorted))
              << "attributes " << attributes << " order " << order << " " << start << ".." << end;
          for (const auto& [id, item] : ItemsById(sorted))
            EXPECT_TRUE(expected.count(id) == 1 && expected.at(id) == item) << "id " << id;
        }
      }
    }

    // The other sorts: the whole list read row by row, a page through its
    // sort columns and a start without an end from kept rows are each a
    // part of one order, ties in row order, with the same items.
    const std::pair<int, int> parts[] = {{0, 4}, {3, 7}, {2, -1}, {20, -1}, {20, 25}};
    for (const SortBy method : {SortByYear, SortByRating, SortByDateAdded, SortByLabel})
    {
      for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
      {
        const SortRequest whole(method, order);
        CFileItemList all;
        ASSERT_TRUE(list(listing, whole, all));
        EXPECT_EQ(unsorted.Size(), all.GetProperty("total").asInteger());
        EXPECT_TRUE(expected == ItemsById(all)) << "method " << method << " order " << order;
        const std::vector<int> ids = Ids(all);
        for (const auto& [start, end] : parts)
        {
          SortRequest sorting = whole;
          sorting.limitStart = start;
          sorting.limitEnd = end;
          CFileItemList part;
          ASSERT_TRUE(list(listing, sorting, part));
          const size_t first = std::min(static_cast<size_t>(start), ids.size());
          const size_t last = end < 0
                                  ? ids.size()
                                  : std::max(first, std::min(static_cast<size_t>(end), ids.size()));
          EXPECT_EQ(std::vector<int>(ids.begin() + first, ids.begin() + last), Ids(part))
              << "method " << method << " order " << order << " " << start << ".." << end;
        }
      }
    }
  }

  // A search reads each row as it comes: a label and a path per match. Its
  // text is taken literally, wildcards and either engine's escapes too.
  CFileItemList movies;
  ASSERT_TRUE(
      db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), movies, SortRequest()));
  ASSERT_GE(movies.Size(), 3);
  const char* const literalTitles[] = {"Back\\slash", "50% Off", "a_b!c"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(db.ExecuteQuery(db.PrepareSQL("UPDATE movie SET c00 = '%s' WHERE idMovie = %d",
                                              literalTitles[i],
                                              movies.Get(i)->GetVideoInfoTag()->m_iDbId)));
  for (const char* text : {"the", "\\", "%", "_", "!", "b!c"})
  {
    std::multiset<std::string> wanted;
    for (int i = 0; i < movies.Size(); ++i)
    {
      const int id = movies.Get(i)->GetVideoInfoTag()->m_iDbId;
      std::string title = i < 3 ? literalTitles[i] : movies.Get(i)->GetVideoInfoTag()->m_strTitle;
      std::string lower = title;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      });
      if (lower.find(text) != std::string::npos)
        wanted.insert(title + "|videodb://movies/titles/" + std::to_string(id));
    }
    CFileItemList found;
    db.GetMoviesByName(text, found);
    std::multiset<std::string> got;
    for (int i = 0; i < found.Size(); ++i)
      got.insert(found.Get(i)->GetLabel() + "|" + found.Get(i)->GetPath());
    EXPECT_EQ(wanted, got) << "search for " << text;
  }
}

} // namespace videodbtest
