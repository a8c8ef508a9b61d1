/*
 * Runs libxslt over texts held in memory. An object keeps a parsed input and a compiled
 * stylesheet, which may be set in either order but must both be there before Transform; they stay
 * afterwards, so the next run can replace just one. The file and network limits reach libxslt by
 * two ways, as process-wide defaults while compiling and through the context while transforming.
 * Failures are returned as false.
 */
#include "core/XsltTransformer.h"

#include "core/Log.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace
{

// No entity substitution (an external entity would read local files into the
// document), no DTD loading, no network.
constexpr int ParseOptions = XML_PARSE_NONET;

void XsltErrorToLog(void* /*ctx*/, const char* format, ...)
{
  char message[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters and the closing zero.
  vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  CLog::Log(LOGDEBUG, "XSLT: %s", message);
}

xmlDocPtr ParseMemory(const std::string& text)
{
  // The parser takes the length as an int, which a larger size would not fit.
  if (text.size() > static_cast<size_t>(INT_MAX))
    return nullptr;
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, ParseOptions);
}

// One set of preferences for the process: no file or network access, neither
// for document() during a transformation nor for xsl:import and xsl:include
// while compiling, which only consult the default preferences.
xsltSecurityPrefsPtr SecurityPrefs()
{
  static const xsltSecurityPrefsPtr prefs = [] {
    xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
    // A null result is kept for the life of the process; SetStylesheet and Transform then refuse
    // to work.
    if (p == nullptr)
      return p;
    for (xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
      xsltSetSecurityPrefs(p, option, xsltSecurityForbid);
    // libxslt keeps this pointer as its default, so the set must not be freed.
    xsltSetDefaultSecurityPrefs(p);
    return p;
  }();
  return prefs;
}

} // namespace

CXsltTransformer::CXsltTransformer()
{
  xmlLoadExtDtdDefaultValue = 0;
  xsltSetGenericErrorFunc(nullptr, XsltErrorToLog);
  SecurityPrefs();
}

CXsltTransformer::~CXsltTransformer()
{
  if (m_ptrXmlInput != nullptr)
    xmlFreeDoc(m_ptrXmlInput);
  if (m_ptrXmlOutput != nullptr)
    xmlFreeDoc(m_ptrXmlOutput);
  // This frees the stylesheet's document as well; freeing m_ptrXmlStylesheet too would be a double
  // free.
  if (m_ptrXsltStylesheet != nullptr)
    xsltFreeStylesheet(m_ptrXsltStylesheet);
}

bool CXsltTransformer::SetInput(const std::string& input)
{
  if (m_ptrXmlInput != nullptr)
    xmlFreeDoc(m_ptrXmlInput);
  // A failed parse stores null: the earlier input is gone, and Transform fails until a good one is
  // set.
  m_ptrXmlInput = ParseMemory(input);
  return m_ptrXmlInput != nullptr;
}

bool CXsltTransformer::SetStylesheet(const std::string& stylesheet)
{
  if (m_ptrXsltStylesheet != nullptr)
  {
    xsltFreeStylesheet(m_ptrXsltStylesheet);
    // The early returns below would otherwise leave a freed pointer for the destructor to free
    // again.
    m_ptrXsltStylesheet = nullptr;
  }
  m_ptrXmlStylesheet = nullptr;

  xmlDocPtr doc = ParseMemory(stylesheet);
  if (doc == nullptr)
  {
    CLog::Log(LOGDEBUG, "could not xmlParseMemory stylesheetdoc");
    return false;
  }
  // Without the preferences, xsl:import and xsl:include would go unchecked.
  if (SecurityPrefs() == nullptr)
  {
    xmlFreeDoc(doc);
    return false;
  }
  m_ptrXsltStylesheet = xsltParseStylesheetDoc(doc);
  if (m_ptrXsltStylesheet == nullptr)
  {
    CLog::Log(LOGDEBUG, "could not parse stylesheetdoc");
    // The stylesheet takes over the document only when compiling succeeds, so here it is still
    // ours to free.
    xmlFreeDoc(doc);
    return false;
  }
  m_ptrXmlStylesheet = doc;
  return true;
}

bool CXsltTransformer::Transform(std::string& output)
{
  xsltSecurityPrefsPtr prefs = SecurityPrefs();
  if (m_ptrXsltStylesheet == nullptr || m_ptrXmlInput == nullptr || prefs == nullptr)
  {
    CLog::Log(LOGDEBUG, "XSLT: xslt transformation failed");
    return false;
  }

  if (m_ptrXmlOutput != nullptr)
  {
    xmlFreeDoc(m_ptrXmlOutput);
    m_ptrXmlOutput = nullptr;
  }

  xsltTransformContextPtr context = xsltNewTransformContext(m_ptrXsltStylesheet, m_ptrXmlInput);
  if (context == nullptr || xsltSetCtxtSecurityPrefs(prefs, context) != 0)
  {
    if (context != nullptr)
      xsltFreeTransformContext(context);
    CLog::Log(LOGDEBUG, "XSLT: xslt transformation failed");
    return false;
  }
  m_ptrXmlOutput = xsltApplyStylesheetUser(m_ptrXsltStylesheet, m_ptrXmlInput, nullptr, nullptr,
                                           nullptr, context);
  // The context is needed for this one run only and is freed before the result is tested, so both
  // outcomes release it.
  xsltFreeTransformContext(context);
  if (m_ptrXmlOutput == nullptr)
  {
    CLog::Log(LOGDEBUG, "XSLT: xslt transformation failed");
    return false;
  }

  xmlChar* buffer = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&buffer, &length, m_ptrXmlOutput, m_ptrXsltStylesheet) != 0)
    return false;
  // An empty result can leave the buffer null; that counts as success and appends nothing.
  if (buffer != nullptr)
  {
    output.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    xmlFree(buffer);
  }
  return true;
}
