/*
 * Converts media objects to DIDL-Lite XML and back. For reading, libxml2 parses the text, Build
 * copies each object's element into an NPT_XmlElementNode tree, and ReadObject fills the fields
 * from it and then writes them out again into didl. For writing, a filter string becomes a bit
 * mask, and the item and container versions of ToDidl wrap the shared fields in their own tag,
 * with optional fields gated by a bit. The number and time parsers return an error for values that
 * do not fit. An object that cannot be read is logged and left out while the others are kept.
 */
#include "compat/upnp/Didl.h"

#include "compat/upnp/UPnPKit.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
constexpr const char* ItemLogger = "platinum.media.server.item";
constexpr const char* DidlLogger = "platinum.media.server.didl";
// Lookups compare these URIs exactly and ignore the prefix used in the document. They have to
// agree with the ones declared in Header(), or text written here could not be read back.
constexpr const char* NsDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* NsUpnp = "urn:schemas-upnp-org:metadata-1-0/upnp/";
constexpr const char* NsDlna = "urn:schemas-dlna-org:metadata-1-0/";
constexpr const char* NsVrin = "urn:schemas-vrin-org:metadata-1-0/";

void Log(const char* logger, int level, const std::string& message)
{
  NPT_LogManager::Log(logger, level, message);
}

const char* ResultName(int result)
{
  switch (result)
  {
    case NPT_FAILURE:
      return "FAILURE";
    case NPT_ERROR_INVALID_PARAMETERS:
      return "NPT_ERROR_INVALID_PARAMETERS";
    case NPT_ERROR_OUT_OF_RANGE:
      return "NPT_ERROR_OVERFLOW";
    case NPT_ERROR_INTERNAL:
      return "NPT_ERROR_INTERNAL";
    default:
      return "UNKNOWN";
  }
}

void LogCheck(const char* logger, int level, int result, const std::string& expression)
{
  // A longer line is cut to 511 characters by snprintf, which still ends it with a zero.
  char line[512];
  snprintf(line, sizeof(line), "NPT_CHECK failed, result=%d (%s) [%s]", result, ResultName(result),
           expression.c_str());
  Log(logger, level, line);
}

bool EqualNoCase(const std::string& a, const char* b)
{
  return strcasecmp(a.c_str(), b) == 0;
}

// The limit counts bytes, not characters, so a UTF-8 text reaches it sooner than its length on
// screen suggests.
std::string Cut(const std::string& text, size_t max)
{
  return text.size() > max ? text.substr(0, max) : text;
}

// Anything other than these three words, in any letter case, counts as false, including an empty
// text.
bool IsTrue(const std::string& text)
{
  return EqualNoCase(text, "1") || EqualNoCase(text, "true") || EqualNoCase(text, "yes");
}

// The tag is written as it stands and only the text is escaped, so callers pass fixed names with
// their prefix.
void AppendElement(std::string& out, const char* tag, const std::string& text)
{
  out += "<";
  out += tag;
  out += ">";
  PLT_Didl::AppendEscaped(out, text);
  out += "</";
  out += tag;
  out += ">";
}

void AppendAttribute(std::string& out, const char* name, const std::string& value,
                     bool escape = true)
{
  out += " ";
  out += name;
  out += "=\"";
  if (escape)
    PLT_Didl::AppendEscaped(out, value);
  else
    out += value;
  out += "\"";
}

bool Gate(uint64_t mask, int bit)
{
  // The mask is 64 bits wide because the bits in use go up to 50.
  return (mask >> bit) & 1;
}

void AppendPersons(std::string& out, const std::vector<PLT_PersonEntry>& list, const char* tag)
{
  std::string collected;
  for (const PLT_PersonEntry& person : list)
  {
    // A nameless person is skipped only when something has already been written. The list "A", ""
    // gives one element, while "", "A" gives an empty one followed by A. An empty list writes
    // nothing.
    if (person.name.empty() && list.size() >= 2 && !collected.empty())
      continue;
    collected += "<upnp:";
    collected += tag;
    if (!person.role.empty())
      AppendAttribute(collected, "role", person.role);
    collected += ">";
    PLT_Didl::AppendEscaped(collected, person.name);
    collected += "</upnp:";
    collected += tag;
    collected += ">";
  }
  out += collected;
}

// The text of a child element in the namespace, cut to max; "" when absent.
std::string ChildText(const NPT_XmlElementNode& element, const char* name, const char* ns,
                      size_t max)
{
  const NPT_XmlElementNode* child = element.GetChild(name, ns);
  if (!child || !child->hasText)
    return "";
  return Cut(child->text, max);
}

// ChildText returns "" both for a missing child and for an empty one. This tells whether there was
// text at all, which the required fields need.
bool HasChildText(const NPT_XmlElementNode& element, const char* name, const char* ns)
{
  const NPT_XmlElementNode* child = element.GetChild(name, ns);
  return child && child->hasText;
}

// The fallback covers a missing child, one without text, one that does not start with a number,
// and a value above 32 bits.
uint32_t ChildNumber(const NPT_XmlElementNode& element, const char* name, const char* ns,
                     uint32_t fallback)
{
  const NPT_XmlElementNode* child = element.GetChild(name, ns);
  uint32_t value = 0;
  if (!child || !child->hasText || PLT_Didl::ParseUnsigned(child->text, value) != NPT_SUCCESS)
    return fallback;
  return value;
}

// ---- dates ----
struct DateForm
{
  const char* parse;
  const char* write;
};

