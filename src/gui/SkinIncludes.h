#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;
class TiXmlNode;

// Parameter name to value; the first value given for a name stays.
using IncludeParams = std::map<std::string, std::string>;
// The value each include condition had when a window's XML was resolved, by
// condition, so that the window can notice a change later.
using IncludeConditions = std::map<std::string, bool>;

enum ParamSubstitution : int
{
  NoParams = 0,
  ParamsSubstituted = 1,
  // The text was one reference to an undefined parameter and nothing else.
  SingleUndefinedParam = 2,
};

// The skin's reusable XML: include definitions (with parameters), per control
// type defaults, constants and variables, read from the skin's includes
// files. Skin XML is expanded in place before windows and controls are built
// from it. Used on the GUI thread while a skin or a window loads.
class CSkinIncludes
{
public:
  // Expansions nested deeper than this are left unexpanded: a body that calls
  // itself would otherwise grow without end.
  static constexpr int MaxExpansionDepth = 32;
  // The nodes one Resolve may copy in all: an include body that calls itself
  // more than once grows exponentially long before it is deep.
  static constexpr int MaxExpandedElements = 100000;

  CSkinIncludes();
  ~CSkinIncludes();
  CSkinIncludes(const CSkinIncludes&) = delete;
  CSkinIncludes& operator=(const CSkinIncludes&) = delete;

  void Clear();
  // Reads a file at most once between two Clear calls; a file is recorded
  // only when its definitions were read.
  bool LoadFile(const std::string& file);
  bool LoadDefinitions(const TiXmlElement* root);
  bool IsFileLoaded(const std::string& file) const;

  // Expands include calls, control defaults and constants of the tree, and
  // records the include conditions met on the way when conditions is given.
  void Resolve(TiXmlElement* node, IncludeConditions* conditions = nullptr);

  // The stored "variable" element of that exact name; null when none.
  const TiXmlElement* GetVariable(const std::string& name) const;

  std::string ExpandConstant(const std::string& value) const;

  // False when the element has no "param" child.
  static bool ReadParams(const TiXmlElement* node, const std::string& valueAttribute,
                         IncludeParams& params);
  static void SubstituteParams(TiXmlElement* node, const IncludeParams& params);
  static ParamSubstitution SubstituteParamsInText(const IncludeParams& params,
                                                  const std::string& text, std::string& out);

private:
  using Depths = std::map<const TiXmlElement*, int>;

  void Resolve(TiXmlElement* node, IncludeConditions* conditions, int depth);
  void ResolveNode(TiXmlElement* node, IncludeConditions* conditions, int depth, Depths& depths);
  void AppendDefaults(TiXmlElement* node, int depth, Depths& depths);
  void ExpandIncludes(TiXmlElement* node, IncludeConditions* conditions, int depth, Depths& depths);
  void ExpandConstants(TiXmlElement* node) const;
  void LoadReferencedFile(const std::string& file);
  // True when the element took itself out of the tree (and is gone).
  static bool SubstituteParamsIn(TiXmlElement* node, const IncludeParams& params);

  std::map<std::string, std::pair<std::unique_ptr<TiXmlElement>, IncludeParams>> m_includes;
  std::map<std::string, std::unique_ptr<TiXmlElement>> m_defaults;
  std::map<std::string, std::unique_ptr<TiXmlElement>> m_skinvariables;
  std::map<std::string, std::string> m_constants;
  std::vector<std::string> m_files;
  // Files whose reading has begun and not ended: a file that refers back to
  // one of them is skipped.
  std::set<std::string> m_filesBeingRead;
  // Elements the current Resolve may still add.
  int m_expansionBudget = MaxExpandedElements;
  bool SpendExpansion(const TiXmlNode* copied);
  const std::set<std::string> m_constantAttributes;
  const std::set<std::string> m_constantNodes;
};
