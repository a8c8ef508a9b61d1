#include "pictures/PictureInfoWiring.h"

#include "items/PictureTagServices.h"
#include "pictures/PictureInfoTag.h"

#include <memory>

void WirePictureInfo()
{
  CServiceStore<PictureTagServices>::Update([](PictureTagServices& tags) {
    tags.create = [] { return std::make_shared<CPictureInfoTag>(); };
    tags.copy = [](const CPictureInfoTag& tag) { return std::make_shared<CPictureInfoTag>(tag); };
    tags.archive = [](CPictureInfoTag& tag, CArchive& ar) {
      tag.Archive(ar);
      return true;
    };
    tags.toSortable = [](const CPictureInfoTag& tag, SortItem& sortable, Field field) {
      tag.ToSortable(sortable, field);
    };
  });
}
