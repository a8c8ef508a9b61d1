// A 256 MiB local file read by a script in 1 MiB chunks through
// vrinvfs.File.read, against open(path, "rb").read of the same chunks in the
// same interpreter, page cache warm for both: both end in Python bytes, so
// the ratio is the file layer's and the wrapper's cost.

#include "application/ServiceWiring.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "scripting/bindings/BindingModules.h"
#include "scripting/bindings/PythonBindings.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{

// The benchmark body gets a fixture that is built once, holding the test file, an embedded Python
// interpreter and two compiled calls, one for each way of reading. Each timed run evaluates one of
// those calls and returns the bytes it counted. The resulting ratio is left in a namespace
// variable, from which main prints the summary once the benchmarks have run.
constexpr long FileMiB = 256;

struct Fixture
{
  std::string path;
  PyObject* globals = nullptr;
  PyObject* generated = nullptr;
  PyObject* plain = nullptr;

  // The order matters: the file must be complete before the script reads it, and the interpreter
  // must exist before the module is set up and imported.
  Fixture()
  {
    path = (std::filesystem::temp_directory_path() /
            ("pemtar-vfsread-" + std::to_string(getpid()) + ".bin"))
               .string();
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
      chunk[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < FileMiB; ++i)
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // Flushes what the stream still buffers, since the script's last line already reads the file
    // to its end.
    out.close();

    // The file system as the process entry sets it up.
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    Py_InitializeEx(0);
    PythonBindings::InitModule_vrinvfs();
    // A new dict holds no builtins; the script finds open and len through this entry.
    globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* name = PyUnicode_FromString(path.c_str());
    PyDict_SetItemString(globals, "path", name);
    // The dict took its own reference, so this one is released.
    Py_DECREF(name);
    // The closing through_open() call brings the file into the page cache before any timing.
    PyObject* done = PyRun_String("import vrinvfs\n"
                                  "def through_vfs():\n"
                                  "  f = vrinvfs.File(path)\n"
                                  "  n = 0\n"
                                  "  while True:\n"
                                  "    b = f.read(1 << 20)\n"
                                  "    if not b:\n"
                                  "      break\n"
                                  "    n += len(b)\n"
                                  "  f.close()\n"
                                  "  return n\n"
                                  "def through_open():\n"
                                  "  n = 0\n"
                                  "  with open(path, 'rb') as f:\n"
                                  "    while True:\n"
                                  "      b = f.read(1 << 20)\n"
                                  "      if not b:\n"
                                  "        break\n"
                                  "      n += len(b)\n"
                                  "  return n\n"
                                  "through_open()\n",
                                  Py_file_input, globals, globals);
    Py_XDECREF(done);
    // Py_eval_input makes evaluation yield the function's return value, where Py_file_input would
    // yield None.
    generated = Py_CompileString("through_vfs()", "<bench>", Py_eval_input);
    plain = Py_CompileString("through_open()", "<bench>", Py_eval_input);
  }
  ~Fixture() { std::filesystem::remove(path); }

  // Gives the byte count, 256 * 1048576 = 268435456 for a whole read, or 0 when the call raised;
  // the error is cleared so that the next run starts without it.
  long Run(PyObject* code)
  {
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    const long bytes = result ? PyLong_AsLong(result) : 0;
    Py_XDECREF(result);
    PyErr_Clear();
    return bytes;
  }
};

Fixture& TheFixture()
{
  // Built on the first call, not at program start, and destroyed at normal exit, which removes the
  // file.
  static Fixture fixture;
  return fixture;
}

double ratio = 0;

void BM_VfsRead(benchmark::State& state)
{
  Fixture& fixture = TheFixture();
  // The plain open() reader goes first as the baseline, so a ratio above 1 means vrinvfs is
  // slower.
  ratio = bench::TimeSideBySide(
      state, [&] { return fixture.Run(fixture.plain); },
      [&] { return fixture.Run(fixture.generated); }, "vfs_over_open");
}
BENCHMARK(BM_VfsRead)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%ld MiB read in 1 MiB chunks through vrinvfs.File.read: %.3f x open().read "
                "(goal <= 1.3)\n",
                FileMiB, ratio);
  });
}
