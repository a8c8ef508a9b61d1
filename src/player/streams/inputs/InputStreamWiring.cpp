/*
 * Puts three callbacks into the BlurayDirectoryServices store, so that its users reach
 * CDVDInputStreamBluray's openers and log handler without including that class.
 */
#include "player/streams/inputs/InputStreamWiring.h"

#include "filesystem/protocols/BlurayDirectoryServices.h"
#include "player/streams/inputs/DVDInputStreamBluray.h"

void WirePlayerInputs()
{
  CServiceStore<BlurayDirectoryServices>::Update([](BlurayDirectoryServices& bluray) {
    bluray.getDirOpener = [] { return CDVDInputStreamBluray::DirOpener(); };
    bluray.getFileOpener = [] { return CDVDInputStreamBluray::FileOpener(); };
    bluray.getLogHandler = [] { return &CDVDInputStreamBluray::Logger; };
  });
}
