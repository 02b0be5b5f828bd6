#pragma once
// The options pack and setup share, in one table: both commands parse their
// command line and print their --help from it, so the two cannot drift apart.
#include <string>

struct CommandLine;
enum class ProgramArch;

enum class PackingCommand { Pack, Setup };

// The command's --help text.
const char* PackingUsage(PackingCommand command);

// Parses the command line of pack or setup and checks the options every
// packing needs, and that the output's folder can be written, before
// anything is read. Returns kGoOn, or the exit code (kExitOk after --help).
int ParsePackingCommandLine(CommandLine& cl, int argc, char** argv, PackingCommand command);

// Reads --jobs N or its short form -j N (a thread count, lowered with a note
// to 4 per core) into `jobs` when given. Returns kGoOn, or kExitUsage after
// the problem.
int ParseJobsOption(const CommandLine& cl, unsigned& jobs);

// Reads --arch x86|x64 into `arch` when given (pack, setup and embed).
// Returns kGoOn, or kExitUsage after the problem.
int ParseArchOption(const CommandLine& cl, ProgramArch& arch);
