// The bare program of the idle benchmark (IdleBench.cpp): one textured
// quad over a full-screen 1920x1080 window, presented once, then the wait
// of a GUI with nothing to draw, until it is killed.

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <utility>
#include <vector>

// Draws a single textured quad, presents it once and then blocks in SDL's event wait for the rest
// of its life. Window and context come first, then program, texture and vertex buffer, since each
// GL call needs the context that the window carries. The word printed after the swap is the signal
// IdleBench.cpp polls for before it starts measuring. A failure to get SDL, the window or the
// context returns 1 without printing it.
int main()
{
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 1920, 1080,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN |
                                            SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (window == nullptr || SDL_GL_CreateContext(window) == nullptr)
    return 1;
  // The corners run from -1 to 1, so t=p*0.5+0.5 turns them into texture coordinates from 0 to 1:
  // corner (-1, 1) samples (0, 1).
  const char* vertex = "#version 300 es\nin vec2 p;out vec2 t;void main(){t=p*0.5+0.5;"
                       "gl_Position=vec4(p,0.0,1.0);}";
  const char* fragment = "#version 300 es\nprecision mediump float;in vec2 t;uniform sampler2D s;"
                         "out vec4 c;void main(){c=texture(s,t);}";
  const GLuint program = glCreateProgram();
  for (const auto& [type, text] :
       {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
  {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
  }
  glLinkProgram(program);
  glUseProgram(program);
  std::vector<unsigned char> pixels(256 * 256 * 4, 0x80);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  SDL_GL_SwapWindow(window);
  glFinish();
  std::printf("presented\n");
  // Standard output is a file when IdleBench.cpp starts this program, hence fully buffered. As the
  // loop below never returns, the text would otherwise stay in the buffer and the reader would
  // time out.
  std::fflush(stdout);
  SDL_Event event;
  for (;;)
    SDL_WaitEvent(&event);
}