// Tries each form in turn and writes the date back in the same form, or returns "" when none fits,
// which makes ToDidl leave the field out. The whole text has to be used up, so trailing characters
// rule a form out.
std::string NormaliseDate(const std::string& text)
{
  if (text.empty())
    return "";
  // ANSI C, W3C (date and time, or date alone), RFC 1123, RFC 1036.
  static const DateForm forms[] = {
      {"%a %b %d %H:%M:%S %Y", "%a %b %e %H:%M:%S %Y"},
      {"%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%H:%M:%S"},
      {"%Y-%m-%d", "%Y-%m-%d"},
      {"%a, %d %b %Y %H:%M:%S GMT", "%a, %d %b %Y %H:%M:%S GMT"},
      {"%A, %d-%b-%y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT"},
  };
  for (const DateForm& form : forms)
  {
    tm parsed = {};
    // strptime returns the first character it did not use, or null when the form does not match. A
    // date with a time also matches the date-only form, but leaves "T..." over and is refused
    // there.
    const char* end = strptime(text.c_str(), form.parse, &parsed);
    if (!end)
      continue;
    std::string rest(end);
    // W3C carries a zone after the time; the date alone carries nothing.
    if (std::strcmp(form.parse, "%Y-%m-%dT%H:%M:%S") == 0)
    {
      // Fractions of a second are dropped: a rest of ".120+01:00" becomes "+01:00". With digits
      // only, nothing is left and the time counts as having no zone.
      if (!rest.empty() && rest[0] == '.')
        rest.erase(0, rest.find_first_not_of("0123456789", 1));
      // The zone is copied unchanged and the time is not converted. Six characters with a colon at
      // index 3 fit "+01:00", while "+0100" is refused.
      if (rest == "Z" || (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':'))
      {
        char out[64];
        strftime(out, sizeof(out), form.write, &parsed);
        return std::string(out) + rest;
      }
      if (!rest.empty())
        continue;
    }
    else if (!rest.empty())
      continue;
    char out[64];
    if (strftime(out, sizeof(out), form.write, &parsed) == 0)
      continue;
    return out;
  }
  return "";
}

// ---- the XML layer ----
bool Build(xmlNode* node, NPT_XmlElementNode& element, int depth)
{
  // Bounds the recursion, so a deeply nested document cannot use up the stack. FromDidl starts
  // each object at depth 1.
  if (depth > PLT_Didl::MaxDepth)
    return false;
  element.tag = reinterpret_cast<const char*>(node->name);
  if (node->ns)
  {
    if (node->ns->href)
      element.namespaceUri = reinterpret_cast<const char*>(node->ns->href);
    if (node->ns->prefix)
      element.prefix = reinterpret_cast<const char*>(node->ns->prefix);
  }
  for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
  {
    NPT_XmlElementNode::Attribute entry;
    entry.name = reinterpret_cast<const char*>(attribute->name);
    if (attribute->ns && attribute->ns->prefix)
      entry.prefix = reinterpret_cast<const char*>(attribute->ns->prefix);
    // Returns a new string that must go back through xmlFree. Null, as for an empty attribute,
    // leaves the value empty.
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    if (value)
    {
      entry.value = reinterpret_cast<const char*>(value);
      xmlFree(value);
    }
    element.attributes.push_back(std::move(entry));
  }
  for (xmlNode* child = node->children; child; child = child->next)
  {
    if (child->type == XML_ELEMENT_NODE)
    {
      auto sub = std::make_unique<NPT_XmlElementNode>();
      if (!Build(child, *sub, depth + 1))
        return false;
      element.children.push_back(std::move(sub));
    }
    else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
             !element.hasText && child->content)
    {
      element.text = reinterpret_cast<const char*>(child->content);
      element.hasText = true;
    }
  }
  return true;
}

// Writes the text ahead of all children and adds no xmlns declarations, so the result suits a log
// line but is not a faithful copy of the source.
void AppendXml(const NPT_XmlElementNode& element, std::string& out)
{
  const std::string name = element.prefix.empty() ? element.tag
                                                  : element.prefix + ":" + element.tag;
  out += "<" + name;
  for (const auto& attribute : element.attributes)
  {
    out += " " +
           (attribute.prefix.empty() ? attribute.name : attribute.prefix + ":" + attribute.name);
    out += "=\"";
    PLT_Didl::AppendEscaped(out, attribute.value);
    out += "\"";
  }
  out += ">";
  if (element.hasText)
    PLT_Didl::AppendEscaped(out, element.text);
  for (const auto& child : element.children)
    AppendXml(*child, out);
  out += "</" + name + ">";
}
} // namespace

// ---- the element ----
const NPT_XmlElementNode* NPT_XmlElementNode::GetChild(const std::string& name,
                                                       const std::string& ns) const
{
  for (const auto& child : children)
    if (child->tag == name && child->namespaceUri == ns)
      return child.get();
  return nullptr;
}

std::vector<const NPT_XmlElementNode*> NPT_XmlElementNode::GetChildren(const std::string& name,
                                                                       const std::string& ns) const
{
  std::vector<const NPT_XmlElementNode*> found;
  for (const auto& child : children)
    if (child->tag == name && child->namespaceUri == ns)
      found.push_back(child.get());
  return found;
}

// The pointer goes into the attribute list, so adding or removing an attribute can make it
// invalid. Null means absent, which differs from an empty value.
const std::string* NPT_XmlElementNode::GetAttribute(const std::string& name,
                                                    const std::string& prefix) const
{
  for (const auto& attribute : attributes)
    if (attribute.name == name && attribute.prefix == prefix)
      return &attribute.value;
  return nullptr;
}

void NPT_XmlElementNode::RemoveAttribute(const std::string& name)
{
  for (auto it = attributes.begin(); it != attributes.end(); ++it)
  {
    if (it->name == name && it->prefix.empty())
    {
      attributes.erase(it);
      return;
    }
  }
}

// Changes the attribute without a prefix if there is one, otherwise adds it at the end. One of the
// same name with a prefix is left alone.
void NPT_XmlElementNode::SetAttribute(const std::string& name, const std::string& value)
{
  for (auto& attribute : attributes)
  {
    if (attribute.name == name && attribute.prefix.empty())
    {
      attribute.value = value;
      return;
    }
  }
  attributes.push_back({"", name, value});
}

