#pragma once

#include <string>

// The scaling algorithms users may pick ("imagescalingalgorithm", the
// "scaling_algorithm" image URL option), as libswscale flags.
class CPictureScaling
{
public:
  enum Algorithm : int
  {
    NoAlgorithm = 0,
    FastBilinear = 1,
    Bilinear = 2,
    Bicubic = 3,
    Experimental = 4,
    NearestNeighbor = 5,
    AveragingArea = 6,
    Bicublin = 7,
    Gaussian = 8,
    Sinc = 9,
    Lanczos = 10,
    BicubicSpline = 11,
  };

  // 0 for a name not in the table; ASCII case ignored.
  static int FromName(const std::string& name);
  // Bicubic's flag for a value not in the table, 0 included.
  static int ToSwscaleFlags(int algorithm);
};
