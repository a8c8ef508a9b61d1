#pragma once

#include <map>

class CVariant;

// The sortable fields and the per-item sort map belong to the media item
// model; only what this interface's signature needs is declared here. The
// model defines the enumerators with the same underlying type.
enum Field : int;
using SortItem = std::map<Field, CVariant>;

// A record that can put the value of one sortable field into a sort map.
class ISortable
{
public:
  virtual ~ISortable() = default;
  virtual void ToSortable(SortItem& sortable, Field field) const = 0;
};
