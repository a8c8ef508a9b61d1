#include "scripting/bindings/WsgiConversions.h"

#include "scripting/lib/WsgiInputStream.h"

namespace PythonBindings
{

namespace
{
constexpr const char* WsgiNamespace = "VRINAddon::vrinwsgi::";

template<class T>
T* FetchWsgi(PyObject* self, const char* classText, const char* methodText)
{
  auto* api = dynamic_cast<T*>(
      FetchBoundObjectByClassText(self, classText, WsgiNamespace, methodText));
  if (api == nullptr)
    throw VRINAddon::WrongTypeException("Expected a %s", classText);
  return api;
}

// The items of a tuple or list, each held while it is used: a list may
// change under a conversion.
template<class F>
void ForEachItem(PyObject* object, const char* parameter, F&& each)
{
  const bool tuple = PyTuple_Check(object);
  if (!tuple && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  const Py_ssize_t size = tuple ? PyTuple_GET_SIZE(object) : PyList_GET_SIZE(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    PyObject* item = tuple ? PyTuple_GET_ITEM(object, i)
                           : (i < PyList_GET_SIZE(object) ? PyList_GET_ITEM(object, i) : nullptr);
    if (item == nullptr)
      break;
    Py_INCREF(item);
    try
    {
      each(item);
    }
    catch (...)
    {
      Py_DECREF(item);
      throw;
    }
    Py_DECREF(item);
  }
}
} // namespace

PyObject* BytesResult(std::string_view data)
{
  return PyBytes_FromStringAndSize(data.data(), static_cast<Py_ssize_t>(data.size()));
}

PyObject* BytesListResult(const std::vector<std::string>& lines)
{
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(lines.size()));
  if (list == nullptr)
    return nullptr;
  for (size_t i = 0; i < lines.size(); ++i)
  {
    PyObject* item = BytesResult(lines[i]);
    if (item == nullptr)
    {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}

void ConvertWsgiBytes(std::string& destination, PyObject* object, const char* parameter,
                      const char* /*methodText*/)
{
  destination.clear();
  if (object == nullptr)
    return;
  if (PyBytes_Check(object))
  {
    destination.assign(PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object)));
    return;
  }
  if (PyByteArray_Check(object))
  {
    destination.assign(PyByteArray_AS_STRING(object),
                       static_cast<size_t>(PyByteArray_GET_SIZE(object)));
    return;
  }
  if (PyUnicode_Check(object))
  {
    PyObject* encoded = PyUnicode_AsLatin1String(object);
    if (encoded == nullptr)
    {
      PyErr_Clear();
      throw VRINAddon::WrongTypeException(
          "The parameter \"%s\" is a str that Latin-1 cannot encode.", parameter);
    }
    destination.assign(PyBytes_AS_STRING(encoded), static_cast<size_t>(PyBytes_GET_SIZE(encoded)));
    Py_DECREF(encoded);
    return;
  }
  throw VRINAddon::WrongTypeException("The parameter \"%s\" must be bytes.", parameter);
}

void ConvertWsgiLines(std::vector<std::string>& destination, PyObject* object,
                      const char* parameter, const char* methodText)
{
  destination.clear();
  ForEachItem(object, parameter, [&](PyObject* item) {
    std::string text;
    ConvertPythonString(text, item, false, "entry1", methodText);
    destination.push_back(std::move(text));
  });
}

void ConvertWsgiHeaders(VRINAddon::vrinwsgi::WsgiResponse::Headers& destination, PyObject* object,
                        const char* parameter, const char* methodText)
{
  destination.clear();
  ForEachItem(object, parameter, [&](PyObject* item) {
    std::pair<std::string, std::string> header;
    size_t index = 0;
    ForEachItem(item, "entry1", [&](PyObject* element) {
      // Further elements are ignored.
      if (index == 0)
        ConvertPythonString(header.first, element, false, "entry0_2", methodText);
      else if (index == 1)
        ConvertPythonString(header.second, element, false, "entry1_2", methodText);
      ++index;
    });
    destination.push_back(std::move(header));
  });
}

PyObject* WsgiReadline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
{
  const Py_ssize_t keywords = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
  if (nargs + keywords > 1)
  {
    PyErr_SetString(PyExc_TypeError, "readline() takes at most 1 argument");
    return nullptr;
  }
  if (keywords == 1 && PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, 0), "size") != 0)
  {
    PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for readline()",
                 PyTuple_GET_ITEM(kwnames, 0));
    return nullptr;
  }
  size_t size = 0;
  if (nargs + keywords == 1)
  {
    // As the "k" format reads it: any int, taken modulo the word.
    const unsigned long value = PyLong_AsUnsignedLongMask(args[0]);
    if (value == static_cast<unsigned long>(-1) && PyErr_Occurred())
      return nullptr;
    size = value;
  }
  try
  {
    // The bound instance's own object, told by its magic: the class texts'
    // comparison would cost more than the line.
    VRINAddon::vrinwsgi::WsgiInputStreamIterator* api = nullptr;
    if (Py_TYPE(self)->tp_basicsize >= static_cast<Py_ssize_t>(sizeof(PyBoundInstance)))
    {
      auto* instance = reinterpret_cast<PyBoundInstance*>(self);
      if (instance->magic == BOUND_INSTANCE_MAGIC)
        api = dynamic_cast<VRINAddon::vrinwsgi::WsgiInputStreamIterator*>(instance->apiObject);
    }
    if (api == nullptr)
      throw VRINAddon::WrongTypeException("Incorrect type passed to \"readline\", was expecting a "
                                          "\"VRINAddon::vrinwsgi::WsgiInputStreamIterator\".");
    return BytesResult(api->ReadLineView(size));
  }
  catch (...)
  {
    return TranslateException("readline");
  }
}

