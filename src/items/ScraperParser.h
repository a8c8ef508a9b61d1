#pragma once

#include <array>
#include <memory>
#include <string>

class CVRINTinyXML;
class TiXmlDocument;
class TiXmlElement;

namespace ADDON
{
class CScraper;
}

// Runs the functions of a scraper document: named trees of regular-expression
// and XSLT steps that read and write 20 numbered text buffers and leave their
// result (as a rule XML) in one of them. The owning add-on scraper fills the
// buffers with downloaded pages before each Parse and reads the settings and
// strings that steps refer to through ScraperParserServices. Calls on one
// parser must not overlap.
class CScraperParser
{
public:
  static constexpr int BufferCount = 20;

  CScraperParser();
  ~CScraperParser();
  CScraperParser(const CScraperParser&) = delete;
  CScraperParser& operator=(const CScraperParser&) = delete;

  // A document whose root is "scraper", through the virtual file system. On
  // failure the parser is empty.
  bool Load(const std::string& path);
  // The children of the document's root go to the end of the loaded root:
  // the functions of a scraper library the add-on depends on.
  void AppendDocument(const TiXmlDocument* document);

  // Runs the function of that name and returns the text of its result
  // buffer; "" for a function the document lacks. Unless the function says
  // clearbuffers="no", all buffers are empty afterwards.
  std::string Parse(const std::string& function, ADDON::CScraper* scraper);
  // Runs element and its following expression siblings, each after the
  // expressions nested in it.
  void ParseNext(TiXmlElement* element);

  // True until a loaded document has one of the search-URL functions.
  bool IsNoOp() const { return m_isNoop; }
  // What the search-URL function names; "UTF-8" when it names none.
  const char* GetSearchStringEncoding() const { return m_searchStringEncoding.c_str(); }
  const std::string& GetFilename() const { return m_file; }

  // Buffer n ("dest", "compare", "$$n") is m_param[n - 1]; the owner fills
  // and reads them.
  std::array<std::string, BufferCount> m_param;

private:
  using GroupFlags = std::array<bool, BufferCount>;

  size_t m_workLeft = 0;
  bool m_workSpent = false;

  void ExpandReferences(std::string& text);
  // Counts bytes of work against the parse's budget; false, with one error,
  // once it is spent.
  bool Spend(size_t bytes);
  void RunRegExp(const std::string& input, std::string& dest, TiXmlElement* element, bool append);
  void RunXSLT(const std::string& input, std::string& dest, TiXmlElement* element);
  std::string GetSetting(const std::string& id) const;
  void ClearBuffers();

  static void ApplyMarkers(std::string& text);
  static void DecodeJsonEscapes(std::string& text);
  static void ReadGroupList(GroupFlags& flags, const char* list, bool defaultValue);
  static void WrapToken(std::string& text, int group, const std::string& marker);

  std::unique_ptr<CVRINTinyXML> m_document;
  TiXmlElement* m_root = nullptr;
  std::string m_searchStringEncoding = "UTF-8";
  bool m_isNoop = true;
  std::string m_file;
  ADDON::CScraper* m_scraper = nullptr;
};
