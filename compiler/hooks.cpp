// The player hooks the runtime library calls. The compiler has no player
// around it, so they do nothing.
#include "runtime/zrruntime.h"

void StubShutdownHook(void) {}
