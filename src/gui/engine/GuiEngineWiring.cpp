/*
 * Connects the GUI engine to lower libraries by storing lambdas in their service structs, so those
 * libraries can reach windows, sounds, stereo labels and the on-screen keyboard without including
 * the engine. Wiring only stores functions: the window manager and the other managers are looked
 * up inside the lambdas, when a slot is called. Notices go out in two ways, directly through
 * SendMessage or queued through SendThreadMessage, and the choice depends on the thread the caller
 * runs on. The info slots share two lookup helpers that fall back to the focused window.
 */
#include "gui/engine/GuiEngineWiring.h"

#include "core/Variant.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/SAPServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/SkinActionServices.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/lib/GUIMessage.h"
#include "jobs/services/FileUtilsServices.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/WinEventsServices.h"
#include "player/videoplayer/RadioDataServices.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/RenderSystemServices.h"
#include "rendering/gui/ScreenshotServices.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/SkinBuiltinsServices.h"

namespace
{

// The window manager exists from its first use and is never destroyed, so
// the slots reach it whenever they are called.
CGUIWindowManager& Windows()
{
  return CGUIWindowManager::GetInstance();
}

// Fills the slots through which lower layers notify, redraw or query the window manager. Use
// SendThreadMessage for a slot that a worker may call; SendMessage is for callers that may run
// window code themselves.
void WireWindowManager()
{
  // Captures nothing, so the copies held by the graphic context and render system slots stay valid
  // after this function returns. The caller's value travels as param1 of the notify-all message.
  const auto notifyAll = [](int param1) { Windows().SendMessage(GuiMsgNotifyAll, 0, 0, param1); };
  CServiceStore<GraphicContextServices>::Update(
      [notifyAll](GraphicContextServices& context) { context.notifyAllWindows = notifyAll; });
  CServiceStore<RenderSystemServices>::Update(
      [notifyAll](RenderSystemServices& render) { render.notifyAllWindows = notifyAll; });
  CServiceStore<WinEventsServices>::Update(
      [](WinEventsServices& events) { events.markDirty = [] { Windows().MarkDirty(); }; });
  // The directory and plugin directory structs are separate stores that get the same function, so
  // a change to one usually belongs in the other too.
  CServiceStore<DirectoryServices>::Update([](DirectoryServices& directory) {
    directory.processRenderLoop = [] { Windows().ProcessRenderLoop(false); };
  });
  CServiceStore<PluginDirectoryServices>::Update([](PluginDirectoryServices& plugins) {
    plugins.processRenderLoop = [] { Windows().ProcessRenderLoop(false); };
  });
  // The radio-data thread never waits for the GUI: the note is queued.
  CServiceStore<RadioDataServices>::Update([](RadioDataServices& radio) {
    radio.notifyRadioDataChanged = [] {
      Windows().SendThreadMessage(CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgRadioDataChanged));
    };
  });
  // Announced sessions change a folder's listing: every window hears of it
  // at the next frame.
  CServiceStore<SAPServices>::Update([](SAPServices& sap) {
    // The changed path travels as the string parameter, next to GuiMsgUpdatePath in param1. The
    // message is a local, so it must be complete before it is queued.
    sap.notifyPathUpdated = [](const std::string& path) {
      CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdatePath);
      message.SetStringParam(path);
      Windows().SendThreadMessage(message);
    };
  });
  CServiceStore<ScreenshotServices>::Update([](ScreenshotServices& screenshot) {
    // Takes the graphics lock here, so the caller need not hold it, and keeps it until Render has
    // returned.
    screenshot.renderGui = [] {
      CScopedLock lock(CGraphicContext::GetInstance());
      Windows().Render();
    };
  });
  // Disc and storage changes arrive on workers: the windows hear of them on
  // the GUI thread, at the next frame.
  CServiceStore<MediaManagerServices>::Update([](MediaManagerServices& media) {
    media.notifySourcesChanged = [] {
      Windows().SendThreadMessage(CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateSources));
    };
  });
  // A skin's click, focus and multi-select actions reach the window manager,
  // whose listeners run the built-in commands among them.
  CServiceStore<PlaylistPlayerServices>::Update([](PlaylistPlayerServices& queue) {
    // Drops the result of SendMessage, unlike the skin action slot below, which returns it so that
    // its caller can tell whether the message was handled.
    queue.sendMessage = [](CGUIMessage& message) { Windows().SendMessage(message); };
    queue.sendThreadMessage = [](const CGUIMessage& message) {
      Windows().SendThreadMessage(message);
    };
    queue.getActiveWindow = [] { return Windows().GetActiveWindow(); };
    queue.previousWindow = [] { Windows().PreviousWindow(); };
  });
  CServiceStore<SkinActionServices>::Update([](SkinActionServices& actions) {
    // These two slots carry a target window id, which the playlist player's slots do not.
    actions.sendMessage = [](CGUIMessage& message, int window) {
      return Windows().SendMessage(message, window);
    };
    actions.sendThreadMessage = [](const CGUIMessage& message, int window) {
      Windows().SendThreadMessage(message, window);
    };
  });
}

