#pragma once

#include <cstddef>
#include <string>
#include <utility>

// The program-wide operations scripts call through the "vrin" module. Each
// runs on the calling script's thread; the blocking ones let go of the
// script's interpreter lock through the thread's hook while they wait.
namespace VRINAddon::vrin
{

void log(const char* message, int level);
void shutdown();
void restart();
void executescript(const char* script);
void executebuiltin(const char* function, bool wait);
std::string executeJSONRPC(const char* request);
void sleep(long milliseconds);
std::string getLocalizedString(int id);
std::string getSkinDir();
std::string getLanguage(int format, bool region);
std::string getIPAddress();
long getDVDState();
long getFreeMem();
std::string getInfoLabel(const char* info);
std::string getInfoImage(const char* info);
void playSFX(const char* filename, bool useCached);
void stopSFX();
void enableNavSounds(bool yesNo);
bool getCondVisibility(const char* condition);
int getGlobalIdleTime();
std::string getCacheThumbName(const std::string& path);
std::string makeLegalFilename(const std::string& filename, bool fatX);
std::string translatePath(const std::string& path);
std::pair<std::string, std::string> getCleanMovieTitle(const std::string& path, bool usefoldername);
std::string validatePath(const std::string& path);
std::string getRegion(const char* id);
std::string getSupportedMedia(const char* mediaType);
bool skinHasImage(const char* image);
bool startServer(int iTyp, bool bStart, bool bWait);
void audioSuspend();
void audioResume();
std::string convertLanguage(const char* language, int format);

// The longest part of a message log writes, with the user details of
// every URL in it replaced; the rest is left out with a note of its size.
constexpr size_t MaxLogMessage = 16384;
// CRC-32, most significant bit first, polynomial 0x04C11DB7, start
// 0xFFFFFFFF, no final inversion.
unsigned int ThumbHash(const std::string& text);

} // namespace VRINAddon::vrin
