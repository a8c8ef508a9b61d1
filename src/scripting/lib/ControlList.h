#pragma once

#include "scripting/lib/Control.h"
#include "scripting/lib/ListItem.h"

#include <cstdint>
#include <string>
#include <vector>

// The script's list and the page control each list owns. The entries live
// here, used by script threads only; the GUI list sees them through bind
// messages, which hand it the entries' own file items.
namespace VRINAddon::vringui
{

// A text or a list item, as addItem takes an entry.
using StringOrListItem = Alternative<std::string, ListItem*>;

// Reached through a list only: never placed in a window of its own.
class ControlSpin : public Control
{
public:
  ControlSpin();

  virtual void setTextures(const char* up, const char* down, const char* upFocus,
                           const char* downFocus, const char* upDisabled, const char* downDisabled);

  uint32_t color = 0xFFFFFFFF;
  std::string strTextureUp;
  std::string strTextureDown;
  std::string strTextureUpFocus;
  std::string strTextureDownFocus;
  std::string strTextureUpDisabled;
  std::string strTextureDownDisabled;
};

class ControlList : public Control
{
public:
  // A window's own list: the window sets the spin.
  ControlList() = default;
  ControlList(long x, long y, long width, long height, const char* font = nullptr,
              const char* textColor = nullptr, const char* buttonTexture = nullptr,
              const char* buttonFocusTexture = nullptr, const char* selectedColor = nullptr,
              long imageWidth = 10, long imageHeight = 10, long itemTextXOffset = 10,
              long itemTextYOffset = 2, long itemHeight = 27, long space = 2, long alignmentY = 4);
  ~ControlList() override;

  CGUIControl* BuildGuiControl() override;
  // Selecting and clicking an entry are the script's.
  bool canAcceptMessages(int actionId) override;

  virtual void addItem(StringOrListItem item, bool sendMessage = true);
  virtual void addItems(std::vector<StringOrListItem> items);
  virtual void selectItem(long item);
  virtual void removeItem(int index);
  virtual void reset();
  virtual Control* getSpinControl();
  virtual long getSelectedPosition();
  virtual ListItem* getSelectedItem();
  virtual void setImageDimensions(long imageWidth, long imageHeight);
  virtual void setItemHeight(long height);
  virtual void setSpace(int space);
  virtual void setPageControlVisible(bool visible);
  virtual long size();
  virtual long getItemHeight();
  virtual long getSpace();
  virtual ListItem* getListItem(int index);
  // The GUI list shows copies of these from now on, in place of any bound
  // entries; the script's entries stay as they are. Nothing while the list
  // is in no window.
  virtual void setStaticContent(const std::vector<ListItem*>& items);

  // Takes a reference of its own.
  void SetSpin(ControlSpin* spin);

  std::vector<ListItem*> vecItems;
  std::string strFont;
  ControlSpin* pSpin = nullptr;
  uint32_t textColor = 0;
  uint32_t selectedColor = 0;
  std::string strTextureButton;
  std::string strTextureButtonFocus;
  int imageHeight = 0;
  int imageWidth = 0;
  int itemHeight = 0;
  int space = 0;
  int itemTextOffsetX = 0;
  int itemTextOffsetY = 0;
  uint32_t alignmentY = 0;

private:
  // A text becomes a new ListItem; read where it lies, as a batch is.
  void AddEntry(StringOrListItem& item, bool sendMessage);
  void AddListItem(ListItem* item, bool sendMessage);
  // Posts the whole list to the GUI list.
  void BindItems();
  long SelectedPosition();
};

} // namespace VRINAddon::vringui
