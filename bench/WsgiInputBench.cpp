// 10,000 passes of reading a 20,000-byte body line by line through
// wsgi.input's readline(), against io.BytesIO(body).readline() in the same
// interpreter over the same bytes: both give bytes and split the same lines,
// so the ratio is the object and its wrapper.

#include "scripting/bindings/BindingModules.h"
#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/WsgiInputStream.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr long Passes = 10000;

// A stream over the bytes given, as the web server makes one.
PyObject* MakeStream(PyObject*, PyObject* args)
{
  const char* data = nullptr;
  Py_ssize_t size = 0;
  if (!PyArg_ParseTuple(args, "y#", &data, &size))
    return nullptr;
  try
  {
    return PythonBindings::NewBoundInstance(new VRINAddon::vrinwsgi::WsgiInputStreamIterator(
        std::string(data, static_cast<size_t>(size))));
  }
  catch (...)
  {
    return PythonBindings::TranslateException("make");
  }
}

PyMethodDef makerMethods[] = {
    {"make", &MakeStream, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef makerDefinition = {
    PyModuleDef_HEAD_INIT, "maker", nullptr, -1, makerMethods, nullptr, nullptr, nullptr, nullptr};

struct Fixture
{
  PyObject* globals = nullptr;
  PyObject* wsgi = nullptr;
  PyObject* plain = nullptr;

  Fixture()
  {
    Py_InitializeEx(0);
    PythonBindings::InitModule_vrinwsgi();
    PyObject* module = PyModule_Create(&makerDefinition);
    PyDict_SetItemString(PyImport_GetModuleDict(), "maker", module);
    Py_DECREF(module);
    globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    // Lines of 40 to 79 bytes up to 20,000 bytes; no empty line, which
    // would end both loops early.
    PyRun_String("import io, vrinwsgi, maker\n"
                 "lines = []\n"
                 "while sum(map(len, lines)) < 20000 - 80:\n"
                 "  lines.append(b'x' * (40 + len(lines) % 40) + b'\\n')\n"
                 "body = b''.join(lines)\n"
                 "body += b'y' * (20000 - len(body) - 1) + b'\\n'\n"
                 "def run(make, n):\n"
                 "  count = 0\n"
                 "  for _ in range(n):\n"
                 "    stream = make(body)\n"
                 "    while stream.readline():\n"
                 "      count += 1\n"
                 "  return count\n",
                 Py_file_input, globals, globals);
    wsgi = Py_CompileString(("run(maker.make, " + std::to_string(Passes) + ")").c_str(), "<bench>",
                            Py_eval_input);
    plain = Py_CompileString(("run(io.BytesIO, " + std::to_string(Passes) + ")").c_str(), "<bench>",
                             Py_eval_input);
  }

  long Run(PyObject* code)
  {
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    const long lines = result ? PyLong_AsLong(result) : 0;
    Py_XDECREF(result);
    PyErr_Clear();
    return lines;
  }
};

Fixture& TheFixture()
{
  static Fixture fixture;
  return fixture;
}

double ratio = 0;

void BM_WsgiReadline(benchmark::State& state)
{
  Fixture& fixture = TheFixture();
  ratio = bench::TimeSideBySide(
      state, [&] { return fixture.Run(fixture.plain); }, [&] { return fixture.Run(fixture.wsgi); },
      "wsgi_over_bytesio");
}
BENCHMARK(BM_WsgiReadline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%ld passes of readline() over 20,000 bytes: %.3f x io.BytesIO (goal <= 1.5)\n",
                Passes, ratio);
  });
}
