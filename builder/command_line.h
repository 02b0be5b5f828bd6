#pragma once
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "builder/command_help.h"

// Every command's exit code.
const int kExitOk = 0;        // done, or --help shown
const int kExitBadInput = 1;  // bad input: one line on stderr names the file and the problem
const int kExitUsage = 2;     // usage error: one line, and where the options are described
// What the steps a command is made of return when the command goes on;
// any other value is the exit code the command returns at once.
const int kGoOn = -1;

// What UsageError and Fail return: the exit code, which converts to int
// only, so that a function answering true or false cannot pass it on as
// "true" by mistake.
struct ExitCode {
    int code;
    operator int() const { return code; }
    operator bool() const = delete;
};

// Minimal option parsing shared by the commands: "--name value" options,
// flags and positional arguments, with a usage text for --help.
// Every message names the command: "tevo-build <command>: <file>: <problem>".
struct CommandLine {
    const char* command;
    const char* usage;
    CommandLine(const char* commandName, const char* usageText)
        : command(commandName), usage(usageText)
    {
    }
    // A command whose help and options come from its table.
    explicit CommandLine(const CommandHelp& help)
        : command(help.command), renderedUsage(RenderHelp(help))
    {
        usage = renderedUsage.c_str();
        HelpOptionNames(help, tableValues, tableFlags);
    }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    std::string renderedUsage;
    std::vector<std::string> tableValues, tableFlags;  // the table's options, when there is one
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> flags;
    bool help = false;

    // With the options of the command's table.
    int Parse(int argc, char** argv) { return Parse(argc, argv, tableValues, tableFlags); }
    // Returns kGoOn, kExitOk after printing the usage for --help, or
    // kExitUsage after printing the problem.
    int Parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
              const std::vector<std::string>& flagOptions)
    {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                help = true;
            } else if (IsOneOf(arg, valueOptions)) {
                if (i + 1 >= argc)
                    return UsageError("option " + arg + " needs a value");
                if (Has(arg))
                    return UsageError("option " + arg + " given twice");
                values.push_back({arg, argv[++i]});
            } else if (IsOneOf(arg, flagOptions)) {
                flags.push_back(arg);
            } else if (arg.size() > 1 && arg[0] == '-') {
                return UsageError("unknown option " + arg);
            } else {
                positional.push_back(arg);
            }
        }
        if (help) {
            fputs(usage, stdout);
            return kExitOk;
        }
        return kGoOn;
    }
    bool Has(const std::string& name) const
    {
        for (const auto& v : values)
            if (v.first == name)
                return true;
        for (const auto& f : flags)
            if (f == name)
                return true;
        return false;
    }
    std::string Value(const std::string& name) const
    {
        for (const auto& v : values)
            if (v.first == name)
                return v.second;
        return std::string();
    }
    // A usage error: the problem in one line and where the options are
    // described; returns kExitUsage.
    ExitCode UsageError(const std::string& problem) const
    {
        fprintf(stderr, "tevo-build %s: %s\nRun 'tevo-build %s --help' for the options.\n", command,
                problem.c_str(), command);
        return {kExitUsage};
    }
    // Bad input: one line naming the file and the problem; returns kExitBadInput.
    ExitCode Fail(const std::string& fileAndProblem) const
    {
        fprintf(stderr, "tevo-build %s: %s\n", command, fileAndProblem.c_str());
        return {kExitBadInput};
    }
    void Warn(const std::string& fileAndProblem) const
    {
        fprintf(stderr, "tevo-build %s: %s\n", command, fileAndProblem.c_str());
    }

private:
    static bool IsOneOf(const std::string& arg, const std::vector<std::string>& options)
    {
        for (const auto& o : options)
            if (o == arg)
                return true;
        return false;
    }
};
