#pragma once

#include <string>

// One cached texture as the texture database records it.
class CTextureDetails
{
public:
  // Hash, height and updateable are left out: a use is counted per row and size.
  bool operator==(const CTextureDetails& right) const
  {
    return id == right.id && file == right.file && width == right.width;
  }

  int id = -1;
  // Relative to the thumbnails folder, with extension.
  std::string file;
  // A lookup fills it only when a hash check is due.
  std::string hash;
  unsigned int width = 0;
  unsigned int height = 0;
  bool updateable = false;
};
