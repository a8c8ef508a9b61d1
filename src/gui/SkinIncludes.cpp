/*
 * Reads includes, defaults, constants and variables from skin XML into maps and rewrites a
 * window's tree with them. LoadFile parses a document and LoadDefinitions stores copies of its
 * definitions, going back through LoadReferencedFile into LoadFile for the files it names. Resolve
 * works from the top down: it appends defaults to a node, replaces its include calls by their
 * bodies, expands its constants, and then does the same for the children, those just brought in
 * included. The node budget and the nesting depth handed along keep this finite.
 */
#include "gui/SkinIncludes.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinIncludeServices.h"
#include "paths/PathUtils.h"

#include <cctype>
#include <functional>

namespace
{

// "$KEYWORD[value]" references replaced by what the replacer makes of the
// value; brackets inside the value nest. False when nothing was replaced.
// The rules of the info labels' CInfoLabelText::ReplaceKeyword, which lands
// on its own: call that once both are in.
bool ReplaceKeyword(const std::string& input, const std::string& keyword,
                    const std::function<std::string(const std::string&)>& replacer,
                    std::string& out)
{
  const std::string pattern = "$" + keyword + "[";
  size_t index = 0;
  // Each search starts behind the last replaced reference, so text that the replacer returned is
  // copied as it stands and not searched for further references.
  for (size_t pos = input.find(pattern); pos != std::string::npos; pos = input.find(pattern, index))
  {
    const size_t valueStart = pos + pattern.size();
    size_t close = std::string::npos;
    int depth = 1;
    // For "$PARAM[a[1]]" the depth runs 1, 2, 1, 0, so the value is "a[1]" and the inner bracket
    // does not end it.
    for (size_t i = valueStart; i < input.size(); ++i)
    {
      if (input[i] == '[')
        ++depth;
      else if (input[i] == ']' && --depth == 0)
      {
        close = i;
        break;
      }
    }
    if (close == std::string::npos)
    {
      CLog::Log(LOGERROR, "Error parsing value - missing ']' in \"%s\"", input.c_str());
      break;
    }
    // Index leaves 0 with the first replacement and so doubles as the mark that one was made.
    // Until then out is not touched, and a caller must not read it when the result is false.
    if (index == 0)
      out.clear();
    out.append(input, index, pos - index);
    out += replacer(input.substr(valueStart, close - valueStart));
    index = close + 1;
  }
  if (index == 0)
    return false;
  // Copies the rest, which after a missing ']' includes the unclosed reference unchanged.
  out.append(input, index, std::string::npos);
  return true;
}

// Skin files name their neighbours relative to the skin folder; nothing may
// lead out of it.
bool StaysInSkinFolder(const std::string& file)
{
  return PathUtils::IsContainedRelativePath(file);
}

bool IsText(const TiXmlNode* node)
{
  return node != nullptr && node->Type() == TiXmlNode::TINYXML_TEXT;
}

bool HasName(const TiXmlNode* node, const char* name)
{
  return node != nullptr && node->ValueStr() == name;
}

bool EvaluateCondition(const std::string& condition)
{
  return GetServices<GUIInfoManagerServices>()->evaluateBool(condition, 0, nullptr);
}

// The clone of an element is an element, which makes the downcast valid. The copy is deep and
// owned by the caller, so a definition outlives the document it was read from.
std::unique_ptr<TiXmlElement> CopyOf(const TiXmlElement& element)
{
  return std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(element.Clone()));
}

} // namespace

// Constants are expanded only in these attributes and in the text of these elements; names match
// with their exact case.
CSkinIncludes::CSkinIncludes()
    : m_constantAttributes{"x",     "y",   "width",  "height", "center",       "max",
                           "min",   "w",   "h",      "time",   "acceleration", "delay",
                           "start", "end", "border", "repeat"},
      m_constantNodes{"posx",        "posy",         "left",        "centerleft",   "right",
                      "centerright", "top",          "centertop",   "bottom",       "centerbottom",
                      "width",       "height",       "offsetx",     "offsety",      "textoffsetx",
                      "textoffsety", "textwidth",    "spinposx",    "spinposy",     "spinwidth",
                      "spinheight",  "radioposx",    "radioposy",   "radiowidth",   "radioheight",
                      "markwidth",   "markheight",   "sliderwidth", "sliderheight", "itemgap",
                      "bordersize",  "timeperimage", "fadetime",    "pauseatend",   "depth"}
{}

