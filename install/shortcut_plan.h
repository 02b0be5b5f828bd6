#pragma once
#include <stdint.h>

#include "shared/path_rules.h"

const uint32_t SHORTCUT_FIELD_SIZE = 256;

// Cuts an "icon=" value as SplitIconEntry reads it: the target before its
// first comma, the name after it. Without a comma both are the whole value,
// one and the same text.
void SplitShortcutEntry(char* entry, char** target, char** name);

// Everything one shortcut needs, composed in fixed fields.
struct ShortcutPlan {
    char productFolder[SHORTCUT_FIELD_SIZE];  // Programs folder \ the group (TEVO_FOLDER_NAME)
    char linkPath[SHORTCUT_FIELD_SIZE];       // product folder \ name ".lnk"
    char targetPath[SHORTCUT_FIELD_SIZE];     // install directory \ program
    const char* arguments;                    // after the target's first blank, or none
    const char* description;                  // the name

    // The program is the target up to its first blank. When `name` is the
    // target itself, the link is named after the program alone while the
    // description keeps the whole text. `target` is cut and mended, so it
    // reads the same afterwards. False (no shortcut, nothing to log) when a
    // path does not fit its field or the name would leave the product folder.
    // `group` names the product folder; null: TEVO_FOLDER_NAME. The target
    // path is plain (fixed_text.h, JoinPlainPath), read with the lead bytes
    // of the system code page.
    bool Compose(const char* programsFolder, const char* installDir, char* target,
                 const char* name, const char* group = nullptr, LeadByteTable lead = nullptr);
};
