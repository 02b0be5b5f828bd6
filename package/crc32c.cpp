/*
 * Chooses the routine at each call and hands the running value on as given.
 */
#include "package/crc32c.h"

#include "package/crc32_instruction.h"

uint32_t UpdateCrc32c(uint32_t crc, const void* data, size_t size)
{
    if (Crc32InstructionAvailable())
        return UpdateCrc32cByInstruction(crc, data, size);
    return UpdateCrc32cByTables(crc, data, size);
}
