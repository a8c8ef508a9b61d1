#include "video/VideoWiring.h"

#include "items/FileItem.h"
#include "items/VideoTagServices.h"
#include "playlists/PlaylistServices.h"
#include "video/VideoInfoTag.h"

#include <memory>
#include <typeinfo>

void WireVideo()
{
  CServiceStore<VideoTagServices>::Update([](VideoTagServices& tags) {
    tags.create = [] { return std::make_shared<CVideoInfoTag>(); };
    tags.copy = [](const CVideoInfoTag& tag) { return std::make_shared<CVideoInfoTag>(tag); };
    // A derived tag (a recording's) would keep its own part: it is replaced.
    tags.assign = [](CVideoInfoTag& to, const CVideoInfoTag& from) {
      if (typeid(to) != typeid(CVideoInfoTag))
        return false;
      to = from;
      return true;
    };
    tags.archive = [](CVideoInfoTag& tag, CArchive& ar) {
      tag.Archive(ar);
      return true;
    };
    tags.toSortable = [](const CVideoInfoTag& tag, SortItem& sortable, Field field) {
      tag.ToSortable(sortable, field);
    };
    tags.itemFields = [](const CVideoInfoTag& tag) {
      return VideoTagItemFields{&tag.m_strTitle, &tag.m_strFileNameAndPath, &tag.m_strPath,
                                tag.GetSeason()};
    };
  });

  // The playlist formats keep a video entry's tag and the file a library
  // entry stands for.
  CServiceStore<PlaylistServices>::Update([](PlaylistServices& playlists) {
    playlists.ensureVideoTag = [](CFileItem& item) { item.GetVideoInfoTag(); };
    playlists.getVideoFilePath = [](const CFileItem& item) {
      return item.HasVideoInfoTag() ? item.GetVideoInfoTag()->m_strFileNameAndPath : std::string();
    };
  });
}
