#pragma once

#include "items/Field.h"
#include "items/MediaTypes.h"

#include <string>

// The item fields against the columns of the music and video library views
// ("albumview", "songview", "artistview", "musicvideo_view", "movie_view",
// "tvshow_view", "episode_view"), and the LIMIT clause of list queries.
// Stateless, so any thread may call it. The operations that read database
// rows are declared in database/DatabaseUtils.h, beside the dataset layer
// they need.
namespace DatabaseUtils
{
// The column expression of the field for the media type ("movie_view.c05",
// "songview.strTitle"); "" for FieldNone, no media type, a media type
// without columns ("set", "video") or a field without a column there.
std::string GetField(Field field, const MediaType& mediaType);
// Where the field's column stands in a view row; -1 where GetField is "".
// A numbered column cNN gives NN unless asIndex is set, which gives its row
// position (NN + 2, NN + 1 in a tv-show row); named columns give their
// position either way.
int GetFieldIndex(Field field, const MediaType& mediaType, bool asIndex = true);
// The fields to read for a sort over the field set: the set plus those the
// row labels are made of, in ascending order, without FieldLabel and
// without fields the media type has no column for. False for no media type,
// an empty set (the list is then left as it was) or an empty result.
bool GetSortFieldList(const MediaType& mediaType, const Fields& fields, FieldList& fieldList);
// " LIMIT start,count" with count end - start (at least 0), or " LIMIT end"
// without a start. A negative end leaves the count open, written as the
// largest count both SQLite and MariaDB take.
std::string BuildLimitClause(int end, int start);
// 1 movie, 2 tv show, 3 music video, 4 episode, 5 set; "" for other types.
MediaType MediaTypeFromVideoContentType(int type);
} // namespace DatabaseUtils