// The info manager's window and control infos read the window manager's
// windows: the focused window's when the context window is none.
void WireWindowInfos()
{
  // Falls back to the focused window in two cases: id 0, which skips the lookup, and an id for
  // which GetWindow finds nothing. A query with a wrong id is therefore answered from the focused
  // window instead of failing. The result can still be null, so callers must test it.
  const auto window = [](int id) -> CGUIWindow* {
    if (CGUIWindow* found = id != 0 ? Windows().GetWindow(id) : nullptr)
      return found;
    return Windows().GetWindow(Windows().GetFocusedWindow());
  };
  // Resolves the window first, so a control id with window 0 is searched in the focused window.
  // Null means no window or no such control.
  const auto control = [window](int windowId, int id) -> CGUIControl* {
    CGUIWindow* owner = window(windowId);
    return owner != nullptr ? owner->GetControl(id) : nullptr;
  };
  // The helpers are captured by copy because the slots outlive this function; a reference capture
  // would dangle once it returns.
  CServiceStore<GUIInfoWindowServices>::Update([window, control](GUIInfoWindowServices& info) {
    info.activeWindow = [] { return Windows().GetActiveWindow(); };
    info.focusedWindow = [] { return Windows().GetFocusedWindow(); };
    info.isWindowActive = [](int id) { return Windows().IsWindowActive(id); };
    // Same query as isWindowActive but with false as second argument, so the two slots can differ
    // for one id.
    info.isWindowVisible = [](int id) { return Windows().IsWindowActive(id, false); };
    // A dialog on top hides the active window from this test: with the keyboard dialog 10103
    // topmost, 10103 gives true and the active window's own id gives false. Without a dialog the
    // active window counts.
    info.isWindowTopMost = [](int id) {
      const CGUIWindow* dialog = Windows().GetTopMostDialog();
      if (dialog != nullptr)
        return dialog->GetID() == id;
      return Windows().GetActiveWindow() == id;
    };
    info.hasModalDialog = [] { return Windows().HasModalDialog(); };
    // Without a window the answer is an empty string, which a caller cannot tell from an empty
    // property.
    info.windowProperty = [window](int id, const std::string& key) {
      CGUIWindow* owner = window(id);
      return owner != nullptr ? owner->GetProperty(key).asString() : std::string();
    };
    // A control that is not found gives false here and in the two slots below, so a false from
    // controlIsEnabled can mean disabled or absent.
    info.controlHasFocus = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && found->HasFocus();
    };
    info.controlIsVisible = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && found->IsVisible();
    };
    info.controlIsEnabled = [control](int windowId, int id) {
      const CGUIControl* found = control(windowId, id);
      return found != nullptr && !found->IsDisabled();
    };
    info.controlLabel = [control](int windowId, int id, int index) {
      const CGUIControl* found = control(windowId, id);
      if (found == nullptr)
        return std::string();
      // Index 0 is the control's own description; other indexes go to the indexed lookup.
      return index == 0 ? found->GetDescription() : found->GetDescriptionByIndex(index);
    };
    info.focusedControlLabel = [window] {
      // Id 0 skips the lookup by id and asks for the focused window straight away.
      CGUIWindow* owner = window(0);
      const CGUIControl* focused = owner != nullptr ? owner->GetFocusedControl() : nullptr;
      return focused != nullptr ? focused->GetDescription() : std::string();
    };
  });
}

// The interface sounds once their manager exists; until then silence.
void WireGuiSounds()
{
  // Assigns just the two sound slots; the struct's other slots are filled by other wiring
  // functions and must be left alone here.
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.playWindowEventSound = [](int windowId, int event) {
      // The manager is looked up at each call, so sounds start once it exists without wiring
      // again. Event 0 is opening and 1 is closing.
      if (CGUIAudioManager* sounds = CGUIAudioManager::GetCreatedInstance())
        sounds->PlayWindowEventSound(windowId, event);
    };
    windows.playActionSound = [](const CAction& action) {
      if (CGUIAudioManager* sounds = CGUIAudioManager::GetCreatedInstance())
        sounds->PlayActionSound(action);
    };
  });
}

} // namespace

void WireGuiEngine()
{
  // These three calls fill different slots and call none of them, so their order does not matter.
  WireWindowManager();
  WireWindowInfos();
  WireGuiSounds();
  // The stereoscopics manager names the modes for the settings' lists.
  CServiceStore<DisplaySettingsServices>::Update([](DisplaySettingsServices& display) {
    display.stereoModeLabel = [](int mode) {
      return CStereoscopicsManager::GetInstance().GetLabelForStereoMode(mode);
    };
  });
  // The lower layers' text prompts open the on-screen keyboard; until its
  // dialog exists they answer "cancelled".
  CServiceStore<DirectoryPromptServices>::Update([](DirectoryPromptServices& prompts) {
    // The slot takes the heading first, ShowAndGetInput takes the text first. The two false values
    // refuse an empty text and show the typing openly, so confirming an empty text counts as
    // cancelled.
    prompts.showKeyboard = [](const CVariant& heading, std::string& input) {
      return CKeyboardDialogs::ShowAndGetInput(input, heading, false, false);
    };
  });
  CServiceStore<FileUtilsServices>::Update([](FileUtilsServices& files) {
    // Here the caller decides whether an empty text is an answer.
    files.showKeyboardInput = [](std::string& text, const std::string& heading, bool allowEmpty) {
      return CKeyboardDialogs::ShowAndGetInput(text, CVariant(heading), allowEmpty, false);
    };
  });
  CServiceStore<SkinBuiltinsServices>::Update([](SkinBuiltinsServices& skin) {
    // An empty text is accepted, so a skin can let the user clear a value; false means cancelled
    // or no keyboard.
    skin.askText = [](std::string& text, const std::string& heading) {
      return CKeyboardDialogs::ShowAndGetInput(text, CVariant(heading), true, false);
    };
  });
}
