// The verdicts in words, apart from the rule so that the installer, which
// shows one damaged message for all of them, does not carry the texts.
#include "package/package_acceptance.h"

const char* PackageVerdictText(PackageVerdict verdict)
{
    switch (verdict) {
    case PACKAGE_ACCEPTED:
        return "the installer takes it";
    case PACKAGE_NOT_LOADED:
        return "the package does not load";
    case PACKAGE_CHECKSUM_MISMATCH:
        return "the checksum does not match";
    case PACKAGE_CHECKSUM_MALFORMED:
        return "the checksum node is malformed";
    case PACKAGE_NO_SCRIPT:
        return "the package has no setup script";
    case PACKAGE_UNSAFE_PATH:
        return "a file path leaves the install directory";
    case PACKAGE_STREAM_MISPLACED:
        return "a block left for the install step is not a file's contents";
    case PACKAGE_TEXT_NOT_UTF8:
        return "a name or text of a Unicode package is not UTF-8";
    }
    return "unknown verdict";
}
