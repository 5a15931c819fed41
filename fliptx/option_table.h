// A command's options as one table: the names a parser matches and the rows of its --help.
// FLIPTX, glyphex and `glyphex render` each keep one; the tests hold the manual pages to them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Option {
    int id;                 // what the command's parser does with it
    std::string_view names; // its names, separated by spaces; the first is the one --help shows
    std::string_view arg;   // the value's name in --help ("FILE", "0|1|2"); empty: no value
    // Its lines of --help; empty for none. The first line is the text beside the option's
    // first name and arg, unless it begins "LABEL\t": then LABEL stands there instead. A
    // later line that begins so starts a row of its own; any other continues the text, in
    // its column. An empty first text leaves the label's line to the label alone.
    std::string_view help;
    int group = 0; // which of the command's lists of options in --help it is shown in
};

// Calls f with each name of `names` (separated by spaces) until it returns true; whether one
// did.
template <typename F> bool each_name(std::string_view names, F f) {
    while (!names.empty()) {
        std::size_t space = names.find(' ');
        if (f(names.substr(0, space))) return true;
        names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
    }
    return false;
}

// The option of `table` named `name`, or nullptr.
template <std::size_t N>
const Option* find_option(const Option (&table)[N], std::string_view name) {
    for (const Option& option : table)
        if (each_name(option.names, [&](std::string_view n) { return n == name; })) return &option;
    return nullptr;
}

// Every name of every option of `table`, in its order.
template <std::size_t N> std::vector<std::string> option_names(const Option (&table)[N]) {
    std::vector<std::string> out;
    for (const Option& option : table)
        each_name(option.names, [&](std::string_view n) {
            out.emplace_back(n);
            return false;
        });
    return out;
}

// The --help rows of the options of `group`, each label indented by `indent` and its text
// starting at `column` (two spaces after a longer label).
template <std::size_t N>
std::string option_rows(const Option (&table)[N], int group, std::size_t indent,
                        std::size_t column) {
    std::string out;
    for (const Option& option : table) {
        if (option.group != group || option.help.empty()) continue;
        std::string_view help = option.help;
        for (bool first_line = true; !help.empty() || first_line; first_line = false) {
            std::size_t end = help.find('\n');
            std::string_view line = help.substr(0, end);
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
            std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos && !first_line) {
                out.append(column, ' ').append(line) += '\n';
                continue;
            }
            std::string label(indent, ' ');
            if (tab != std::string_view::npos) {
                label += line.substr(0, tab);
                line = line.substr(tab + 1);
            } else {
                label += option.names.substr(0, option.names.find(' '));
                if (!option.arg.empty()) label.append(" ").append(option.arg);
            }
            if (!line.empty())
                label.append(label.size() + 2 > column ? 2 : column - label.size(), ' ');
            out.append(label).append(line) += '\n';
        }
    }
    return out;
}
