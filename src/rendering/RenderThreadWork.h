#pragma once

// GL work of the device objects and of the text renderer above them.
// Defined with the device objects (D3DResource.cpp).

#include <cstddef>
#include <functional>

// Runs work on the render thread, at once when already there: GL calls
// belong to the thread the context is current on. False when there is no
// device to run it on.
bool OnDeviceThread(const std::function<void()>& work);

// A new GL buffer holding size bytes of data (undefined when data is null),
// made with the usage hint; 0 when GL cannot make it. Leaves no buffer
// bound to GL_COPY_WRITE_BUFFER. On the render thread only.
unsigned int CreateGLBuffer(std::size_t size, const void* data, unsigned int usage);
