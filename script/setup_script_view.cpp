/*
 * Searches a ScriptView by passing its text and length to FindScriptValueIn and returning that
 * result unchanged.
 */
#include "script/setup_script.h"

int FindScriptValue(const ScriptView& script, const char* key, char* dest, uint32_t destSize,
                    int32_t start, int32_t* next, bool* truncated)
{
    return FindScriptValueIn(script.text, script.length, key, dest, destSize, start, next,
                             truncated);
}
