#pragma once

#include "scripting/lib/AddonClass.h"

#include <string>

namespace VRINAddon
{
class CLanguageHook;

namespace vrin
{

// Asks the user for one line of text through the on-screen keyboard.
class Keyboard : public AddonClass
{
public:
  explicit Keyboard(const std::string& line = "", const std::string& heading = "",
                    bool hidden = false);

  void setDefault(const std::string& line = "") { m_default = line; }
  void setHeading(const std::string& heading) { m_heading = heading; }
  void setHiddenInput(bool hidden = false) { m_hidden = hidden; }
  // Other script threads run while the dialog is open.
  void doModal(int autoclose = 0);
  // What the last dialog left, also when it was cancelled.
  std::string getText() const { return m_text; }
  bool isConfirmed() const { return m_confirmed; }

private:
  std::string m_default;
  std::string m_heading;
  bool m_hidden;
  std::string m_text;
  bool m_confirmed = false;
  CLanguageHook* m_hook;
};

} // namespace vrin
} // namespace VRINAddon
