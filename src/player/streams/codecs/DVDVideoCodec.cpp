/*
 * Holds the parts of the video decoder interface that do not depend on a particular decoder:
 * naming render formats, blanking a picture record, and deciding which codec settings are shown
 * for the graphics vendor in use.
 */
#include "player/streams/codecs/DVDVideoCodec.h"

#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cctype>
#include <cstring>

const char* RenderFormatToString(int format)
{
  // Indexed by ERenderFormat, so the order must follow the enum: RENDER_FMT_DXVA is 9 and picks
  // "DXVA". A new enumerator needs its name at the same place.
  static const char* const Names[] = {
      "NONE",   "YV12", "YV12P10", "YV12P16", "VDPAU",      "VDPAU_420",
      "NV12",   "UYVY", "YUY2",    "DXVA",    "VAAPI",      "VAAPI_NV12",
      "OMXEGL", "BGRA", "BYPASS",  "EGLIMG",  "MEDIACODEC", "MEDIACODECSURFACE",
      "IMXMAP", "MMAL"};
  if (format < 0 || format >= static_cast<int>(std::size(Names)))
    return "UNKNOWN";
  return Names[format];
}

bool CDVDVideoCodec::ClearPicture(DecodedPicture* picture)
{
  // Works only while DecodedPicture has no members with constructors. Planes are forgotten, not
  // freed.
  std::memset(picture, 0, sizeof(*picture));
  return true;
}

bool CDVDVideoCodec::IsCodecOptionAllowed(const std::string& vendor, const std::string& settingId)
{
  std::string lower = vendor;
  // The cast to unsigned char matters, because tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Matching is by prefix, so "NVIDIA Corporation" counts as nvidia. Vendors not listed, and an
  // empty name, allow every setting.
  if (lower.starts_with("nvidia"))
    return settingId == "videoplayer.usevdpaumpeg4";
  if (lower.starts_with("intel"))
    return settingId == "videoplayer.usevaapimpeg4" || settingId == "videoplayer.usevaapivc1" ||
           settingId == "videoplayer.usevaapimpeg2";
  return true;
}

bool CDVDVideoCodec::IsCodecOptionVisible(const std::string& condition, const std::string& value,
                                          const CSetting* setting, void* data)
{
  (void)condition;
  (void)data;
  if (setting == nullptr || value.empty())
    return false;
  // Stays empty without a render system, and the setting is then shown.
  std::string vendor;
  if (const CRenderSystemDX* system = GetServices<D3DResourceServices>()->getRenderSystem())
    vendor = system->GetRenderVendor();
  return IsCodecOptionAllowed(vendor, setting->GetId());
}
