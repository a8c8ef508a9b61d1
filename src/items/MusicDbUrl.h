#pragma once

#include "items/DbUrl.h"

#include <string>

// A musicdb:// URL: what it lists (its type: "artists", "albums", "songs",
// "genres", "years", "top100") and its options, the ids named by the path
// among them.
class CMusicDbUrl : public CDbUrl
{
public:
  CMusicDbUrl() = default;
  ~CMusicDbUrl() override = default;
  CMusicDbUrl(const CMusicDbUrl&) = default;
  CMusicDbUrl& operator=(const CMusicDbUrl&) = default;

protected:
  bool parse() override;
  // A "filter" option must hold a smart playlist of this URL's type.
  bool ValidateOption(const std::string& key, const CVariant& value) override;
};
