/*
 * Turns the text of an "icon=" entry into the paths and texts of one shortcut. SplitShortcutEntry
 * cuts the entry in place, and its two pointers then go to Compose. The plan's arguments and
 * description still point into that text, so the buffer must outlive the plan.
 */
#include "install/shortcut_plan.h"

#include <string.h>

#include "install/fixed_text.h"
#include "package/safe_path.h"
#include "script/icon_entry.h"
#include "shared/windows_names.h"

void SplitShortcutEntry(char* entry, char** target, char** name)
{
    IconEntry parts = SplitIconEntry(entry, (uint32_t)strlen(entry));
    *target = entry;
    *name = entry + parts.nameStart;
    if (parts.hasName)
        entry[parts.targetLength] = 0;
}

bool ShortcutPlan::Compose(const char* programsFolder, const char* installDir, char* target,
                           const char* name, const char* group, LeadByteTable lead)
{
    IconEntry parts = SplitIconEntry(target, (uint32_t)strlen(target));
    char* blank = parts.programLength < parts.targetLength ? target + parts.programLength : nullptr;
    // Ends the target at the program, and `name` too when both are one text: "app.exe /x" is cut
    // at index 7 and gives "app.exe.lnk".
    if (blank)
        *blank = 0;
    bool fits = IsSafeRelativePath(name) &&
                JoinPath(productFolder, sizeof(productFolder), programsFolder,
                         group ? group : TEVO_FOLDER_NAME) &&
                FixedText(linkPath, sizeof(linkPath), TEXT_REFUSE)
                    .Append(productFolder)
                    .AppendChar('\\')
                    .Append(name)
                    .Append(".lnk")
                    .Fits() &&
                JoinPlainPath(targetPath, sizeof(targetPath), installDir, target, lead);
    // Mended after a refusal too, which is why the checks gather in `fits` instead of returning
    // early.
    if (blank)
        *blank = ' ';
    arguments = blank ? blank + 1 : nullptr;
    description = name;
    return fits;
}
