#pragma once

#include "filesystem/protocols/OpticalDriveServices.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/PlatformWiring.h"
#include "testsupport/ImageDriveProvider.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <utility>

namespace testsupport
{

// For its lifetime the media manager's one optical drive holds a disc image
// (an ISO file, or the .cue of a BIN/CUE image) and the disc protocols reach
// it through the real drive layer, as the platform's wiring fills their
// table. `edit` may change slots of the table (a failing read, a warning
// log); the table found before comes back afterwards.
class CDiscInDrive
{
public:
  template<class Edit>
  CDiscInDrive(const std::string& image, Edit edit)
  {
    WirePlatform();
    m_services.Update(std::move(edit));
    Insert(image);
  }
  explicit CDiscInDrive(const std::string& image)
  {
    WirePlatform();
    Insert(image);
  }
  ~CDiscInDrive()
  {
    CMediaManager& manager = CMediaManager::GetInstance();
    manager.RemoveCdInfo();
    manager.Stop();
  }
  CDiscInDrive(const CDiscInDrive&) = delete;
  CDiscInDrive& operator=(const CDiscInDrive&) = delete;

  // Another disc in the same drive, as a drive change shows it.
  void Insert(const std::string& image)
  {
    CMediaManager& manager = CMediaManager::GetInstance();
    manager.Stop();
    manager.SetStorageProvider(std::make_unique<ImageDriveProvider>(manager, image));
    manager.Initialize();
  }

private:
  CScopedServices<OpticalDriveServices> m_services;
};

} // namespace testsupport
