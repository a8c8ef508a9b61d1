#include "scripting/lib/Keyboard.h"

#include "core/Variant.h"
#include "gui/engine/KeyboardDialogs.h"
#include "scripting/lib/LanguageHook.h"

#include <algorithm>
#include <limits>

namespace VRINAddon::vrin
{

Keyboard::Keyboard(const std::string& line, const std::string& heading, bool hidden)
    : m_default(line), m_heading(heading), m_hidden(hidden), m_hook(ThreadHook())
{}

void Keyboard::doModal(int autoclose)
{
  // The dialog takes the GUI lock: the interpreter lock goes first.
  CBlockingCallGuard guard(m_hook);
  std::string text = m_default;
  // Seconds beyond what milliseconds in 32 bits hold would wrap to a short time.
  const unsigned int seconds = autoclose > 0
                                   ? std::min(static_cast<unsigned int>(autoclose),
                                              std::numeric_limits<unsigned int>::max() / 1000)
                                   : 0;
  const unsigned int autoCloseMs = seconds * 1000;
  m_confirmed = CKeyboardDialogs::ShowAndGetInput(text, CVariant(m_heading), true, m_hidden,
                                                  autoCloseMs);
  m_text = text;
}

} // namespace VRINAddon::vrin
