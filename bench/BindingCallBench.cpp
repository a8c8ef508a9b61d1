// One million calls of vrin.getCacheThumbName(path) from Python through the
// generated wrapper, against a hand-written METH_VARARGS | METH_KEYWORDS
// function in the same interpreter that parses the same argument, converts
// it the same way and calls the same C++ function: the ratio is the
// wrapper's own cost (the language hook and the exception frame).

#include "scripting/bindings/BindingModules.h"
#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/ModuleVrin.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr long Calls = 1000000;

// Returns a new reference, or null with a Python error set when the arguments do not parse. The
// "O" format lends its object, so there is nothing to release here.
PyObject* PlainThumbName(PyObject*, PyObject* args, PyObject* kwargs)
{
  static const char* keywords[] = {"path", nullptr};
  PyObject* object = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O", const_cast<char**>(keywords), &object))
    return nullptr;
  std::string path;
  PythonBindings::ConvertPythonString(path, object, false, "path",
                                      "VRINAddon::vrin::getCacheThumbName");
  return PythonBindings::TextResult(VRINAddon::vrin::getCacheThumbName(path));
}

// METH_KEYWORDS makes the interpreter call the function with three arguments, although the table
// stores a two-argument pointer type; the step through void (*)() makes that cast explicit. The
// null entry ends the table.
PyMethodDef plainMethods[] = {
    {"getCacheThumbName",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&PlainThumbName)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef plainDefinition = {
    PyModuleDef_HEAD_INIT, "plain", nullptr, -1, plainMethods, nullptr, nullptr, nullptr, nullptr};

// The interpreter with both modules and one loop per side, compiled once.
struct Fixture
{
  PyObject* globals = nullptr;
  PyObject* generated = nullptr;
  PyObject* plain = nullptr;

  Fixture()
  {
    // 0 leaves Python's signal handlers uninstalled, so Ctrl-C keeps ending the process.
    Py_InitializeEx(0);
    PythonBindings::InitModule_vrin();
    PyObject* module = PyModule_Create(&plainDefinition);
    // An entry in sys.modules lets the script's "import plain" succeed without a file. The
    // dictionary takes its own reference, so the one from PyModule_Create is dropped next.
    PyDict_SetItemString(PyImport_GetModuleDict(), "plain", module);
    Py_DECREF(module);
    globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    // run() returns n if the last result equals that of one further call, else 0, so a run makes
    // 1000001 calls in all.
    PyRun_String("import vrin, plain\n"
                 "path = 'smb://Server/Share/Movies/The Film (2016)/The Film.MKV'\n"
                 "def run(f, n):\n"
                 "  last = None\n"
                 "  for _ in range(n):\n"
                 "    last = f(path)\n"
                 "  return n if last == f(path) else 0\n",
                 Py_file_input, globals, globals);
    generated = Loop("vrin.getCacheThumbName");
    plain = Loop("plain.getCacheThumbName");
  }

  // Compiles "run(vrin.getCacheThumbName, 1000000)", for example, as an expression, so that
  // evaluating it yields the count. The function is looked up once per run, not once per call.
  PyObject* Loop(const std::string& function)
  {
    return Py_CompileString(("run(" + function + ", " + std::to_string(Calls) + ")").c_str(),
                            "<bench>", Py_eval_input);
  }

  // An exception gives a null result and counts as 0 calls. The error is cleared so that it cannot
  // surface in the next run.
  long Run(PyObject* code)
  {
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    const long calls = result ? PyLong_AsLong(result) : 0;
    Py_XDECREF(result);
    PyErr_Clear();
    return calls;
  }
};

Fixture& TheFixture()
{
  static Fixture fixture;
  return fixture;
}

// At file scope because the summary lambda in main captures nothing. It stays 0 if the benchmark
// is filtered out on the command line.
double ratio = 0;

void BM_ThumbNameCalls(benchmark::State& state)
{
  Fixture& fixture = TheFixture();
  ratio = bench::TimeSideBySide(
      state, [&] { return fixture.Run(fixture.plain); },
      [&] { return fixture.Run(fixture.generated); }, "wrapper_over_plain");
}
BENCHMARK(BM_ThumbNameCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%ld calls of vrin.getCacheThumbName: %.3f x a hand-written function "
                "(goal <= 1.15)\n",
                Calls, ratio);
  });
}
