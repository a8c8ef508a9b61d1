/* Prints the sizes and offsets of the DSP records as a C compiler lays
 * them out, one "name value" a line, for comparison with the C++ build. */
#include "audio/dsp/AudioDSPTypes.h"

#include <stdio.h>

#define SIZE(type) printf("sizeof(%s) %zu\n", #type, sizeof(type))
#define OFFSET(type, field) printf("%s.%s %zu\n", #type, #field, offsetof(type, field))

int main(void)
{
#include "audio/dsp/test/DSPLayoutList.inc"
  return 0;
}
