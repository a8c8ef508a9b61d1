/*
 * Answers an add-on's codec name with FFmpeg's media type and codec id. The first look-up fills a
 * map with FFmpeg's decoders under upper-cased names; later look-ups only read it, upper-casing
 * the asked name in the same way.
 */
#include "addons/binary/AddonCallbacksCodec.h"

#include "core/TextUtils.h"

#include <map>
#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace ADDON
{

namespace
{

// DVB teletext in FFmpeg's codec ids; radio data has no codec of its own.
constexpr uint32_t TeletextCodecId = 94215;
constexpr int32_t RadioDataType = 4;

using CodecTable = std::map<std::string, AddonCodec>;

CodecTable MakeTable()
{
  CodecTable table;
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator))
  {
    if (!av_codec_is_decoder(codec) || codec->name == nullptr)
      continue;
    std::string key = codec->name;
    TextUtils::ToUpper(key);
    // emplace keeps the first entry of a name, so a later decoder of the same name changes
    // nothing.
    table.emplace(key,
                  AddonCodec{static_cast<int32_t>(codec->type), static_cast<uint32_t>(codec->id)});
  }
  table.emplace("TELETEXT", AddonCodec{AVMEDIA_TYPE_SUBTITLE, TeletextCodecId});
  table.emplace("RDS", AddonCodec{RadioDataType, 0});
  return table;
}

// A function-local static: two first callers build it once.
const CodecTable& Table()
{
  static const CodecTable table = MakeTable();
  return table;
}

} // namespace

CAddonCallbacksCodec::CAddonCallbacksCodec() : m_callbacks(std::make_unique<CB_CODECLib>())
{
  m_callbacks->LookupCodecByName = LookupCodecByName;
}

AddonCodec CAddonCallbacksCodec::LookupCodecByName(const void*, const char* name)
{
  // Fetched before the name is checked, so even a null or empty name builds the table.
  const CodecTable& table = Table();
  if (name == nullptr || *name == '\0')
    return {-1, 0};
  std::string key = name;
  TextUtils::ToUpper(key);
  const auto found = table.find(key);
  return found != table.end() ? found->second : AddonCodec{-1, 0};
}

} // namespace ADDON
