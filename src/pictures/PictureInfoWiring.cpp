#include "pictures/PictureInfoWiring.h"

#include "gui/controls/DirectoryProviderServices.h"
#include "items/FileItem.h"
#include "items/PictureTagServices.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/PictureThumbLoader.h"
#include "pictures/ThumbLoader.h"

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
  CServiceStore<DirectoryProviderServices>::Update([](DirectoryProviderServices& provider) {
    // Kinds as the provider numbers them; videos and music keep their listed
    // art until their libraries' loaders exist. A loader for the one item:
    // outside a pass it opens a texture database of its own per look-up.
    provider.loadArt = [](int kind, CFileItem& item) {
      if (kind == 2)
      {
        CPictureThumbLoader loader;
        loader.LoadItem(&item);
        CPictureThumbLoader::MakeFolderThumb(&item);
      }
      else if (kind == 3)
      {
        CProgramThumbLoader loader;
        loader.LoadItem(&item);
      }
    };
  });
}