PyObject* WsgiIteratorNext(PyObject* self)
{
  try
  {
    auto* api = FetchWsgi<VRINAddon::vrinwsgi::WsgiInputStreamIterator>(
        self, "p.VRINAddon::vrinwsgi::WsgiInputStreamIterator",
        "vrinwsgi_VRINAddon_vrinwsgi_WsgiInputStreamIterator_iternext");
    std::string line;
    // The end without an error set: the iteration stops.
    if (!api->Next(line))
      return nullptr;
    return BytesResult(line);
  }
  catch (...)
  {
    return TranslateException("vrinwsgi_VRINAddon_vrinwsgi_WsgiInputStreamIterator_iternext");
  }
}

PyObject* WsgiStreamIter(PyObject* self)
{
  const char* methodText = "vrinwsgi_VRINAddon_vrinwsgi_WsgiInputStream_iternext";
  try
  {
    auto* api = FetchWsgi<VRINAddon::vrinwsgi::WsgiInputStream>(
        self, "p.VRINAddon::vrinwsgi::WsgiInputStream", methodText);
    VRINAddon::vrinwsgi::WsgiInputStreamIterator* iterator = api->NewIterator();
    // Held across the wrapping, which may fail: never left behind.
    iterator->Acquire();
    PyObject* instance = nullptr;
    try
    {
      instance = NewBoundInstance(iterator);
    }
    catch (...)
    {
      iterator->Release();
      throw;
    }
    iterator->Release();
    return instance;
  }
  catch (...)
  {
    return TranslateException(methodText);
  }
}

PyObject* WsgiResponseCall(PyObject* self, PyObject* args, PyObject* kwargs)
{
  PyObject* statusObject = nullptr;
  PyObject* headersObject = nullptr;
  PyObject* excInfo = nullptr;
  static const char* keywords[] = {"status", "response_headers", "exc_info", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|O", const_cast<char**>(keywords),
                                   &statusObject, &headersObject, &excInfo))
    return nullptr;
  try
  {
    std::string status;
    ConvertPythonString(status, statusObject, false, "status", "operator ()");
    VRINAddon::vrinwsgi::WsgiResponse::Headers headers;
    ConvertWsgiHeaders(headers, headersObject, "response_headers", "operator ()");
    auto* api = FetchWsgi<VRINAddon::vrinwsgi::WsgiResponse>(
        self, "p.VRINAddon::vrinwsgi::WsgiResponse", "operator ()");
    // The body belongs to the response: the bound instance takes its own
    // reference, so the write callable may outlive the response.
    return NewBoundInstance((*api)(status, headers));
  }
  catch (...)
  {
    return TranslateException("operator ()");
  }
}

PyObject* WsgiResponseBodyCall(PyObject* self, PyObject* args, PyObject* kwargs)
{
  PyObject* dataObject = nullptr;
  static const char* keywords[] = {"data", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O", const_cast<char**>(keywords), &dataObject))
    return nullptr;
  try
  {
    std::string data;
    ConvertWsgiBytes(data, dataObject, "data", "operator ()");
    auto* api = FetchWsgi<VRINAddon::vrinwsgi::WsgiResponseBody>(
        self, "p.VRINAddon::vrinwsgi::WsgiResponseBody", "operator ()");
    (*api)(data);
    Py_RETURN_NONE;
  }
  catch (...)
  {
    return TranslateException("operator ()");
  }
}

} // namespace PythonBindings
