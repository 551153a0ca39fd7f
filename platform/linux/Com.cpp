/*
 * Linux needs no such setup: initialization reports success, the rest does nothing.
 */
#include "platform/Com.h"

bool ComInitialize() { return true; }
void ComUninitialize() {}
void SetProcessDpiUnaware() {}
