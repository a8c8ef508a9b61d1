#pragma once

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/WsgiResponse.h"

#include <string>
#include <string_view>
#include <vector>

// The WSGI objects' values between Python and the API, for Python 3: bodies
// are bytes (PEP 3333), status, header names and values and the error
// stream's texts are str.
namespace PythonBindings
{

PyObject* BytesResult(std::string_view data);
// A new list of bytes.
PyObject* BytesListResult(const std::vector<std::string>& lines);

// A body piece: bytes or a bytearray as they are, a str encoded as Latin-1
// (PEP 3333's rule for native strings); a str Latin-1 cannot hold, or any
// other type, is WrongTypeException.
void ConvertWsgiBytes(std::string& destination, PyObject* object, const char* parameter,
                      const char* methodText);
// A tuple or list of texts, each named "entry1" when refused.
void ConvertWsgiLines(std::vector<std::string>& destination, PyObject* object,
                      const char* parameter, const char* methodText);
// A tuple or list of (name, value) tuples or lists.
void ConvertWsgiHeaders(VRINAddon::vrinwsgi::WsgiResponse::Headers& destination, PyObject* object,
                        const char* parameter, const char* methodText);

// readline(size=0), called once a line: parsed by hand, without the
// generic wrapper's argument parser.
PyObject* WsgiReadline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// The type slots the wrappers have no shape for.
PyObject* WsgiIteratorNext(PyObject* self);
PyObject* WsgiStreamIter(PyObject* self);
PyObject* WsgiResponseCall(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* WsgiResponseBodyCall(PyObject* self, PyObject* args, PyObject* kwargs);

} // namespace PythonBindings
