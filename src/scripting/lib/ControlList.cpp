/*
 * Keeps a script's list entries and mirrors them into a GUI list container. vecItems is the
 * script's side and holds one reference per entry; adding or removing entries changes it first,
 * and BindItems then sends the whole list to the GUI in a message addressed by iParentId and
 * iControlId. Until the control has an id, entries simply collect in vecItems. Selection is asked
 * of the live control under the GUI lock, and setStaticContent replaces the container's provider
 * directly, bypassing vecItems. A ControlSpin travels with the list, and its height is taken off
 * the list's own.
 */
#include "scripting/lib/ControlList.h"

#include "core/Log.h"
#include "gui/TextStyle.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIStaticItem.h"
#include "gui/controls/StaticListProvider.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "rendering/gui/GUIFontManager.h"
#include "scripting/lib/Controls.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/Window.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace VRINAddon::vringui
{
namespace
{
CTextureInfo Texture(const std::string& file)
{
  CTextureInfo texture;
  texture.filename = file;
  return texture;
}

// Looks up a default image under the "listcontrol" element, which the spin's arrows share with the
// list's own row images.
std::string Skin(const char* element, const char* fallback)
{
  return LookupDefaultImage("listcontrol", element, fallback);
}

// Logs a warning and returns, so a script calling one of these setters carries on. The values
// given to the constructor therefore stay in force, and getItemHeight and getSpace keep returning
// them.
void Unused(const char* method)
{
  CLog::Log(LOGWARNING,
            "ControlList::%s was called but ... it currently isn't defined to do anything.",
            method);
}
} // namespace

// ------------------------------------------------------------------- spin --

ControlSpin::ControlSpin()
    : strTextureUp(Skin("textureup", "scroll-up.png")),
      strTextureDown(Skin("texturedown", "scroll-down.png")),
      strTextureUpFocus(Skin("textureupfocus", "scroll-up-focus.png")),
      strTextureDownFocus(Skin("texturedownfocus", "scroll-down-focus.png")),
      strTextureUpDisabled(Skin("textureupdisabled", "scroll-up.png")),
      strTextureDownDisabled(Skin("texturedowndisabled", "scroll-down.png"))
{
  // The height matters beyond the spin itself: ControlList::BuildGuiControl subtracts it from the
  // list's height.
  dwWidth = 16;
  dwHeight = 16;
}

// Replaces all six names at once. Unlike the label setters, null does not keep the stored name but
// empties it, so a caller changing one arrow has to pass the other five again.
void ControlSpin::setTextures(const char* up, const char* down, const char* upFocus,
                              const char* downFocus, const char* upDisabled,
                              const char* downDisabled)
{
  strTextureUp = up ? up : "";
  strTextureDown = down ? down : "";
  strTextureUpFocus = upFocus ? upFocus : "";
  strTextureDownFocus = downFocus ? downFocus : "";
  strTextureUpDisabled = upDisabled ? upDisabled : "";
  strTextureDownDisabled = downDisabled ? downDisabled : "";
}

// ------------------------------------------------------------------- list --

ControlList::ControlList(long x, long y, long width, long height, const char* font,
                         const char* textColor, const char* buttonTexture,
                         const char* buttonFocusTexture, const char* selectedColor, long imageWidth,
                         long imageHeight, long itemTextXOffset, long itemTextYOffset,
                         long itemHeight, long space, long alignmentY)
    : strFont(font ? font : "font13"), textColor(0xE0F0F0F0), selectedColor(0xFFFFFFFF),
      imageHeight(static_cast<int>(imageHeight)), imageWidth(static_cast<int>(imageWidth)),
      itemHeight(static_cast<int>(itemHeight)), space(static_cast<int>(space)),
      itemTextOffsetX(static_cast<int>(itemTextXOffset)),
      itemTextOffsetY(static_cast<int>(itemTextYOffset)),
      alignmentY(static_cast<uint32_t>(alignmentY))
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  dwWidth = static_cast<int>(width);
  dwHeight = static_cast<int>(height);
  strTextureButton = buttonTexture ? buttonTexture : Skin("texturenofocus", "list-nofocus.png");
  strTextureButtonFocus = buttonFocusTexture ? buttonFocusTexture
                                             : Skin("texturefocus", "list-focus.png");
  ParseColor(textColor, this->textColor);
  ParseColor(selectedColor, this->selectedColor);
  auto* spin = new ControlSpin();
  // The spin sits near the lower right corner, measured from the list's own size and without its
  // position. A list of 400 by 300 puts it at 365, 285.
  spin->dwPosX = dwWidth - 35;
  spin->dwPosY = dwHeight - 15;
  SetSpin(spin);
}

// Gives back the references taken in AddListItem, addItems and SetSpin. An entry that is also held
// elsewhere lives on.
ControlList::~ControlList()
{
  for (ListItem* item : vecItems)
    item->Release();
  if (pSpin)
    pSpin->Release();
}

