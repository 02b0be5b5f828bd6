#pragma once
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// Minimal option parsing shared by the commands: "--name value" options,
// flags and positional arguments, with a usage text for errors and --help.
// Every message names the command: "tevo-build <command>: <file>: <problem>".
struct CommandLine {
    const char* command;
    const char* usage;
    CommandLine(const char* commandName, const char* usageText)
        : command(commandName), usage(usageText)
    {
    }
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> flags;
    bool help = false;

    // Returns false (after printing the problem and the usage) on a usage error.
    bool Parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions)
    {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                help = true;
            } else if (IsOneOf(arg, valueOptions)) {
                if (i + 1 >= argc)
                    return UsageError(("option " + arg + " needs a value").c_str());
                if (Has(arg))
                    return UsageError(("option " + arg + " given twice").c_str());
                values.push_back({arg, argv[++i]});
            } else if (IsOneOf(arg, flagOptions)) {
                flags.push_back(arg);
            } else if (arg.size() > 1 && arg[0] == '-') {
                return UsageError(("unknown option " + arg).c_str());
            } else {
                positional.push_back(arg);
            }
        }
        return true;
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
    bool UsageError(const char* problem) const
    {
        fprintf(stderr, "tevo-build %s: %s\n%s", command, problem, usage);
        return false;
    }
    // Bad input: one line naming the file and the problem; returns exit code 1.
    int Fail(const std::string& fileAndProblem) const
    {
        fprintf(stderr, "tevo-build %s: %s\n", command, fileAndProblem.c_str());
        return 1;
    }
    void Warn(const std::string& fileAndProblem) const
    {
        fprintf(stderr, "tevo-build %s: %s\n", command, fileAndProblem.c_str());
    }
    void PrintHelp() const { fputs(usage, stdout); }

private:
    static bool IsOneOf(const std::string& arg, const std::vector<std::string>& options)
    {
        for (const auto& o : options)
            if (o == arg)
                return true;
        return false;
    }
};
