/*
 * Supplies the default optical device by asking the shared libcdio wrapper.
 */
#include "platform/win32/IStorageProvider.h"

#include "platform/win32/CdIoSupport.h"

std::string IStorageProvider::FirstOpticalDevice()
{
  return MEDIA_DETECT::CLibcdio::GetInstance()->GetDeviceFileName();
}