void ControlList::SetSpin(ControlSpin* spin)
{
  // The new spin is acquired before the old one is released. If both are the same object, the
  // reverse order could free it while it is still needed.
  spin->Acquire();
  if (pSpin)
    pSpin->Release();
  pSpin = spin;
}

CGUIControl* ControlList::BuildGuiControl()
{
  CTextStyle style;
  style.align = alignmentY;
  style.font = GUIFontManager::GetInstance().GetFont(strFont, true);
  style.textColor = CInfoColor(textColor);
  style.focusedColor = CInfoColor(textColor);
  style.selectedColor = CInfoColor(selectedColor);
  style.offsetX = static_cast<float>(itemTextOffsetX);
  style.offsetY = static_cast<float>(itemTextOffsetY);
  CTextStyle second = style;
  // The second label starts as a copy of the first style, so fonts and colours match. It differs
  // in the added alignment bit and in having no offsets, since the script's text offsets apply to
  // the first label only.
  second.align |= 1;
  second.offsetX = 0.0f;
  second.offsetY = 0.0f;
  // Room for the spin and a gap of 5 is taken from the bottom: a height of 200 with the default
  // spin of 16 leaves 179. Without a spin only the 5 is taken off.
  const int spinHeight = pSpin ? pSpin->dwHeight : 0;
  auto* list = new CGUIListContainer(
      iParentId, iControlId, static_cast<float>(dwPosX), static_cast<float>(dwPosY),
      static_cast<float>(dwWidth), static_cast<float>(dwHeight - spinHeight - 5), style, second,
      Texture(strTextureButton), Texture(strTextureButtonFocus), static_cast<float>(itemHeight),
      static_cast<float>(imageWidth), static_cast<float>(imageHeight), static_cast<float>(space));
  pGUIControl = list;
  return list;
}

// Accepts just selection and the left mouse button; other actions on the list are refused.
bool ControlList::canAcceptMessages(int actionId)
{
  return actionId == ActionSelectItem || actionId == ActionMouseLeftClick;
}

void ControlList::addItem(StringOrListItem item, bool sendMessage)
{
  AddEntry(item, sendMessage);
}

// Turns a plain string into a ListItem first, so that vecItems only ever holds ListItem pointers.
void ControlList::AddEntry(StringOrListItem& item, bool sendMessage)
{
  if (item.Which() == StringOrListItem::Kind::First)
  {
    auto* made = new ListItem(item.Former());
    // A temporary hold keeps the new item alive until vecItems has its own reference. It is
    // dropped on both ways out, so after an exception in AddListItem the item is not left behind
    // with this extra hold.
    made->Acquire();
    try
    {
      AddListItem(made, sendMessage);
    }
    catch (...)
    {
      made->Release();
      throw;
    }
    made->Release();
    return;
  }
  AddListItem(item.Later(), sendMessage);
}

// Binds once at the end instead of once per entry, since every bind sends the complete list. For
// growth, 100 entries at capacity 100 plus one more reserve 200, not 101.
void ControlList::addItems(std::vector<StringOrListItem> items)
{
  // Grows as push_back would: many small batches must not each reallocate.
  if (vecItems.size() + items.size() > vecItems.capacity())
    vecItems.reserve(std::max(vecItems.size() + items.size(), 2 * vecItems.capacity()));
  for (StringOrListItem& item : items)
  {
    // A ListItem, as nearly every entry of a big batch is, goes straight in.
    ListItem* given = item.Which() == StringOrListItem::Kind::Second ? item.Later() : nullptr;
    // A null ListItem also fails this test and goes through AddEntry, where AddListItem throws for
    // it.
    if (given)
    {
      given->Acquire();
      vecItems.push_back(given);
    }
    else
      AddEntry(item, false);
  }
  BindItems();
}

// The one place that rejects a null entry. With sendMessage false the entry is stored but the GUI
// is not told until a later BindItems, which lets a caller add several and bind once.
void ControlList::AddListItem(ListItem* item, bool sendMessage)
{
  if (!item)
    throw WindowException("NULL ListItem passed to ControlList::addListItem");
  item->Acquire();
  vecItems.push_back(item);
  if (sendMessage)
    BindItems();
}

void ControlList::BindItems()
{
  // A control in no window has no id the window manager could route by.
  if (iControlId == 0)
    return;
  auto list = std::make_shared<CFileItemList>();
  // One batch: the list's lock once rather than once per item.
  std::vector<std::shared_ptr<CFileItem>> items;
  items.reserve(vecItems.size());
  for (ListItem* item : vecItems)
    items.push_back(item->Item());
  list->AddItems(items);
  // The raw pointer has to be taken before the shared pointer is moved into the message, because
  // list is empty from then on.
  CFileItemList* bound = list.get();
  // The message keeps the only share of the list: freeing a list frees its
  // items' layouts, which only the GUI thread may do while it draws them.
  CGUIMessage message(GuiMsgLabelBind, iParentId, iControlId, 0, 0, std::move(list));
  message.SetPointer(bound);
  CGUIWindowManager::GetInstance().SendThreadMessage(std::move(message), iParentId);
}

