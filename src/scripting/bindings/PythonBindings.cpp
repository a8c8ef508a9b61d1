#include "scripting/bindings/PythonBindings.h"

#include "core/Log.h"
#include "scripting/PythonError.h"

#include <cstring>
#include <map>
#include <mutex>
#include <typeindex>
#include <vector>

namespace PythonBindings
{
namespace
{
std::map<std::type_index, BindingClassRecord*>& Registry()
{
  static std::map<std::type_index, BindingClassRecord*> registry;
  return registry;
}

std::mutex& SetupLock()
{
  static std::mutex lock;
  return lock;
}

std::map<std::string, int>& SetupCounts()
{
  static std::map<std::string, int> counts;
  return counts;
}

// The GIL released by a blocking call of this thread, and how deep such
// calls nest (a callback run during one may block again).
struct ReleasedLock
{
  PyThreadState* state = nullptr;
  int depth = 0;
};
thread_local ReleasedLock t_released;

class CPythonLanguageHook : public VRINAddon::CLanguageHook
{
public:
  void DelayedCallOpen() override
  {
    if (t_released.depth++ == 0)
      t_released.state = PyEval_SaveThread();
  }
  void DelayedCallClose() override
  {
    if (--t_released.depth == 0)
    {
      PyEval_RestoreThread(t_released.state);
      t_released.state = nullptr;
    }
  }
  void RunPendingCalls() override;
  std::string ScriptAddonId() const override;
};

CPythonLanguageHook& Hook()
{
  static CPythonLanguageHook hook;
  return hook;
}

struct QueuedCallback
{
  PyInterpreterState* interpreter;
  std::function<void()> callback;
};

std::mutex& QueueLock()
{
  static std::mutex lock;
  return lock;
}

std::vector<QueuedCallback>& Queue()
{
  static std::vector<QueuedCallback> queue;
  return queue;
}

void CPythonLanguageHook::RunPendingCalls()
{
  PyInterpreterState* current = PyInterpreterState_Get();
  for (;;)
  {
    std::function<void()> callback;
    {
      std::lock_guard<std::mutex> lock(QueueLock());
      auto& queue = Queue();
      for (auto it = queue.begin(); it != queue.end(); ++it)
        if (it->interpreter == current)
        {
          callback = std::move(it->callback);
          queue.erase(it);
          break;
        }
    }
    if (!callback)
      return;
    try
    {
      callback();
    }
    catch (const VrinCommons::Exception& e)
    {
      e.LogThrowMessage();
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "Unknown exception while executeing callback");
    }
  }
}

// What the invoker put into the interpreter's "__main__".
std::string CPythonLanguageHook::ScriptAddonId() const
{
  PyObject* main = PyImport_AddModule("__main__");
  PyObject* id = main ? PyDict_GetItemString(PyModule_GetDict(main), "__vrinaddonid__") : nullptr;
  const char* text = id && PyUnicode_Check(id) ? PyUnicode_AsUTF8(id) : nullptr;
  PyErr_Clear();
  return text ? text : "";
}

// UTF-8 bytes of a str; lone surrogates from surrogateescape go back to the
// bytes they came from.
bool Utf8Of(PyObject* object, std::string& destination)
{
  PyObject* bytes = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
  if (!bytes)
  {
    PyErr_Clear();
    return false;
  }
  destination.assign(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
  return true;
}
} // namespace

void RegisterClassRecord(BindingClassRecord* record)
{
  Registry()[std::type_index(*record->typeIndex)] = record;
}

void RegisterClassRecord(BindingClassRecord* record, const std::type_info& type)
{
  Registry()[std::type_index(type)] = record;
}

BindingClassRecord* FindClassRecord(const std::type_info& type)
{
  const auto found = Registry().find(std::type_index(type));
  return found == Registry().end() ? nullptr : found->second;
}

void SetupClassType(BindingClassRecord& record, const char* typeName, const char* doc,
                    PyMethodDef* methods, newfunc construct, destructor dealloc)
{
  PyTypeObject& type = record.pythonType;
  Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
  type.tp_name = typeName;
  type.tp_basicsize = sizeof(PyBoundInstance);
  type.tp_dealloc = dealloc;
  type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  type.tp_doc = doc;
  type.tp_methods = methods;
  type.tp_base = record.baseRecord ? &record.baseRecord->pythonType : nullptr;
  type.tp_new = construct;
  RegisterClassRecord(&record);
}

void NoteTypeSetup(const char* module)
{
  std::lock_guard<std::mutex> lock(SetupLock());
  ++SetupCounts()[module];
}

int TypeSetupCount(const std::string& module)
{
  std::lock_guard<std::mutex> lock(SetupLock());
  const auto found = SetupCounts().find(module);
  return found == SetupCounts().end() ? 0 : found->second;
}

namespace
{
// The instance behind an object that carries the magic; null for any other
// object. Only objects big enough to hold it are read.
PyBoundInstance* BoundInstanceOf(PyObject* object)
{
  if (Py_TYPE(object)->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PyBoundInstance)))
    return nullptr;
  auto* instance = reinterpret_cast<PyBoundInstance*>(object);
  return instance->magic == BOUND_INSTANCE_MAGIC ? instance : nullptr;
}
} // namespace