std::string NPT_XmlElementNode::ToXml() const
{
  std::string out;
  AppendXml(*this, out);
  return out;
}

// ---- protocol info ----
int PLT_ProtocolInfo::SetProtocolInfo(const std::string& text)
{
  *this = PLT_ProtocolInfo();
  std::vector<std::string> fields;
  size_t start = 0;
  for (int i = 0; i < 3; ++i)
  {
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos)
      return NPT_ERROR_INVALID_PARAMETERS;
    fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  fields.push_back(text.substr(start));
  for (const std::string& field : fields)
    if (field.empty())
      return NPT_ERROR_INVALID_PARAMETERS;
  m_Protocol = fields[0];
  m_Mask = fields[1];
  m_ContentType = fields[2];
  m_Extra = fields[3];
  // Set only once every field has passed. After an error the object is as newly constructed.
  m_Valid = true;
  return NPT_SUCCESS;
}

// An invalid value gives "", so a res element without usable protocol info is still written, with
// an empty attribute.
std::string PLT_ProtocolInfo::ToString() const
{
  if (!m_Valid)
    return "";
  return m_Protocol + ":" + m_Mask + ":" + m_ContentType + ":" + m_Extra;
}

// ---- the helpers ----
const char* PLT_Didl::Header()
{
  return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
         "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" "
         "xmlns:sec=\"http://www.sec.co.kr/\" "
         "xmlns:vrin=\"urn:schemas-vrin-org:metadata-1-0/\">";
}

