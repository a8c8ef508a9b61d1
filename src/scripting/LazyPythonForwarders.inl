// Written by tools/make-lazy-ffmpeg from CPython's headers; do not edit.

// Python.h
LAZY_FORWARD(Python(), PyObject*, PyBool_FromLong, nullptr, (long a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyByteArray_FromStringAndSize, nullptr,
             (const char* a0, Py_ssize_t a1), (a0, a1))
LAZY_FORWARD(Python(), int, PyByteArray_Resize, -1, (PyObject * a0, Py_ssize_t a1), (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PyBytes_FromStringAndSize, nullptr,
             (const char* a0, Py_ssize_t a1), (a0, a1))
LAZY_FORWARD(Python(), int, PyCallable_Check, 0, (PyObject * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyConfig_Clear, (PyConfig * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyConfig_InitIsolatedConfig, (PyConfig * config), (config))
LAZY_FORWARD(Python(), PyStatus, PyConfig_SetString, NoPythonStatus(),
             (PyConfig * config, wchar_t** config_str, const wchar_t* str),
             (config, config_str, str))
LAZY_FORWARD(Python(), PyObject*, PyDict_GetItemString, nullptr, (PyObject * dp, const char* key),
             (dp, key))
LAZY_FORWARD(Python(), PyObject*, PyDict_New, nullptr, (void), ())
LAZY_FORWARD(Python(), int, PyDict_Next, 0,
             (PyObject * mp, Py_ssize_t* pos, PyObject** key, PyObject** value),
             (mp, pos, key, value))
LAZY_FORWARD(Python(), int, PyDict_SetItem, -1, (PyObject * mp, PyObject* key, PyObject* item),
             (mp, key, item))
LAZY_FORWARD(Python(), int, PyDict_SetItemString, -1,
             (PyObject * dp, const char* key, PyObject* item), (dp, key, item))
LAZY_FORWARD_VOID(Python(), PyErr_Clear, (void), ())
LAZY_FORWARD(Python(), int, PyErr_ExceptionMatches, 0, (PyObject * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyErr_Fetch, (PyObject * *a0, PyObject** a1, PyObject** a2),
                  (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyErr_FormatV, nullptr,
             (PyObject * exception, const char* format, va_list vargs), (exception, format, vargs))
LAZY_FORWARD(Python(), PyObject*, PyErr_NoMemory, nullptr, (void), ())
LAZY_FORWARD_VOID(Python(), PyErr_NormalizeException,
                  (PyObject * *a0, PyObject** a1, PyObject** a2), (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyErr_Occurred, nullptr, (void), ())
LAZY_FORWARD_VOID(Python(), PyErr_Restore, (PyObject * a0, PyObject* a1, PyObject* a2),
                  (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyErr_SetFromErrnoWithFilename, nullptr,
             (PyObject * exc, const char* filename), (exc, filename))
LAZY_FORWARD_VOID(Python(), PyErr_SetString, (PyObject * exception, const char* string),
                  (exception, string))
LAZY_FORWARD_VOID(Python(), PyEval_RestoreThread, (PyThreadState * a0), (a0))
LAZY_FORWARD(Python(), PyThreadState*, PyEval_SaveThread, nullptr, (void), ())
LAZY_FORWARD(Python(), PyObject*, PyFloat_FromDouble, nullptr, (double a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyImport_AddModule, nullptr, (const char* name), (name))
LAZY_FORWARD(Python(), PyObject*, PyImport_GetModuleDict, nullptr, (void), ())
LAZY_FORWARD(Python(), PyObject*, PyImport_ImportModule, nullptr, (const char* name), (name))
LAZY_FORWARD(Python(), PyInterpreterState*, PyInterpreterState_Get, nullptr, (void), ())
LAZY_FORWARD(Python(), int64_t, PyInterpreterState_GetID, -1, (PyInterpreterState * a0), (a0))
LAZY_FORWARD(Python(), PyInterpreterState*, PyInterpreterState_Main, nullptr, (void), ())
LAZY_FORWARD(Python(), PyThreadState*, PyInterpreterState_ThreadHead, nullptr,
             (PyInterpreterState * a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyIter_Next, nullptr, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), int, PyList_Append, -1, (PyObject * a0, PyObject* a1), (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PyList_GetItem, nullptr, (PyObject * a0, Py_ssize_t a1), (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PyList_New, nullptr, (Py_ssize_t size), (size))
LAZY_FORWARD(Python(), Py_ssize_t, PyList_Size, -1, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), long, PyLong_AsLong, -1, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), long, PyLong_AsLongAndOverflow, -1, (PyObject * a0, int* a1), (a0, a1))
LAZY_FORWARD(Python(), unsigned long, PyLong_AsUnsignedLongMask, static_cast<unsigned long>(-1),
             (PyObject * a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyLong_FromLong, nullptr, (long a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyLong_FromUnsignedLongLong, nullptr, (unsigned long long a0),
             (a0))
LAZY_FORWARD(Python(), int, PyModule_AddIntConstant, -1, (PyObject * a0, const char* a1, long a2),
             (a0, a1, a2))
LAZY_FORWARD(Python(), int, PyModule_AddObject, -1,
             (PyObject * mod, const char* a1, PyObject* value), (mod, a1, value))
LAZY_FORWARD(Python(), int, PyModule_AddStringConstant, -1,
             (PyObject * a0, const char* a1, const char* a2), (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyModule_Create2, nullptr, (PyModuleDef * a0, int apiver),
             (a0, apiver))
LAZY_FORWARD(Python(), PyObject*, PyModule_GetDict, nullptr, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyObject_Call, nullptr,
             (PyObject * callable, PyObject* args, PyObject* kwargs), (callable, args, kwargs))
LAZY_FORWARD(Python(), PyObject*, PyObject_GetAttrString, nullptr, (PyObject * a0, const char* a1),
             (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PyObject_GetIter, nullptr, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), int, PyObject_HasAttrString, 0, (PyObject * a0, const char* a1), (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PyObject_Init, nullptr, (PyObject * a0, PyTypeObject* a1),
             (a0, a1))
LAZY_FORWARD(Python(), int, PyObject_IsTrue, -1, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), void*, PyObject_Malloc, nullptr, (size_t size), (size))
LAZY_FORWARD(Python(), PyObject*, PyObject_RichCompare, nullptr,
             (PyObject * a0, PyObject* a1, int a2), (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyObject_SelfIter, nullptr, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), int, PyObject_SetAttrString, -1,
             (PyObject * a0, const char* a1, PyObject* a2), (a0, a1, a2))
LAZY_FORWARD(Python(), PyObject*, PyObject_Str, nullptr, (PyObject * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyPreConfig_InitIsolatedConfig, (PyPreConfig * config), (config))
LAZY_FORWARD(Python(), PyObject*, PyRun_FileExFlags, nullptr,
             (FILE * fp, const char* filename, int start, PyObject* globals, PyObject* locals,
              int closeit, PyCompilerFlags* flags),
             (fp, filename, start, globals, locals, closeit, flags))
LAZY_FORWARD(Python(), int, PyRun_SimpleStringFlags, -1, (const char* a0, PyCompilerFlags* a1),
             (a0, a1))
LAZY_FORWARD(Python(), PyObject*, PySequence_Fast, nullptr, (PyObject * o, const char* m), (o, m))
LAZY_FORWARD(Python(), PyObject*, PySequence_GetItem, nullptr, (PyObject * o, Py_ssize_t i), (o, i))
LAZY_FORWARD(Python(), Py_ssize_t, PySequence_Size, -1, (PyObject * o), (o))
LAZY_FORWARD(Python(), int, PyStatus_Exception, 1, (PyStatus err), (err))
LAZY_FORWARD(Python(), PyObject*, PySys_GetObject, nullptr, (const char* a0), (a0))
LAZY_FORWARD(Python(), int, PySys_SetObject, -1, (const char* a0, PyObject* a1), (a0, a1))
LAZY_FORWARD_VOID(Python(), PyThreadState_Clear, (PyThreadState * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyThreadState_Delete, (PyThreadState * a0), (a0))
LAZY_FORWARD_VOID(Python(), PyThreadState_DeleteCurrent, (void), ())
LAZY_FORWARD(Python(), PyInterpreterState*, PyThreadState_GetInterpreter, nullptr,
             (PyThreadState * tstate), (tstate))
LAZY_FORWARD(Python(), PyThreadState*, PyThreadState_New, nullptr, (PyInterpreterState * a0), (a0))
LAZY_FORWARD(Python(), PyThreadState*, PyThreadState_Next, nullptr, (PyThreadState * a0), (a0))
LAZY_FORWARD(Python(), int, PyThreadState_SetAsyncExc, -1, (unsigned long a0, PyObject* a1),
             (a0, a1))
LAZY_FORWARD(Python(), PyThreadState*, PyThreadState_Swap, nullptr, (PyThreadState * a0), (a0))
LAZY_FORWARD(Python(), unsigned long, PyThread_get_thread_ident, 0, (void), ())
LAZY_FORWARD(Python(), PyObject*, PyTuple_New, nullptr, (Py_ssize_t size), (size))
LAZY_FORWARD(Python(), PyObject*, PyType_GenericAlloc, nullptr, (PyTypeObject * a0, Py_ssize_t a1),
             (a0, a1))
LAZY_FORWARD(Python(), int, PyType_IsSubtype, 0, (PyTypeObject * a0, PyTypeObject* a1), (a0, a1))
LAZY_FORWARD(Python(), int, PyType_Ready, -1, (PyTypeObject * a0), (a0))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_AsEncodedString, nullptr,
             (PyObject * unicode, const char* encoding, const char* errors),
             (unicode, encoding, errors))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_AsLatin1String, nullptr, (PyObject * unicode),
             (unicode))
LAZY_FORWARD(Python(), const char*, PyUnicode_AsUTF8, nullptr, (PyObject * unicode), (unicode))
LAZY_FORWARD(Python(), int, PyUnicode_CompareWithASCIIString, -1,
             (PyObject * left, const char* right), (left, right))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_DecodeFSDefault, nullptr, (const char* s), (s))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_DecodeLatin1, nullptr,
             (const char* string, Py_ssize_t length, const char* errors), (string, length, errors))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_DecodeUTF8, nullptr,
             (const char* string, Py_ssize_t length, const char* errors), (string, length, errors))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_FromString, nullptr, (const char* u), (u))
LAZY_FORWARD(Python(), PyObject*, PyUnicode_Join, nullptr, (PyObject * separator, PyObject* seq),
             (separator, seq))
LAZY_FORWARD_VOID(Python(), Py_EndInterpreter, (PyThreadState * a0), (a0))
LAZY_FORWARD(Python(), int, Py_FinalizeEx, -1, (void), ())
LAZY_FORWARD(Python(), PyStatus, Py_InitializeFromConfig, NoPythonStatus(),
             (const PyConfig* config), (config))
LAZY_FORWARD(Python(), PyThreadState*, Py_NewInterpreter, nullptr, (void), ())
LAZY_FORWARD(Python(), PyStatus, Py_PreInitialize, NoPythonStatus(),
             (const PyPreConfig* src_config), (src_config))
LAZY_FORWARD(Python(), int, _PyArg_VaParseTupleAndKeywords_SizeT, -1,
             (PyObject * a0, PyObject* a1, const char* a2, char** a3, va_list a4),
             (a0, a1, a2, a3, a4))
LAZY_FORWARD(Python(), int, _PyArg_VaParse_SizeT, -1, (PyObject * a0, const char* a1, va_list a2),
             (a0, a1, a2))
LAZY_FORWARD(Python(), int, _PyBytes_Resize, -1, (PyObject * *a0, Py_ssize_t a1), (a0, a1))
LAZY_FORWARD(Python(), PyThreadState*, _PyThreadState_UncheckedGet, nullptr, (void), ())
LAZY_FORWARD(Python(), int, _PyUnicode_Ready, -1, (PyObject * unicode), (unicode))
LAZY_FORWARD_VOID(Python(), _Py_Dealloc, (PyObject * a0), (a0))
LAZY_FORWARD(Python(), PyObject*, _Py_VaBuildValue_SizeT, nullptr, (const char* a0, va_list a1),
             (a0, a1))