CSkinIncludes::~CSkinIncludes() = default;

// Forgetting the files together with the definitions is what lets LoadFile read them again.
void CSkinIncludes::Clear()
{
  m_includes.clear();
  m_defaults.clear();
  m_constants.clear();
  m_skinvariables.clear();
  m_files.clear();
}

bool CSkinIncludes::LoadFile(const std::string& file)
{
  if (IsFileLoaded(file))
    return true;
  // A file being read is not in m_files yet, so a cycle shows up only here: when a names b and b
  // names a, the inner call for a returns false and b is read to its end.
  if (m_filesBeingRead.count(file) != 0)
  {
    CLog::Log(LOGWARNING, "Skin includes file %s refers back to itself; reference skipped",
              file.c_str());
    return false;
  }

  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGINFO, "Error loading includes.xml file (%s): %s (row=%i, col=%i)", file.c_str(),
              document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
    return false;
  }

  // Has to be marked before LoadDefinitions, which may come back into LoadFile for the files it
  // refers to.
  m_filesBeingRead.insert(file);
  const bool loaded = LoadDefinitions(document.RootElement());
  m_filesBeingRead.erase(file);
  if (loaded)
    m_files.push_back(file);
  return loaded;
}

// Referenced files are read during the include pass, before this file's own defaults, constants
// and variables. As the first definition of a name stays, those of a referenced file win over the
// ones here.
bool CSkinIncludes::LoadDefinitions(const TiXmlElement* root)
{
  if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "includes"))
  {
    CLog::Log(LOGERROR, "Skin includes must start with the <includes> tag");
    return false;
  }

  for (const TiXmlElement* include = root->FirstChildElement("include"); include != nullptr;
       include = include->NextSiblingElement("include"))
  {
    const char* name = include->Attribute("name");
    if (name != nullptr && include->FirstChild() != nullptr)
    {
      const TiXmlElement* definition = include->FirstChildElement("definition");
      IncludeParams defaults;
      // Parameters need a "definition" child beside them to hold the body. Without one the whole
      // include element would be the body, and its "param" elements would be inserted as content.
      if (ReadParams(include, "default", defaults) && definition == nullptr)
      {
        CLog::Log(LOGWARNING, "Skin has invalid include definition: %s", name);
        continue;
      }
      if (m_includes.count(name) == 0)
        m_includes.emplace(name,
                           std::make_pair(CopyOf(definition != nullptr ? *definition : *include),
                                          std::move(defaults)));
      continue;
    }
    const char* file = include->Attribute("file");
    if (file == nullptr)
      continue;
    const char* condition = include->Attribute("condition");
    // Evaluated once, at load time, and not recorded for the window as the conditions met in
    // ExpandIncludes are.
    if (condition == nullptr || EvaluateCondition(condition))
      LoadReferencedFile(file);
  }

  for (const TiXmlElement* node = root->FirstChildElement("default"); node != nullptr;
       node = node->NextSiblingElement("default"))
  {
    const char* type = node->Attribute("type");
    if (type != nullptr && node->FirstChild() != nullptr && m_defaults.count(type) == 0)
      m_defaults.emplace(type, CopyOf(*node));
  }

  for (const TiXmlElement* node = root->FirstChildElement("constant"); node != nullptr;
       node = node->NextSiblingElement("constant"))
  {
    const char* name = node->Attribute("name");
    if (name != nullptr && node->FirstChild() != nullptr)
      m_constants.emplace(name, node->FirstChild()->ValueStr());
  }

  for (const TiXmlElement* node = root->FirstChildElement("variable"); node != nullptr;
       node = node->NextSiblingElement("variable"))
  {
    const char* name = node->Attribute("name");
    if (name != nullptr && node->FirstChild() != nullptr && m_skinvariables.count(name) == 0)
      m_skinvariables.emplace(name, CopyOf(*node));
  }
  return true;
}

// Compares the path strings exactly, so two spellings of one path count as two files.
bool CSkinIncludes::IsFileLoaded(const std::string& file) const
{
  for (const std::string& loaded : m_files)
  {
    if (loaded == file)
      return true;
  }
  return false;
}

const TiXmlElement* CSkinIncludes::GetVariable(const std::string& name) const
{
  const auto it = m_skinvariables.find(name);
  return it != m_skinvariables.end() ? it->second.get() : nullptr;
}

