/*
 * Supplies the Python code that clears vrin.abortRequested and replaces sys.stdout and sys.stderr
 * with objects writing to vrin.log; its closing print comes after the replacement and so goes to
 * the log.
 */
#include "scripting/AddonPythonInvoker.h"

const char* CAddonPythonInvoker::StartupSource() const
{
  return "import vrin\n"
         "vrin.abortRequested = False\n"
         "class vrinout:\n"
         "  def __init__(self, loglevel=vrin.LOGDEBUG):\n"
         "    self.ll=loglevel\n"
         "  def write(self, data):\n"
         "    vrin.log(data,self.ll)\n"
         "  def close(self):\n"
         "    vrin.log('.')\n"
         "  def flush(self):\n"
         "    vrin.log('.')\n"
         "import sys\n"
         "sys.stdout = vrinout()\n"
         "sys.stderr = vrinout(vrin.LOGERROR)\n"
         "print('-->Python Interpreter Initialized<--')\n";
}
