/*
 * Extends the add-on invoker's filling of the main dictionary: a private copy of the item is
 * wrapped as a Python list item and stored in sys under "listitem".
 */
#include "scripting/bindings/ContextItemAddonInvoker.h"

#include "core/Log.h"
#include "items/FileItem.h"
#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/ListItem.h"

CContextItemAddonInvoker::CContextItemAddonInvoker(ILanguageInvocationHandler* handler,
                                                   const CFileItem& item)
    : CAddonPythonInvoker(handler), m_item(std::make_shared<CFileItem>(item))
{}

void CContextItemAddonInvoker::FillMainDict(void* mainDict)
{
  CAddonPythonInvoker::FillMainDict(mainDict);
  if (!m_item)
    return;
  PyObject* listItem = nullptr;
  // The instance takes its own reference (or none is made).
  const VRINAddon::AddonClass::Ref<VRINAddon::vringui::ListItem> api(
      new VRINAddon::vringui::ListItem(m_item));
  try
  {
    listItem = PythonBindings::NewBoundInstance(api.get());
  }
  catch (...)
  {
    // An exception becomes the null case, so one branch below deals with both kinds of failure.
    listItem = nullptr;
  }
  if (!listItem || listItem == Py_None || PySys_SetObject("listitem", listItem) != 0)
  {
    PyErr_Clear();
    CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): Failed to set sys parameter", GetId(),
              ScriptPath().c_str());
  }
  // sys holds a reference of its own, so this one is dropped whether or not the store succeeded.
  Py_XDECREF(listItem);
}
