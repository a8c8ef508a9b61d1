#pragma once

#include <string>
#include <vector>

class CFileItem;

// One code of a label mask with the texts kept around it when it has content.
class CMaskPart
{
public:
  CMaskPart(const std::string& prefix, char content, const std::string& postfix)
      : m_prefix(prefix), m_postfix(postfix), m_content(content)
  {}

  std::string m_prefix;
  std::string m_postfix;
  char m_content;
};

// Makes an item's label and second label from two masks such as "%N. %T"
// or "[%N. ]%A - %T", each "%" code standing for one piece of the item's
// data. A mask is assembled once into literal texts and codes; a bracket
// group "[text%Xtext]" keeps its texts only when its code has content.
// Read-only after construction, so one formatter serves a whole list.
class CItemLabelFormatter
{
public:
  // Mask 0 makes the label, mask 1 the second label. Whether extensions are
  // hidden follows "filelists.showextensions" as it stands now.
  CItemLabelFormatter(const std::string& mask, const std::string& mask2);

  // The label from mask 0; when that gives nothing, a file's label loses its
  // extension if extensions are hidden. Callers set the second label from
  // GetContent(1, item).
  void FormatLabel(CFileItem* item) const;
  // FormatLabel, then the second label from mask 1.
  void FormatLabels(CFileItem& item) const;
  // The text of mask `index` (0 or 1) for the item: a literal text is
  // written only between codes that both have content, before the first
  // and after the last only next to content. "" without an item.
  std::string GetContent(unsigned int index, const CFileItem* item) const;
  // One code's text with its prefix and postfix; "" when it has no content.
  std::string GetMaskContent(const CMaskPart& part, const CFileItem* item) const;

  // Rebuilds the texts and codes of mask `index` (0 or 1); an empty mask
  // has neither.
  void AssembleMask(unsigned int index, const std::string& mask);
  // Appends the plain codes of a text without bracket groups; a "%" before
  // any other character stays text.
  void SplitMask(unsigned int index, const std::string& mask);

  // One text more than codes (before, between and after them); none at all
  // for an empty mask.
  const std::vector<std::string>& GetStaticContent(unsigned int index) const;
  const std::vector<CMaskPart>& GetDynamicContent(unsigned int index) const;
  bool HidesFileExtensions() const { return m_hideFileExtensions; }

private:
  // Appends the text of mask `index` (0 or 1) for the item.
  void Compose(unsigned int index, const CFileItem& item, std::string& label) const;
  void SetLabel(CFileItem& item, const std::string& label) const;

  std::vector<std::string> m_staticContent[2];
  std::vector<CMaskPart> m_dynamicContent[2];
  bool m_hideFileExtensions;
};
