#pragma once

#include <gif_lib.h>

// The giflib 5 entry points the GIF loader uses. giflib is linked directly,
// so loading always succeeds; the wrapper keeps the loader's shape.
class DllLibGif
{
public:
  bool Load() { return true; }
  void Unload() {}
  bool IsLoaded() const { return true; }

  GifFileType* DGifOpen(void* userPtr, InputFunc readFunc, int* error)
  {
    return ::DGifOpen(userPtr, readFunc, error);
  }
  int DGifCloseFile(GifFileType* gif, int* error) { return ::DGifCloseFile(gif, error); }
  int DGifSlurp(GifFileType* gif) { return ::DGifSlurp(gif); }
  int DGifSavedExtensionToGCB(GifFileType* gif, int index, GraphicsControlBlock* block)
  {
    return ::DGifSavedExtensionToGCB(gif, index, block);
  }
  const char* GifErrorString(int error) { return ::GifErrorString(error); }
};
