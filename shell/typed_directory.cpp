#include "shell/typed_directory.h"

#include "install/fixed_text.h"

static bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

TypedDirectoryResult ResolveTypedDirectory(const char* typed, const char* parent, char* dest,
                                           uint32_t size)
{
    const bool drive = IsLetter(typed[0]) && typed[1] == ':';
    const bool full = (drive && IsSeparator(typed[2])) ||
                      (IsSeparator(typed[0]) && IsSeparator(typed[1]));
    if (!full && (drive || IsSeparator(typed[0])))
        return TYPED_DIRECTORY_NOT_FULL;
    FixedText text(dest, size, TEXT_REFUSE);
    if (!full && typed[0])
        text.Append(parent).AppendChar('\\');
    for (const char* c = typed; *c; ++c)
        text.AppendChar(*c == '/' ? '\\' : *c);
    return text.Fits() ? TYPED_DIRECTORY_OK : TYPED_DIRECTORY_TOO_LONG;
}
