#pragma once

#include "scripting/lib/AddonClass.h"

#include <string>
#include <string_view>

class CGUIDialogProgress;
class CGUIDialogExtendedProgressBar;
class CGUIDialogProgressBarHandle;

namespace VRINAddon
{
class CLanguageHook;

namespace vringui
{

// The progress box a script opens, updates and closes while it works; the
// GUI thread draws it. Every change is made under the GUI lock, taken only
// once the script's interpreter is let go.
class DialogProgress : public AddonClass
{
public:
  DialogProgress();
  // Closes the box when this object left it open.
  ~DialogProgress() override;

  void create(const std::string& heading, const std::string& line1 = "",
              const std::string& line2 = "", const std::string& line3 = "");
  // 0..100 shows the bar at that value; anything else hides it.
  void update(int percent, std::string_view line1 = {}, std::string_view line2 = {},
              std::string_view line3 = {});
  void close();
  bool iscanceled() const;

  // For measuring the calls' own cost against the dialog's.
  CGUIDialogProgress* GuiDialog() const { return m_dialog; }

private:
  CGUIDialogProgress* Created() const;

  CGUIDialogProgress* m_dialog = nullptr;
  bool m_open = false;
  CLanguageHook* m_hook;
};

// One bar of the background progress strip. The strip deletes a bar once it
// is finished, so after close this object never touches its bar again.
class DialogProgressBG : public AddonClass
{
public:
  DialogProgressBG();
  // Finishes this object's bar when it is still shown.
  ~DialogProgressBG() override;

  void create(const std::string& heading, const std::string& message = "");
  void update(int percent = 0, const std::string& heading = "", const std::string& message = "");
  void close();
  bool isFinished() const;

private:
  void Created() const;

  CGUIDialogExtendedProgressBar* m_dialog = nullptr;
  CGUIDialogProgressBarHandle* m_handle = nullptr;
  bool m_open = false;
  bool m_created = false;
  CLanguageHook* m_hook;
};

} // namespace vringui
} // namespace VRINAddon
