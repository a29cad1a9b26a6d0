/* A caller in C linked with -locrgate as an ordinary (position-dependent)
   program: it reads the library's engine pointers as its own data (copy
   relocation) and must see what the library's functions set. */
#include <stdio.h>

extern void* g_pEngine;
extern void* g_pEngineLat;
int TYRInitJCharRecog(int sizeClass);
int TYRTerminateJCharRecog(void);
void* TYRSetEnginePtr(void* engine);

static int failures = 0;
static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  int marker = 0;
  Check(g_pEngine == NULL && g_pEngineLat == NULL, "no engines before initialisation");
  Check(TYRInitJCharRecog(0) == 0, "initialisation");
  Check(g_pEngine != NULL, "the caller sees the engine the library made");
  Check(TYRTerminateJCharRecog() == 0, "termination");
  Check(g_pEngine == NULL, "the caller sees the engine released");
  /* And the other way: what the caller stores, the library reads. */
  Check(TYRSetEnginePtr(&marker) == &marker && g_pEngine == &marker, "the library's store reaches the caller");
  g_pEngine = NULL;
  Check(TYRSetEnginePtr(NULL) == NULL && g_pEngine == NULL, "cleared again");
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
