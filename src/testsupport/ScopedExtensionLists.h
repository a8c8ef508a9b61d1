#pragma once

#include "core/ServiceStore.h"
#include "paths/PathServices.h"
#include "testsupport/ScopedServices.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace testsupport
{

// The media extension lists the settings would give; an empty list leaves
// that slot as it is.
struct ExtensionLists
{
  std::string video{}, music{}, pictures{}, subtitles{};
};

// An edit of the path services that answers the given lists, for tests whose
// other path slots come from elsewhere.
inline std::function<void(PathServices&)> WithExtensionLists(ExtensionLists wanted)
{
  auto lists = std::make_shared<const ExtensionLists>(std::move(wanted));
  return [lists](PathServices& paths) {
    const auto answer = [&lists](CServiceSlot<CExtensionListRef()>& slot,
                                 std::string ExtensionLists::*list) {
      if (!((*lists).*list).empty())
        slot = [lists, list]() -> CExtensionListRef { return (*lists).*list; };
    };
    answer(paths.getVideoExtensions, &ExtensionLists::video);
    answer(paths.getMusicExtensions, &ExtensionLists::music);
    answer(paths.getPictureExtensions, &ExtensionLists::pictures);
    answer(paths.getSubtitleExtensions, &ExtensionLists::subtitles);
  };
}

// Answers the given lists for its lifetime and puts back the path services
// it found.
class CScopedExtensionLists
{
public:
  explicit CScopedExtensionLists(ExtensionLists lists)
  {
    m_paths.Update(WithExtensionLists(std::move(lists)));
  }

private:
  CScopedServices<PathServices> m_paths{*CServiceStore<PathServices>::Get()};
};

} // namespace testsupport
