#pragma once

#include "gui/InfoBool.h"
#include "gui/InfoLabelText.h"
#include "gui/SkinActionList.h"
#include "items/FileItem.h"

#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

// An item a provider hands out: a file item whose labels may follow infos,
// shown only while its condition holds, with click actions of its own. Its
// numeric id is the program count. GUI thread, under the GUI lock.
class CGUIStaticItem : public CFileItem
{
public:
  // An "item" element of a container's "content".
  CGUIStaticItem(const TiXmlElement* element, int parentID);
  explicit CGUIStaticItem(const CFileItem& item);
  CGUIStaticItem(const CGUIStaticItem& other) = default;
  ~CGUIStaticItem() override;
  CGUIStaticItem* Clone() const override { return new CGUIStaticItem(*this); }

  // Re-reads the labels that follow infos.
  void UpdateInfoLabels(int parentID);
  // Blank is always visible; the item counts hidden until the next refresh.
  void SetVisibleCondition(const std::string& condition, int context);
  // True when the condition's value changed since it was last read.
  bool RefreshVisibility();
  bool IsVisible() const { return m_visCondition == nullptr || m_visState; }
  const CSkinActionList& GetClickActions() const { return m_clickActions; }

private:
  void ReadVerbose(const TiXmlElement* element, int parentID);
  void ReadShort(const TiXmlElement* element, int parentID);

  // A label and the name of what it feeds: "label", "label2", "thumb",
  // "icon" or a property.
  std::vector<std::pair<CInfoLabelText, std::string>> m_info;
  INFO::InfoPtr m_visCondition;
  bool m_visState = false;
  CSkinActionList m_clickActions;
};
