#pragma once

#include "gui/engine/GUIControl.h"

#include <memory>
#include <string>

class CGUIListItem;

// Every item container: what the info manager asks of one, besides the
// control base. GUI thread, under the GUI lock.
class IGUIContainer : public CGUIControl
{
public:
  enum VIEW_TYPE
  {
    VIEW_TYPE_NONE = 0,
    VIEW_TYPE_LIST,
    VIEW_TYPE_ICON,
    VIEW_TYPE_BIG_LIST,
    VIEW_TYPE_BIG_ICON,
    VIEW_TYPE_WIDE,
    VIEW_TYPE_BIG_WIDE,
    VIEW_TYPE_WRAP,
    VIEW_TYPE_BIG_WRAP,
    VIEW_TYPE_INFO,
    VIEW_TYPE_BIG_INFO,
  };

  IGUIContainer(int parentID, int controlID, float posX, float posY, float width, float height)
      : CGUIControl(parentID, controlID, posX, posY, width, height)
  {}

  bool IsContainer() const override { return true; }
  virtual std::string GetLabel(int info) const = 0;
  // Relative to the focused item; see the container for the flags.
  virtual std::shared_ptr<CGUIListItem> GetListItem(int offset, unsigned int flags = 0) const = 0;

  VIEW_TYPE GetType() const { return m_type; }
  const std::string& GetLabel() const { return m_label; }
  void SetType(VIEW_TYPE type, const std::string& label)
  {
    m_type = type;
    m_label = label;
  }

protected:
  VIEW_TYPE m_type = VIEW_TYPE_NONE;
  std::string m_label;
};
