#include "script/group_name.h"

#include <string.h>

#include "package/safe_path.h"

bool GroupNameIsValid(const char* name)
{
    return WhyNameIsNotPortable(name, (uint32_t)strlen(name)) == nullptr;
}
