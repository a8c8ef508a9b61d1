#pragma once

#include "items/DbUrl.h"

#include <string>

// A videodb:// URL: its media type ("movies", "tvshows", "musicvideos"),
// what it lists (its item type) and its options, the ids named by the path
// among them, so that a path and the equivalent options mean the same.
class CVideoDbUrl : public CDbUrl
{
public:
  CVideoDbUrl() = default;
  ~CVideoDbUrl() override = default;
  CVideoDbUrl(const CVideoDbUrl&) = default;
  CVideoDbUrl& operator=(const CVideoDbUrl&) = default;

  const std::string& GetItemType() const { return m_itemType; }

protected:
  bool parse() override;
  // A "filter" option must hold a smart playlist of this URL's item type.
  bool ValidateOption(const std::string& key, const CVariant& value) override;

private:
  std::string m_itemType;
};
