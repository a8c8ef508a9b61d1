#pragma once

#include <memory>
#include <string>

class ICodec;

// Picks the decoder for a file: add-ons first, then the demux player's.
std::unique_ptr<ICodec> CreateAudioCodecForStream(const std::string& path,
                                                  const std::string& mimeType,
                                                  unsigned int cacheSize);
std::unique_ptr<ICodec> CreateAudioCodecForFileType(const std::string& fileType);
