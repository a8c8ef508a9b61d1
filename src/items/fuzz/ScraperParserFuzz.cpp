// Arbitrary bytes as a downloaded page, run through the functions of a fixed
// scraper document that uses every kind of step: repeated matches, the four
// group markers, optional sections, comparisons, references to buffers
// holding the page, and an XSLT step over the page.

#include "core/FileAccessServices.h"
#include "core/ServiceStore.h"
#include "items/ScraperParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

constexpr const char* DocumentPath = "scraper.xml";

// The raw string needs its delimiter x because the expressions contain a closing parenthesis
// followed by a quote, as in ([^"]*)", which would end a plain raw string there.
const char* const Document = R"x(<scraper>
<GetSearchResults dest="8">
  <RegExp input="$$5" output="&lt;results&gt;\1&lt;/results&gt;" dest="8">
    <RegExp input="$$1" output="&lt;entity&gt;&lt;title&gt;\1&lt;/title&gt;\(&lt;year&gt;\2&lt;/year&gt;\)&lt;url&gt;http://example.org/?q=\3&lt;/url&gt;&lt;/entity&gt;" dest="5">
      <expression repeat="yes" optional="2" trim="1" encode="3" noclean="3">&lt;a href="([^"]*)"(?: year="(\d+)")?&gt;([^&lt;]*)&lt;/a&gt;</expression>
    </RegExp>
    <expression noclean="1"/>
  </RegExp>
</GetSearchResults>
<GetDetails dest="3" clearbuffers="no">
  <RegExp input="$$1" output="&lt;plot&gt;\1&lt;/plot&gt;" dest="3">
    <expression fixchars="1">&lt;p&gt;(.*?)&lt;/p&gt;</expression>
  </RegExp>
  <RegExp input="$$2" output="&lt;g&gt;\1&lt;/g&gt;" dest="3+">
    <expression repeat="yes" compare="4">([a-z]+)</expression>
  </RegExp>
  <RegExp input="$$1" output="\1$$2" dest="6">
    <expression utf8="yes" repeat="yes" clear="yes">(\w+)</expression>
  </RegExp>
</GetDetails>
<GetArt dest="7">
  <XSLT input="$$1" dest="7">
    <xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
      <xsl:template match="/"><art><xsl:for-each select="//img"><thumb><xsl:value-of select="@src"/></thumb></xsl:for-each></art></xsl:template>
    </xsl:stylesheet>
  </XSLT>
</GetArt>
</scraper>)x";

// Builds the parser on the first call and returns the same one for later inputs, so the document
// is loaded once per process. The object lives until the process ends.
CScraperParser& Parser()
{
  static CScraperParser* parser = [] {
    // The reader has to be in place before Load, which gets the document's text through it.
    CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
      files.readFile = [](const std::string& path, std::string& bytes, std::string& charset,
                          size_t) {
        charset.clear();
        if (path != DocumentPath)
          return FileAccessServices::ReadResult::Missing;
        bytes = Document;
        return FileAccessServices::ReadResult::Read;
      };
    });
    auto* loaded = new CScraperParser;
    // The document is fixed, so a failed load says nothing about the input. Stopping here keeps
    // inputs from running against a parser without functions.
    if (!loaded->Load(DocumentPath))
      __builtin_trap();
    return loaded;
  }();
  return *parser;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string page(reinterpret_cast<const char*>(data), size);
  CScraperParser& parser = Parser();
  for (const char* function : {"GetSearchResults", "GetDetails", "GetArt"})
  {
    // All three are set again for each function, as the one before may have changed the buffers.
    parser.m_param[0] = page;
    // A page of 7 bytes puts its first 3 here and the next 3 in the buffer below. An empty page
    // gives two empty strings, since substr accepts a position equal to the size.
    parser.m_param[1] = page.substr(0, page.size() / 2);
    parser.m_param[3] = page.substr(page.size() / 2, 3);
    parser.Parse(function, nullptr);
  }
  return 0;
}
