#include "fliptx/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fliptx/convert.h"
#include "fliptx/files.h"

namespace {

const char USAGE[] = "usage: fliptx [--to-ascii | --to-atascii] [--crlf | --all] INPUT OUTPUT\n"
                     "       fliptx --help\n"
                     "       fliptx\n";

const char HELP[] =
    "FLIPTX converts a text file between ATASCII (the ATARI 8-bit character set, line end 0x9B)\n"
    "and ASCII as used on the PC (line end carriage return and line feed).\n"
    "\n"
    "Run without arguments, it asks for the direction and the translation by single keys,\n"
    "then for the names of the input and output files. When standard input is not a\n"
    "terminal, the next byte of it is each key and the next lines are the file names:\n"
    "    printf '12in.txt\\nout.txt\\n' | fliptx\n"
    "\n"
    "With arguments it converts without asking:\n"
    "    fliptx --to-ascii | --to-atascii [--crlf | --all] INPUT OUTPUT\n"
    "  --to-ascii    ATASCII to ASCII\n"
    "  --to-atascii  ASCII to ATASCII\n"
    "  --crlf        translate only the line ends\n"
    "  --all         translate the line ends and every other byte (the default)\n"
    "  --help        show this text\n"
    "INPUT or OUTPUT may be - for standard input or output; -- ends the options.\n"
    "The output file is created or truncated; it may not be the input file.\n"
    "\n"
    "Exit status: 0 when the conversion completed, 1 when a file could not be opened,\n"
    "read or written (or the dialogue got an illegal choice), 2 for bad arguments.\n";

int usage_error(const char* what, const char* arg) {
    fprintf(stderr, "fliptx: %s%s\n%s", what, arg, USAGE);
    return EXIT_USAGE;
}

struct Arguments {
    int direction = -1; // a Direction, or -1 when none was given
    TranslationMode mode = TRANSLATION_ALL;
    bool mode_given = false;
    const char* input = nullptr;
    const char* output = nullptr;
};

// Sets an option that one of two may set, once; a second, different choice is an error.
template <typename T> bool choose(T& slot, bool& given, T value) {
    if (given && slot != value) return false;
    slot = value;
    given = true;
    return true;
}

bool is_dash(const char* name) {
    return strcmp(name, "-") == 0;
}

int convert(const Arguments& args) {
    const bool in_std = is_dash(args.input);
    FILE* in = in_std ? stdin : open_input_file(args.input);
    if (in == nullptr) {
        fprintf(stderr, "fliptx: could not open input file %s: %s\n", args.input, strerror(errno));
        return EXIT_FAILED;
    }
    FILE* out = nullptr;
    if (is_dash(args.output)) {
        if (same_file(in, stdout)) {
            fprintf(stderr, "fliptx: standard output is the input file %s\n", args.input);
            if (!in_std) fclose(in);
            return EXIT_FAILED;
        }
        out = stdout;
    } else {
        OutputStatus status;
        out = open_output_file(args.output, in, &status);
        if (out == nullptr) {
            if (status == OutputStatus::IsInput)
                fprintf(stderr, "fliptx: output file %s is the input file\n", args.output);
            else
                fprintf(stderr, "fliptx: could not open output file %s: %s\n", args.output,
                        strerror(errno));
            if (!in_std) fclose(in);
            return EXIT_FAILED;
        }
    }

    const Direction dir = args.direction == static_cast<int>(Direction::ToAscii)
                              ? Direction::ToAscii
                              : Direction::ToAtascii;
    int status = EXIT_CONVERTED;
    switch (convert_stream(make_conversion(dir, args.mode), in, out)) {
    case StreamStatus::Done:
        break;
    case StreamStatus::ReadError:
        fprintf(stderr, "fliptx: read error on input file %s: %s\n", args.input, strerror(errno));
        status = EXIT_FAILED;
        break;
    case StreamStatus::WriteError:
        fprintf(stderr, "fliptx: write error on output file %s: %s\n", args.output,
                strerror(errno));
        status = EXIT_FAILED;
        break;
    }
    if (!in_std) fclose(in);
    if (fclose(out) != 0 && status == EXIT_CONVERTED) {
        fprintf(stderr, "fliptx: write error on output file %s: %s\n", args.output,
                strerror(errno));
        status = EXIT_FAILED;
    }
    return status;
}

} // namespace

int run_command_line(int argc, char** argv) {
    Arguments args;
    bool direction_given = false;
    bool options_ended = false;
    const char* operands[2] = {nullptr, nullptr};
    int operand_count = 0;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
            bool ok = true;
            if (strcmp(arg, "--") == 0) {
                options_ended = true;
            } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
                fputs(USAGE, stdout);
                fputs("\n", stdout);
                fputs(HELP, stdout);
                return EXIT_CONVERTED;
            } else if (strcmp(arg, "--to-ascii") == 0) {
                ok = choose(args.direction, direction_given, static_cast<int>(Direction::ToAscii));
            } else if (strcmp(arg, "--to-atascii") == 0) {
                ok =
                    choose(args.direction, direction_given, static_cast<int>(Direction::ToAtascii));
            } else if (strcmp(arg, "--crlf") == 0) {
                ok = choose(args.mode, args.mode_given, TRANSLATION_CRLF);
            } else if (strcmp(arg, "--all") == 0) {
                ok = choose(args.mode, args.mode_given, TRANSLATION_ALL);
            } else {
                return usage_error("unknown option ", arg);
            }
            if (!ok) return usage_error("conflicting option ", arg);
            continue;
        }
        if (operand_count == 2) return usage_error("too many file names at ", arg);
        operands[operand_count++] = arg;
    }
    if (!direction_given) return usage_error("give the direction: --to-ascii or --to-atascii", "");
    if (operand_count != 2) return usage_error("give an input and an output file", "");
    args.input = operands[0];
    args.output = operands[1];
    return convert(args);
}
