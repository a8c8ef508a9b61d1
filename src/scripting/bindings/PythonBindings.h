#pragma once

// The pieces every generated module is made of, said once: the Python object
// that carries an API object, the class records, unwrapping and wrapping,
// the string and result rules, the translation of the API's exceptions and
// the director base. Only the bindings' own sources include this header.
//
// The modules are generated onto the C API rather than built with pybind11
// (Debian's 2.10): pybind11 keeps one internals record per process and does
// not support sub-interpreters, which every script runs in, and it brings
// its own instance layout and error texts where scripts see ours.

#include "scripting/PythonApi.h"

#include "core/Exception.h"
#include "scripting/lib/AddonClass.h"
#include "scripting/lib/LanguageHook.h"

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace PythonBindings
{

// 'Vrin', most significant byte first: tells a bound instance apart from
// any other object before its type is relied on.
constexpr uint32_t BOUND_INSTANCE_MAGIC = 0x5672696E;

struct BindingClassRecord
{
  const char* classText;
  BindingClassRecord* baseRecord;
  // Static storage starts it zeroed; the class's type set-up fills it.
  PyTypeObject pythonType;
  const std::type_info* typeIndex;
};

struct PyBoundInstance
{
  PyObject ob_base;
  uint32_t magic;
  BindingClassRecord* classRecord;
  VRINAddon::AddonClass* apiObject;
  // Links in its interpreter's record of held instances: no allocation or
  // hashing per instance, as scripts make thousands of them.
  PyBoundInstance* heldPrev;
  PyBoundInstance* heldNext;
};

// Type set-up: stores the record under its API class. Once per process.
void RegisterClassRecord(BindingClassRecord* record);
// Also under another API class (a director answers as its class).
void RegisterClassRecord(BindingClassRecord* record, const std::type_info& type);
// Null for an API class no module bound.
BindingClassRecord* FindClassRecord(const std::type_info& type);
// Fills the slots every bound class shares; PyType_Ready comes later.
void SetupClassType(BindingClassRecord& record, const char* typeName, const char* doc,
                    PyMethodDef* methods, newfunc construct, destructor dealloc);

// Type set-up runs of a module so far (a test counts them).
void NoteTypeSetup(const char* module);
int TypeSetupCount(const std::string& module);

// The API object of a bound instance of the record's class or a subclass;
// null for a null or None object; WrongTypeException otherwise.
VRINAddon::AddonClass* FetchBoundObject(PyObject* object, BindingClassRecord* record,
                                        const char* methodText, const char* expectedType);
// Whether a record's class text names the class expected: equal, or equal
// once the expected text is qualified by the namespace context or one of its
// enclosing namespaces; with swap, also the other way round.
bool ClassTextMatches(const std::string& recordText, const std::string& expected,
                      const std::string& namespaceContext, bool swapAllowed);
// The API object of a bound instance whose class, or one of its bases,
// matches the expected class text; null for a null or None object;
// WrongTypeException otherwise.
VRINAddon::AddonClass* FetchBoundObjectByClassText(PyObject* object, const char* expected,
                                                   const char* namespaceContext,
                                                   const char* methodText);
// A tuple or list of texts, each converted as a text argument; an item that
// is no text is named as itemParameter (the list's own name when null).
void ConvertPythonStrings(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText,
                          const char* itemParameter = nullptr);
// The most derived bound class of the object, holding one reference; None
// for null.
PyObject* NewBoundInstance(VRINAddon::AddonClass* api);
// Takes the construction wrapper's reference.
PyObject* AllocBoundInstance(PyTypeObject* type, BindingClassRecord* record,
                             VRINAddon::AddonClass* api);
// The class names of the API objects the interpreter's instances hold; with
// ended, the record goes and its objects are kept for good (a census of
// ScriptModules.h).
std::vector<std::string> HeldObjectsCensus(long long interpreterId, bool ended, size_t most);
// release, when given, runs first: the class's own end of a script's hold
// (a window leaves the screen).
void DeallocBoundInstance(PyObject* self, BindingClassRecord* record, const char* methodText,
                          const char* expectedType, const char* callText,
                          void (*release)(VRINAddon::AddonClass* api) = nullptr);

// A text with an embedded zero byte: it would reach the program cut short.
class ValueException : public VrinCommons::Exception
{
public:
  explicit ValueException(std::string message);
};

// Text arguments: str (as UTF-8, lone surrogates back to the bytes they
// stand for), bytes as they are, None as the empty text. Anything else is
// WrongTypeException unless coerced through str(); a zero byte inside is
// ValueException.
void ConvertPythonString(std::string& destination, PyObject* object, bool coerce,
                         const char* parameter, const char* methodText);

// Results. Texts are str decoded from UTF-8, localised ones with "replace",
// the others with "surrogateescape" so that a path read and passed back
// reaches the program byte for byte. Booleans are the ints 0 and 1.
PyObject* TextResult(const std::string& text);
PyObject* LocalizedResult(const std::string& text);
PyObject* BoolResult(bool value);
// A new list of texts, each as TextResult makes it.
PyObject* TextsResult(const std::vector<std::string>& texts);

// Called inside a catch block of a wrapper: logs "EXCEPTION: %s" at ERROR
// and sets TypeError, ValueError or RuntimeError. Returns null.
PyObject* TranslateException(const char* callText);

// The language hook of the script the thread runs, for the span of a module
// function or a construction.
class CScopedInterpreterHook : public VRINAddon::CScopedThreadHook
{
public:
  CScopedInterpreterHook();
};

// Hands the callback to the calling interpreter's own script thread, which
// runs it the next time a blocking call retakes the interpreter lock.
void QueueCallback(std::function<void()> callback);
// Drops the callbacks queued for the calling thread's interpreter (a new
// interpreter may reuse a gone one's address).
void DropQueuedCallbacks();

// The base of the classes that carry an API class's callbacks into the
// methods of a Python subclass. It holds no reference to its instance.
class Director
{
public:
  virtual ~Director() = default;
  void SetSelf(PyObject* self) { m_self = self; }

protected:
  // Calls the method of self with the arguments (new references, taken);
  // a Python error leaves as PythonToCppException. GIL held.
  void CallMethod(const char* name, std::initializer_list<PyObject*> arguments);

  PyObject* m_self = nullptr;
};

// Builds the one module object of an interpreter and puts it into
// sys.modules; false when the runtime refused it.
bool InstallModule(PyModuleDef& definition, std::initializer_list<BindingClassRecord*> classes,
                   std::initializer_list<std::pair<const char*, const char*>> strings,
                   std::initializer_list<std::pair<const char*, long>> integers);

} // namespace PythonBindings
