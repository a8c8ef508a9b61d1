#pragma once

#include "scripting/AddonPythonInvoker.h"

#include <memory>

class CFileItem;

// The invoker of a context-menu add-on's script: the script finds the item
// its entry was chosen for as sys.listitem. It holds its own copy, so what
// the script changes never reaches the window's list.
class CContextItemAddonInvoker : public CAddonPythonInvoker
{
public:
  CContextItemAddonInvoker(ILanguageInvocationHandler* handler, const CFileItem& item);

protected:
  void FillMainDict(void* mainDict) override;

private:
  std::shared_ptr<CFileItem> m_item;
};
