/*
 * Holds what all inputs share, the parsed address, file name, content type and item, and gives
 * channel inputs default behaviour they may override. Open here only records its arguments;
 * opening the source is left to derived classes.
 */
#include "player/streams/inputs/DVDInputStream.h"

#include <cstdlib>

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"

CDVDInputStream::CDVDInputStream(int streamType)
    : m_streamType(streamType), m_item(std::make_unique<CFileItem>())
{}

CDVDInputStream::~CDVDInputStream() = default;

bool CDVDInputStream::Open(const char* file, const std::string& content, bool contentLookup)
{
  m_url.Parse(file ? file : "");
  // The file name loses the protocol options, while m_url keeps them for GetURL.
  CURL withoutOptions(m_url);
  withoutOptions.SetProtocolOptions("");
  m_strFileName = withoutOptions.Get();
  m_content = content;
  m_contentLookup = contentLookup;
  return true;
}

void CDVDInputStream::Close()
{
  m_strFileName.clear();
  m_item->Reset();
}

bool CDVDInputStream::IChannel::StepChannels(int steps)
{
  // Stops at the first step that fails; the steps already made are not undone.
  for (int i = 0; i < std::abs(steps); ++i)
  {
    if (!(steps > 0 ? NextChannel(false) : PrevChannel(false)))
      return false;
  }
  return true;
}

bool CDVDInputStream::IChannel::SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  (void)channel;
  return false;
}

std::shared_ptr<PVR::CPVRChannel> CDVDInputStream::IChannel::GetSelectedChannel()
{
  return {};
}

std::string CDVDInputStream::SourceFailedMessage(const std::string& path, uint32_t text)
{
  const CURL url(path);
  std::string source = url.GetProtocol() + "://" + url.GetHostName();
  if (url.HasPort())
    source += ":" + std::to_string(url.GetPort());
  const std::string& name = url.GetShareName();
  if (url.IsProtocol("smb") && !name.empty())
    source += "/" + name;
  // Without a host, as with a local path, there is no server to name, so the redacted path is
  // shown instead.
  if (url.GetHostName().empty())
    source = CURL::GetRedacted(path);
  const auto strings = GetServices<LocalizedStringServices>();
  return TextUtils::Format(strings->getLocalizedString(text).c_str(), source.c_str());
}