// Builds the mask that Gate tests in the ToDidl methods. An empty filter, or an entry starting
// with "*", asks for everything. For example "dc:date,res@size" sets bits 12, 16, 17 and 19.
uint64_t PLT_Didl::MaskFromFilter(const std::string& filter)
{
  if (filter.empty())
    return AllBits;
  // The shift is done in 64 bits, since shifting a plain int by 32 or more is undefined.
  auto bit = [](int n) { return uint64_t(1) << n; };
  const uint64_t res = bit(17);
  // Title has no bit because it is always written. Each res@ attribute also sets the res bit, as
  // an attribute cannot be written without its element. Bits 27 and 29 have no name here, so no
  // named field asks for upnp:icon or upnp:toc.
  const std::pair<const char*, uint64_t> names[] = {
      {"dc:title", 0},
      {"@refID", bit(31)},
      {"dc:creator", bit(0)},
      {"upnp:artist", bit(1)},
      {"upnp:actor", bit(9)},
      {"upnp:director", bit(11)},
      {"upnp:author", bit(10)},
      {"dc:date", bit(12)},
      {"upnp:album", bit(2)},
      {"upnp:genre", bit(3)},
      {"upnp:albumArtURI", bit(4)},
      {"upnp:albumArtURI@dlna:profileID", bit(4)},
      {"dc:description", bit(5)},
      {"upnp:longDescription", bit(26)},
      {"upnp:originalTrackNumber", bit(8)},
      {"upnp:lastPlaybackPosition", bit(32)},
      {"upnp:lastPlaybackTime", bit(33)},
      {"upnp:playbackCount", bit(34)},
      {"@searchable", bit(6)},
      {"upnp:searchClass", bit(30)},
      {"container@searchable", bit(6)},
      {"@childcount", bit(7)},
      {"container@childCount", bit(7)},
      {"upnp:programTitle", bit(13)},
      {"upnp:seriesTitle", bit(14)},
      {"upnp:episodeNumber", bit(15)},
      {"upnp:rating", bit(28)},
      {"dc:publisher", bit(35)},
      {"res", res},
      {"res@duration", res | bit(18)},
      {"@duration", res | bit(18)},
      {"res@size", res | bit(19)},
      {"res@protection", res | bit(20)},
      {"res@resolution", res | bit(21)},
      {"res@bitrate", res | bit(22)},
      {"res@bitsPerSample", res | bit(23)},
      {"res@nrAudioChannels", res | bit(24)},
      {"res@sampleFrequency", res | bit(25)},
      {"upnp:episodeCount", bit(36)},
      {"upnp:episodeSeason", bit(37)},
      {"vrin:dateadded", bit(44)},
      {"vrin:rating", bit(45)},
      {"vrin:votes", bit(46)},
      {"vrin:artwork", bit(47)},
      {"vrin:uniqueidentifier", bit(48)},
      {"vrin:country", bit(49)},
      {"vrin:userrating", bit(50)},
  };
  uint64_t mask = 0;
  size_t start = 0;
  for (;;)
  {
    const size_t comma = filter.find(',', start);
    const std::string entry = filter.substr(start,
                                            comma == std::string::npos ? comma : comma - start);
    if (!entry.empty() && entry[0] == '*')
      return AllBits;
    mask |= bit(16);
    for (const auto& [name, bits] : names)
    {
      // An entry matches when it is the beginning of a name, in any letter case, and the first
      // such row wins. Row order therefore matters: "res" must stand before "res@duration", or
      // asking for "res" would add the duration. An empty entry between two commas matches the
      // title row and adds nothing there. Spaces are not trimmed, so " dc:date" matches no row.
      if (entry.size() <= std::strlen(name) && strncasecmp(entry.c_str(), name, entry.size()) == 0)
      {
        mask |= bits;
        break;
      }
    }
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return mask;
}

// Escapes both kinds of quotes as well, so the result fits in element text and in attribute
// values.
void PLT_Didl::AppendEscaped(std::string& out, const std::string& text)
{
  for (const char c : text)
  {
    switch (c)
    {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        // XML 1.0 cannot carry other control characters, not even as
        // references: one would make the whole answer unreadable.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          break;
        out += c;
    }
  }
}

// The hours are not padded and not limited to a day: 3723 gives "1:02:03.000". The fraction is
// always zero because only whole seconds are kept.
std::string PLT_Didl::TimeStampToString(uint32_t seconds)
{
  char text[32];
  snprintf(text, sizeof(text), "%u:%02u:%02u.000", seconds / 3600, (seconds / 60) % 60,
           seconds % 60);
  return text;
}

// Skips leading blanks, needs at least one digit and stops at the first character that is not one,
// so "12abc" gives 12 and "-5" is an error. The value is left unchanged on failure.
int PLT_Didl::ParseUnsigned64(const std::string& text, uint64_t& value)
{
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
    return NPT_ERROR_INVALID_PARAMETERS;
  uint64_t result = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
  {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Too large is refused, never wrapped.
    if (result > (UINT64_MAX - digit) / 10)
      return NPT_ERROR_OUT_OF_RANGE;
    result = result * 10 + digit;
  }
  value = result;
  return NPT_SUCCESS;
}

// Parses in 64 bits and then checks the range, so 4294967296 is refused and does not turn into 0.
int PLT_Didl::ParseUnsigned(const std::string& text, uint32_t& value)
{
  uint64_t wide = 0;
  const int result = ParseUnsigned64(text, wide);
  if (result != NPT_SUCCESS)
    return result;
  if (wide > UINT32_MAX)
    return NPT_ERROR_OUT_OF_RANGE;
  value = static_cast<uint32_t>(wide);
  return NPT_SUCCESS;
}

// Reads H:MM:SS from the right and needs both colons. "1:02:03.5" loses ".5", then adds 3, 2 * 60
// and 1 * 3600 to get 3723. Minutes and seconds are not limited to 59, so "0:90:00" gives 5400.
// The output is only meaningful when NPT_SUCCESS is returned.
int PLT_Didl::ParseTimeStamp(const std::string& text, uint32_t& seconds)
{
  seconds = 0;
  std::string str = text;
  const size_t dot = str.rfind('.');
  if (dot != std::string::npos)
    str.erase(dot);
  uint64_t total = 0;
  const int factors[] = {1, 60};
  for (const int factor : factors)
  {
    const size_t separator = str.rfind(':');
    if (separator == std::string::npos)
      return NPT_FAILURE;
    uint32_t value = 0;
    const int result = ParseUnsigned(str.substr(separator + 1), value);
    if (result != NPT_SUCCESS)
    {
      LogCheck(DidlLogger, NPT_LOG_LEVEL_WARNING, result,
               "(str.SubString(separator+1).ToInteger(value))");
      return result;
    }
    // The sum is kept in 64 bits, so large fields cannot wrap before the check at the end.
    total += static_cast<uint64_t>(value) * factor;
    if (factor == 1)
      seconds = value;
    str.erase(separator);
  }
  uint32_t hours = 0;
  const int result = ParseUnsigned(str, hours);
  if (result != NPT_SUCCESS)
  {
    LogCheck(DidlLogger, NPT_LOG_LEVEL_WARNING, result, "(str.ToInteger(value))");
    return result;
  }
  total += static_cast<uint64_t>(hours) * 3600;
  // A sum past 32 bits is refused, not wrapped.
  if (total > UINT32_MAX)
    return NPT_ERROR_OUT_OF_RANGE;
  seconds = static_cast<uint32_t>(total);
  return NPT_SUCCESS;
}

int PLT_Didl::ToDidl(PLT_MediaObject& object, const std::string& filter, std::string& didl)
{
  return object.ToDidl(MaskFromFilter(filter), didl);
}

// The list is null after a failure and may be empty after a success. Only a problem with the
// document itself fails the call; a bad object is skipped.
int PLT_Didl::FromDidl(const std::string& xml, PLT_MediaObjectListReference& objects)
{
  objects.reset();
  Log(DidlLogger, NPT_LOG_LEVEL_FINE, "Parsing Didl...");
  // No network, no entity substitution, no DTD loading; a document that
  // carries a DTD at all is refused below.
  xmlDoc* doc = xml.size() > MaxBytes
                    ? nullptr
                    : xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "utf-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc || doc->intSubset || doc->extSubset)
  {
    if (doc)
      xmlFreeDoc(doc);
    LogCheck(DidlLogger, NPT_LOG_LEVEL_SEVERE, NPT_FAILURE, "(parser.Parse(xml, node))");
    return NPT_FAILURE;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root)
  {
    xmlFreeDoc(doc);
    Log(DidlLogger, NPT_LOG_LEVEL_SEVERE, "Invalid node type");
    return NPT_FAILURE;
  }
  if (strcasecmp(reinterpret_cast<const char*>(root->name), "DIDL-Lite") != 0)
  {
    xmlFreeDoc(doc);
    Log(DidlLogger, NPT_LOG_LEVEL_SEVERE, "Invalid node tag");
    return NPT_FAILURE;
  }
  auto list = std::make_shared<PLT_MediaObjectList>();
  size_t seen = 0;
  for (xmlNode* child = root->children; child; child = child->next)
  {
    if (child->type != XML_ELEMENT_NODE)
      continue;
    // Counts every child element, including those skipped later, so the limit bounds the work done
    // and not just the length of the list.
    if (++seen > MaxObjects)
    {
      Log(DidlLogger, NPT_LOG_LEVEL_WARNING, "Too many objects, the rest is dropped");
      break;
    }
    NPT_XmlElementNode element;
    if (!Build(child, element, 1))
    {
      Log(DidlLogger, NPT_LOG_LEVEL_WARNING, "Invalid didl for object: too deep");
      continue;
    }
    std::unique_ptr<PLT_MediaObject> object;
    // The tag name decides the type, in any letter case. The namespace is not looked at here,
    // though ReadObject later uses it to find the res children.
    if (EqualNoCase(element.tag, "Container"))
      object = std::make_unique<PLT_MediaContainer>();
    else if (EqualNoCase(element.tag, "item"))
      object = std::make_unique<PLT_MediaItem>();
    else
    {
      Log(DidlLogger, NPT_LOG_LEVEL_WARNING, "Invalid node tag");
      continue;
    }
    // The element is passed as changeable because reading rewrites its duration attributes.
    if (object->FromDidl(element) != NPT_SUCCESS)
    {
      Log(DidlLogger, NPT_LOG_LEVEL_WARNING,
          "Invalid didl for object: " + Cut(element.ToXml(), 4096));
      continue;
    }
    list->push_back(std::move(object));
  }
  xmlFreeDoc(doc);
  // Handed over only when complete. The objects hold their own strings, so the document can be
  // freed before this.
  objects = std::move(list);
  return NPT_SUCCESS;
}

// ---- the objects ----
void PLT_MediaObject::Clear()
{
  const bool container = m_IsContainer;
  *this = PLT_MediaObject();
  m_IsContainer = container;
}

int PLT_MediaObject::ToDidl(const std::string& filter, std::string& out)
{
  return ToDidl(PLT_Didl::MaskFromFilter(filter), out);
}

// Appends the fields common to items and containers, without an enclosing tag. Title and class are
// written whatever the mask says. It is not const: an empty creator, publisher list or genre list
// is filled with "Unknown" in the object itself when its bit is set.
int PLT_MediaObject::ToDidl(uint64_t mask, std::string& out)
{
  AppendElement(out, "dc:title", title);
  if (Gate(mask, 0))
  {
    if (creator.empty())
      creator = "Unknown";
    AppendElement(out, "dc:creator", creator);
  }
  if (Gate(mask, 12) && !date.empty())
    AppendElement(out, "dc:date", date);
  if (Gate(mask, 1))
    AppendPersons(out, artists, "artist");
  if (Gate(mask, 9))
    AppendPersons(out, actors, "actor");
  if (Gate(mask, 10))
    AppendPersons(out, authors, "author");
  if (Gate(mask, 11))
    AppendPersons(out, directors, "director");
  if (Gate(mask, 35))
  {
    if (publishers.empty())
      publishers.push_back("Unknown");
    for (const std::string& publisher : publishers)
      AppendElement(out, "dc:publisher", publisher);
  }
  if (Gate(mask, 2) && !album.empty())
    AppendElement(out, "upnp:album", album);
  if (Gate(mask, 3))
  {
    if (genres.empty())
      genres.push_back("Unknown");
    for (const std::string& genre : genres)
      AppendElement(out, "upnp:genre", genre);
  }
  if (Gate(mask, 4))
  {
    for (const PLT_AlbumArtRef& art : albumArts)
    {
      out += "<upnp:albumArtURI";
      if (!art.dlnaProfile.empty())
        AppendAttribute(out, "dlna:profileID", art.dlnaProfile);
      out += ">";
      PLT_Didl::AppendEscaped(out, art.uri);
      out += "</upnp:albumArtURI>";
    }
  }
  if (Gate(mask, 5) && !description.empty())
    AppendElement(out, "dc:description", description);
  if (Gate(mask, 26) && !longDescription.empty())
    AppendElement(out, "upnp:longDescription", longDescription);
  if (Gate(mask, 27) && !iconUri.empty())
    AppendElement(out, "upnp:icon", iconUri);
  if (Gate(mask, 28) && !rating.empty())
    AppendElement(out, "upnp:rating", rating);
  // Zero stands for an unset track number, position or episode number, so it is left out.
  if (Gate(mask, 8) && originalTrackNumber != 0)
    AppendElement(out, "upnp:originalTrackNumber", std::to_string(originalTrackNumber));
  if (Gate(mask, 32) && lastPlaybackPosition != 0)
    AppendElement(out, "upnp:lastPlaybackPosition", std::to_string(lastPlaybackPosition));
  if (Gate(mask, 33) && !lastPlaybackTime.empty())
    AppendElement(out, "upnp:lastPlaybackTime", lastPlaybackTime);
  // Here zero is a real count and is written; a negative value means unknown.
  if (Gate(mask, 34) && playbackCount >= 0)
    AppendElement(out, "upnp:playbackCount", std::to_string(playbackCount));
  if (Gate(mask, 13) && !programTitle.empty())
    AppendElement(out, "upnp:programTitle", programTitle);
  if (Gate(mask, 14) && !seriesTitle.empty())
    AppendElement(out, "upnp:seriesTitle", seriesTitle);
  if (Gate(mask, 15) && episodeNumber != 0)
    AppendElement(out, "upnp:episodeNumber", std::to_string(episodeNumber));
  if (Gate(mask, 36) && episodeCount != 0)
    AppendElement(out, "upnp:episodeCount", std::to_string(episodeCount));
  if (Gate(mask, 37))
    AppendElement(out, "upnp:episodeSeason", std::to_string(episodeSeason));
  if (Gate(mask, 29) && !toc.empty())
    AppendElement(out, "upnp:toc", toc);
  if (Gate(mask, 17))
  {
    for (const PLT_MediaResource& resource : resources)
    {
      out += "<res";
      // Missing values have markers: -1 for the duration and the numbers below, UINT64_MAX for the
      // size, since a size of 0 is a valid one.
      if (Gate(mask, 18) && resource.duration != -1)
        AppendAttribute(out, "duration",
                        PLT_Didl::TimeStampToString(static_cast<uint32_t>(resource.duration)));
      if (Gate(mask, 19) && resource.size != UINT64_MAX)
        AppendAttribute(out, "size", std::to_string(resource.size));
      if (Gate(mask, 20) && !resource.protection.empty())
        AppendAttribute(out, "protection", resource.protection);
      if (Gate(mask, 21) && !resource.resolution.empty())
        AppendAttribute(out, "resolution", resource.resolution);
      const std::pair<int, std::pair<const char*, int32_t>> numbers[] = {
          {22, {"bitrate", resource.bitrate}},
          {23, {"bitsPerSample", resource.bitsPerSample}},
          {25, {"sampleFrequency", resource.sampleFrequency}},
          {24, {"nrAudioChannels", resource.nrAudioChannels}}};
      for (const auto& [gate, field] : numbers)
      {
        if (Gate(mask, gate) && field.second != -1)
          AppendAttribute(out, field.first, std::to_string(static_cast<uint32_t>(field.second)));
      }
      // Written without a bit of its own, so each res element that comes out has it, even if
      // empty.
      AppendAttribute(out, "protocolInfo", resource.protocolInfo.ToString());
      for (const auto& [name, value] : resource.extraAttributes)
      {
        out += " ";
        PLT_Didl::AppendEscaped(out, name);
        out += "=\"";
        PLT_Didl::AppendEscaped(out, value);
        out += "\"";
      }
      out += ">";
      PLT_Didl::AppendEscaped(out, resource.uri);
      out += "</res>";
    }
  }
  // These elements have no bit in the mask and are written whatever the filter asks for.
  for (const PLT_SecElement& element : secElements)
  {
    out += "<sec:" + element.name;
    for (const auto& [name, value] : element.attributes)
      AppendAttribute(out, ("sec:" + name).c_str(), value);
    out += ">";
    PLT_Didl::AppendEscaped(out, element.value);
    out += "</sec:" + element.name + ">";
  }
  if (Gate(mask, 44) && !dateAdded.empty())
    AppendElement(out, "vrin:dateadded", dateAdded);
  if (Gate(mask, 45))
  {
    char value[64];
    // One decimal is kept, so 7.26 becomes "7.3". Even the largest float needs only about 42
    // characters, so the buffer is long enough.
    snprintf(value, sizeof(value), "%.1f", static_cast<double>(ratingValue));
    AppendElement(out, "vrin:rating", value);
  }
  if (Gate(mask, 46) && !votes.empty())
    AppendElement(out, "vrin:votes", votes);
  if (Gate(mask, 47))
  {
    for (const PLT_ArtworkRef& art : artwork)
    {
      // An artwork entry without a type is left out, even when it has a URL.
      if (art.type.empty())
        continue;
      out += "<vrin:artwork";
      AppendAttribute(out, "type", art.type);
      out += ">";
      PLT_Didl::AppendEscaped(out, art.url);
      out += "</vrin:artwork>";
    }
  }
  if (Gate(mask, 48) && !uniqueIdentifier.empty())
    AppendElement(out, "vrin:uniqueidentifier", uniqueIdentifier);
  if (Gate(mask, 49))
    for (const std::string& country : countries)
      AppendElement(out, "vrin:country", country);
  if (Gate(mask, 50))
    AppendElement(out, "vrin:userrating", std::to_string(userRating));
  out += "<upnp:class";
  if (!className.empty())
    AppendAttribute(out, "name", className, false);
  out += ">";
  PLT_Didl::AppendEscaped(out, classType);
  out += "</upnp:class>";
  return NPT_SUCCESS;
}

namespace
{
// Writes the attributes that items and containers share, so it must be called while the opening
// tag is still open. Only refID depends on the filter.
void AppendIdentity(std::string& out, const PLT_MediaObject& object, uint64_t mask)
{
  AppendAttribute(out, "id", object.objectId);
  AppendAttribute(out, "parentID", object.parentId);
  if (Gate(mask, 31) && !object.refId.empty())
    AppendAttribute(out, "refID", object.refId);
  AppendAttribute(out, "restricted", object.restricted ? "1" : "0");
}
} // namespace

int PLT_MediaItem::ToDidl(uint64_t mask, std::string& out)
{
  out += "<item";
  AppendIdentity(out, *this, mask);
  out += ">";
  // The class name in the call picks the base version. A plain ToDidl(mask, out) would call this
  // method again without end.
  const int result = PLT_MediaObject::ToDidl(mask, out);
  if (result != NPT_SUCCESS)
  {
    LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE, result, "(PLT_MediaObject::ToDidl(mask, didl))");
    return result;
  }
  out += "</item>";
  return NPT_SUCCESS;
}

