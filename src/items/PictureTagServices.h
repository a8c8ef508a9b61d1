#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <memory>

class CArchive;
class CPictureInfoTag;
class CVariant;
enum Field : int;
using SortItem = std::map<Field, CVariant>;

// The picture tag's class comes with the pictures library, above the item
// model: an item makes, copies, stores and sorts its tag through this table.
// Any thread, no lock of the item held.
struct PictureTagServices
{
  // Filled by: pictures (WirePictureInfo).
  // A new, empty tag. Empty: null, so the item carries no tag.
  CServiceSlot<std::shared_ptr<CPictureInfoTag>()> create;
  // Filled by: pictures (WirePictureInfo).
  // A deep copy of the tag. Empty: null, the copy carries no tag.
  CServiceSlot<std::shared_ptr<CPictureInfoTag>(const CPictureInfoTag& tag)> copy;
  // Filled by: pictures (WirePictureInfo).
  // Stores the tag into, or loads it from, the archive. Empty: false and
  // nothing read or written.
  CServiceSlot<bool(CPictureInfoTag& tag, CArchive& ar)> archive;
  // Filled by: pictures (WirePictureInfo).
  // The tag's value of the field, when it has one. Empty: nothing added.
  CServiceSlot<void(const CPictureInfoTag& tag, SortItem& sortable, Field field)> toSortable;
};
