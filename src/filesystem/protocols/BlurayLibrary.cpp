// libbluray, loaded on first use: it and the XML, font and UDF libraries it
// needs would otherwise be mapped at every start, though only a Blu-ray
// folder or disc uses them. BlurayForwarders.inl gives the program the entry
// points it calls, each forwarding to the library opened privately
// (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"
#include "filesystem/protocols/DllLibbluray.h"

#include <libbluray/bluray.h>
#include <libbluray/filesystem.h>
#include <libbluray/log_control.h>

LAZY_LIBRARY(Bluray, PEMTAR_BLURAY_LIBRARY, "Blu-ray")

bool DllLibbluray::Load()
{
  return Bluray().Open();
}

#include "filesystem/protocols/BlurayForwarders.inl"
