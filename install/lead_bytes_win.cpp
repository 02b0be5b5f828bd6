#include "install/lead_bytes_win.h"

#include "shared/wide_text_win.h"

LeadByteTable TextLeadBytes()
{
    static bool table[256];
    ReadTextLeadBytes(table);
    return table;
}