void CSkinIncludes::LoadReferencedFile(const std::string& file)
{
  // Checked on the name as the skin wrote it, before getSkinPath turns it into the path to open.
  if (!StaysInSkinFolder(file))
  {
    CLog::Log(LOGWARNING, "Skin includes file %s lies outside the skin folder; refused",
              file.c_str());
    return;
  }
  LoadFile(GetServices<SkinIncludeServices>()->getSkinPath(file));
}

void CSkinIncludes::Resolve(TiXmlElement* node, IncludeConditions* conditions)
{
  // Each public call starts with a full budget; the recursive overload must not reset it, or the
  // limit would hold per node and not for the whole tree.
  m_expansionBudget = MaxExpandedElements;
  Resolve(node, conditions, 0);
}

namespace
{
// Nodes of the subtree at node, counted up to limit.
int CountNodes(const TiXmlNode* node, int limit)
{
  // Each child is counted only up to what is left of the limit, so the result is at most limit +
  // 1: with a limit of 3 a subtree of 50 nodes gives 4, which is enough to tell that it does not
  // fit.
  int count = 1;
  for (const TiXmlNode* child = node->FirstChild(); child != nullptr && count <= limit;
       child = child->NextSibling())
    count += CountNodes(child, limit - count);
  return count;
}
} // namespace

// Has to be asked before the copy is made. A copy that does not fit sets the budget to -1, which
// refuses every later one in the same Resolve, small ones too, and keeps the error from being
// logged again.
bool CSkinIncludes::SpendExpansion(const TiXmlNode* copied)
{
  // Every node a copy brings counts: one element may hold a large body.
  const int cost = m_expansionBudget > 0 ? CountNodes(copied, m_expansionBudget) : 1;
  if (cost <= m_expansionBudget)
  {
    m_expansionBudget -= cost;
    return true;
  }
  if (m_expansionBudget >= 0)
  {
    CLog::Log(LOGERROR, "Skin includes expand to more than %d elements; the rest left unexpanded",
              MaxExpandedElements);
    m_expansionBudget = -1;
  }
  return false;
}

void CSkinIncludes::Resolve(TiXmlElement* node, IncludeConditions* conditions, int depth)
{
  if (node == nullptr)
    return;
  // Children that an expansion brought in, by how deep that expansion nests.
  Depths depths;
  // Goes before the loop because it changes the list of children the loop walks. A child missing
  // from the map was there from the start and keeps the depth of this node.
  ResolveNode(node, conditions, depth, depths);
  for (TiXmlElement* child = node->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const auto it = depths.find(child);
    Resolve(child, conditions, it != depths.end() ? it->second : depth);
  }
}

void CSkinIncludes::ResolveNode(TiXmlElement* node, IncludeConditions* conditions, int depth,
                                Depths& depths)
{
  // Defaults go in first since they may themselves hold include calls, which the second step then
  // finds among the node's children.
  AppendDefaults(node, depth, depths);
  ExpandIncludes(node, conditions, depth, depths);
  ExpandConstants(node);
}

void CSkinIncludes::AppendDefaults(TiXmlElement* node, int depth, Depths& depths)
{
  if (node->ValueStr() != "control")
    return;
  const char* type = node->Attribute("type");
  const auto it = m_defaults.find(type != nullptr ? type : "");
  if (it == m_defaults.end())
    return;
  // A default that holds a control of its own type would nest without end.
  if (depth >= MaxExpansionDepth)
  {
    CLog::Log(LOGWARNING, "Skin default of control type %s nests too deep; not applied",
              it->first.c_str());
    return;
  }

  // Read before anything is appended, so only the control's own position counts. A control with
  // its own "posx" takes no "left" or "right" from the default, which would place it a second way
  // on the same axis.
  const bool hasPosX = node->FirstChildElement("posx") != nullptr;
  const bool hasPosY = node->FirstChildElement("posy") != nullptr;
  for (const TiXmlElement* child = it->second->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const std::string& name = child->ValueStr();
    if (hasPosX &&
        (name == "left" || name == "right" || name == "centerleft" || name == "centerright"))
      continue;
    if (hasPosY &&
        (name == "top" || name == "bottom" || name == "centertop" || name == "centerbottom"))
      continue;
    if (!SpendExpansion(child))
      return;
    // Goes behind the control's own children, so a search for the first child of a name meets the
    // control's value before the default's.
    if (TiXmlNode* appended = node->InsertEndChild(*child))
      depths[appended->ToElement()] = depth + 1;
  }
}