void PLT_MediaContainer::Clear()
{
  PLT_MediaObject::Clear();
  searchClasses.clear();
  searchable = false;
  childCount = -1;
}

int PLT_MediaContainer::ToDidl(uint64_t mask, std::string& out)
{
  out += "<container";
  AppendIdentity(out, *this, mask);
  if (Gate(mask, 6))
    AppendAttribute(out, "searchable", searchable ? "1" : "0");
  // A childCount of -1 means unknown and is left out, while 0 says the container is empty.
  if (Gate(mask, 7) && childCount != -1)
    AppendAttribute(out, "childCount", std::to_string(childCount));
  out += ">";
  if (Gate(mask, 30))
  {
    // The search classes go ahead of the shared fields, inside the container element.
    for (const PLT_SearchClassEntry& entry : searchClasses)
    {
      out += "<upnp:searchClass";
      AppendAttribute(out, "includeDerived", entry.includeDerived ? "1" : "0");
      if (!entry.friendlyName.empty())
        AppendAttribute(out, "name", entry.friendlyName, false);
      out += ">" + entry.type + "</upnp:searchClass>";
    }
  }
  const int result = PLT_MediaObject::ToDidl(mask, out);
  if (result != NPT_SUCCESS)
  {
    LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE, result, "(PLT_MediaObject::ToDidl(mask, didl))");
    return result;
  }
  out += "</container>";
  return NPT_SUCCESS;
}

