// Skin conditions and info names: operators, brackets, parameters nested in
// parentheses, string and integer tests over further infos.

#include "gui/info/GUIInfoManager.h"
#include "gui/info/InfoExpression.h"
#include "items/FileItem.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static CGUIInfoManager manager([] { return 0u; });
  static CFileItem item("/media/a.mkv", false);
  const std::string text(reinterpret_cast<const char*>(data), size);

  const INFO::InfoPtr condition = manager.Register(text, 0);
  if (condition)
  {
    condition->Get();
    condition->Get(&item);
  }
  const int id = manager.TranslateString(text);
  manager.GetLabel(id);
  manager.GetImage(id);
  manager.GetItemLabel(item, id);
  int value = 0;
  manager.GetInt(value, id);

  // Every node the parser makes refers to nodes made before it.
  std::vector<INFO::InfoExpression::Node> nodes;
  bool dependent = false;
  if (INFO::InfoExpression::Parse(
          text, [](const std::string&, bool&) { return 1; }, nodes, dependent))
  {
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
      for (const int operand : nodes[i].operands)
      {
        if (operand < 0 || static_cast<std::size_t>(operand) >= i)
          __builtin_trap();
      }
    }
  }
  manager.ResetCache();
  manager.Clear();
  return 0;
}
