/*
 * Appends the application's folder to a picked path unless its last component already has that
 * name.
 */
#include "shell/picked_folder.h"

#include "install/fixed_text.h"

bool ComposePickedDirectory(char* dest, uint32_t size, const char* picked, const char* appName,
                            LeadByteTable lead)
{
    const char* last = picked + ParentLength(picked, lead);
    FixedText text(dest, size, TEXT_REFUSE);
    text.Append(picked);
    // Skips a leading separator, so "\My App" compares as "My App".
    if (!SameText(last + (*last == '\\'), appName, lead))
        text.AppendChar('\\').Append(appName);
    return text.Fits();
}
