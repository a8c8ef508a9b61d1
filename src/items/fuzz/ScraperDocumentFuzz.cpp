// Scraper definition documents as scraper add-ons ship them: the input is
// loaded as the document and each of its functions is run over a small
// fixed page. Nothing may crash, hang or read outside its buffers; each
// parse stays within its work budget.

#include "core/FileAccessServices.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/ServiceStore.h"
#include "core/VRINTinyXML.h"
#include "items/ScraperParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

std::string g_document;

void Install()
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string& path, std::string& bytes, std::string& charset, size_t) {
      charset.clear();
      if (path != "scraper.xml")
        return FileAccessServices::ReadResult::Missing;
      bytes = g_document;
      return FileAccessServices::ReadResult::Read;
    };
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool installed = (Install(), true);
  (void)installed;
  g_document.assign(reinterpret_cast<const char*>(data), size);

  CScraperParser parser;
  if (!parser.Load("scraper.xml"))
    return 0;
  CVRINTinyXML document;
  if (!document.Parse(g_document) || document.RootElement() == nullptr)
    return 0;
  std::vector<std::string> functions;
  for (const TiXmlElement* element = document.RootElement()->FirstChildElement();
       element != nullptr && functions.size() < 16; element = element->NextSiblingElement())
    functions.push_back(element->ValueStr());
  for (const std::string& function : functions)
  {
    parser.m_param[0] = "<a href=\"/t/1\">Alien</a> (1979) $$2 \\1 &amp;";
    parser.m_param[1] = "alien";
    parser.Parse(function, nullptr);
  }
  return 0;
}
