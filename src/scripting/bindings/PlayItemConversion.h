#pragma once

#include <string>

// As Python.h declares it; the header itself stays out of library headers.
typedef struct _object PyObject;

namespace PythonBindings
{
// The item a player plays: a path or URL (str, bytes or None). A playlist
// object is what the other form takes once the scripts' PlayList exists;
// until then anything but a text is the type error the script expects.
void ConvertPlayItem(std::string& destination, PyObject* object, const char* parameter,
                     const char* methodText);
} // namespace PythonBindings
