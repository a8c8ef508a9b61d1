/*
 * Connects slots in three service tables to the network object and to CUtil, so that code holding
 * only a table can reach them. The functions are stored here and run when a slot is called.
 */
#include "filesystem/util/FileSystemUtilWiring.h"

#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/util/Util.h"
#include "items/ItemLabelFormatterServices.h"

#include "filesystem/util/SubtitleServices.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include <string>

void WireFileSystemUtil()
{
  CServiceStore<SubtitleServices>::Update([](SubtitleServices& subtitles) {
    subtitles.isNetworkAvailable = [] {
      // Looked up on each call, so a network object that appears after the wiring is seen.
      const auto network = NETWORK::GetNetwork();
      return network && network->IsAvailable();
    };
  });
  CServiceStore<ItemLabelFormatterServices>::Update([](ItemLabelFormatterServices& labels) {
    labels.getTitleFromPath = [](const std::string& path, bool isFolder) {
      return CUtil::GetTitleFromPath(path, isFolder);
    };
  });
  CServiceStore<MultiPathDirectoryServices>::Update([](MultiPathDirectoryServices& multipath) {
    multipath.supportsWriteFileOperations = [](const std::string& path) {
      return CUtil::SupportsWriteFileOperations(path);
    };
  });
}
