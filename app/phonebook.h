#pragma once
// The dialing directory: boards to call by name, kept in a TOML file of [[board]] tables.
// `glyphex call NAME` turns an entry into the options of a call; nothing in the file is run.
#include <optional>
#include <string>
#include <vector>

struct PhonebookEntry {
    std::string name;
    std::string line;                       // any line SPEC
    std::optional<bool> ascii;              // emulation: ascii (true) or atascii (false)
    std::optional<long long> baud;          // the pace of what the board sends
    std::optional<std::string> translation; // the line's translation: none, crlf or all
    std::optional<bool> echo;               // local echo on the VT100 screen
    std::string downloads;                  // the folder for received files
    std::string user;                       // the SSH user, when the SPEC names none
    std::string identity;                   // the SSH private key file
    int source_line = 0;                    // where the entry starts in its file
};

// $XDG_CONFIG_HOME/glyphex/phonebook.toml, or ~/.config/glyphex/phonebook.toml.
std::string default_phonebook_path();

// Read and check a phonebook: false with "FILE:LINE: reason" (or "FILE: reason") in error for
// a missing or malformed file, an unknown key, a value of the wrong kind, a password.
bool read_phonebook(const std::string& path, std::vector<PhonebookEntry>& entries,
                    std::string& error);

// The entry called name: the one of that name (case-insensitive), else the one whose name it
// begins; nullptr with a message when none or several match.
const PhonebookEntry* find_entry(const std::vector<PhonebookEntry>& entries,
                                 const std::string& name, std::string& error);

// The command-line options that make the entry's call.
std::vector<std::string> entry_options(const PhonebookEntry& entry);

// The entries as a numbered list, one line each ("  1  NAME  SPEC").
std::string phonebook_listing(const std::vector<PhonebookEntry>& entries);

// `glyphex call [--phonebook FILE] [--list] [NAME] [OPTIONS...]` (args without the program's
// name and "call"): the command line of the call, in args (the entry's options, then the
// OPTIONS given after NAME). Returns -1 when the call is to be run, else the exit status of
// the command (the listing printed, or a message on standard error).
int phonebook_call(const std::vector<std::string>& given, std::vector<std::string>& args);
