#pragma once

#include <string>

struct _xmlDoc;
struct _xsltStylesheet;

// Applies an XSLT stylesheet to an XML text. Documents are parsed without
// entity substitution, DTD loading or network access, and stylesheets may
// neither read nor write files or the network: both texts may come from
// downloaded pages.
class CXsltTransformer
{
public:
  CXsltTransformer();
  ~CXsltTransformer();
  CXsltTransformer(const CXsltTransformer&) = delete;
  CXsltTransformer& operator=(const CXsltTransformer&) = delete;

  bool SetInput(const std::string& input);
  bool SetStylesheet(const std::string& stylesheet);
  // Appends the serialised result to output, which is not cleared first.
  bool Transform(std::string& output);

private:
  _xmlDoc* m_ptrXmlInput = nullptr;
  _xmlDoc* m_ptrXmlOutput = nullptr;
  _xmlDoc* m_ptrXmlStylesheet = nullptr; // owned by m_ptrXsltStylesheet once compiled
  _xsltStylesheet* m_ptrXsltStylesheet = nullptr;
};
