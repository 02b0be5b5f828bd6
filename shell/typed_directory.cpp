#include "shell/typed_directory.h"

#include "install/fixed_text.h"
#include "shared/ascii_case.h"
#include "shared/path_rules.h"

TypedDirectoryResult ResolveTypedDirectory(const char* typed, const char* parent, char* dest,
                                           uint32_t size)
{
    const bool drive = IsAsciiLetter(typed[0]) && typed[1] == ':';
    const bool full = (drive && IsPathSeparator(typed[2])) ||
                      (IsPathSeparator(typed[0]) && IsPathSeparator(typed[1]));
    if (!full && (drive || IsPathSeparator(typed[0])))
        return TYPED_DIRECTORY_NOT_FULL;
    FixedText text(dest, size, TEXT_REFUSE);
    if (!full && typed[0])
        text.Append(parent).AppendChar('\\');
    for (const char* c = typed; *c; ++c)
        text.AppendChar(*c == '/' ? '\\' : *c);
    return text.Fits() ? TYPED_DIRECTORY_OK : TYPED_DIRECTORY_TOO_LONG;
}