int PLT_MediaObject::FromDidl(NPT_XmlElementNode& element)
{
  return ReadObject(element);
}

// Fills the fields from the element and then builds didl. The lists are appended to, so the item
// and container versions call Clear before it. After a failure some fields are already set, and
// the object should not be used.
int PLT_MediaObject::ReadObject(NPT_XmlElementNode& element)
{
  if (const std::string* value = element.GetAttribute("restricted"))
    restricted = IsTrue(Cut(*value, 5));
  creator = ChildText(element, "creator", NsDc, 256);
  date = NormaliseDate(ChildText(element, "date", NsDc, 256));

  const std::string* id = element.GetAttribute("id");
  const std::string* parent = element.GetAttribute("parentID");
  // Both attributes and both texts are required. An element such as an empty title has no text
  // node, so it fails here just as a missing one does.
  if (!id || !parent || !HasChildText(element, "title", NsDc) ||
      !HasChildText(element, "class", NsUpnp))
  {
    LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE, NPT_FAILURE,
             !id       ? "(element->GetAttribute(\"id\"))"
             : !parent ? "(element->GetAttribute(\"parentID\"))"
                       : "(PLT_XmlHelper::GetChildText(title, class))");
    return NPT_FAILURE;
  }
  objectId = Cut(*id, 1024);
  parentId = Cut(*parent, 1024);
  if (const std::string* ref = element.GetAttribute("refID"))
    refId = Cut(*ref, 1024);
  // The inner limit is the wider one, so 256 bytes are what remains.
  title = Cut(ChildText(element, "title", NsDc, 1024), 256);
  classType = Cut(ChildText(element, "class", NsUpnp, 1024), 256);

  const std::pair<const char*, std::vector<PLT_PersonEntry>*> persons[] = {
      {"artist", &artists}, {"author", &authors}, {"actor", &actors}, {"director", &directors}};
  for (const auto& [tag, list] : persons)
  {
    for (const NPT_XmlElementNode* child : element.GetChildren(tag, NsUpnp))
    {
      // A person without text is kept with an empty name, and AppendPersons decides whether it is
      // written.
      PLT_PersonEntry person;
      if (child->hasText)
        person.name = Cut(child->text, 1024);
      if (const std::string* role = child->GetAttribute("role"))
        person.role = Cut(*role, 1024);
      list->push_back(person);
    }
  }
  for (const NPT_XmlElementNode* child : element.GetChildren("publisher", NsDc))
    if (child->hasText)
      publishers.push_back(child->text);
  album = ChildText(element, "album", NsUpnp, 256);
  programTitle = ChildText(element, "programTitle", NsUpnp, 1024);
  seriesTitle = ChildText(element, "seriesTitle", NsUpnp, 1024);
  episodeNumber = ChildNumber(element, "episodeNumber", NsUpnp, 0);
  episodeCount = ChildNumber(element, "episodeCount", NsUpnp, 0);
  episodeSeason = ChildNumber(element, "episodeSeason", NsUpnp, static_cast<uint32_t>(-1));
  for (const NPT_XmlElementNode* child : element.GetChildren("genre", NsUpnp))
    if (child->hasText)
      genres.push_back(Cut(child->text, 256));
  description = ChildText(element, "description", NsDc, 1024);
  longDescription = ChildText(element, "longDescription", NsUpnp, 1024);
  iconUri = ChildText(element, "icon", NsUpnp, 1024);
  rating = ChildText(element, "rating", NsUpnp, 1024);
  toc = ChildText(element, "toc", NsUpnp, 1024);
  for (const NPT_XmlElementNode* child : element.GetChildren("albumArtURI", NsUpnp))
  {
    if (!child->hasText)
      continue;
    PLT_AlbumArtRef art;
    art.uri = Cut(child->text, 1024);
    for (const auto& attribute : child->attributes)
      if (attribute.name == "profileID" && attribute.prefix == "dlna")
        art.dlnaProfile = Cut(attribute.value, 1024);
    albumArts.push_back(art);
  }
  originalTrackNumber = ChildNumber(element, "originalTrackNumber", NsUpnp, 0);
  lastPlaybackPosition = ChildNumber(element, "lastPlaybackPosition", NsUpnp, 0);
  lastPlaybackTime = NormaliseDate(ChildText(element, "lastPlaybackTime", NsUpnp, 256));
  // A missing count becomes the largest 32-bit value and turns into -1 in the cast, which ToDidl
  // leaves out. A count above INT32_MAX turns negative too and is treated the same way.
  playbackCount = static_cast<int32_t>(
      ChildNumber(element, "playbackCount", NsUpnp, static_cast<uint32_t>(-1)));

  for (auto& child : element.children)
  {
    // A res element has to be in the same namespace as its item or container, whatever URI that
    // is. The other fields are looked up under fixed namespaces.
    if (child->tag != "res" || child->namespaceUri != element.namespaceUri)
      continue;
    PLT_MediaResource resource;
    if (child->hasText)
    {
      resource.uri = Cut(child->text, 1024);
      const size_t scheme = resource.uri.find("://");
      const std::string protocol = scheme == std::string::npos ? ""
                                                               : resource.uri.substr(0, scheme);
      const bool web = EqualNoCase(protocol, "http") || EqualNoCase(protocol, "https");
      const std::string rest = scheme == std::string::npos ? "" : resource.uri.substr(scheme + 3);
      const bool valid = !protocol.empty() &&
                         (!web || (!rest.empty() && rest[0] != '/' && rest[0] != ':'));
      if (!valid)
      {
        Log(ItemLogger, NPT_LOG_LEVEL_WARNING, "Invalid resource uri: " + resource.uri);
        continue;
      }
    }
    else
      Log(ItemLogger, NPT_LOG_LEVEL_WARNING,
          "No resource text found in: " + Cut(child->ToXml(), 4096));
    if (const std::string* info = child->GetAttribute("protocolInfo"))
    {
      if (resource.protocolInfo.SetProtocolInfo(Cut(*info, 256)) != NPT_SUCCESS)
        Log(ItemLogger, NPT_LOG_LEVEL_WARNING,
            "Invalid resource protocol info: " + Cut(*info, 256));
    }
    else
      Log(ItemLogger, NPT_LOG_LEVEL_WARNING,
          "No protocol info found in: " + Cut(child->ToXml(), 4096));
    if (const std::string* value = child->GetAttribute("protection"))
      resource.protection = Cut(*value, 256);
    if (const std::string* value = child->GetAttribute("resolution"))
      resource.resolution = Cut(*value, 256);
    if (const std::string* value = child->GetAttribute("size"))
    {
      if (PLT_Didl::ParseUnsigned64(Cut(*value, 256), resource.size) != NPT_SUCCESS)
        resource.size = UINT64_MAX;
    }
    if (const std::string* value = child->GetAttribute("duration"))
    {
      uint32_t seconds = 0;
      // The field is a signed 32-bit number with -1 for unknown, so longer times are treated as
      // unreadable.
      if (PLT_Didl::ParseTimeStamp(Cut(*value, 256), seconds) != NPT_SUCCESS || seconds > INT32_MAX)
      {
        resource.duration = -1;
        // The element is changed along with the field. From here on the value pointer must not be
        // used, because it pointed into the removed attribute.
        child->RemoveAttribute("duration");
      }
      else
      {
        resource.duration = static_cast<int32_t>(seconds);
        // Puts the duration in the form ToDidl writes: "0:01:30.500" becomes "0:01:30.000".
        child->SetAttribute("duration", PLT_Didl::TimeStampToString(seconds));
      }
    }
    resources.push_back(resource);
  }

  dateAdded = NormaliseDate(ChildText(element, "dateadded", NsVrin, 256));
  {
    const std::string text = ChildText(element, "rating", NsVrin, 1024);
    size_t i = text.find_first_not_of(" \t");
    const std::string number = i == std::string::npos ? "" : text.substr(i);
    char* end = nullptr;
    const double value = number.empty() ? 0.0 : std::strtod(number.c_str(), &end);
    // Only a plain decimal fraction counts: no hexadecimal, no inf or nan.
    const bool plain = !number.empty() && end && end != number.c_str() &&
                       number.find_first_not_of("+-0123456789.eE") == std::string::npos;
    ratingValue = plain ? static_cast<float>(value) : 0.0f;
  }
  votes = ChildText(element, "votes", NsVrin, 256);
  for (const NPT_XmlElementNode* child : element.GetChildren("artwork", NsVrin))
  {
    PLT_ArtworkRef art;
    if (const std::string* type = child->GetAttribute("type"))
      art.type = *type;
    art.url = child->hasText ? child->text : "";
    artwork.push_back(art);
  }
  uniqueIdentifier = ChildText(element, "uniqueidentifier", NsVrin, 256);

  // This has to come last, since it writes the fields read above. ToDidl is the version of the
  // actual class, so the body has its item or container tag. The stored text is rebuilt from the
  // fields, not copied from the source, and so shows shortened texts and normalised dates.
  didl.clear();
  std::string body;
  const int result = ToDidl(PLT_Didl::AllBits, body);
  if (result != NPT_SUCCESS)
  {
    LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE, result, "(res)");
    return result;
  }
  didl = std::string(PLT_Didl::Header()) + body + PLT_Didl::Footer();
  return NPT_SUCCESS;
}

