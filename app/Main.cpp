// restorix-setup: the online setup program.
#include "app/ProcessShell.h"

int main()
{
    _tagRunHooks hooks;
    return RunSetupProgram(hooks);
}
