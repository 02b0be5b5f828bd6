#include "uninstall/uninstall_text.h"

#include <string.h>

const char UNINSTALL_CAPTION[] = "tEvo Uninstall";

// Longest path shown on one line of the list before it is cut.
static const uint32_t SHOWN_PATH = PATH_CAPACITY;

namespace {

// Appends to a field; what would not fit is left out, and the field always
// ends in a zero byte.
struct TextWriter {
    char* out;
    uint32_t size;
    uint32_t length;

    TextWriter(char* dest, uint32_t destSize) : out(dest), size(destSize), length(0)
    {
        if (size)
            out[0] = 0;
    }
    TextWriter& AppendN(const char* text, uint32_t count)
    {
        // A piece that does not fit is dropped whole, and a shorter one after it may still go in.
        // The `>=` keeps a byte for the zero: with size 10 and length 8, one more character fits
        // but two do not. Length thus stays below size, and the subtraction cannot wrap.
        if (size == 0 || count >= size - length)
            return *this;
        memcpy(out + length, text, count);
        length += count;
        out[length] = 0;
        return *this;
    }
    TextWriter& Append(const char* text) { return AppendN(text, (uint32_t)strlen(text)); }
    TextWriter& AppendNumber(uint32_t n)
    {
        char digits[12];
        int i = sizeof digits;
        digits[--i] = 0;
        // Digits come out lowest first, so the field is filled from its end. The loop runs at
        // least once, which gives "0" for zero.
        do {
            digits[--i] = (char)('0' + n % 10);
            n /= 10;
        } while (n);
        return Append(digits + i);
    }
    // A path cut at a character boundary when it is longer than SHOWN_PATH.
    TextWriter& AppendShown(const char* text, LeadByteTable lead)
    {
        uint32_t n = 0;
        // A two-byte character is stepped over as one. The test of text[n + 1] keeps a lead byte
        // that ends the text from carrying n past the terminator.
        while (text[n] && n < SHOWN_PATH)
            n += lead && lead[(uint8_t)text[n]] && text[n + 1] ? 2 : 1;
        // Only a two-byte character that starts at SHOWN_PATH - 1 can bring n to SHOWN_PATH + 1;
        // it is then left out entirely.
        if (n > SHOWN_PATH)
            n -= 2;
        AppendN(text, n);
        return text[n] ? Append("...") : *this;
    }
};

const char* NoteOn(const PlanItem& item)
{
    if (item.state == ITEM_SKIPPED)
        return " - outside the product's folders, not touched";
    if (item.kind == LOG_DIR)
        return " - still holds files";
    if (item.state == ITEM_KEPT)
        return " - kept for the next uninstall";
    if (IsKeyRecord(item.kind))
        return " - another product's entry, or protected";
    return " - in use or protected";
}

}  // namespace

void ComposeQuestion(char* out, uint32_t size, const char* title)
{
    TextWriter(out, size).Append("Remove ").Append(title).Append(" and all of its components?");
}

void ComposeOutcome(char* out, uint32_t size, const UninstallPlan& plan, const char* title)
{
    TextWriter text(out, size);
    uint32_t listed = 0, more = 0;
    bool fileLeft = false;
    for (uint32_t i = 0; i < plan.count; ++i) {
        const PlanItem& item = plan.items[i];
        if (item.state != ITEM_LEFT && item.state != ITEM_SKIPPED && item.state != ITEM_KEPT)
            continue;
        // Set before the limit is tested, so a file beyond the listed lines still brings the
        // closing advice.
        fileLeft |= item.kind == LOG_FILE && item.state == ITEM_LEFT;
        // With 23 items left, 20 get a line and `more` ends at 3.
        if (listed == MAX_LISTED) {
            ++more;
            continue;
        }
        if (listed++ == 0)
            text.Append("Not all of ")
                .Append(title)
                .Append(" could be removed. These are left:\n\n");
        text.AppendShown(plan.Text(item), plan.lead).Append(NoteOn(item)).Append("\n");
    }
    if (listed == 0) {
        text.Append(title).Append(" was removed.");
        return;
    }
    if (more)
        text.Append("... and ").AppendNumber(more).Append(" more.\n");
    if (fileLeft)
        text.Append("\nClose the programs that use these files, then run the uninstall again.");
}

void ComposeLogProblem(char* out, uint32_t size, LogProblem problem, const char* path)
{
    TextWriter text(out, size);
    switch (problem) {
    case LOG_NOT_GIVEN:
        text.Append("No uninstall log was given. Start the uninstaller with the path of the "
                    "product's uninstall.inf, for instance:\n\n"
                    "tEvoUninstall.exe [/S] \"C:\\Program Files\\Product\\uninstall.inf\"");
        return;
    case LOG_MISSING:
        text.Append("The uninstall log does not exist:\n\n");
        break;
    case LOG_UNREADABLE:
        text.Append("The uninstall log cannot be read:\n\n");
        break;
    case LOG_NOT_A_LOG:
        text.Append("This file is not an uninstall log:\n\n");
        break;
    case LOG_TOO_LARGE:
        text.Append("There is not enough memory to read the uninstall log:\n\n");
        break;
    }
    // A null path leaves its line empty.
    text.AppendShown(path ? path : "", nullptr).Append("\n\nNothing was removed.");
}