VRINAddon::AddonClass* FetchBoundObject(PyObject* object, BindingClassRecord* record,
                                        const char* methodText, const char* expectedType)
{
  if (!object || object == Py_None)
    return nullptr;
  if (PyBoundInstance* instance = BoundInstanceOf(object))
    if (Py_TYPE(object) == &record->pythonType ||
        PyType_IsSubtype(Py_TYPE(object), &record->pythonType))
      return instance->apiObject;
  throw VRINAddon::WrongTypeException("Incorrect type passed to \"%s\", was expecting a \"%s\".",
                                      methodText, expectedType);
}

bool ClassTextMatches(const std::string& recordText, const std::string& expected,
                      const std::string& namespaceContext, bool swapAllowed)
{
  if (recordText == expected)
    return true;
  const bool prefixed = expected.rfind("p.", 0) == 0;
  const std::string prefix = prefixed ? "p." : "";
  const std::string rest = prefixed ? expected.substr(2) : expected;
  std::string context = namespaceContext;
  if (context.size() > 2 && context.compare(context.size() - 2, 2, "::") == 0)
    context.resize(context.size() - 2);
  for (;;)
  {
    if (recordText == prefix + context + "::" + rest)
      return true;
    const size_t cut = context.find("::");
    if (cut == std::string::npos)
      break;
    context.erase(0, cut + 2);
  }
  return swapAllowed && ClassTextMatches(expected, recordText, namespaceContext, false);
}

VRINAddon::AddonClass* FetchBoundObjectByClassText(PyObject* object, const char* expected,
                                                   const char* namespaceContext,
                                                   const char* methodText)
{
  if (!object || object == Py_None)
    return nullptr;
  PyBoundInstance* instance = BoundInstanceOf(object);
  if (!instance)
    throw VRINAddon::WrongTypeException(
        "Non api type passed to \"%s\" in place of the expected type \"%s.\"", methodText,
        expected);
  for (BindingClassRecord* record = instance->classRecord; record; record = record->baseRecord)
  {
    if (ClassTextMatches(record->classText, expected, namespaceContext, true))
      return instance->apiObject;
    if (!record->baseRecord)
      throw VRINAddon::WrongTypeException(
          "Incorrect type passed to \"%s\", was expecting a \"%s\" but received a \"%s\"",
          methodText, expected, record->classText);
  }
  throw VRINAddon::WrongTypeException("Non api type passed to \"%s\" in place of the expected "
                                      "type \"%s.\"",
                                      methodText, expected);
}

void ConvertPythonStrings(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText)
{
  destination.clear();
  const bool tuple = PyTuple_Check(object);
  if (!tuple && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  const Py_ssize_t size = tuple ? PyTuple_GET_SIZE(object) : PyList_GET_SIZE(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    // A list may change under a conversion that runs Python code (str()).
    PyObject* item = tuple ? PyTuple_GET_ITEM(object, i)
                           : (i < PyList_GET_SIZE(object) ? PyList_GET_ITEM(object, i) : nullptr);
    if (!item)
      break;
    Py_INCREF(item);
    std::string text;
    try
    {
      ConvertPythonString(text, item, false, parameter, methodText);
    }
    catch (...)
    {
      Py_DECREF(item);
      throw;
    }
    Py_DECREF(item);
    destination.push_back(std::move(text));
  }
}

PyObject* NewBoundInstance(VRINAddon::AddonClass* api)
{
  if (!api)
    Py_RETURN_NONE;
  BindingClassRecord* record = FindClassRecord(typeid(*api));
  if (!record)
    throw VRINAddon::WrongTypeException("No bound class for \"%s\"", typeid(*api).name());
  api->Acquire();
  PyObject* instance = AllocBoundInstance(&record->pythonType, record, api);
  return instance;
}

PyObject* AllocBoundInstance(PyTypeObject* type, BindingClassRecord* record,
                             VRINAddon::AddonClass* api)
{
  PyObject* object = type->tp_alloc(type, 0);
  if (!object)
  {
    api->Release();
    return nullptr;
  }
  auto* instance = reinterpret_cast<PyBoundInstance*>(object);
  instance->magic = BOUND_INSTANCE_MAGIC;
  instance->classRecord = record;
  instance->apiObject = api;
  return object;
}

void DeallocBoundInstance(PyObject* self, BindingClassRecord* record, const char* methodText,
                          const char* expectedType, const char* callText)
{
  try
  {
    if (VRINAddon::AddonClass* api = FetchBoundObject(self, record, methodText, expectedType))
    {
      // The program may keep the object: its callbacks find no instance.
      if (auto* director = dynamic_cast<Director*>(api))
        director->SetSelf(nullptr);
      api->Release();
    }
  }
  catch (...)
  {
    // An instance often goes while an exception is on its way: that one
    // must survive the translation, which is logged and dropped.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    TranslateException(callText);
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }
  Py_TYPE(self)->tp_free(self);
}

ValueException::ValueException(std::string message) : VrinCommons::Exception("ValueException")
{
  SetMessage(std::move(message));
}

void ConvertPythonString(std::string& destination, PyObject* object, bool coerce,
                         const char* parameter, const char* methodText)
{
  destination.clear();
  if (!object || object == Py_None)
    return;
  bool converted = false;
  if (PyUnicode_Check(object))
    converted = Utf8Of(object, destination);
  else if (PyBytes_Check(object))
  {
    destination.assign(PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object)));
    converted = true;
  }
  else if (coerce)
  {
    if (PyObject* text = PyObject_Str(object))
    {
      converted = Utf8Of(text, destination);
      Py_DECREF(text);
    }
    else
      PyErr_Clear();
  }
  if (!converted)
  {
    destination.clear();
    throw VRINAddon::WrongTypeException("argument \"%s\" for method \"%s\" must be unicode or str",
                                        parameter, methodText);
  }
  if (destination.find('\0') != std::string::npos)
  {
    destination.clear();
    throw ValueException(std::string("embedded null character in argument \"") + parameter +
                         "\" for method \"" + methodText + "\"");
  }
}