void ControlList::selectItem(long item)
{
  // The GUI list checks the index against what it shows (a window's own
  // list may show entries the script never gave); a long beyond an int
  // would reach it cut to another index.
  if (item < 0 || item > std::numeric_limits<int>::max())
    throw WindowException("Index out of range");
  if (iControlId == 0)
    return;
  CGUIMessage message(GuiMsgItemSelect, iParentId, iControlId, static_cast<int>(item));
  CGUIWindowManager::GetInstance().SendThreadMessage(message, iParentId);
}

void ControlList::removeItem(int index)
{
  if (index < 0 || index >= static_cast<int>(vecItems.size()))
    throw WindowException("Index out of range");
  // The pointer is saved before erase takes it out of the vector, and released only afterwards.
  // Later entries move up: after removing index 1, the former index 2 is index 1.
  ListItem* removed = vecItems[index];
  vecItems.erase(vecItems.begin() + index);
  removed->Release();
  BindItems();
}

void ControlList::reset()
{
  PostMessage(GuiMsgLabelReset, "");
  for (ListItem* item : vecItems)
    item->Release();
  vecItems.clear();
}

Control* ControlList::getSpinControl()
{
  return pSpin;
}

// Takes no lock itself, so callers must hold the GUI lock. The control answers synchronously by
// writing the position into the message's first parameter. -1 means there are no script entries or
// no live control.
long ControlList::SelectedPosition()
{
  CGUIControl* gui = LiveGuiControl();
  if (vecItems.empty() || !gui)
    return -1;
  CGUIMessage message(GuiMsgItemSelected, iParentId, iControlId);
  gui->OnMessage(message);
  return message.GetParam1();
}

long ControlList::getSelectedPosition()
{
  CGuiLockWithBlockingCall lock(Hook());
  return SelectedPosition();
}

ListItem* ControlList::getSelectedItem()
{
  CGuiLockWithBlockingCall lock(Hook());
  const long position = SelectedPosition();
  // The GUI list can show more entries than vecItems has, so its position is checked before use.
  // With 3 entries stored, position 5 gives null, not an exception.
  if (position < 0 || position >= static_cast<long>(vecItems.size()))
    return nullptr;
  // The pointer is handed out without a reference taken here; the list keeps its own.
  return vecItems[position];
}

void ControlList::setImageDimensions(long, long)
{
  Unused("setImageDimensions");
}

void ControlList::setItemHeight(long)
{
  Unused("setItemHeight");
}

void ControlList::setSpace(int)
{
  Unused("setSpace");
}

void ControlList::setPageControlVisible(bool)
{
  Unused("setPageControlVisible");
}

// Counts the script's entries, not the rows shown. Both differ for a window's own list or after
// setStaticContent.
long ControlList::size()
{
  return static_cast<long>(vecItems.size());
}

long ControlList::getItemHeight()
{
  return itemHeight;
}

long ControlList::getSpace()
{
  return space;
}

ListItem* ControlList::getListItem(int index)
{
  if (index < 0 || index >= static_cast<int>(vecItems.size()))
    throw WindowException("Index out of range");
  return vecItems[index];
}

// Checks all items before touching anything, so one null leaves the container as it was. The
// entries do not go into vecItems, and the call has no effect without a live container.
void ControlList::setStaticContent(const std::vector<ListItem*>& items)
{
  for (const ListItem* item : items)
    if (!item)
      throw WrongTypeException("setStaticContent takes list items, not None");
  CGuiLockWithBlockingCall lock(Hook());
  auto* container = dynamic_cast<CGUIBaseContainer*>(LiveGuiControl());
  if (!container)
    return;
  std::vector<std::shared_ptr<CGUIStaticItem>> statics;
  statics.reserve(items.size());
  // An item without a CFileItem becomes a blank entry instead of being skipped, so positions in
  // the container match those in the given vector.
  for (const ListItem* item : items)
    statics.push_back(item->Item() ? std::make_shared<CGUIStaticItem>(*item->Item())
                                   : std::make_shared<CGUIStaticItem>(CFileItem()));
  // The provider takes over the vector, and the refresh has to follow it, as the container would
  // otherwise not yet have taken its items from the new provider.
  container->SetListProvider(std::make_unique<CStaticListProvider>(std::move(statics)));
  container->RefreshFromProvider(true);
}

} // namespace VRINAddon::vringui