void CSkinIncludes::ExpandIncludes(TiXmlElement* node, IncludeConditions* conditions, int depth,
                                   Depths& depths)
{
  TiXmlElement* include = node->FirstChildElement("include");
  while (include != nullptr)
  {
    // Loaded before the name is looked up, so a call can use an include that the file it names
    // defines.
    if (const char* file = include->Attribute("file"))
      LoadReferencedFile(file);

    if (const char* condition = include->Attribute("condition"))
    {
      const bool value = EvaluateCondition(condition);
      // Recorded for false as well as true, since a window has to notice a change in either
      // direction. A call whose condition is false stays in the tree unexpanded.
      if (conditions != nullptr)
        (*conditions)[condition] = value;
      if (!value)
      {
        include = include->NextSiblingElement("include");
        continue;
      }
    }

    // A call gives its name as an attribute, with optional "param" children, or as its text; the
    // text form passes no parameters and gets the definition's defaults.
    std::string name;
    IncludeParams params;
    if (const char* named = include->Attribute("name"))
    {
      name = named;
      ReadParams(include, "value", params);
    }
    else if (IsText(include->FirstChild()))
      name = include->FirstChild()->ValueStr();

    const auto definition = m_includes.find(name);
    if (definition == m_includes.end())
    {
      CLog::Log(LOGWARNING, "Skin has invalid include: %s", name.c_str());
      include = include->NextSiblingElement("include");
      continue;
    }

    const auto known = depths.find(include);
    // A call that an earlier round brought in has its own depth. For a body that calls itself, a
    // call written in the window has depth 0, the one it brings 1, and the one at 32 is left.
    const int callDepth = known != depths.end() ? known->second : depth;
    if (callDepth >= MaxExpansionDepth)
    {
      CLog::Log(LOGWARNING, "Skin include %s nests deeper than %d expansions; left unexpanded",
                name.c_str(), MaxExpansionDepth);
      include = include->NextSiblingElement("include");
      continue;
    }

    // Emplace keeps what the call gave, so defaults fill only the gaps.
    for (const auto& [key, value] : definition->second.second)
      params.emplace(key, value);
    TiXmlElement* firstInserted = nullptr;
    for (const TiXmlElement* child = definition->second.first->FirstChildElement();
         child != nullptr && SpendExpansion(child); child = child->NextSiblingElement())
    {
      // The tree gets a copy, as the stored body must stay unchanged for the next call. Inserting
      // before the call keeps the body's order and its place among the siblings.
      TiXmlNode* inserted = node->InsertBeforeChild(include, *child);
      if (inserted == nullptr)
        continue;
      TiXmlElement* element = inserted->ToElement();
      if (firstInserted == nullptr)
        firstInserted = element;
      if (!SubstituteParamsIn(element, params))
        depths[element] = callDepth + 1;
    }
    // Everything before the call is done: the search goes on from what the
    // call brought, so each expansion costs what it adds, not a rescan.
    TiXmlElement* next = firstInserted != nullptr ? firstInserted : include->NextSiblingElement();
    // The map is keyed by address, so the entry must go with the element: a later element could be
    // given the same address.
    depths.erase(include);
    node->RemoveChild(include);
    // The next element may itself be a call, which NextSiblingElement would step over, so it is
    // tested first.
    include = next != nullptr && next->ValueStr() != "include" ? next->NextSiblingElement("include")
                                                               : next;
  }
}

