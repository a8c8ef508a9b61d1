// Arbitrary bytes parsed as an XML document through the charset guesses. The
// first byte picks the charset the data's source claims; the rest is the
// document. Whatever loads is read back through the helpers and printed.

#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

const char* const Suggestions[] = {"", "UTF-8", "ISO-8859-1", "UTF-16LE", "UTF-16BE", "no-such"};

void ReadBack(const TiXmlNode* root)
{
  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const char* tag = child->Value();
    std::string text;
    XmlHelpers::GetString(root, tag, text);
    XmlHelpers::GetStringValue(root, tag, text);
    std::vector<std::string> values;
    XmlHelpers::GetStringArray(root, tag, values, true, ",");
    bool flag = false;
    XmlHelpers::GetBoolean(root, tag, flag);
    int number = 0;
    XmlHelpers::GetInt(root, tag, number, -10, 10);
    float real = 0;
    XmlHelpers::GetFloat(root, tag, real, 0.0f, 1.0f);
    XmlHelpers::GetAttribute(child, "urlencoded");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const char* suggested = Suggestions[data[0] % (sizeof(Suggestions) / sizeof(Suggestions[0]))];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  CVRINTinyXML doc;
  const bool parsed = *suggested != '\0' ? doc.Parse(bytes, std::string(suggested))
                                         : doc.Parse(bytes);
  if (!parsed || doc.RootElement() == nullptr)
    return 0;

  ReadBack(doc.RootElement());
  TiXmlPrinter printer;
  doc.Accept(&printer);
  CVRINTinyXML again;
  again.Parse(printer.Str(), TIXML_ENCODING_UTF8);
  return 0;
}
