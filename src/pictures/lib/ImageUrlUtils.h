#pragma once

#include <string>

// The image:// form that names a typed or transformed picture:
// image://[type@]<encoded path>/[transform?options].
class CImageUrlUtils
{
public:
  // An image already in that form is returned unchanged.
  static std::string GetWrappedImageURL(const std::string& image, const std::string& type = "",
                                        const std::string& options = "");
  static std::string GetWrappedThumbURL(const std::string& image);
  // The wrapped path when the URL carries neither type nor options; anything
  // else unchanged.
  static std::string UnwrapImageURL(const std::string& image);
};
