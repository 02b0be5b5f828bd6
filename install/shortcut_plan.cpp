#include "install/shortcut_plan.h"

#include <string.h>

#include "install/fixed_text.h"
#include "package/safe_path.h"
#include "shared/windows_names.h"

void SplitShortcutEntry(char* entry, char** target, char** name)
{
    char* comma = strchr(entry, ',');
    *target = entry;
    *name = entry;
    if (comma) {
        *comma = 0;
        *name = comma + 1;
    }
}

bool ShortcutPlan::Compose(const char* programsFolder, const char* installDir, char* target,
                           const char* name)
{
    char* blank = strchr(target, ' ');
    if (blank)
        *blank = 0;
    bool fits = IsSafeRelativePath(name) &&
                JoinPath(productFolder, sizeof(productFolder), programsFolder, TEVO_FOLDER_NAME) &&
                FixedText(linkPath, sizeof(linkPath), TEXT_REFUSE)
                    .Append(productFolder)
                    .AppendChar('\\')
                    .Append(name)
                    .Append(".lnk")
                    .Fits() &&
                JoinPath(targetPath, sizeof(targetPath), installDir, target);
    if (blank)
        *blank = ' ';
    arguments = blank ? blank + 1 : nullptr;
    description = name;
    return fits;
}
