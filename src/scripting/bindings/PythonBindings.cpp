#include "scripting/bindings/PythonBindings.h"

#include "core/Event.h"
#include "core/Log.h"
#include "player/IPlayer.h"
#include "scripting/PythonError.h"
#include "scripting/VNPython.h"
#include "scripting/lib/AddonCallback.h"
#include "scripting/lib/Monitor.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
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
    // Only a thread that holds the interpreter lock lets it go: the GUI
    // thread may drop the last reference of a script's window while a
    // script thread holds it (the current thread state is the process's,
    // not this thread's).
    if (t_released.depth++ == 0)
    {
      PyThreadState* current = _PyThreadState_UncheckedGet();
      const bool held = current && current->thread_id == PyThread_get_thread_ident();
      t_released.state = held ? PyEval_SaveThread() : nullptr;
    }
  }
  void DelayedCallClose() override
  {
    if (--t_released.depth == 0)
    {
      if (t_released.state)
        PyEval_RestoreThread(t_released.state);
      t_released.state = nullptr;
    }
  }
  bool IsAbortRequested() override;
  void RunPendingCalls() override;
  std::shared_ptr<VRINAddon::CCallbackHandler> NewCallbackHandler() override;
  std::string ScriptAddonId() const override;
  void AddPlayerListener(IPlayerCallback* player) override;
  void RemovePlayerListener(IPlayerCallback* player) override;
  void AddMonitorListener(VRINAddon::vrin::Monitor* monitor) override;
  void RemoveMonitorListener(VRINAddon::vrin::Monitor* monitor) override;
  bool WaitOnEvent(CEvent& event, unsigned milliseconds) override;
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
  // The object's handler; the call is dropped once the object detached it.
  std::shared_ptr<VRINAddon::CCallbackHandler> handler;
};

std::mutex& QueueLock()
{
  static std::mutex lock;
  return lock;
}

// A deque: the script's thread takes from the front, event threads add at
// the back, and a burst of events must not cost a move of all the others
// each.
std::deque<QueuedCallback>& Queue()
{
  static std::deque<QueuedCallback> queue;
  return queue;
}

// The calls this thread took from the queue and has not run yet. A call run
// from here may wait and run calls again (nested): it goes on with these
// first, so the calls keep the order they were queued in.
thread_local std::deque<QueuedCallback> t_taken;

