/* Prints the sizes and offsets of the live-TV back-end interface as a C
 * compiler lays them out, one "name value" a line, for comparison with the
 * C++ build. */
#include "pvr/addons/lib/PVRClientInterface.h"

#include <stdio.h>

#define SIZE(type) printf("sizeof(%s) %zu\n", #type, sizeof(type))
#define OFFSET(type, field) printf("%s.%s %zu\n", #type, #field, offsetof(type, field))

int main(void)
{
#include "pvr/test/PVRLayoutList.inc"
  return 0;
}
