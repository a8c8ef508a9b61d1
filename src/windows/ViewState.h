#pragma once

#include "items/SortUtils.h"

// One remembered view of a folder: the view mode (view type in the high 16
// bits, control id in the low 16) and the sort.
class CViewState
{
public:
  CViewState() = default;
  CViewState(int viewMode, SortBy sortMethod, SortOrder sortOrder,
             SortAttribute sortAttributes = SortAttributeNone)
      : m_viewMode(viewMode)
  {
    m_sortDescription.sortBy = sortMethod;
    m_sortDescription.sortOrder = sortOrder;
    m_sortDescription.sortAttributes = sortAttributes;
  }

  int m_viewMode = 0;
  SortDescription m_sortDescription{SortByLabel, SortOrderAscending};
};
