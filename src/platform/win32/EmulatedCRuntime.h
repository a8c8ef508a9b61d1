#pragma once

// The C-runtime functions that run-time libraries use for files, streams,
// console output and file status, over the program's virtual file system:
// a library handed these opens special paths, shares and archives like any
// other path, and its console output goes into the log.
//
// Descriptors 256..305 and the stream records of the emulated-file table
// belong to the emulation; descriptors 0, 1, 2 and the standard streams get
// the console rules below; everything else goes to the C library unchanged.
// Each function keeps the return convention of the one it stands for. Open
// flags are the C library's O_* flags.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

// The status records with a 32-bit size; times of 32 or 64 bits.
template<class Time>
struct EmulatedStatRecord
{
  uint32_t dev = 0;
  uint32_t ino = 0;
  uint32_t mode = 0;
  uint32_t nlink = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t rdev = 0;
  int32_t size = 0;
  Time accessTime = 0;
  Time modifyTime = 0;
  Time changeTime = 0;
};
using EmulatedStat32 = EmulatedStatRecord<int32_t>;
using EmulatedStat64i32 = EmulatedStatRecord<int64_t>;
static_assert(sizeof(EmulatedStat32) == 44 && sizeof(EmulatedStat64i32) == 56);

// Directory search records: attributes, times of 64 or 32 bits, the low 32
// bits of the size and the name (at most 259 characters).
template<class Time>
struct EmulatedFindRecord
{
  uint32_t attrib = 0;
  Time createTime = 0;
  Time accessTime = 0;
  Time writeTime = 0;
  uint32_t size = 0;
  char name[260] = {};
};
using EmulatedFindData = EmulatedFindRecord<int64_t>;
using EmulatedFindData32 = EmulatedFindRecord<int32_t>;
static_assert(sizeof(EmulatedFindData) == 296 && sizeof(EmulatedFindData32) == 280);

namespace EmulatedCRuntime
{
constexpr int FirstDescriptor = 256;
constexpr int MaxFiles = 50;
constexpr int MaxSearches = 10;
// Emulated files open now.
int OpenFileCount();
} // namespace EmulatedCRuntime

// Descriptors.
int dll_open(const char* path, int flags);
int dll_close(int fd);
int dll_read(int fd, void* buffer, unsigned int count);
int dll_write(int fd, const void* buffer, unsigned int count);
int32_t dll_lseek(int fd, int32_t offset, int origin);
int64_t dll_lseeki64(int fd, int64_t offset, int origin);
int32_t dll_tell(int fd);
int64_t dll_telli64(int fd);

// Opening streams. Modes as fopen's; "a" and "a+" append.
FILE* dll_fopen(const char* path, const char* mode);
int dll_fopen_s(FILE** stream, const char* path, const char* mode);
FILE* dll_fdopen(int fd, const char* mode);
FILE* dll_freopen(const char* path, const char* mode, FILE* stream);

// Streams. A null stream is refused with the failure value (fflush flushes all).
int dll_fclose(FILE* stream);
int dll_feof(FILE* stream);
char* dll_fgets(char* buffer, int size, FILE* stream);
size_t dll_fread(void* buffer, size_t size, size_t count, FILE* stream);
int dll_getc(FILE* stream);
size_t dll_fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int dll_fputc(int character, FILE* stream);
int dll_fputs(const char* text, FILE* stream);
int dll_fseek(FILE* stream, int32_t offset, int origin);
int64_t dll_ftell64(FILE* stream);
void dll_rewind(FILE* stream);
int dll_fgetpos(FILE* stream, int64_t* position);
int dll_fsetpos(FILE* stream, const int64_t* position);
int dll_fflush(FILE* stream);
int dll_ferror(FILE* stream);
void dll_clearerr(FILE* stream);
int dll_fileno(FILE* stream);
int dll_putc(int character, FILE* stream);
int dll_putchar(int character);
int dll_vfprintf(FILE* stream, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
int dll_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int dll_fscanf(FILE* stream, const char* format, ...);
int dll_ungetc(int character, FILE* stream);

// Console output, into the log.
int dll_puts(const char* text);
int dll_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int dll_vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void dll_perror(const char* text);

// File status.
int dll_stat(const char* path, EmulatedStat32* buffer);
int dll_stat64(const char* path, struct stat* buffer);
int dll_fstat(int fd, EmulatedStat32* buffer);
int dll_fstat64(int fd, struct stat* buffer);
int dll_stati64(const char* path, struct stat* buffer);
int dll_stat64i32(const char* path, EmulatedStat64i32* buffer);
// Size and regular-file mode only.
int dll_fstati64(int fd, struct stat* buffer);
int dll_fstat64i32(int fd, EmulatedStat64i32* buffer);

// A URL comes back unchanged (never resolved against the current folder);
// a local path is made absolute. The length copied, or the buffer size
// needed with its terminator when length is too small; 0 for a null name.
// filePart, when given, points at the last component of the copy.
uint32_t dll_GetFullPathNameA(const char* name, uint32_t length, char* buffer, char** filePart);
uint32_t dll_GetFullPathNameW(const wchar_t* name, uint32_t length, wchar_t* buffer,
                              wchar_t** filePart);

// Directory search over the virtual file system: "*.*" and "*" match every
// entry, "*.ext" the entries with that extension. At most MaxSearches at once;
// a search holds its slot until dll_findclose. -1 when nothing matches.
intptr_t dll_findfirst64i32(const char* pattern, EmulatedFindData* data);
int dll_findnext64i32(intptr_t handle, EmulatedFindData* data);
intptr_t dll_findfirst(const char* pattern, EmulatedFindData32* data);
int dll_findnext(intptr_t handle, EmulatedFindData32* data);
int dll_findclose(intptr_t handle);

int dll_mkdir(const char* path);
using dll_signal_handler = void (*)(int);
dll_signal_handler dll_signal(int signalNumber, dll_signal_handler handler);
