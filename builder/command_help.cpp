#include "builder/command_help.h"

namespace {

const size_t kWidth = 79;       // of the help text
const size_t kTextColumn = 22;  // where the options' descriptions start

// Appends `words` to `text`, wrapped at kWidth, continuation lines indented by
// `indent`; the current line is `column` characters long, and the first word
// starts it when `column` is `indent`. A \x01 is a blank the text never wraps at.
void AppendWrapped(std::string& text, const std::string& words, size_t column, size_t indent)
{
    for (size_t at = 0; at < words.size();) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        std::string word = words.substr(at, end - at);
        if (column > indent && column + 1 + word.size() > kWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        at = end + 1;
    }
}

std::string WithValue(const HelpOption& o)
{
    return std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
}

std::string Synopsis(const CommandHelp& help)
{
    std::string synopsis = help.operands ? help.operands : "";
    for (size_t i = 0; i < help.options.size(); ++i) {
        const HelpOption& o = help.options[i];
        std::string item = WithValue(o);
        if (o.orNext && i + 1 < help.options.size())
            item += " | " + WithValue(help.options[++i]);
        // Keeps an item on one line: its blanks are not where the synopsis wraps.
        for (char& c : item)
            if (c == ' ')
                c = '\x01';
        synopsis += (synopsis.empty() ? "" : " ") + (o.required ? item : "[" + item + "]");
    }
    return synopsis;
}

}  // namespace

std::string RenderHelp(const CommandHelp& help)
{
    std::string text = std::string("usage: tevo-build ") + help.command + " ";
    AppendWrapped(text, Synopsis(help), text.size(), text.size());
    for (char& c : text)
        if (c == '\x01')
            c = ' ';
    text += "\n";
    AppendWrapped(text, help.description, 0, 0);
    text += "\n";
    for (const HelpOption& o : help.options) {
        std::string left = "  ";
        if (o.alias)
            left += std::string(o.alias) + ", ";
        left += WithValue(o);
        text += left;
        size_t column = left.size();
        if (column + 2 > kTextColumn) {
            text += "\n";
            column = 0;
        }
        text += std::string(kTextColumn - column, ' ');
        AppendWrapped(text, o.help, kTextColumn, kTextColumn);
        text += "\n";
    }
    if (help.footer)
        text += help.footer;
    return text;
}

void HelpOptionNames(const CommandHelp& help, std::vector<std::string>& valueOptions,
                     std::vector<std::string>& flagOptions)
{
    for (const HelpOption& o : help.options)
        for (const char* name : {o.name, o.alias})
            if (name)
                (o.value ? valueOptions : flagOptions).push_back(name);
}
