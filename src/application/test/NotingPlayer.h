#pragma once

// An external player for the running-program tests: a shell script that
// notes the arguments it is handed, named in the profile's player list.

#include "testsupport/TempFolder.h"

#include <filesystem>
#include <string>

namespace playbacktest
{

// Writes the script into the test's folder and playercorefactory.xml into
// userData with the one player "Recorder", for sound or for video, and the
// rules given after the players. The script writes its arguments one a
// line to `noted`, whole and then named, so a reader never sees half.
inline void UseNotingPlayer(const testsupport::CTempFolder& root,
                            const std::filesystem::path& userData, const std::string& noted,
                            bool audio, const std::string& rules = "")
{
  const std::string script = root.Write("external.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                                           noted + ".part\nmv " + noted + ".part " +
                                                           noted + "\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  testsupport::WriteFile(userData / "playercorefactory.xml",
                         std::string("<playercorefactory><players><player name=\"Recorder\" "
                                     "type=\"ExternalPlayer\" audio=\"") +
                             (audio ? "true" : "false") + "\" video=\"" +
                             (audio ? "false" : "true") + "\"><filename>" + script +
                             "</filename><args>\"{1}\"</args></player></players>" + rules +
                             "</playercorefactory>");
}

} // namespace playbacktest
