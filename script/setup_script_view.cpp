#include "script/setup_script.h"
#include "shell/setup_state.h"

int FindScriptValue(const char* key, char* dest, uint32_t destSize, int32_t start,
                    int32_t* next, bool* truncated)
{
    return FindScriptValueIn(g_setup.script, g_setup.scriptLength, key, dest, destSize, start,
                             next, truncated);
}