void CPythonLanguageHook::RunPendingCalls()
{
  PyInterpreterState* current = PyInterpreterState_Get();
  for (;;)
  {
    if (t_taken.empty())
    {
      // All of this interpreter's at once: one lock for a burst of events.
      std::lock_guard<std::mutex> lock(QueueLock());
      auto& queue = Queue();
      for (auto it = queue.begin(); it != queue.end();)
      {
        if (it->interpreter != current)
        {
          ++it;
          continue;
        }
        t_taken.push_back(std::move(*it));
        it = queue.erase(it);
      }
    }
    if (t_taken.empty())
      return;
    QueuedCallback next = std::move(t_taken.front());
    t_taken.pop_front();
    try
    {
      if (next.handler)
        next.handler->RunIfAttached(next.callback);
      else
        next.callback();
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

// Set when a call is queued for the interpreter: a script waiting for its
// end runs it then rather than at the end of its slice. Under the queue lock.
std::map<PyInterpreterState*, std::shared_ptr<CEvent>>& WakeEvents()
{
  static std::map<PyInterpreterState*, std::shared_ptr<CEvent>> events;
  return events;
}

std::shared_ptr<CEvent> WakeEventLocked(PyInterpreterState* interpreter)
{
  std::shared_ptr<CEvent>& event = WakeEvents()[interpreter];
  if (!event)
    event = std::make_shared<CEvent>();
  return event;
}

// Queues for the interpreter the object was made in: the raising thread has
// no thread state, so it cannot ask for one.
class CPythonCallbackHandler : public VRINAddon::CCallbackHandler,
                               public std::enable_shared_from_this<CPythonCallbackHandler>
{
public:
  explicit CPythonCallbackHandler(PyInterpreterState* interpreter) : m_interpreter(interpreter)
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    m_wake = WakeEventLocked(interpreter);
  }
  void QueueCallback(std::function<void()> call) override
  {
    {
      std::lock_guard<std::mutex> lock(QueueLock());
      Queue().push_back({m_interpreter, std::move(call), shared_from_this()});
    }
    m_wake->Set();
  }

private:
  PyInterpreterState* m_interpreter;
  std::shared_ptr<CEvent> m_wake;
};

bool CPythonLanguageHook::WaitOnEvent(CEvent& event, unsigned milliseconds)
{
  std::shared_ptr<CEvent> wake;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    wake = WakeEventLocked(PyInterpreterState_Get());
  }
  DelayedCallOpen();
  CEventGroup group{&event, wake.get()};
  group.Wait(milliseconds);
  DelayedCallClose();
  return event.Signaled();
}

std::shared_ptr<VRINAddon::CCallbackHandler> CPythonLanguageHook::NewCallbackHandler()
{
  return std::make_shared<CPythonCallbackHandler>(PyInterpreterState_Get());
}

// The stop protocol marks the script's "vrin" module before it raises the
// exit in the script's threads.
bool CPythonLanguageHook::IsAbortRequested()
{
  PyObject* modules = PyImport_GetModuleDict();
  PyObject* vrin = modules ? PyDict_GetItemString(modules, "vrin") : nullptr;
  PyObject* flag = vrin ? PyObject_GetAttrString(vrin, "abortRequested") : nullptr;
  const bool requested = flag && PyObject_IsTrue(flag) == 1;
  Py_XDECREF(flag);
  PyErr_Clear();
  return requested;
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

// The engine's fan-out names the player's event; the object's own
// operation hands it on to the script's thread.
class CPlayerListener : public IScriptPlayerListener
{
public:
  explicit CPlayerListener(IPlayerCallback* player) : m_player(player) {}
  void OnPlayerEvent(const std::string& callback, int arg1, int arg2) override
  {
    if (callback == "OnPlayBackStarted")
      m_player->OnPlayBackStarted();
    else if (callback == "OnPlayBackEnded")
      m_player->OnPlayBackEnded();
    else if (callback == "OnPlayBackStopped")
      m_player->OnPlayBackStopped();
    else if (callback == "OnPlayBackPaused")
      m_player->OnPlayBackPaused();
    else if (callback == "OnPlayBackResumed")
      m_player->OnPlayBackResumed();
    else if (callback == "OnQueueNextItem")
      m_player->OnQueueNextItem();
    else if (callback == "OnPlayBackSeek")
      m_player->OnPlayBackSeek(arg1, arg2);
    else if (callback == "OnPlayBackSeekChapter")
      m_player->OnPlayBackSeekChapter(arg1);
    else if (callback == "OnPlayBackSpeedChanged")
      m_player->OnPlayBackSpeedChanged(arg1);
  }

private:
  IPlayerCallback* m_player;
};

class CMonitorListener : public IScriptMonitor
{
public:
  // Made on the script's thread with its interpreter's lock held.
  explicit CMonitorListener(VRINAddon::vrin::Monitor* monitor)
      : m_monitor(monitor), m_interpreter(PyInterpreterState_Get())
  {}
  std::string AddonId() const override { return m_monitor->AddonId(); }
  const void* Interpreter() const override { return m_interpreter; }
  void NotifySettingsChanged() override { m_monitor->NotifySettingsChanged(); }
  void NotifyScreensaverActivated() override { m_monitor->NotifyScreensaverActivated(); }
  void NotifyScreensaverDeactivated() override { m_monitor->NotifyScreensaverDeactivated(); }
  void NotifyDPMSActivated() override { m_monitor->NotifyDPMSActivated(); }
  void NotifyDPMSDeactivated() override { m_monitor->NotifyDPMSDeactivated(); }
  void NotifyScanStarted(const std::string& library) override
  {
    m_monitor->NotifyScanStarted(library);
  }
  void NotifyDatabaseScanStarted(const std::string& library) override
  {
    m_monitor->NotifyDatabaseScanStarted(library);
  }
  void NotifyScanFinished(const std::string& library) override
  {
    m_monitor->NotifyScanFinished(library);
  }
  void NotifyDatabaseUpdated(const std::string& library) override
  {
    m_monitor->NotifyDatabaseUpdated(library);
  }
  void NotifyCleanStarted(const std::string& library) override
  {
    m_monitor->NotifyCleanStarted(library);
  }
  void NotifyCleanFinished(const std::string& library) override
  {
    m_monitor->NotifyCleanFinished(library);
  }
  void NotifyNotification(const std::string& sender, const std::string& method,
                          const std::string& data) override
  {
    m_monitor->NotifyNotification(sender, method, data);
  }
  void NotifyAbortRequested() override { m_monitor->NotifyAbortRequested(); }

private:
  VRINAddon::vrin::Monitor* m_monitor;
  const void* m_interpreter;
};

std::mutex& ListenersLock()
{
  static std::mutex lock;
  return lock;
}

std::map<IPlayerCallback*, std::unique_ptr<CPlayerListener>>& PlayerListeners()
{
  static std::map<IPlayerCallback*, std::unique_ptr<CPlayerListener>> listeners;
  return listeners;
}

std::map<VRINAddon::vrin::Monitor*, std::unique_ptr<CMonitorListener>>& MonitorListeners()
{
  static std::map<VRINAddon::vrin::Monitor*, std::unique_ptr<CMonitorListener>> listeners;
  return listeners;
}

void CPythonLanguageHook::AddPlayerListener(IPlayerCallback* player)
{
  CPlayerListener* listener = nullptr;
  {
    std::lock_guard<std::mutex> lock(ListenersLock());
    auto& entry = PlayerListeners()[player];
    if (entry)
      return;
    entry = std::make_unique<CPlayerListener>(player);
    listener = entry.get();
  }
  VNPython::Get().AddPlayerListener(listener);
}

void CPythonLanguageHook::RemovePlayerListener(IPlayerCallback* player)
{
  std::unique_ptr<CPlayerListener> listener;
  {
    std::lock_guard<std::mutex> lock(ListenersLock());
    auto found = PlayerListeners().find(player);
    if (found == PlayerListeners().end())
      return;
    listener = std::move(found->second);
    PlayerListeners().erase(found);
  }
  // Returns once no fan-out still delivers to it.
  VNPython::Get().RemovePlayerListener(listener.get());
}

void CPythonLanguageHook::AddMonitorListener(VRINAddon::vrin::Monitor* monitor)
{
  CMonitorListener* listener = nullptr;
  {
    std::lock_guard<std::mutex> lock(ListenersLock());
    auto& entry = MonitorListeners()[monitor];
    if (entry)
      return;
    entry = std::make_unique<CMonitorListener>(monitor);
    listener = entry.get();
  }
  VNPython::Get().AddMonitorListener(listener);
}

void CPythonLanguageHook::RemoveMonitorListener(VRINAddon::vrin::Monitor* monitor)
{
  std::unique_ptr<CMonitorListener> listener;
  {
    std::lock_guard<std::mutex> lock(ListenersLock());
    auto found = MonitorListeners().find(monitor);
    if (found == MonitorListeners().end())
      return;
    listener = std::move(found->second);
    MonitorListeners().erase(found);
  }
  VNPython::Get().RemoveMonitorListener(listener.get());
}

// UTF-8 bytes of a str; lone surrogates from surrogateescape go back to the
// bytes they came from.
bool Utf8Of(PyObject* object, std::string& destination)
{
  // ASCII text is its own UTF-8: no bytes object on the way.
  if (PyUnicode_READY(object) == 0 && PyUnicode_IS_ASCII(object))
  {
    destination.assign(static_cast<const char*>(PyUnicode_DATA(object)),
                       static_cast<size_t>(PyUnicode_GET_LENGTH(object)));
    return true;
  }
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
    // The exact text first: a list of thousands of items comes this way
    // once per item, and the namespace forms cost a few texts each.
    if (std::strcmp(record->classText, expected) == 0 ||
        ClassTextMatches(record->classText, expected, namespaceContext, true))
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
                          const char* parameter, const char* methodText, const char* itemParameter)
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
      ConvertPythonString(text, item, false, itemParameter ? itemParameter : parameter, methodText);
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

namespace
{
// The instances of each interpreter and the API object each holds, by
// interpreter id. Changed under the interpreter lock, which all interpreters
// share in 3.11; the lock guards the map's shape against the census of an
// ended interpreter, which runs without it.
std::mutex& TrackLock()
{
  static std::mutex lock;
  return lock;
}

// An interpreter's held instances in the order they were made.
struct HeldObjects
{
  PyBoundInstance* first = nullptr;
  PyBoundInstance* last = nullptr;
};

// Never destroyed: a script thread may still end its interpreter while the
// process's statics go. A record stays until its interpreter's end, so a
// thread may keep its address.
std::unordered_map<int64_t, HeldObjects>& Tracked()
{
  static auto* tracked = new std::unordered_map<int64_t, HeldObjects>;
  return *tracked;
}

// The instances ended interpreters left and their objects: kept for good
// and reachable (never released, so never lost either; the runtime's own
// memory is not seen by the leak check). Never destroyed: it outlives the
// exit handlers.
std::vector<std::pair<PyObject*, VRINAddon::AddonClass*>>& Kept()
{
  static auto* kept = new std::vector<std::pair<PyObject*, VRINAddon::AddonClass*>>;
  return *kept;
}

// Counts the records gone with their interpreters: a restarted runtime
// numbers its interpreters from the start again.
std::atomic<uint64_t> g_recordsEnded{0};

// The record of the interpreter this thread last made or dropped instances
// in, as a script makes thousands under one; good while no record has gone.
struct LastHeld
{
  int64_t id = -1;
  uint64_t ended = 0;
  HeldObjects* held = nullptr;
};
thread_local LastHeld t_lastHeld;

// Null when the interpreter has no record and none is to be made.
HeldObjects* HeldOfCurrentInterpreter(bool make)
{
  const int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  const uint64_t ended = g_recordsEnded.load(std::memory_order_acquire);
  if (t_lastHeld.held && t_lastHeld.id == id && t_lastHeld.ended == ended)
    return t_lastHeld.held;
  std::lock_guard<std::mutex> lock(TrackLock());
  auto record = Tracked().find(id);
  if (record == Tracked().end())
  {
    if (!make)
      return nullptr;
    record = Tracked().emplace(id, HeldObjects{}).first;
  }
  t_lastHeld = {id, ended, &record->second};
  return &record->second;
}

void TrackInstance(PyBoundInstance* instance)
{
  HeldObjects& held = *HeldOfCurrentInterpreter(true);
  instance->heldPrev = held.last;
  instance->heldNext = nullptr;
  if (held.last)
    held.last->heldNext = instance;
  else
    held.first = instance;
  held.last = instance;
}

void UntrackInstance(PyBoundInstance* instance)
{
  HeldObjects* record = HeldOfCurrentInterpreter(false);
  if (!record)
    return;
  HeldObjects& held = *record;
  // One no longer linked (kept at its interpreter's end) is left alone.
  if (instance->heldPrev ? instance->heldPrev->heldNext != instance : held.first != instance)
    return;
  (instance->heldPrev ? instance->heldPrev->heldNext : held.first) = instance->heldNext;
  (instance->heldNext ? instance->heldNext->heldPrev : held.last) = instance->heldPrev;
  instance->heldPrev = instance->heldNext = nullptr;
}

std::string ClassNameOf(const VRINAddon::AddonClass* api)
{
  const char* mangled = typeid(*api).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : mangled;
  std::free(readable);
  return name;
}
} // namespace

std::vector<std::string> HeldObjectsCensus(long long interpreterId, bool ended, size_t most)
{
  std::vector<std::string> names;
  std::lock_guard<std::mutex> lock(TrackLock());
  auto record = Tracked().find(interpreterId);
  if (record == Tracked().end())
    return names;
  for (PyBoundInstance* instance = record->second.first; instance; instance = instance->heldNext)
  {
    if (most == 0 || names.size() < most)
      names.push_back(ClassNameOf(instance->apiObject));
    if (ended)
      Kept().emplace_back(&instance->ob_base, instance->apiObject);
  }
  if (ended)
  {
    for (PyBoundInstance* instance = record->second.first; instance;)
    {
      PyBoundInstance* next = instance->heldNext;
      instance->heldPrev = instance->heldNext = nullptr;
      instance = next;
    }
    Tracked().erase(record);
    g_recordsEnded.fetch_add(1, std::memory_order_release);
  }
  return names;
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
  // The bound class itself is static and not collected, and every field is
  // set below: no zeroing or collector checks (a script's subclass takes
  // the generic way, as it is collected).
  PyObject* object = nullptr;
  if (type == &record->pythonType &&
      type->tp_alloc == PEMTAR_PYTHON_FUNCTION(PyType_GenericAlloc) &&
      !PyType_HasFeature(type, Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HEAPTYPE) &&
      type->tp_basicsize == static_cast<Py_ssize_t>(sizeof(PyBoundInstance)))
  {
    object = static_cast<PyObject*>(PyObject_Malloc(sizeof(PyBoundInstance)));
    if (object)
      PyObject_Init(object, type);
    else
      PyErr_NoMemory();
  }
  else
    object = type->tp_alloc(type, 0);
  if (!object)
  {
    api->Release();
    return nullptr;
  }
  auto* instance = reinterpret_cast<PyBoundInstance*>(object);
  instance->magic = BOUND_INSTANCE_MAGIC;
  instance->classRecord = record;
  instance->apiObject = api;
  TrackInstance(instance);
  return object;
}

void DeallocBoundInstance(PyObject* self, BindingClassRecord* record, const char* methodText,
                          const char* expectedType, const char* callText,
                          void (*release)(VRINAddon::AddonClass* api))
{
  try
  {
    if (VRINAddon::AddonClass* api = FetchBoundObject(self, record, methodText, expectedType))
    {
      if (release)
        release(api);
      // The program may keep the object: its callbacks find no instance.
      // Directors are generated subclasses, never the bound class itself,
      // which spares most instances the cross cast.
      if (typeid(*api) != *record->typeIndex)
        if (auto* director = dynamic_cast<Director*>(api))
          director->SetSelf(nullptr);
      UntrackInstance(reinterpret_cast<PyBoundInstance*>(self));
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
  // Most texts are ASCII str, their own UTF-8: copied as they are once no
  // null is found in them.
  if (object && PyUnicode_CheckExact(object) && PyUnicode_IS_COMPACT_ASCII(object))
  {
    const char* data = static_cast<const char*>(PyUnicode_DATA(object));
    const auto size = static_cast<size_t>(PyUnicode_GET_LENGTH(object));
    if (!std::memchr(data, '\0', size))
    {
      destination.assign(data, size);
      return;
    }
  }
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

PyObject* TextsResult(const std::vector<std::string>& texts)
{
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(texts.size()));
  if (!list)
    return nullptr;
  for (size_t i = 0; i < texts.size(); ++i)
  {
    PyObject* text = TextResult(texts[i]);
    if (!text)
    {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), text);
  }
  return list;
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
  Queue().push_back({PyInterpreterState_Get(), std::move(callback), nullptr});
}

void DropQueuedCallbacks()
{
  PyInterpreterState* current = PyInterpreterState_Get();
  std::vector<QueuedCallback> dropped;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    WakeEvents().erase(current);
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
