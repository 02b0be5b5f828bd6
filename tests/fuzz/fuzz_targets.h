#pragma once
// The checks behind each fuzz target. Each returns false when the code under
// test broke a promise the check can see (a wrong expansion, a broken tree);
// memory errors are left to the sanitizers. The libFuzzer entry points and
// the regression test both call these.
#include <stddef.h>
#include <stdint.h>

#include <vector>

// Opens the bytes as a package (when they start with "tEvo") or as a plain
// node stream behind a generated header, loads the tree and checks it.
bool CheckPackageLoad(const uint8_t* data, size_t size);
// The package those two checks open: the bytes themselves when they start
// with "tEvo", else the bytes as a node stream behind a generated header.
std::vector<uint8_t> FuzzBytesAsPackage(const uint8_t* data, size_t size);

// Loads the bytes (a package, or a node stream given a header) through the
// installer's load, `tevo-build list` and `extract`: all three must accept
// or refuse alike.
bool CheckPackageReaders(const uint8_t* data, size_t size);

// Expands the bytes as a stored block and compares with a simple reference
// decoder: same expansion, or both fail.
bool CheckUnpackBlock(const uint8_t* data, size_t size);

// The second block format, differentially: UnpackSolidBlock against the
// plain reference decoder (tests/util/solid_reference_test_util.h). First byte:
// the mode, second: how many following bytes are earlier nodes' data. A
// mode of 1 mod 8 encodes the rest, checks the round trip, and then damages
// one byte; any other takes the rest as a random stream behind a valid head.
// Inputs longer than kSolidInputLimit pass unchecked: the encoder's time
// grows with the input, and longer ones reach no decoder code that shorter ones miss
// (a random stream's head may claim any size and any match).
const size_t kSolidInputLimit = 1024;
bool CheckUnpackSolid(const uint8_t* data, size_t size);

// Looks values up in the bytes as a setup script and compares with a
// simple reference reader. First byte: key choice, second: field size,
// third: start offset; the rest is the script.
bool CheckScriptValue(const uint8_t* data, size_t size);

// Reads the bytes (after the first, which sets the piece size) as an
// uninstall log, whole, in pieces and with a plain reference reader, which
// must agree; then removes what it names through checking fakes: nothing
// outside the install folder, the Start-menu folder and the Uninstall key.
// Then takes the bytes as the log an earlier install left in the folder and
// opens a new install's log there: the merged log holds only records the
// uninstaller acts on, loses none of the earlier log's, names nothing twice.
bool CheckUninstallLog(const uint8_t* data, size_t size);
