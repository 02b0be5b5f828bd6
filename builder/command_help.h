#pragma once
// Every command's --help comes from one table of its options, laid out by
// one renderer: the synopsis, the description, and the options, each
// description wrapped to the help's width beside its option.
#include <cstddef>
#include <string>
#include <vector>

struct HelpOption {
    const char* name;
    const char* alias;  // a short form, or null
    const char* value;  // what the value stands for, or null for a flag
    bool required;
    bool orNext;       // the next option is the other of a pair: give one, not both
    const char* help;  // wrapped to the width of the help
};

struct CommandHelp {
    const char* command;      // "embed"
    const char* operands;     // the positional arguments before the options ("PACKAGE"), or null
    const char* description;  // a paragraph, wrapped
    std::vector<HelpOption> options;
    const char* footer = nullptr;  // lines printed last, as they are
};

std::string RenderHelp(const CommandHelp& help);

// The names CommandLine::Parse takes: the options with a value and the flags.
void HelpOptionNames(const CommandHelp& help, std::vector<std::string>& valueOptions,
                     std::vector<std::string>& flagOptions);
