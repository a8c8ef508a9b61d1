#pragma once

#include "gui/lib/DirtyRegion.h"
#include "gui/lib/Resolution.h"
#include "scripting/lib/ControlList.h"
#include "scripting/lib/Window.h"
#include "scripting/lib/WindowDialog.h"

#include <climits>
#include <string>

class CContextMenuButtons;

namespace VRINAddon::vringui
{

class ListItem;
class WindowXMLInterceptor;

// A script window laid out by a skin file: the current skin's copy of the
// file, else the one the script brings in its "resources/skins" folder. Its
// GUI side is a media window, so the file's list containers show the
// window's item list, which the script fills; that window never lists a
// folder, plays an item or offers context entries of its own.
class WindowXML : public Window
{
public:
  WindowXML(const std::string& xmlFilename, const std::string& scriptPath,
            const std::string& defaultSkin = "Default", const std::string& defaultRes = "720p");
  ~WindowXML() override;

  // ---- GUI thread, through the interceptor ----
  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool IsMediaWindow() const override { return true; }
  // The script's images are found beside its skin folder while the window
  // loads and draws.
  virtual void AllocResources(bool forceLoad);
  virtual void FreeResources(bool forceUnload);
  virtual void Process(unsigned int currentTime, CDirtyRegionList& dirtyRegions);
  virtual void Render();
  virtual bool LoadXML(const std::string& path, const std::string& lowerPath);
  // A click on an item never plays or opens it; no listing; no entries.
  virtual bool OnClick(int /*item*/) { return false; }
  virtual void GetContextButtons(int /*item*/, CContextMenuButtons& /*buttons*/) {}
  virtual bool Update(const std::string& /*path*/) { return true; }

  // ---- script thread: the item list ----
  // INT_MAX or past the end appends; a negative position counts from the
  // end, and one reaching before the first item inserts first.
  virtual void addItem(StringOrListItem item, int position = INT_MAX);
  // Out of range: nothing.
  virtual void removeItem(int position);
  // -1 without a current list container.
  virtual int getCurrentListPosition();
  virtual void setCurrentListPosition(int position);
  // The window's own item, so changes show; outside the list a new empty
  // item that belongs to nothing.
  virtual ListItem* getListItem(int position);
  virtual int getListSize();
  virtual void clearList();
  // A property of the item list, which skins read as Container.Property.
  virtual void setContainerProperty(const std::string& key, const std::string& value);

protected:
  // The list changed: the container shows it again, keeping its selection.
  void Rebind();

  WindowXMLInterceptor* m_xmlInterceptor = nullptr;
  std::string m_scriptFolder;
  std::string m_textureFolder;
};

// The same as a modal dialog over the window on top.
class WindowXMLDialog : public WindowXML, public WindowDialogMixin
{
public:
  WindowXMLDialog(const std::string& xmlFilename, const std::string& scriptPath,
                  const std::string& defaultSkin = "Default",
                  const std::string& defaultRes = "720p");
  ~WindowXMLDialog() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void OnDeinitWindow(int nextWindowId) override;
  bool IsDialogRunning() const override { return WindowDialogMixin::IsDialogRunning(); }
  bool IsDialog() const override { return true; }
  bool IsModalDialog() const override { return true; }
  bool IsMediaWindow() const override { return false; }
  void show() override { WindowDialogMixin::show(); }
  void close() override { WindowDialogMixin::close(); }
  // A file that sets no render order gets the dialogs' one.
  bool LoadXML(const std::string& path, const std::string& lowerPath) override;
};

// The resolution record a skin folder name stands for, ignoring case;
// false for any other name.
bool ResolutionFromName(const std::string& name, CDisplayResolution& resolution);

} // namespace VRINAddon::vringui