void CSkinIncludes::ExpandConstants(TiXmlElement* node) const
{
  for (TiXmlAttribute* attribute = node->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
  {
    if (m_constantAttributes.count(attribute->NameTStr()) != 0)
      attribute->SetValue(ExpandConstant(attribute->ValueStr()));
  }
  TiXmlNode* text = node->FirstChild();
  // Only text that is the first child is expanded; child elements get their turn when Resolve
  // reaches them.
  if (IsText(text) && m_constantNodes.count(node->ValueStr()) != 0)
    text->SetValue(ExpandConstant(text->ValueStr()));
}

// Expands a comma-separated list piece by piece: with a constant a of 10, "a,5,a" becomes
// "10,5,10". A piece must match a name whole, blanks included, so "a, a" gives "10, a". The value
// put in is not expanded again.
std::string CSkinIncludes::ExpandConstant(const std::string& value) const
{
  std::string result;
  if (value.empty())
    return result;
  size_t start = 0;
  while (true)
  {
    const size_t end = value.find(',', start);
    const std::string piece = value.substr(start, end == std::string::npos ? std::string::npos
                                                                           : end - start);
    const auto constant = m_constants.find(piece);
    result += constant != m_constants.end() ? constant->second : piece;
    if (end == std::string::npos)
      return result;
    result += ',';
    start = end + 1;
  }
}

bool CSkinIncludes::ReadParams(const TiXmlElement* node, const std::string& valueAttribute,
                               IncludeParams& params)
{
  if (node == nullptr || node->FirstChildElement("param") == nullptr)
    return false;
  for (const TiXmlElement* param = node->FirstChildElement("param"); param != nullptr;
       param = param->NextSiblingElement("param"))
  {
    const char* name = param->Attribute("name");
    // A param without a name is skipped but still counts for the result, which tells only that
    // "param" children exist.
    if (name == nullptr || *name == '\0')
      continue;
    std::string value;
    if (const char* attribute = param->Attribute(valueAttribute.c_str()))
      value = attribute;
    else if (IsText(param->FirstChild()))
      value = param->FirstChild()->ValueStr();
    // A param with neither attribute nor text is stored as "", which makes it defined: the
    // definition's default no longer applies.
    params.emplace(name, value);
  }
  return true;
}

void CSkinIncludes::SubstituteParams(TiXmlElement* node, const IncludeParams& params)
{
  SubstituteParamsIn(node, params);
}

bool CSkinIncludes::SubstituteParamsIn(TiXmlElement* node, const IncludeParams& params)
{
  // A nested call's "param" that only passes on an undefined parameter goes,
  // so that the nested include falls back to its own default.
  const auto dropsOut = [node](ParamSubstitution result) {
    // A param whose value is "$PARAM[w]" with w undefined goes, while "$PARAM[w]px" leaves "px"
    // and stays.
    return result == SingleUndefinedParam && HasName(node, "param") &&
           HasName(node->Parent(), "include");
  };

  for (TiXmlAttribute* attribute = node->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
  {
    std::string value;
    const ParamSubstitution result = SubstituteParamsInText(params, attribute->ValueStr(), value);
    if (attribute->NameTStr() == "value" && dropsOut(result))
    {
      // Deletes the node and its attributes, so the loop must not go on and the caller must not
      // touch the node again.
      node->Parent()->RemoveChild(node);
      return true;
    }
    if (result != NoParams)
      attribute->SetValue(value);
  }

  TiXmlNode* first = node->FirstChild();
  if (IsText(first))
  {
    std::string text;
    const ParamSubstitution result = SubstituteParamsInText(params, first->ValueStr(), text);
    if (dropsOut(result))
    {
      node->Parent()->RemoveChild(node);
      return true;
    }
    if (result != NoParams)
      first->SetValue(text);
    return false;
  }
  if (first == nullptr || first->Type() != TiXmlNode::TINYXML_ELEMENT)
    return false;
  for (TiXmlElement* child = first->ToElement(); child != nullptr;)
  {
    // Fetched first, because the child may remove itself and take its sibling link with it.
    TiXmlElement* next = child->NextSiblingElement();
    SubstituteParamsIn(child, params);
    child = next;
  }
  return false;
}

ParamSubstitution CSkinIncludes::SubstituteParamsInText(const IncludeParams& params,
                                                        const std::string& text, std::string& out)
{
  int replaced = 0;
  int undefined = 0;
  std::string result;
  const bool any = ReplaceKeyword(
      text, "PARAM",
      [&](const std::string& name) {
        ++replaced;
        const auto it = params.find(name);
        if (it != params.end())
          return it->second;
        ++undefined;
        return std::string();
      },
      result);
  // Leaves out as it was, so callers look at the result before they use the text.
  if (!any)
    return NoParams;
  out = std::move(result);
  // With a undefined, "$PARAM[a]" ends here. "x$PARAM[a]" leaves text, and two undefined
  // references count as two, so both are ParamsSubstituted.
  if (replaced == 1 && undefined == 1 && out.empty())
    return SingleUndefinedParam;
  return ParamsSubstituted;
}