PyObject* TextResult(const std::string& text)
{
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
}

PyObject* LocalizedResult(const std::string& text)
{
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

PyObject* BoolResult(bool value)
{
  return Py_BuildValue("b", value ? 1 : 0);
}

PyObject* TranslateException(const char* callText)
{
  try
  {
    throw;
  }
  catch (const VRINAddon::WrongTypeException& e)
  {
    CLog::Log(LOGERROR, "EXCEPTION: %s", e.GetMessage());
    PyErr_SetString(PyExc_TypeError, e.GetMessage());
  }
  catch (const ValueException& e)
  {
    CLog::Log(LOGERROR, "EXCEPTION: %s", e.GetMessage());
    PyErr_SetString(PyExc_ValueError, e.GetMessage());
  }
  catch (const VrinCommons::Exception& e)
  {
    CLog::Log(LOGERROR, "EXCEPTION: %s", e.GetMessage());
    PyErr_SetString(PyExc_RuntimeError, e.GetMessage());
  }
  catch (...)
  {
    const std::string text = std::string("Unknown exception thrown from the call \"") + callText +
                             "\"";
    CLog::Log(LOGERROR, "EXCEPTION: %s", text.c_str());
    PyErr_SetString(PyExc_RuntimeError, text.c_str());
  }
  return nullptr;
}

CScopedInterpreterHook::CScopedInterpreterHook() : VRINAddon::CScopedThreadHook(&Hook()) {}

void QueueCallback(std::function<void()> callback)
{
  std::lock_guard<std::mutex> lock(QueueLock());
  Queue().push_back({PyInterpreterState_Get(), std::move(callback)});
}

void DropQueuedCallbacks()
{
  PyInterpreterState* current = PyInterpreterState_Get();
  std::vector<QueuedCallback> dropped;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end();)
      if (it->interpreter == current)
      {
        dropped.push_back(std::move(*it));
        it = queue.erase(it);
      }
      else
        ++it;
  }
}

void Director::CallMethod(const char* name, std::initializer_list<PyObject*> arguments)
{
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(arguments.size()));
  Py_ssize_t index = 0;
  for (PyObject* argument : arguments)
  {
    if (!argument)
      argument = Py_NewRef(Py_None);
    if (tuple)
      PyTuple_SET_ITEM(tuple, index++, argument);
    else
      Py_DECREF(argument);
  }
  if (!tuple)
    throw PythonToCppException();
  PyObject* method = m_self ? PyObject_GetAttrString(m_self, name) : nullptr;
  PyObject* result = method ? PyObject_Call(method, tuple, nullptr) : nullptr;
  Py_XDECREF(method);
  Py_DECREF(tuple);
  Py_XDECREF(result);
  if (PyErr_Occurred())
    throw PythonToCppException();
}

bool InstallModule(PyModuleDef& definition, std::initializer_list<BindingClassRecord*> classes,
                   std::initializer_list<std::pair<const char*, const char*>> strings,
                   std::initializer_list<std::pair<const char*, long>> integers)
{
  PyObject* module = PyModule_Create(&definition);
  if (!module)
  {
    PyErr_Clear();
    return false;
  }
  for (BindingClassRecord* record : classes)
  {
    PyObject* type = reinterpret_cast<PyObject*>(&record->pythonType);
    const char* dot = std::strrchr(record->pythonType.tp_name, '.');
    Py_INCREF(type);
    if (PyModule_AddObject(module, dot ? dot + 1 : record->pythonType.tp_name, type) < 0)
      Py_DECREF(type);
  }
  for (const auto& [name, value] : strings)
    PyModule_AddStringConstant(module, name, value);
  for (const auto& [name, value] : integers)
    PyModule_AddIntConstant(module, name, value);
  PyDict_SetItemString(PyImport_GetModuleDict(), definition.m_name, module);
  Py_DECREF(module);
  PyErr_Clear();
  DropQueuedCallbacks();
  return true;
}

} // namespace PythonBindings
