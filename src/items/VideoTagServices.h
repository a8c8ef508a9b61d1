#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <memory>
#include <string>

class CArchive;
class CVideoInfoTag;
class CVariant;
enum Field : int;
using SortItem = std::map<Field, CVariant>;

// What an item takes from a video tag when it is built from one: the texts
// are the tag's own, read in place while the tag is alive (null reads as
// empty), so a listing copies each only where the item keeps it.
struct VideoTagItemFields
{
  const std::string* title = nullptr;
  const std::string* fileNameAndPath = nullptr;
  const std::string* path = nullptr;
  int season = -1;
};

// The video tag's class comes with the video library, above the item model:
// an item makes, copies, stores and sorts its tag through this table. Any
// thread, no lock of the item held.
struct VideoTagServices
{
  // Filled by: video (WireVideo).
  // A new, empty tag. Empty: null, so the item carries no tag.
  CServiceSlot<std::shared_ptr<CVideoInfoTag>()> create;
  // Filled by: video (WireVideo).
  // A deep copy of the tag. Empty: null, the copy carries no tag.
  CServiceSlot<std::shared_ptr<CVideoInfoTag>(const CVideoInfoTag& tag)> copy;
  // Filled by: video (WireVideo).
  // Overwrites a plain tag `to` with a copy of `from`, keeping its storage;
  // false for a derived tag. Empty: false, `to` unchanged (the caller copies).
  CServiceSlot<bool(CVideoInfoTag& to, const CVideoInfoTag& from)> assign;
  // Filled by: video (WireVideo).
  // Stores the tag into, or loads it from, the archive. Empty: false and
  // nothing read or written.
  CServiceSlot<bool(CVideoInfoTag& tag, CArchive& ar)> archive;
  // Filled by: video (WireVideo).
  // The tag's value of the field, when it has one. Empty: nothing added.
  CServiceSlot<void(const CVideoInfoTag& tag, SortItem& sortable, Field field)> toSortable;
  // Filled by: video (WireVideo).
  // The tag's fields an item's label and path come from. Empty: all empty.
  CServiceSlot<VideoTagItemFields(const CVideoInfoTag& tag)> itemFields;
};
