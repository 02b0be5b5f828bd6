#include "install/lead_bytes_win.h"

#include <windows.h>

#include "shared/lead_bytes.h"
#include "shared/text_code_page.h"

LeadByteTable TextLeadBytes()
{
    static bool table[256];
    CPINFO info;
    // UTF-8 has no lead bytes in this sense: no byte of a character is ever
    // a separator.
    bool twoByte =
        g_textCodePage != CODE_PAGE_UTF8 && GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 2;
    FillLeadBytes(info.LeadByte, twoByte ? MAX_LEADBYTES : 0, table);
    return table;
}
