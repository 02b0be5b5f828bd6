/*
 * Asks Windows for the ANSI code page's lead-byte ranges and fills one static table from them.
 */
#include "install/lead_bytes_win.h"

#include <windows.h>

#include "shared/lead_bytes.h"

LeadByteTable SystemLeadBytes()
{
    static bool table[256];
    CPINFO info;
    bool twoByte = GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 2;
    FillLeadBytes(info.LeadByte, twoByte ? MAX_LEADBYTES : 0, table);
    return table;
}
