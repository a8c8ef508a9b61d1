/*
 * Turns the calling thread's pending Python error into three texts, and those texts into one
 * report for the log. ParseScriptError takes the error out of the runtime and needs the GIL, while
 * ScriptErrorReport works on plain strings only. PythonToCppException joins the two: one
 * constructor fetches the pending error itself, the other takes texts that were fetched before.
 * Errors raised while the texts are being made are cleared, so they don't stay pending in place of
 * the script's own.
 */
#include "scripting/PythonError.h"

#include "scripting/PythonApi.h"

namespace
{
// The object's str() as UTF-8; empty when it has none.
std::string TextOf(PyObject* object)
{
  if (!object)
    return {};
  PyObject* text = PyObject_Str(object);
  if (!text)
  {
    PyErr_Clear();
    return {};
  }
  std::string result;
  // The UTF-8 buffer belongs to the str object, so it is copied before the reference is dropped.
  if (const char* utf8 = PyUnicode_AsUTF8(text))
    result = utf8;
  else
    PyErr_Clear();
  Py_DECREF(text);
  return result;
}

std::string FormatTraceback(PyObject* type, PyObject* value, PyObject* traceback)
{
  std::string result;
  PyObject* module = PyImport_ImportModule("traceback");
  if (!module)
  {
    PyErr_Clear();
    return result;
  }
  // format_exception wants three arguments, so a missing value or traceback is passed as None.
  PyObject* lines = PyObject_CallMethod(module, "format_exception", "OOO", type,
                                        value ? value : Py_None, traceback ? traceback : Py_None);
  if (lines)
  {
    PyObject* empty = PyUnicode_FromString("");
    // The lines carry their own line ends, so they are joined with nothing between them.
    PyObject* joined = empty ? PyUnicode_Join(empty, lines) : nullptr;
    if (joined)
    {
      if (const char* utf8 = PyUnicode_AsUTF8(joined))
        result = utf8;
      Py_DECREF(joined);
    }
    Py_XDECREF(empty);
    Py_DECREF(lines);
  }
  // Catches a failure of any step above; the result is then empty and the report goes without a
  // traceback.
  if (PyErr_Occurred())
    PyErr_Clear();
  Py_DECREF(module);
  return result;
}
} // namespace

bool ParseScriptError(std::string& type, std::string& value, std::string& traceback)
{
  PyObject* typeObject = nullptr;
  PyObject* valueObject = nullptr;
  PyObject* tracebackObject = nullptr;
  PyErr_Fetch(&typeObject, &valueObject, &tracebackObject);
  // With no error pending the three output strings keep their old contents.
  if (!typeObject && !valueObject && !tracebackObject)
    return false;
  // A fetched value may still be a bare argument instead of an exception object; normalizing makes
  // it an instance of its type.
  PyErr_NormalizeException(&typeObject, &valueObject, &tracebackObject);
  type.clear();
  value.clear();
  traceback.clear();
  if (typeObject)
  {
    type = TextOf(typeObject);
    // A type without text leaves all three strings empty, which ScriptErrorReport shows as an
    // unknown exception type. For a ValueError the text is "<class 'ValueError'>".
    if (!type.empty())
    {
      value = TextOf(valueObject);
      traceback = FormatTraceback(typeObject, valueObject, tracebackObject);
    }
  }
  Py_XDECREF(typeObject);
  Py_XDECREF(valueObject);
  Py_XDECREF(tracebackObject);
  return true;
}

std::string ScriptErrorReport(const std::string& type, const std::string& value,
                              const std::string& traceback)
{
  std::string report = "-->Python callback/script returned the following error<--\n"
                       " - NOTE: IGNORING THIS CAN LEAD TO MEMORY LEAKS!\n";
  if (type.empty())
    return report + "<unknown exception type>";
  report += "Error Type: " + type + "\n";
  if (!value.empty())
    report += "Error Contents: " + value + "\n";
  report += traceback;
  report += "-->End of Python script error report<--\n";
  return report;
}

namespace PythonBindings
{

namespace
{
std::string PendingErrorReport()
{
  std::string type;
  std::string value;
  std::string traceback;
  if (!ParseScriptError(type, value, traceback))
    return "Strange: No Python exception occured";
  return ScriptErrorReport(type, value, traceback);
}
} // namespace

PythonToCppException::PythonToCppException()
    : UncheckedException("PythonToCppException", PendingErrorReport())
{}

PythonToCppException::PythonToCppException(const std::string& type, const std::string& value,
                                           const std::string& traceback)
    : UncheckedException("PythonToCppException", ScriptErrorReport(type, value, traceback))
{}

} // namespace PythonBindings
