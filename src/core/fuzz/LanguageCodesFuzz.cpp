// Language codes come from media files, subtitles, disc navigators and the
// settings. Every look-up and conversion must end, whatever the text, also
// with user codes that shadow standard codes and names.

#include "core/LanguageCodes.h"
#include "core/LocaleName.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <tinyxml.h>

namespace
{
const CLanguageCodes& Codes()
{
  static const CLanguageCodes codes = [] {
    CLanguageCodes loaded;
    TiXmlDocument doc;
    doc.Parse("<languagecodes>"
              "<code><short>fon</short><long>Fon</long></code>"
              "<code><short>ger</short><long>eng</long></code>"
              "<code><short>x-y</short><long>de-en</long></code>"
              "</languagecodes>");
    loaded.LoadUserCodes(doc.RootElement());
    return loaded;
  }();
  return codes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CLanguageCodes plain;
  for (const CLanguageCodes* codes : {&plain, &Codes()})
  {
    std::string out;
    codes->Lookup(text, out);
    codes->LookupCodeByName(text, out);
    codes->ConvertToISO6391(text, out);
    codes->ConvertToISO6392(text, out);
    codes->ConvertToISO6392(text);
    codes->CompareLanguageCodes(text, "en");
  }
  std::string out;
  CLanguageCodes::ConvertISO6391ToISO6392(text, out, true);
  CLanguageCodes::ConvertAlternativeCodeToISO6392(text, out);
  CLanguageCodes::ConvertCountryAlpha2ToAlpha3(text, out);

  const CLocaleName name(text);
  name.PickBestMatch({"en_GB", text, "sr_RS@latin"});
  return 0;
}
