#pragma once
// The tevo-build commands. Each takes argv with argv[0] the command name and
// returns the exit code: 0 done, 1 bad input (one-line error on stderr),
// 2 usage error.
int RunPackCommand(int argc, char** argv);
int RunListCommand(int argc, char** argv);
int RunExtractCommand(int argc, char** argv);
// embed --stub STUB PACKAGE -o SETUP
int RunEmbedCommand(int argc, char** argv);
