/*
 * Connects service tables to the file system by storing small forwarding functions in their slots.
 * Callers go through the tables, and the work happens in CFileAccess, CCurlFile and the network
 * object when a slot is called, not during wiring. The lambdas capture nothing, so they depend on
 * no object's lifetime.
 */
#include "filesystem/FileSystemWiring.h"

#include "core/FileAccessServices.h"
#include "filesystem/CurlFile.h"
#include "filesystem/FileAccess.h"
#include "paths/MimeTypeServices.h"
#include "paths/URL.h"

#include "filesystem/ProtocolFactoryServices.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include <string>

void WireFileSystem()
{
  CServiceStore<ProtocolFactoryServices>::Update([](ProtocolFactoryServices& factory) {
    factory.isNetworkAvailable = [] {
      const auto network = NETWORK::GetNetwork();
      // Without a network object the answer is true, so its absence alone does not report the
      // network as down.
      return !network || network->IsAvailable();
    };
  });
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string& path, std::string& bytes, std::string& contentCharset,
                        size_t maxBytes) {
      return XFILE::CFileAccess::ReadFile(path, bytes, contentCharset, maxBytes);
    };
    files.writeFile = [](const std::string& path, const std::string& bytes) {
      return XFILE::CFileAccess::WriteFile(path, bytes);
    };
  });
  CServiceStore<MimeTypeServices>::Update([](MimeTypeServices& mime) {
    mime.queryServerMimeType = [](const CURL& url, std::string& mimeType,
                                  const std::string& userAgent, bool& unanswered) {
      return XFILE::CCurlFile::GetMimeType(url, mimeType, userAgent, &unanswered);
    };
  });
}
