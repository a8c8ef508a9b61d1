/*
 * Looks up scaling algorithms by name or by value in one table, with a fixed answer for what it
 * lacks.
 */
#include "pictures/lib/PictureScaling.h"

#include "core/TextUtils.h"

// The libswscale header does not declare C linkage itself; without this the linker would look for
// C++ names.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{
struct ScalingEntry
{
  int value;
  const char* name;
  int flag;
};

// A new enumerator needs a row here too, or FromName cannot find it and ToSwscaleFlags gives
// bicubic.
constexpr ScalingEntry Algorithms[] = {
    {CPictureScaling::FastBilinear, "fast_bilinear", SWS_FAST_BILINEAR},
    {CPictureScaling::Bilinear, "bilinear", SWS_BILINEAR},
    {CPictureScaling::Bicubic, "bicubic", SWS_BICUBIC},
    {CPictureScaling::Experimental, "experimental", SWS_X},
    {CPictureScaling::NearestNeighbor, "nearest_neighbor", SWS_POINT},
    {CPictureScaling::AveragingArea, "averaging_area", SWS_AREA},
    {CPictureScaling::Bicublin, "bicublin", SWS_BICUBLIN},
    {CPictureScaling::Gaussian, "gaussian", SWS_GAUSS},
    {CPictureScaling::Sinc, "sinc", SWS_SINC},
    {CPictureScaling::Lanczos, "lanczos", SWS_LANCZOS},
    {CPictureScaling::BicubicSpline, "bicubic_spline", SWS_SPLINE},
};
} // namespace

int CPictureScaling::FromName(const std::string& name)
{
  for (const ScalingEntry& entry : Algorithms)
  {
    if (TextUtils::EqualsNoCase(name, entry.name))
      return entry.value;
  }
  return NoAlgorithm;
}

int CPictureScaling::ToSwscaleFlags(int algorithm)
{
  for (const ScalingEntry& entry : Algorithms)
  {
    if (entry.value == algorithm)
      return entry.flag;
  }
  // CreateGridThumb passes NoAlgorithm and relies on this default.
  return SWS_BICUBIC;
}