int PLT_MediaItem::FromDidl(NPT_XmlElementNode& element)
{
  // Cleared before the tag check, so an object that is reused holds nothing old even when the
  // check fails.
  Clear();
  if (!EqualNoCase(element.tag, "item"))
  {
    LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE, NPT_ERROR_INTERNAL, "(((-20000-0) - 8))");
    return NPT_ERROR_INTERNAL;
  }
  return ReadObject(element);
}

// Reads what only a container has and leaves the rest to ReadObject. An absent childCount stays at
// the -1 set by Clear.
int PLT_MediaContainer::FromDidl(NPT_XmlElementNode& element)
{
  Clear();
  if (!EqualNoCase(element.tag, "Container"))
    return NPT_ERROR_INTERNAL;
  if (const std::string* value = element.GetAttribute("searchable"))
    searchable = IsTrue(Cut(*value, 5));
  if (const std::string* value = element.GetAttribute("childCount"))
  {
    uint32_t count = 0;
    const int result = PLT_Didl::ParseUnsigned(Cut(*value, 256), count);
    // A childCount that is present but unreadable fails the whole container, unlike a bad number
    // in the shared fields, which falls back to a default. 2147483647 is the largest count
    // accepted.
    if (result != NPT_SUCCESS || count > INT32_MAX)
    {
      LogCheck(ItemLogger, NPT_LOG_LEVEL_SEVERE,
               result != NPT_SUCCESS ? result : NPT_ERROR_OUT_OF_RANGE, "(str.ToInteger(count))");
      return result != NPT_SUCCESS ? result : NPT_ERROR_OUT_OF_RANGE;
    }
    childCount = static_cast<int32_t>(count);
  }
  // A search class needs both its text and includeDerived. Without either one, only that entry is
  // skipped and the container is still read.
  for (const NPT_XmlElementNode* child : element.GetChildren("searchClass", NsUpnp))
  {
    if (!child->hasText)
    {
      Log(ItemLogger, NPT_LOG_LEVEL_WARNING,
          "No searchClass text found in: " + Cut(child->ToXml(), 4096));
      continue;
    }
    const std::string* derived = child->GetAttribute("includeDerived");
    if (!derived)
    {
      Log(ItemLogger, NPT_LOG_LEVEL_WARNING,
          "No required attribute searchClass@includeDerived found in: " +
              Cut(child->ToXml(), 4096));
      continue;
    }
    PLT_SearchClassEntry entry;
    entry.type = child->text;
    if (const std::string* name = child->GetAttribute("name"))
      entry.friendlyName = Cut(*name, 1024);
    entry.includeDerived = IsTrue(Cut(*derived, 1024));
    searchClasses.push_back(entry);
  }
  return ReadObject(element);
}
